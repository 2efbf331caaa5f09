// kitgen: writes the vehicle kit (content/models/*.glb) and its textures.
//
//   build/release/tools/kitgen/kitgen content      (scripts/kitgen.sh does build and run)
//
// Every vehicle is built from a handful of parameters (size, wheel size, where the cabin
// sits, what it carries) out of chamfered boxes, tapered boxes and wheels, as separate part
// nodes named after their part type. The output depends only on this file and the seed: the
// same program writes the same bytes.
//
// Geometry is made in the game's axes (+X right, +Y up, +Z forward, metres, origin on the
// ground under the centre) and mirrored into glTF's right-handed axes when written.

#include "MeshKit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <stb_image_write.h>
#include <nlohmann/json.hpp>

namespace {

using namespace meshkit;

// Material slots shared by every vehicle file (the same order in each).
enum Mat {
    // The order matters: AddMaterials appends its ten materials in this same sequence, Paint first
    // and SirenBlue last. A new slot needs its material at the same position there, and kMatCount
    // equals the number of slots only while it stays last.
    PAINT = 0,
    GLASS,
    TYRE,
    RIM,
    TRIM,
    HEADLIGHT,
    TAILLIGHT,
    INTERIOR,
    SIREN_RED,
    SIREN_BLUE,
    kMatCount
};
// A wheel around the local X axis: tyre (tread and walls) and a rim on the outer side (+X).
void Wheel(MeshData& m, float radius, float width, int segments) {
    float hw = width / 2;
    // The rim edge sits at 62% of the radius; the tyre walls fill the band from there to the
    // tread. On a wheel of radius 0.42 m the rim edge is at about 0.26 m.
    float inner = radius * 0.62f;
    std::vector<V3> outerRing, innerRing;
    for (int i = 0; i < segments; ++i) {
        float a = float(i) / float(segments) * 6.2831853f;
        float cs = std::cos(a), sn = std::sin(a);
        V3 p0{-hw, sn * radius, cs * radius}, p1{hw, sn * radius, cs * radius};
        float b = float(i + 1) / float(segments) * 6.2831853f;
        V3 q0{-hw, std::sin(b) * radius, std::cos(b) * radius},
            q1{hw, std::sin(b) * radius, std::cos(b) * radius};
        // Each tread segment is flat, with one normal halfway between its two edge angles. Sine
        // goes to Y and cosine to Z, so the circle lies around the X axis.
        float mid = (a + b) / 2;
        m.Face({p0, p1, q1, q0}, {0, std::sin(mid), std::cos(mid)}, TYRE);
        // walls: tyre ring from the rim edge to the tread
        V3 r0{hw, sn * inner, cs * inner}, r1{hw, std::sin(b) * inner, std::cos(b) * inner};
        m.Face({p1, q1, r1, r0}, {1, 0, 0}, TYRE);
        V3 l0{-hw, sn * inner, cs * inner}, l1{-hw, std::sin(b) * inner, std::cos(b) * inner};
        m.Face({p0, l0, l1, q0}, {-1, 0, 0}, TYRE);
        // The rim's edge stands 0.01 outside the tyre wall and the hub 0.04, which gives the dome
        // its depth. In a unit wheel these are fractions of the width: at width 0.32 m they come
        // to about 3 mm and 13 mm.
        outerRing.push_back({hw + 0.01f, sn * inner, cs * inner});
        innerRing.push_back({-hw, sn * inner, cs * inner});
    }
    // Rim: a slightly domed disc with a hub.
    V3 hub{hw + 0.04f, 0, 0};
    for (int i = 0; i < segments; ++i) {
        // The modulo joins the last rim point back to the first, closing the fan round the hub.
        V3 a = outerRing[std::size_t(i)], b = outerRing[std::size_t((i + 1) % segments)];
        V3 n = Cross(b - a, hub - a);
        // The sign of the cross product depends on which way round the corners run, so the normal
        // is turned here to point outward along +X.
        if (n.x < 0) n = n * -1;
        m.Face({a, b, hub}, n, RIM);
    }
    // The back is one flat polygon with a corner per segment. The ring is reversed because this
    // disc faces -X, opposite to the rim.
    std::vector<V3> back(innerRing.rbegin(), innerRing.rend());
    m.Face(back, {-1, 0, 0}, RIM);
}

// A ring in the XY plane (the steering wheel), facing -Z (towards the driver).
void Ring(MeshData& m, float radius, float thickness, int segments) {
    for (int i = 0; i < segments; ++i) {
        float a = float(i) / float(segments) * 6.2831853f, b = float(i + 1) / float(segments) * 6.2831853f;
        V3 d0{std::cos(a), std::sin(a), 0}, d1{std::cos(b), std::sin(b), 0};
        // The ring has a square section. With radius 0.17 and thickness 0.035 it runs from 0.1525
        // to 0.1875 out from the centre and 0.0175 to either side of the plane.
        float ro = radius + thickness / 2, ri = radius - thickness / 2, hz = thickness / 2;
        m.Face({d0 * ro + V3{0, 0, -hz}, d1 * ro + V3{0, 0, -hz}, d1 * ri + V3{0, 0, -hz},
                d0 * ri + V3{0, 0, -hz}},
               {0, 0, -1}, TRIM);
        m.Face(
            {d0 * ro + V3{0, 0, hz}, d1 * ro + V3{0, 0, hz}, d1 * ri + V3{0, 0, hz}, d0 * ri + V3{0, 0, hz}},
            {0, 0, 1}, TRIM);
        // The sum of the two edge directions points outward through the middle of the segment; the
        // inner face below uses its opposite. With only two segments the directions would cancel,
        // so a ring needs at least three.
        V3 mid = Norm(d0 + d1);
        m.Face({d0 * ro + V3{0, 0, -hz}, d1 * ro + V3{0, 0, -hz}, d1 * ro + V3{0, 0, hz},
                d0 * ro + V3{0, 0, hz}},
               mid, TRIM);
        m.Face({d0 * ri + V3{0, 0, -hz}, d1 * ri + V3{0, 0, -hz}, d1 * ri + V3{0, 0, hz},
                d0 * ri + V3{0, 0, hz}},
               mid * -1, TRIM);
    }
    // spoke across
    ChamferBox(m, {0, 0, 0}, {radius, thickness * 0.35f, thickness * 0.35f}, 0.005f, TRIM);
}

// ---------------------------------------------------------------------------------------------
// Vehicles

enum class Kind { Car, Bus, Truck, Pickup, Van };
// A spec carries one extra at most. Scoop is the odd one: it is built into the HOOD mesh, so the
// switch at the end of Build has no case for it.
enum class Extra { None, Spoiler, Scoop, TaxiSign, LightBar, RoofRack, Fenders };

// Heights are measured from the ground, and length splits into hood, cabin foot and trunk. The
// cabin foot must be longer than the two slants together, or the roof would have no length. With
// the defaults the foot is 4.2 - 1.2 - 0.8 = 2.2 m and the roof 2.2 - 0.45 - 0.3 = 1.45 m.
struct VehicleSpec {
    std::string file;   // content/models/<file>.glb
    std::string title;  // node name of the root
    Kind kind = Kind::Car;
    float length = 4.2f, width = 1.85f;
    float ride = 0.32f;     // underside of the body above the ground
    float belt = 0.95f;     // top of the body (hood level at the front, trunk at the back)
    float roof = 1.5f;      // top of the roof
    float hoodLen = 1.2f;   // from the front to the windscreen foot
    float trunkLen = 0.8f;  // from the back to the rear window foot
    float screenSlant = 0.45f, rearSlant = 0.3f;  // how far the roof is set in from the cabin foot
    float cabinInset = 0.12f;                     // cabin narrower than the body at the top, per side
    float wheelRadius = 0.42f, wheelWidth = 0.32f;
    float wheelbase = 2.6f;
    float trackInset = 0.05f;  // wheel centre plane inside the body side
    int doors = 4;
    Extra extra = Extra::None;
    RGBA primary{0.9f, 0.2f, 0.2f}, secondary{0.95f, 0.95f, 0.95f};
    float chamfer = 0.12f;
};

using Vehicle = Model;

// A part whose mesh is built in vehicle space around `origin` (the node's place).
int Part(Vehicle& v, const std::string& name, const std::string& type, V3 origin, MeshData m) {
    // The vertices become relative to the node's place, so node position plus mesh gives back the
    // shape as it was built. This has to come before the collider box is taken, because the box
    // belongs to the same node space, and before the mesh is moved away.
    for (V3& p : m.pos) p = p - origin;
    Node n;
    n.name = name;
    n.position = origin;
    n.extras = {{"part", type}, {"collider", BoxOf(m, {0, 0, 0})}};
    n.mesh = AddMesh(v, std::move(m));
    v.nodes.push_back(std::move(n));
    v.roots.push_back(int(v.nodes.size()) - 1);
    // The index refers to v.nodes. Build uses it to copy the finished node when the rear bumper
    // and the left doors are made from their counterparts.
    return int(v.nodes.size()) - 1;
}

Vehicle Build(const VehicleSpec& s) {
    Vehicle v;
    const float L = s.length, W = s.width, hl = L / 2, hw = W / 2;
    const float front = hl, back = -hl;
    const float doorT = 0.06f;        // doors sit on the body sides
    // The doors fill the strip between this and the full width. At the default width of 1.85 m the
    // body's half width is 0.865 m and the doors take up the remaining 0.06 m.
    const float bodyHw = hw - doorT;  // body half width inside the doors
    const float cabinFront = front - s.hoodLen, cabinBack = back + s.trunkLen;
    // The axles lie at equal distances from the vehicle's origin, whatever the hood and trunk
    // lengths are. A wheelbase of 2.6 puts them at z = 1.3 and -1.3.
    const float axleF = s.wheelbase / 2, axleB = -s.wheelbase / 2;
    // The wheel centre is set in from the side by 30% of its width plus trackInset. With the
    // defaults that is 0.925 - 0.096 - 0.05 = 0.779 m, so the tyre's outer face, 0.16 m further
    // out, stands about 1.4 cm proud of the body side.
    const float wheelX = hw - s.wheelWidth * 0.3f - s.trackInset;
    // A centre height equal to the radius makes the tyre touch the ground at y = 0.
    const float wheelY = s.wheelRadius;

    // --- BODY: the lower hull from bumper to bumper, and the cabin frame above it ---
    {
        MeshData m;
        float bumperSpace = 0.12f;
        // ChamferBox takes a centre and half sizes. The hull fills the height from ride to belt
        // and stops 0.12 m short of each end, where the bumpers go.
        ChamferBox(m, {0, (s.ride + s.belt) / 2, 0}, {bodyHw, (s.belt - s.ride) / 2, hl - bumperSpace},
                   s.chamfer, PAINT);
        // The cabin frame (pillars); the panes and roof sit on it.
        if (s.kind != Kind::Truck || true) {
            // The outer roofBase further down repeats this height for the roof and the panes.
            // Change both together, or the glass and the roof no longer meet the frame.
            float roofBase = s.roof - 0.08f;
            // The foot starts 1 cm below the belt so that the frame sinks into the hull and leaves
            // no gap along the join.
            Taper(m, s.belt - 0.01f, roofBase, bodyHw - 0.02f, bodyHw - s.cabinInset, cabinBack, cabinFront,
                  cabinBack + s.rearSlant, cabinFront - s.screenSlant, PAINT);
        }
        // Grille, in the secondary colour.
        ChamferBox(m, {0, (s.ride + s.belt) / 2 + 0.02f, front - bumperSpace + 0.005f},
                   {bodyHw * 0.55f, (s.belt - s.ride) * 0.22f, 0.02f}, 0.01f, PAINT, SECONDARY);
        int b = Part(v, "BODY", "BODY", {0, 0, 0}, std::move(m));
        (void)b;
    }
    const float roofBase = s.roof - 0.08f;
    // These widths, and the two roof ends on the next line, repeat the values given to Taper
    // above. The window corners are made from them, so they must stay equal for the panes to lie
    // on the cabin frame.
    const float cabTopHw = bodyHw - s.cabinInset, cabFootHw = bodyHw - 0.02f;
    const float topFront = cabinFront - s.screenSlant, topBack = cabinBack + s.rearSlant;

    // --- ROOF ---
    {
        MeshData m;
        // The slab is 0.1 m thick and runs from 8 cm below s.roof to 2 cm above it, overhanging
        // the frame by 3 cm all round. Roof extras are placed with that top at s.roof + 0.02 in
        // mind.
        ChamferBox(m, {0, roofBase + 0.05f, (topFront + topBack) / 2},
                   {cabTopHw + 0.03f, 0.05f, (topFront - topBack) / 2 + 0.03f}, 0.04f, PAINT, SECONDARY);
        Part(v, "ROOF", "ROOF", {0, roofBase, (topFront + topBack) / 2}, std::move(m));
    }
    // --- HOOD: the top of the front section ---
    {
        MeshData m;
        // The hood leaves 2 cm to the windscreen foot and 16 cm to the nose, so hoodLen must be
        // more than 0.18 or the half length turns negative. The BUS comes closest: its 0.25 leaves
        // a strip 7 cm long.
        float hoodBack = cabinFront + 0.02f, hoodFront = front - 0.16f;
        ChamferBox(m, {0, s.belt + 0.02f, (hoodBack + hoodFront) / 2},
                   {bodyHw - 0.04f, 0.035f, (hoodFront - hoodBack) / 2}, 0.03f, PAINT);
        // The scoop goes into the same mesh as the hood, so it belongs to the HOOD part and moves
        // with it. Its lower edge lies inside the hood slab.
        if (s.extra == Extra::Scoop)
            ChamferBox(m, {0, s.belt + 0.1f, (hoodBack + hoodFront) / 2 - 0.1f}, {0.22f, 0.06f, 0.35f}, 0.03f,
                       TRIM);
        Part(v, "HOOD", "HOOD", {0, s.belt, (hoodBack + hoodFront) / 2}, std::move(m));
    }
    // --- windows on the cabin frame ---
    {
        // The eight corners of the cabin glass: foot points at belt height and top points at
        // roofBase, with left at -X. Neighbouring panes share corners, so the glass follows the
        // slanted frame.
        V3 fl{-cabFootHw, s.belt, cabinFront}, fr{cabFootHw, s.belt, cabinFront};
        V3 tl{-cabTopHw, roofBase, topFront}, tr{cabTopHw, roofBase, topFront};
        V3 bl{-cabFootHw, s.belt, cabinBack}, br{cabFootHw, s.belt, cabinBack};
        V3 btl{-cabTopHw, roofBase, topBack}, btr{cabTopHw, roofBase, topBack};
        // The cross product may point in or out depending on corner order; outHint settles it. The
        // hint only has to lie on the outer side of the pane and need not be exact.
        auto normalOf = [](V3 a, V3 b, V3 c, V3 outHint) {
            V3 n = Norm(Cross(b - a, c - a));
            return Dot(n, outHint) < 0 ? n * -1 : n;
        };
        {
            MeshData m;
            Pane(m, fl, fr, tr, tl, normalOf(fl, fr, tr, {0, 0.3f, 1}), 0.07f, 0.08f, 0.012f, GLASS);
            // The node is placed at the average of the four corners, the middle of the pane.
            Part(v, "WINDOW_Front", "WINDOW", Lerp(Lerp(fl, fr, 0.5f), Lerp(tl, tr, 0.5f), 0.5f),
                 std::move(m));
        }
        {
            MeshData m;
            Pane(m, br, bl, btl, btr, normalOf(br, bl, btl, {0, 0.3f, -1}), 0.08f, 0.1f, 0.012f, GLASS);
            Part(v, "WINDOW_Rear", "WINDOW", Lerp(Lerp(bl, br, 0.5f), Lerp(btl, btr, 0.5f), 0.5f),
                 std::move(m));
        }
        for (int side = -1; side <= 1; side += 2) {
            MeshData m;
            // On both sides the corners go rear foot, front foot, front top, rear top. That order
            // runs opposite ways round when seen from outside left and right, which is why the
            // side is passed to normalOf as the hint.
            V3 a = side < 0 ? bl : br, b = side < 0 ? fl : fr, c = side < 0 ? tl : tr,
               d = side < 0 ? btl : btr;
            V3 out = normalOf(a, b, c, {float(side), 0, 0});
            if (s.kind == Kind::Bus) {
                // a row of panes
                int panes = 5;
                for (int i = 0; i < panes; ++i) {
                    // Each pane takes a fifth of the side, cut at the same fractions along the
                    // foot and the top edge; the second one, i = 1, spans 0.2 to 0.4. All five go
                    // into one mesh, so a bus side is still a single WINDOW part.
                    float u0 = float(i) / panes, u1 = float(i + 1) / panes;
                    V3 qa = Lerp(a, b, u0), qb = Lerp(a, b, u1), qc = Lerp(d, c, u1), qd = Lerp(d, c, u0);
                    Pane(m, qa, qb, qc, qd, out, 0.06f, 0.12f, 0.012f, GLASS);
                }
            } else {
                Pane(m, a, b, c, d, out, 0.06f, 0.12f, 0.012f, GLASS);
            }
            std::string name = side < 0 ? "WINDOW_Left" : "WINDOW_Right";
            Part(v, name, "WINDOW", Lerp(Lerp(a, b, 0.5f), Lerp(d, c, 0.5f), 0.5f), std::move(m));
        }
    }
    // --- bumpers (panels): one mesh, the rear one turned round ---
    {
        // This is a half height. The 35% limit takes over only when the body is less than about
        // 0.46 m tall; BASE, with 0.66 m, gets the full 0.16.
        float bh = std::min(0.16f, (s.belt - s.ride) * 0.35f);
        MeshData m(3);
        // With a half depth of 0.1 the bumper reaches 1 cm past the nominal front and 7 cm into
        // the hull, which ends at front - 0.12.
        V3 c{0, s.ride + bh + 0.02f, front - 0.09f};
        ChamferBox(m, c, {hw - 0.02f, bh, 0.1f}, 0.05f, PAINT, SECONDARY);
        // From here to the end of this block `front` is a node index and hides the outer `front`,
        // the z of the nose. Anything that needs the position has to be worked out before this
        // line, as c is.
        int front = Part(v, "PANEL_BumperFront", "PANEL", c, std::move(m));
        // A copy of the node keeps the mesh index, the part tag and the collider, so both bumpers
        // share one mesh. The half turn makes the outer face look backwards.
        Node rear = v.nodes[std::size_t(front)];
        rear.name = "PANEL_BumperRear";
        rear.position.z = back + 0.09f;
        rear.yawDeg = 180;
        v.nodes.push_back(rear);
        v.roots.push_back(int(v.nodes.size()) - 1);
    }
    // --- doors ---
    {
        float doorBottom = s.ride + 0.12f, doorTop = s.belt - 0.02f;
        float span = cabinFront - cabinBack;
        std::vector<std::pair<float, float>> zs;  // door z ranges
        // Any door count other than 2 gives two doors a side. The front range must come first,
        // since rowName is read by the same index. For BASE the cabin runs from -1.40 to 0.95, so
        // the front door spans -0.215 to 0.93 and the back door -1.34 to -0.235, with 2 cm between
        // them.
        if (s.doors == 2) {
            zs = {{cabinBack + span * 0.3f, cabinFront - 0.02f}};
        } else {
            zs = {{cabinBack + span * 0.5f + 0.01f, cabinFront - 0.02f},
                  {cabinBack + 0.06f, cabinBack + span * 0.5f - 0.01f}};
        }
        const char* rowName[2] = {"Front", "Back"};
        for (std::size_t r = 0; r < zs.size(); ++r) {
            MeshData m(20 + std::uint32_t(r));
            float z0 = zs[r].first, z1 = zs[r].second;
            V3 c{bodyHw + doorT / 2, (doorBottom + doorTop) / 2, (z0 + z1) / 2};
            // The extra 5 mm of half thickness sinks the door slightly into the body and lets it
            // stand as much outside the nominal width, so its faces do not coincide with the
            // hull's side.
            ChamferBox(m, c, {doorT / 2 + 0.005f, (doorTop - doorBottom) / 2, (z1 - z0) / 2}, 0.025f, PAINT);
            // handle
            ChamferBox(m, {c.x + 0.035f, doorTop - 0.12f, c.z}, {0.015f, 0.025f, 0.08f}, 0.008f, PAINT,
                       SECONDARY);
            int right = Part(v, std::string("DOOR_") + rowName[r] + "Right", "DOOR", c, std::move(m));
            // The left door is the right one turned half round at the mirrored x. The turn also
            // swaps the door's front and rear ends, which does not show because the handle sits at
            // the door's middle; a handle moved towards one end would land at the opposite end on
            // the left.
            Node left = v.nodes[std::size_t(right)];
            left.name = std::string("DOOR_") + rowName[r] + "Left";
            left.position.x = -left.position.x;
            left.yawDeg = 180;
            v.nodes.push_back(left);
            v.roots.push_back(int(v.nodes.size()) - 1);
        }
    }
    // --- dash and steering wheel (inside the cabin, driver on the left) ---
    {
        MeshData m;
        float dz = cabinFront - 0.25f;
        ChamferBox(m, {0, s.belt + 0.05f, dz}, {bodyHw - 0.12f, 0.08f, 0.16f}, 0.03f, INTERIOR);
        Part(v, "DASH", "DASH", {0, s.belt, dz}, std::move(m));
        MeshData w(9);
        Ring(w, 0.17f, 0.035f, 10);
        // (the same wheel in every vehicle: one mesh for all)
        V3 at{-bodyHw * 0.45f, s.belt + 0.18f, dz - 0.28f};
        // The ring is leaned while it is still centred on the origin and only then moved to its
        // place; the other order would swing it round the vehicle's origin. The top of the ring
        // goes forward, and Part takes `at` off again for the node.
        for (V3& p : w.pos) {
            // lean the ring back by 25 degrees
            float a = 0.436f, y = p.y, z = p.z;
            p = V3{p.x, y * std::cos(a) - z * std::sin(a), y * std::sin(a) + z * std::cos(a)} + at;
        }
        // Normals are directions, so they get the same rotation as the points but not the shift.
        // The face towards the driver ends up looking back and slightly up.
        for (V3& n : w.nrm) {
            float a = 0.436f, y = n.y, z = n.z;
            n = V3{n.x, y * std::cos(a) - z * std::sin(a), y * std::sin(a) + z * std::cos(a)};
        }
        Part(v, "STEERING_WHEEL", "STEERING_WHEEL", at, std::move(w));
    }
    // --- lights ---
    {
        MeshData f, r;
        float ly = (s.ride + s.belt) / 2 + 0.08f;
        // Left and right lamps share a mesh, so a vehicle has one LIGHT part at the front and one
        // at the rear, not one per lamp.
        for (int side = -1; side <= 1; side += 2) {
            ChamferBox(f, {float(side) * (bodyHw - 0.22f), ly, front - 0.1f}, {0.17f, 0.08f, 0.05f}, 0.025f,
                       HEADLIGHT);
            ChamferBox(r, {float(side) * (bodyHw - 0.2f), ly, back + 0.1f}, {0.18f, 0.08f, 0.05f}, 0.025f,
                       TAILLIGHT);
        }
        Part(v, "LIGHT_Front", "LIGHT", {0, ly, front - 0.1f}, std::move(f));
        Part(v, "LIGHT_Rear", "LIGHT", {0, ly, back + 0.1f}, std::move(r));
    }
    // --- wheels and brakes: node at the wheel centre, left wheels turned to face out. One unit
    // wheel (radius 1, width 1) for every vehicle, sized by the node's scale, so all cars'
    // wheels are the same mesh and draw together.
    {
        MeshData wheel(7);
        Wheel(wheel, 1.f, 1.f, 14);
        // Both meshes are added once, before the loop; the four wheel nodes and the four brake
        // nodes refer to them by index.
        int wheelMesh = AddMesh(v, std::move(wheel));
        MeshData brake(8);
        // The brake is built in the unit wheel's space and gets its real size from the same node
        // scale. It lies on the -X side, away from the rim's face, and its furthest corner is
        // about 0.57 from the axle, inside the rim edge at 0.62.
        ChamferBox(brake, {-0.2f, 0.25f, 0}, {0.09f, 0.28f, 0.2f}, 0.03f, SIREN_RED);
        // The box must be taken here, because the next statement moves the mesh away.
        nlohmann::json brakeBox = BoxOf(brake, {0, 0, 0});
        int brakeMesh = AddMesh(v, std::move(brake));
        const char* names[4] = {"FrontLeft", "FrontRight", "BackLeft", "BackRight"};
        // The wheel turns around its local X axis, so X is scaled by the width and the other two
        // axes by the radius.
        V3 scale{s.wheelWidth, s.wheelRadius, s.wheelRadius};
        for (int i = 0; i < 4; ++i) {
            // The index order has to match `names`: even numbers are left, and the first two are
            // on the front axle. So 2 is BackLeft at -wheelX and axleB.
            bool left = (i % 2) == 0, frontAxle = i < 2;
            V3 c{left ? -wheelX : wheelX, wheelY, frontAxle ? axleF : axleB};
            Node n;
            n.name = std::string("WHEEL_") + names[i];
            n.position = c;
            n.scale = scale;
            n.yawDeg = left ? 180.f : 0.f;
            n.mesh = wheelMesh;
            // The wheel's collider gives radius and width in metres, already sized for this
            // vehicle. The brake's box below is measured on the unscaled mesh instead.
            n.extras = {
                {"part", "WHEEL"},
                {"collider", {{"type", "wheel"}, {"radius", s.wheelRadius}, {"width", s.wheelWidth}}}};
            v.nodes.push_back(n);
            v.roots.push_back(int(v.nodes.size()) - 1);
            // The brake copies the wheel node for its place, scale and half turn, so on the left
            // side too it ends up on the inner side of the wheel.
            Node b = n;
            b.name = std::string("BRAKE_") + names[i];
            b.mesh = brakeMesh;
            b.extras = {{"part", "BRAKE"}, {"collider", brakeBox}};
            v.nodes.push_back(b);
            v.roots.push_back(int(v.nodes.size()) - 1);
        }
    }
    // --- what this vehicle carries ---
    switch (s.extra) {
        case Extra::Spoiler: {
            MeshData m;
            ChamferBox(m, {0, s.belt + 0.22f, back + 0.25f}, {bodyHw - 0.05f, 0.03f, 0.16f}, 0.02f, PAINT,
                       SECONDARY);
            // The posts rise from the belt to 0.2 m above it and run 1 cm into the blade, whose
            // underside is at 0.19.
            for (int side = -1; side <= 1; side += 2)
                ChamferBox(m, {float(side) * (bodyHw - 0.3f), s.belt + 0.1f, back + 0.25f},
                           {0.03f, 0.1f, 0.06f}, 0.01f, TRIM);
            Part(v, "PANEL_Spoiler", "PANEL", {0, s.belt + 0.15f, back + 0.25f}, std::move(m));
            break;
        }
        case Extra::TaxiSign: {
            MeshData m;
            // The sign's underside is at s.roof + 0.02, exactly the top of the roof slab.
            ChamferBox(m, {0, s.roof + 0.1f, (topFront + topBack) / 2}, {0.3f, 0.08f, 0.12f}, 0.03f,
                       HEADLIGHT);
            Part(v, "LIGHT_TaxiSign", "LIGHT", {0, s.roof + 0.02f, (topFront + topBack) / 2}, std::move(m));
            break;
        }
        case Extra::LightBar: {
            MeshData m;
            float zc = (topFront + topBack) / 2;
            // Red is on the left and blue on the right, with 4 cm between them. The bar starts 1
            // cm below the top of the roof slab, so no gap shows under it.
            ChamferBox(m, {-0.3f, s.roof + 0.07f, zc}, {0.28f, 0.06f, 0.11f}, 0.03f, SIREN_RED);
            ChamferBox(m, {0.3f, s.roof + 0.07f, zc}, {0.28f, 0.06f, 0.11f}, 0.03f, SIREN_BLUE);
            Part(v, "LIGHT_Siren", "LIGHT", {0, s.roof + 0.01f, zc}, std::move(m));
            break;
        }
        case Extra::RoofRack: {
            MeshData m;
            // `len` is half the roof's length, as it is used as a half size. The three cross bars
            // stand at the middle and at 70% of the way to either end.
            float zc = (topFront + topBack) / 2, len = (topFront - topBack) / 2;
            for (int side = -1; side <= 1; side += 2)
                ChamferBox(m, {float(side) * (cabTopHw - 0.05f), s.roof + 0.06f, zc}, {0.03f, 0.03f, len},
                           0.01f, TRIM);
            for (int i = -1; i <= 1; ++i)
                ChamferBox(m, {0, s.roof + 0.09f, zc + float(i) * len * 0.7f},
                           {cabTopHw - 0.05f, 0.02f, 0.03f}, 0.01f, TRIM);
            Part(v, "PANEL_RoofRack", "PANEL", {0, s.roof, zc}, std::move(m));
            break;
        }
        case Extra::Fenders: {
            for (int i = 0; i < 4; ++i) {
                bool left = (i % 2) == 0, frontAxle = i < 2;
                MeshData m;
                // The fender is centred 2 cm above the top of the tyre and hangs down over it. On
                // CLASSIC, with radius 0.4, it covers heights 0.73 to 0.91 and reaches 0.52 m
                // ahead of and behind the axle.
                V3 c{(left ? -1.f : 1.f) * (hw - 0.08f), s.wheelRadius * 2 + 0.02f,
                     frontAxle ? axleF : axleB};
                ChamferBox(m, c, {0.16f, 0.09f, s.wheelRadius + 0.12f}, 0.07f, PAINT, SECONDARY);
                const char* names[4] = {"FenderFrontLeft", "FenderFrontRight", "FenderBackLeft",
                                        "FenderBackRight"};
                Part(v, std::string("PANEL_") + names[i], "PANEL", c, std::move(m));
            }
            break;
        }
        default:
            break;
    }
    // Cargo: a truck's box, a pickup's bed.
    if (s.kind == Kind::Truck) {
        MeshData m;
        // The cargo box fills the trunk length less 0.12 m at the tail and a 5 cm gap behind the
        // cab, so trunkLen must be more than 0.17. TRUCK gets z from -3.38 to 1.35, and heights
        // from 1.40 to 2.95.
        float z0 = back + 0.12f, z1 = cabinBack - 0.05f;
        ChamferBox(m, {0, (s.belt + s.roof + 0.35f) / 2, (z0 + z1) / 2},
                   {hw - 0.02f, (s.roof + 0.35f - s.belt) / 2 + 0.05f, (z1 - z0) / 2}, 0.06f, PAINT,
                   SECONDARY);
        Part(v, "PANEL_Cargo", "PANEL", {0, s.belt, (z0 + z1) / 2}, std::move(m));
    } else if (s.kind == Kind::Pickup) {
        MeshData m;
        // The bed is two side walls and a tailgate, 0.28 m high above the belt. The hull's top
        // serves as the floor, and the end towards the cabin has no wall of its own.
        float z0 = back + 0.12f, z1 = cabinBack - 0.05f, top = s.belt + 0.28f;
        for (int side = -1; side <= 1; side += 2)
            ChamferBox(m, {float(side) * (bodyHw - 0.03f), (s.belt + top) / 2, (z0 + z1) / 2},
                       {0.05f, (top - s.belt) / 2, (z1 - z0) / 2}, 0.02f, PAINT);
        ChamferBox(m, {0, (s.belt + top) / 2, z0 + 0.04f}, {bodyHw - 0.03f, (top - s.belt) / 2, 0.05f}, 0.02f,
                   PAINT);
        Part(v, "PANEL_Bed", "PANEL", {0, s.belt, (z0 + z1) / 2}, std::move(m));
    }
    // These figures go into kit.json through WriteVehicle. "track" is the distance between the
    // wheels' centre planes, for BASE 2 * 0.754 = 1.508 m.
    v.info = {{"vehicle", s.title},
              {"length", s.length},
              {"width", s.width},
              {"wheelRadius", s.wheelRadius},
              {"wheelWidth", s.wheelWidth},
              {"track", 2 * wheelX},
              {"wheelbase", s.wheelbase},
              {"primary", {s.primary.r, s.primary.g, s.primary.b, 1}},
              {"secondary", {s.secondary.r, s.secondary.g, s.secondary.b, 1}}};
    return v;
}

void AddMaterials(Writer& w, const VehicleSpec& s) {
    // The paint mask: left half primary (black), right half secondary (white).
    std::vector<unsigned char> mask = {0, 0, 0, 255, 255, 255, 255, 255};
    // The mask has to be written before the Paint material, which stores this texture index in its
    // extras.
    int maskTex = w.Png(mask, 2, 1, "paint_mask", true);
    auto add = [&](const char* name, RGBA c, RGBA emission, nlohmann::json extras) {
        tinygltf::Material mat;
        mat.name = name;
        mat.pbrMetallicRoughness.baseColorFactor = {c.r, c.g, c.b, c.a};
        mat.pbrMetallicRoughness.metallicFactor = 0;
        mat.pbrMetallicRoughness.roughnessFactor = 0.6;
        if (emission.r > 0 || emission.g > 0 || emission.b > 0)
            mat.emissiveFactor = {emission.r, emission.g, emission.b};
        // Passing nullptr makes a null json value, and the material then gets no extras.
        if (!extras.is_null()) mat.extras = ToValue(extras);
        w.m.materials.push_back(mat);
    };
    // The primary colour is the material's base colour, while the secondary travels in the extras
    // as _Color2. This is the only material that differs between vehicles; the ones below have
    // fixed colours.
    add("Paint", s.primary, {0, 0, 0},
        {{"shader", "CarPaint"},
         {"colors", {{"_Color2", {s.secondary.r, s.secondary.g, s.secondary.b, 1.0}}}},
         {"textures", {{"_PaintMask", maskTex}}},
         {"floats", {{"_Glossiness", 0.55}}}});
    add("Glass", {0.2f, 0.32f, 0.45f}, {0.02f, 0.04f, 0.07f}, nullptr);
    add("Tyre", {0.11f, 0.11f, 0.12f}, {0, 0, 0}, nullptr);
    add("Rim", {0.86f, 0.87f, 0.9f}, {0.05f, 0.05f, 0.06f}, nullptr);
    add("Trim", {0.16f, 0.16f, 0.18f}, {0, 0, 0}, nullptr);
    add("HeadLight", {1.0f, 0.96f, 0.75f}, {0.55f, 0.5f, 0.3f}, nullptr);
    add("TailLight", {0.85f, 0.08f, 0.08f}, {0.45f, 0.02f, 0.02f}, nullptr);
    add("Interior", {0.32f, 0.29f, 0.27f}, {0, 0, 0}, nullptr);
    add("SirenRed", {0.95f, 0.12f, 0.1f}, {0.6f, 0.05f, 0.04f}, nullptr);
    add("SirenBlue", {0.15f, 0.35f, 1.0f}, {0.05f, 0.15f, 0.6f}, nullptr);
}

// False means either that the model could not be written or that it has more than 5000 vertices.
// In the first case the summary gets no entry; in the second the file and the entry are already
// there.
bool WriteVehicle(const VehicleSpec& s, const std::filesystem::path& dir, nlohmann::json& summary) {
    Vehicle v = Build(s);
    Writer w("crashcar kitgen");
    AddMaterials(w, s);
    std::size_t vertices = 0;
    if (!WriteModel(w, v, s.title, s.file, dir / (s.file + ".glb"), vertices)) return false;
    std::size_t meshVertices = 0;
    // A mesh is counted once here however many nodes use it: the wheel adds its vertices once,
    // although four nodes show it.
    for (auto& m : v.meshes) meshVertices += m.vertices();
    nlohmann::json info = v.info;
    info["file"] = "models/" + s.file + ".glb";
    info["vertices"] = vertices;
    nlohmann::json parts = nlohmann::json::array();
    for (auto& n : v.nodes) parts.push_back(n.name);
    info["parts"] = parts;
    info["meshVertices"] = meshVertices;
    summary.push_back(info);
    std::printf("%-12s %5zu vertices drawn (%zu in meshes)\n", s.file.c_str(), vertices, meshVertices);
    return vertices <= 5000;
}

// An entry sets only what differs from the defaults in VehicleSpec, so changing a default reshapes
// the vehicles that leave it out; BASE, for one, relies on the default ride, wheel width and door
// count. File names must differ, since each names its own .glb, and the list's order is the order
// in kit.json.
std::vector<VehicleSpec> Kit() {
    std::vector<VehicleSpec> k;
    auto add = [&](VehicleSpec s) { k.push_back(std::move(s)); };
    RGBA white{0.96f, 0.96f, 0.96f}, black{0.12f, 0.12f, 0.14f};
    {  // BASE: the starter, a friendly compact
        VehicleSpec s;
        s.file = "base";
        s.title = "BASE";
        s.length = 3.9f;
        s.width = 1.8f;
        s.belt = 0.98f;
        s.roof = 1.58f;
        s.hoodLen = 1.0f;
        s.trunkLen = 0.55f;
        s.wheelRadius = 0.44f;
        s.wheelbase = 2.45f;
        s.primary = {0.95f, 0.35f, 0.15f};
        s.secondary = white;
        add(s);
    }
    {  // ESTATE: long roof to the tail
        VehicleSpec s;
        s.file = "estate";
        s.title = "ESTATE";
        s.length = 4.6f;
        s.width = 1.85f;
        s.belt = 0.95f;
        s.roof = 1.52f;
        s.hoodLen = 1.15f;
        // The short trunk and small rear slant carry the roof almost to the tail: it runs from z =
        // -2.02 to 0.70, with the body's end at -2.3.
        s.trunkLen = 0.2f;
        s.rearSlant = 0.08f;
        s.wheelRadius = 0.42f;
        s.wheelbase = 2.9f;
        s.primary = {0.2f, 0.55f, 0.85f};
        s.secondary = white;
        s.extra = Extra::RoofRack;
        add(s);
    }
    {  // SPORT: low, wide, cabin set back, spoiler
        VehicleSpec s;
        s.file = "sport";
        s.title = "SPORT";
        s.length = 4.3f;
        s.width = 2.0f;
        s.ride = 0.24f;
        s.belt = 0.78f;
        s.roof = 1.2f;
        s.hoodLen = 1.7f;
        s.trunkLen = 0.75f;
        // The two slants take 1.15 m off a cabin foot of 1.85 m, leaving a roof only 0.70 m long.
        s.screenSlant = 0.6f;
        s.rearSlant = 0.55f;
        s.cabinInset = 0.2f;
        s.wheelRadius = 0.43f;
        s.wheelWidth = 0.38f;
        s.wheelbase = 2.6f;
        s.doors = 2;
        s.extra = Extra::Spoiler;
        s.primary = {0.98f, 0.8f, 0.1f};
        s.secondary = black;
        add(s);
    }
    {  // BUS: a long tall box with a row of windows
        VehicleSpec s;
        s.file = "bus";
        s.title = "BUS";
        s.kind = Kind::Bus;
        s.length = 8.5f;
        s.width = 2.5f;
        s.ride = 0.4f;
        s.belt = 1.45f;
        s.roof = 3.0f;
        s.hoodLen = 0.25f;
        s.trunkLen = 0.15f;
        s.screenSlant = 0.08f;
        s.rearSlant = 0.05f;
        s.cabinInset = 0.05f;
        s.wheelRadius = 0.58f;
        s.wheelWidth = 0.42f;
        s.wheelbase = 5.4f;
        s.doors = 2;
        s.chamfer = 0.2f;
        s.primary = {1.0f, 0.75f, 0.1f};
        s.secondary = white;
        add(s);
    }
    {  // SEDAN: three boxes
        VehicleSpec s;
        s.file = "sedan";
        s.title = "SEDAN";
        s.length = 4.6f;
        s.width = 1.85f;
        s.belt = 0.95f;
        s.roof = 1.48f;
        s.hoodLen = 1.35f;
        s.trunkLen = 1.0f;
        s.wheelRadius = 0.42f;
        s.wheelbase = 2.8f;
        s.primary = {0.85f, 0.1f, 0.15f};
        s.secondary = white;
        add(s);
    }
    {  // SUV: tall, boxy, big wheels
        VehicleSpec s;
        s.file = "suv";
        s.title = "SUV";
        s.length = 4.7f;
        s.width = 2.0f;
        s.ride = 0.5f;
        s.belt = 1.25f;
        s.roof = 1.95f;
        s.hoodLen = 1.1f;
        s.trunkLen = 0.2f;
        s.screenSlant = 0.3f;
        s.rearSlant = 0.06f;
        s.cabinInset = 0.08f;
        s.wheelRadius = 0.52f;
        s.wheelWidth = 0.4f;
        s.wheelbase = 2.85f;
        s.extra = Extra::RoofRack;
        s.primary = {0.15f, 0.6f, 0.35f};
        s.secondary = black;
        add(s);
    }
    {  // TRUCK: cab in front, a big cargo box behind
        VehicleSpec s;
        s.file = "truck";
        s.title = "TRUCK";
        s.kind = Kind::Truck;
        s.length = 7.0f;
        s.width = 2.4f;
        s.ride = 0.55f;
        s.belt = 1.45f;
        s.roof = 2.55f;
        s.hoodLen = 0.5f;
        // This leaves a cab 1.6 m long at its foot; the length behind it is what the cargo box
        // fills.
        s.trunkLen = 4.9f;
        s.screenSlant = 0.12f;
        s.rearSlant = 0.02f;
        s.cabinInset = 0.06f;
        s.wheelRadius = 0.6f;
        s.wheelWidth = 0.45f;
        s.wheelbase = 4.4f;
        s.doors = 2;
        s.chamfer = 0.16f;
        s.primary = {0.2f, 0.35f, 0.8f};
        s.secondary = {0.95f, 0.95f, 0.92f};
        add(s);
    }
    {  // VAN: tall box, short nose
        VehicleSpec s;
        s.file = "van";
        s.title = "VAN";
        // Build tests only for Bus, Truck and Pickup, so Van and Car give the same construction
        // and the van's look comes from its numbers alone.
        s.kind = Kind::Van;
        s.length = 5.0f;
        s.width = 2.05f;
        s.ride = 0.42f;
        s.belt = 1.2f;
        s.roof = 2.35f;
        s.hoodLen = 0.75f;
        s.trunkLen = 0.12f;
        s.screenSlant = 0.35f;
        s.rearSlant = 0.04f;
        s.cabinInset = 0.05f;
        s.wheelRadius = 0.46f;
        s.wheelbase = 3.2f;
        s.primary = {0.95f, 0.95f, 0.95f};
        s.secondary = {0.2f, 0.6f, 0.9f};
        add(s);
    }
    {  // MUSCLE: long hood with a scoop, short cabin
        VehicleSpec s;
        s.file = "muscle";
        s.title = "MUSCLE";
        s.length = 4.9f;
        s.width = 2.0f;
        s.ride = 0.3f;
        s.belt = 0.92f;
        s.roof = 1.38f;
        // Hood and trunk take 3.0 of the 4.9 m, so the cabin foot is 1.9 m and the roof 1.1 m.
        s.hoodLen = 2.0f;
        s.trunkLen = 1.0f;
        s.screenSlant = 0.45f;
        s.rearSlant = 0.35f;
        s.cabinInset = 0.14f;
        s.wheelRadius = 0.46f;
        s.wheelWidth = 0.4f;
        s.wheelbase = 2.95f;
        s.doors = 2;
        s.extra = Extra::Scoop;
        s.primary = {0.55f, 0.1f, 0.75f};
        s.secondary = {1.0f, 0.85f, 0.2f};
        add(s);
    }
    {  // CLASSIC: tall round cabin, big fenders
        VehicleSpec s;
        s.file = "classic";
        s.title = "CLASSIC";
        s.length = 4.1f;
        s.width = 1.8f;
        s.ride = 0.38f;
        s.belt = 0.98f;
        s.roof = 1.68f;
        s.hoodLen = 1.15f;
        s.trunkLen = 0.8f;
        s.screenSlant = 0.25f;
        s.rearSlant = 0.4f;
        s.cabinInset = 0.16f;
        s.chamfer = 0.22f;
        s.wheelRadius = 0.4f;
        s.wheelbase = 2.5f;
        s.doors = 2;
        s.extra = Extra::Fenders;
        s.primary = {0.45f, 0.8f, 0.75f};
        s.secondary = {0.98f, 0.95f, 0.88f};
        add(s);
    }
    // --- traffic ---
    {
        VehicleSpec s;
        s.file = "taxi";
        s.title = "TAXI";
        s.length = 4.5f;
        s.width = 1.85f;
        s.belt = 0.95f;
        s.roof = 1.5f;
        s.hoodLen = 1.3f;
        s.trunkLen = 0.95f;
        s.wheelRadius = 0.42f;
        s.wheelbase = 2.75f;
        s.extra = Extra::TaxiSign;
        s.primary = {1.0f, 0.82f, 0.1f};
        s.secondary = black;
        add(s);
    }
    {
        VehicleSpec s;
        s.file = "police";
        s.title = "POLICE";
        s.length = 4.6f;
        s.width = 1.9f;
        s.belt = 0.95f;
        s.roof = 1.5f;
        s.hoodLen = 1.35f;
        s.trunkLen = 1.0f;
        s.wheelRadius = 0.43f;
        s.wheelbase = 2.8f;
        s.extra = Extra::LightBar;
        s.primary = {0.1f, 0.15f, 0.3f};
        s.secondary = white;
        add(s);
    }
    {
        VehicleSpec s;
        s.file = "pickup";
        s.title = "PICKUP";
        s.kind = Kind::Pickup;
        s.length = 5.0f;
        s.width = 2.0f;
        s.ride = 0.48f;
        s.belt = 1.15f;
        s.roof = 1.85f;
        s.hoodLen = 1.3f;
        s.trunkLen = 1.85f;
        s.screenSlant = 0.3f;
        s.rearSlant = 0.05f;
        s.cabinInset = 0.08f;
        s.wheelRadius = 0.5f;
        s.wheelWidth = 0.38f;
        s.wheelbase = 3.1f;
        s.doors = 2;
        s.primary = {0.85f, 0.3f, 0.1f};
        s.secondary = {0.25f, 0.25f, 0.28f};
        add(s);
    }
    {
        VehicleSpec s;
        s.file = "hatchback";
        s.title = "HATCHBACK";
        s.length = 4.0f;
        s.width = 1.8f;
        s.belt = 0.95f;
        s.roof = 1.5f;
        s.hoodLen = 1.05f;
        s.trunkLen = 0.2f;
        s.rearSlant = 0.2f;
        s.wheelRadius = 0.41f;
        s.wheelbase = 2.5f;
        s.primary = {0.3f, 0.75f, 0.25f};
        s.secondary = white;
        add(s);
    }
    {
        VehicleSpec s;
        s.file = "delivery";
        s.title = "DELIVERY";
        // The Truck kind is what adds the cargo box, here 3.13 m long.
        s.kind = Kind::Truck;
        s.length = 5.6f;
        s.width = 2.1f;
        s.ride = 0.45f;
        s.belt = 1.2f;
        s.roof = 2.2f;
        s.hoodLen = 0.6f;
        s.trunkLen = 3.3f;
        s.screenSlant = 0.2f;
        s.rearSlant = 0.02f;
        s.cabinInset = 0.05f;
        s.wheelRadius = 0.46f;
        s.wheelWidth = 0.36f;
        s.wheelbase = 3.5f;
        s.doors = 2;
        s.primary = {0.95f, 0.95f, 0.95f};
        s.secondary = {0.9f, 0.35f, 0.1f};
        add(s);
    }
    {
        VehicleSpec s;
        s.file = "citycar";
        s.title = "CITYCAR";
        s.length = 3.0f;
        s.width = 1.65f;
        s.ride = 0.3f;
        s.belt = 0.95f;
        s.roof = 1.6f;
        s.hoodLen = 0.6f;
        s.trunkLen = 0.15f;
        s.screenSlant = 0.4f;
        s.rearSlant = 0.1f;
        s.wheelRadius = 0.38f;
        s.wheelWidth = 0.28f;
        // The tyres reach 1.0 + 0.38 = 1.38 m from the middle, level with the ends of the hull at
        // 1.5 - 0.12. A longer wheelbase would push them in among the bumpers.
        s.wheelbase = 2.0f;
        s.doors = 2;
        s.chamfer = 0.16f;
        s.primary = {0.95f, 0.45f, 0.65f};
        s.secondary = white;
        add(s);
    }
    return k;
}

// A cracked-glass picture for the broken-glass material: pale blue-grey with white cracks
// running out from a few impact points (alpha: glass is see-through, cracks less so).
void BrokenGlass(const std::filesystem::path& file, std::uint32_t seed) {
    const int n = 128;
    std::vector<unsigned char> px(std::size_t(n) * n * 4);
    // The picture depends on the order of the draws as well as the seed: one more or one fewer
    // call to `u` changes everything drawn after it.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0, 1);
    std::vector<float> crack(std::size_t(n) * n, 0);
    auto plot = [&](float x, float y, float v) {
        int ix = int(x), iy = int(y);
        // Rays and rings may run off the picture; points outside it are dropped. Inside, the
        // stronger mark wins, so a faint pixel does not weaken a crack already there and drawing
        // order does not matter.
        if (ix < 0 || iy < 0 || ix >= n || iy >= n) return;
        float& c = crack[std::size_t(iy) * n + std::size_t(ix)];
        c = std::max(c, v);
    };
    for (int centre = 0; centre < 3; ++centre) {
        // The impact points stay between 20 and 108, at least 20 pixels from the edges.
        float cx = 20 + u(rng) * 88, cy = 20 + u(rng) * 88;
        int rays = 9 + int(u(rng) * 5);
        for (int r = 0; r < rays; ++r) {
            // Each ray starts in its own sector, shifted by up to 60% of the spacing, so
            // neighbours do not swap places. With 10 rays, ray 1 starts between 36 and 57.6
            // degrees.
            float a = (float(r) + u(rng) * 0.6f) / float(rays) * 6.2831853f;
            float x = cx, y = cy;
            for (int step = 0; step < 90; ++step) {
                // A ray advances one pixel a step and turns by up to 0.125 radians, about 7
                // degrees, either way. The turns add up, which makes the crack wander.
                a += (u(rng) - 0.5f) * 0.25f;
                x += std::cos(a);
                y += std::sin(a);
                plot(x, y, 1.f);
                plot(x + 1, y, 0.5f);
            }
        }
        for (int ring = 1; ring <= 3; ++ring) {
            // The factor is drawn afresh for each ring, so the radii are 8 to 14, 16 to 28 and 24
            // to 42 pixels.
            float rad = float(ring) * (8 + u(rng) * 6);
            for (int s = 0; s < 200; ++s) {
                float a = float(s) / 200 * 6.2831853f;
                // About a quarter of the points are left out, which breaks the ring into pieces.
                if (u(rng) < 0.25f) continue;
                plot(cx + std::cos(a) * rad, cy + std::sin(a) * rad, 0.8f);
            }
        }
    }
    for (int i = 0; i < n * n; ++i) {
        float c = crack[std::size_t(i)];
        auto b = [&](float base) {
            // The colour moves from its base towards white by the crack's strength. For red, no
            // crack gives 140, a ring's 0.8 gives 232 and a full crack 255; alpha goes from 115 to
            // 242 in the same way.
            return static_cast<unsigned char>(std::lround(std::clamp(base + c * (1 - base), 0.f, 1.f) * 255));
        };
        px[std::size_t(i) * 4 + 0] = b(0.55f);
        px[std::size_t(i) * 4 + 1] = b(0.68f);
        px[std::size_t(i) * 4 + 2] = b(0.78f);
        px[std::size_t(i) * 4 + 3] = static_cast<unsigned char>(std::lround((0.45f + 0.5f * c) * 255));
    }
    stbi_write_png(file.string().c_str(), n, n, 4, px.data(), n * 4);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kitgen CONTENT_DIR\n");
        return 2;
    }
    std::filesystem::path content = argv[1];
    std::filesystem::path models = content / "models";
    std::filesystem::create_directories(models);
    std::filesystem::create_directories(content / "textures" / "kit");
    nlohmann::json summary = nlohmann::json::array();
    bool ok = true;
    // WriteVehicle stands before `&& ok` so that it runs for every vehicle; the other way round,
    // the first failure would skip the rest.
    for (const VehicleSpec& s : Kit()) ok = WriteVehicle(s, models, summary) && ok;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    // The summary and the glass texture are made even when a vehicle has failed; only the exit
    // code tells.
    std::ofstream(models / "kit.json") << summary.dump(2) << "\n";
    BrokenGlass(content / "textures" / "kit" / "broken_glass.png", 11);
    if (!ok) {
        std::fprintf(stderr, "kitgen: a vehicle has more than 5000 vertices\n");
        return 1;
    }
    return 0;
}
