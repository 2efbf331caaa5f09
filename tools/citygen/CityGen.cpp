// citygen: writes the crash arena's city pieces (content/models/city/*.glb) and their
// textures (content/textures/city/*.png).
//
//   build/release/tools/citygen/citygen content      (scripts/citygen.sh does build and run)
//
// Road tiles with their lane markings, a junction and a crossing, curbs and pavement slabs
// (textured from atlases embedded in their files, whose cell is chosen per object: CurbColor,
// SidewalkUV), buildings, the props that fall over or break, the giant slingshot, and the
// pictures the arena uses (emoji bubbles, the bomb's blast ring, the lamps' glow, the levels'
// icons). Everything is made of boxes and prisms with flat toy colours carried in the vertex
// colours, so all pieces share a few materials and draw together. The output depends only on
// this file: the same program writes the same bytes.
//
// Axes as the vehicle kit: +X right, +Y up, +Z forward, metres, the origin on the ground under
// the middle of the piece. Buildings face +Z (their shop fronts and doors), road tiles run
// along Z. Pieces that are solid carry a box collider in their root node's extras.

#include "MeshKit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace meshkit;

// Material slots, the same in every file (identical materials of different files are shared
// by the game, so pieces of one slot draw together).
enum Mat {
    PAINTED = 0,  // white, coloured by the vertex colours
    ASPHALT,
    MARKING,      // lane paint, white; yellow lines through the vertex colours
    GLASS,        // windows, faintly lit
    LIT,          // warm lit windows and shop fronts
    LAMP,         // lamp heads and signs, glowing
    CURB_ATLAS,   // the curb atlas: five cells across
    PAVING_ATLAS, // the paving atlas: 15 x 15 cells
    kMatCount
};

RGBA Hex(std::uint32_t rgb) {
    return {float((rgb >> 16) & 255) / 255.f, float((rgb >> 8) & 255) / 255.f, float(rgb & 255) / 255.f, 1};
}

struct Image;
std::vector<unsigned char> PixelsOf(const Image& img, int& w, int& h);

// The atlases go into the files of the pieces that use them (the curb, the pavement slab);
// other files carry the same slots without a picture.
void AddMaterials(Writer& w, const Image* curbAtlas, const Image* pavingAtlas) {
    auto add = [&](const char* name, RGBA c, RGBA emission, const Image* picture) {
        tinygltf::Material mat;
        mat.name = name;
        mat.pbrMetallicRoughness.baseColorFactor = {c.r, c.g, c.b, c.a};
        mat.pbrMetallicRoughness.metallicFactor = 0;
        mat.pbrMetallicRoughness.roughnessFactor = 0.8;
        if (picture) {
            int pw = 0, ph = 0;
            std::vector<unsigned char> px = PixelsOf(*picture, pw, ph);
            mat.pbrMetallicRoughness.baseColorTexture.index = w.Png(px, pw, ph, name, false, true);
        }
        if (emission.r > 0 || emission.g > 0 || emission.b > 0)
            mat.emissiveFactor = {emission.r, emission.g, emission.b};
        w.m.materials.push_back(mat);
    };
    add("Painted", {1, 1, 1}, {0, 0, 0}, nullptr);
    add("Asphalt", Hex(0x4a4d57), {0, 0, 0}, nullptr);
    add("Marking", {0.97f, 0.97f, 0.95f}, {0.08f, 0.08f, 0.08f}, nullptr);
    add("Glass", Hex(0x9fd3f0), {0.05f, 0.08f, 0.12f}, nullptr);
    add("LitWindow", Hex(0xffe7a0), {0.45f, 0.36f, 0.16f}, nullptr);
    add("Lamp", Hex(0xfff4c8), {0.95f, 0.85f, 0.55f}, nullptr);
    add("CurbAtlas", {1, 1, 1}, {0, 0, 0}, curbAtlas);
    add("PavingAtlas", {1, 1, 1}, {0, 0, 0}, pavingAtlas);
}

struct Piece {
    std::string file;  // content/models/city/<file>.glb
    Model model;
};

// A piece of one node (its mesh at the origin) with a box collider over the mesh, or none.
Piece Single(const std::string& file, MeshData m, bool solid) {
    Piece p;
    p.file = file;
    Node n;
    n.name = file;
    n.mesh = AddMesh(p.model, std::move(m));
    if (solid) n.extras = {{"collider", BoxOf(p.model.meshes[0], {0, 0, 0})}};
    p.model.nodes.push_back(n);
    p.model.roots.push_back(0);
    return p;
}

// A flat quad on the ground (or just above it) from x0..x1, z0..z1 at height y.
void Flat(MeshData& m, float x0, float x1, float z0, float z1, float y, int mat) {
    m.Face({{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}}, {0, 1, 0}, mat);
}

// ---------------------------------------------------------------------------------------------
// Roads: tiles 20 m long along Z, lanes 3.5 m wide, asphalt top at 0.02 m.

constexpr float kTile = 20, kLane = 3.5f, kRoadTop = 0.02f, kPaint = 0.035f;
const RGBA kYellow = Hex(0xffc81e);

void Asphalt(MeshData& m, float hw, float hl) {
    ChamferBox(m, {0, kRoadTop - 0.06f, 0}, {hw, 0.06f, hl}, 0.01f, ASPHALT);
}
void Dashes(MeshData& m, float x, float hl, float dash, float gap, float width) {
    for (float z = -hl + gap / 2; z + dash <= hl + 1e-3f; z += dash + gap)
        Flat(m, x - width / 2, x + width / 2, z, z + dash, kPaint, MARKING);
}
void Line(MeshData& m, float x, float hl, float width) { Flat(m, x - width / 2, x + width / 2, -hl, hl, kPaint, MARKING); }

// A road tile of `lanes` lanes (an even number: half each way), with a double yellow line in
// the middle, dashed white lines between lanes of one direction and solid edge lines.
Piece RoadTile(const std::string& file, int lanes, bool median) {
    MeshData m(5);
    const float hw = float(lanes) * kLane / 2 + 0.3f, hl = kTile / 2;
    Asphalt(m, hw, hl);
    for (int side = -1; side <= 1; side += 2) {
        for (int k = 1; k < lanes / 2; ++k) Dashes(m, float(side) * float(k) * kLane, hl, 3, 2, 0.15f);
        Line(m, float(side) * (hw - 0.45f), hl, 0.18f);
    }
    m.tint = kYellow;
    if (median) {
        // A hatched strip between the directions.
        Line(m, -0.6f, hl, 0.15f);
        Line(m, 0.6f, hl, 0.15f);
        for (float z = -hl + 1; z < hl; z += 2.5f)
            m.Face({{-0.55f, kPaint, z}, {0.55f, kPaint, z + 0.9f}, {0.55f, kPaint, z + 1.2f}, {-0.55f, kPaint, z + 0.3f}},
                   {0, 1, 0}, MARKING);
    } else {
        Line(m, -0.13f, hl, 0.13f);
        Line(m, 0.13f, hl, 0.13f);
    }
    m.tint = {};
    return Single(file, std::move(m), false);
}

// A square junction of a road with `lanes` lanes: plain asphalt with a yellow box.
Piece Junction(const std::string& file, int lanes) {
    MeshData m(6);
    const float h = float(lanes) * kLane / 2 + 0.3f;
    Asphalt(m, h, h);
    m.tint = kYellow;
    const float b = h - 1.2f, t = 0.18f;
    Flat(m, -b, b, -b - t, -b + t, kPaint, MARKING);
    Flat(m, -b, b, b - t, b + t, kPaint, MARKING);
    Flat(m, -b - t, -b + t, -b, b, kPaint, MARKING);
    Flat(m, b - t, b + t, -b, b, kPaint, MARKING);
    m.tint = {};
    return Single(file, std::move(m), false);
}

// A zebra crossing over a road of `lanes` lanes: white bars across X, 4 m deep.
Piece Crossing(const std::string& file, int lanes) {
    MeshData m(7);
    const float hw = float(lanes) * kLane / 2;
    for (float x = -hw + 0.4f; x + 0.6f <= hw; x += 1.2f) Flat(m, x, x + 0.6f, -2, 2, kPaint + 0.003f, MARKING);
    Flat(m, -hw, hw, 2.2f, 2.6f, kPaint + 0.003f, MARKING);  // stop line
    return Single(file, std::move(m), false);
}

// ---------------------------------------------------------------------------------------------
// Curbs and pavements. A curb is 4 m along Z, its painted face towards -X (the road); its
// atlas cell is u 0..0.2 (CurbColor moves it). A pavement slab is 4 x 4 m, 0.2 m high, its top
// one paving cell (u, v 0..1/15; SidewalkUV moves it).

constexpr float kCurbH = 0.22f, kSlabH = 0.2f;

Piece Curb() {
    MeshData m(8);
    const float hl = 2, hw = 0.15f;
    // Back and ends in plain concrete (sub-mesh 0), face and top from the atlas (sub-mesh 1).
    m.tint = Hex(0xcfcac0);
    m.Face({{hw, 0, -hl}, {hw, kCurbH, -hl}, {hw, kCurbH, hl}, {hw, 0, hl}}, {1, 0, 0}, PAINTED);
    m.Face({{-hw, 0, -hl}, {hw, 0, -hl}, {hw, kCurbH, -hl}, {-hw, kCurbH, -hl}}, {0, 0, -1}, PAINTED);
    m.Face({{-hw, 0, hl}, {hw, 0, hl}, {hw, kCurbH, hl}, {-hw, kCurbH, hl}}, {0, 0, 1}, PAINTED);
    m.tint = {};
    // The painted face runs along the length: two stripes of the cell per curb.
    m.FaceUV({{-hw, 0, -hl}, {-hw, 0, hl}, {-hw, kCurbH, hl}, {-hw, kCurbH, -hl}},
             {{{0.f, 1.f}}, {{0.2f, 1.f}}, {{0.2f, 0.45f}}, {{0.f, 0.45f}}}, {-1, 0, 0}, CURB_ATLAS);
    m.FaceUV({{-hw, kCurbH, -hl}, {-hw, kCurbH, hl}, {hw, kCurbH, hl}, {hw, kCurbH, -hl}},
             {{{0.f, 0.45f}}, {{0.2f, 0.45f}}, {{0.2f, 0.f}}, {{0.f, 0.f}}}, {0, 1, 0}, CURB_ATLAS);
    Piece p = Single("curb", std::move(m), true);
    return p;
}

Piece Slab() {
    MeshData m(9);
    const float h = 2;
    m.tint = Hex(0xc9c3b8);
    for (int s = -1; s <= 1; s += 2) {
        float f = float(s) * h;
        m.Face({{f, 0, -h}, {f, kSlabH, -h}, {f, kSlabH, h}, {f, 0, h}}, {float(s), 0, 0}, PAINTED);
        m.Face({{-h, 0, f}, {h, 0, f}, {h, kSlabH, f}, {-h, kSlabH, f}}, {0, 0, float(s)}, PAINTED);
    }
    m.tint = {};
    const float c = 1.f / 15;
    m.FaceUV({{-h, kSlabH, -h}, {h, kSlabH, -h}, {h, kSlabH, h}, {-h, kSlabH, h}},
             {{{0.f, c}}, {{c, c}}, {{c, 0.f}}, {{0.f, 0.f}}}, {0, 1, 0}, PAVING_ATLAS);
    return Single("pavement", std::move(m), true);
}

// ---------------------------------------------------------------------------------------------
// Buildings: a block of floors with rows of windows on every side, a ground floor that may be a
// shop (big lit window, striped awning, sign), and a roof.

enum class Roof { Flat, Pitched, Stepped };
struct BuildingSpec {
    std::string file;
    float width = 10, depth = 10;
    int floors = 3;
    float floorH = 3.2f;
    RGBA wall, trim, accent;
    Roof roof = Roof::Flat;
    bool shop = false;
    int windowsAcross = 3;
    bool balconies = false;
    bool waterTank = false;
    bool antenna = false;
    std::uint32_t seed = 1;
};

// Windows on the face with outward normal `out` (one of ±X, ±Z) of a box from -hw..hw and
// -hd..hd: `across` windows per floor, floors `first`..`last`, some of them lit.
void WindowRows(MeshData& m, std::mt19937& rng, V3 out, float hw, float hd, float floorH, int first, int last,
                int across, float base) {
    const bool alongX = std::fabs(out.z) > 0.5f;
    const float span = alongX ? hw : hd;
    const float face = alongX ? hd * out.z : hw * out.x;
    const float cell = 2 * span / float(across);
    std::uniform_real_distribution<float> u(0, 1);
    for (int f = first; f <= last; ++f)
        for (int i = 0; i < across; ++i) {
            float c = -span + cell * (float(i) + 0.5f);
            float y0 = base + float(f) * floorH + floorH * 0.28f, y1 = base + float(f) * floorH + floorH * 0.82f;
            float w = std::min(cell * 0.32f, 0.8f);
            auto P = [&](float a, float y) { return alongX ? V3{a, y, face} : V3{face, y, a}; };
            int mat = u(rng) < 0.28f ? LIT : GLASS;
            // Frame, then the pane just in front of it.
            m.tint = {0.96f, 0.96f, 0.96f, 1};
            Pane(m, P(c - w - 0.12f, y0 - 0.12f), P(c + w + 0.12f, y0 - 0.12f), P(c + w + 0.12f, y1 + 0.12f),
                 P(c - w - 0.12f, y1 + 0.12f), out, 0, 0, 0.03f, PAINTED);
            m.tint = {};
            Pane(m, P(c - w, y0), P(c + w, y0), P(c + w, y1), P(c - w, y1), out, 0, 0, 0.06f, mat);
        }
}

Piece Building(const BuildingSpec& s) {
    MeshData m(s.seed);
    std::mt19937 rng(s.seed * 7919u);
    const float hw = s.width / 2, hd = s.depth / 2;
    const float top = float(s.floors) * s.floorH;
    // The block, a plinth and a cornice band under the roof.
    m.tint = s.wall;
    ChamferBox(m, {0, top / 2, 0}, {hw, top / 2, hd}, 0.08f, PAINTED);
    m.tint = s.trim;
    ChamferBox(m, {0, 0.25f, 0}, {hw + 0.08f, 0.25f, hd + 0.08f}, 0.04f, PAINTED);
    ChamferBox(m, {0, top - 0.15f, 0}, {hw + 0.18f, 0.2f, hd + 0.18f}, 0.05f, PAINTED);
    // Floor bands between storeys.
    for (int f = 1; f < s.floors; ++f)
        ChamferBox(m, {0, float(f) * s.floorH, 0}, {hw + 0.05f, 0.07f, hd + 0.05f}, 0.02f, PAINTED);
    m.tint = {};
    const int firstUpper = s.shop ? 1 : 0;
    for (V3 out : {V3{0, 0, 1}, V3{0, 0, -1}, V3{1, 0, 0}, V3{-1, 0, 0}}) {
        bool front = out.z > 0.5f;
        int across = std::fabs(out.z) > 0.5f ? s.windowsAcross : std::max(2, int(s.depth / 3.4f));
        WindowRows(m, rng, out, hw, hd, s.floorH, front || !s.shop ? firstUpper : 1, s.floors - 1, across, 0);
    }
    if (!s.shop) {
        // A front door in the accent colour.
        m.tint = s.accent;
        ChamferBox(m, {0, 1.1f, hd + 0.05f}, {0.65f, 1.1f, 0.08f}, 0.03f, PAINTED);
        m.tint = {};
    } else {
        // Shop front: a wide lit window, a door, a striped awning and a sign board.
        Pane(m, {-hw + 0.6f, 0.6f, hd}, {hw - 2.2f, 0.6f, hd}, {hw - 2.2f, 2.5f, hd}, {-hw + 0.6f, 2.5f, hd},
             {0, 0, 1}, 0, 0, 0.05f, LIT);
        m.tint = s.accent;
        ChamferBox(m, {hw - 1.3f, 1.15f, hd + 0.05f}, {0.6f, 1.15f, 0.08f}, 0.03f, PAINTED);
        const int stripes = std::max(4, int(s.width / 1.2f));
        const float sw = (2 * hw) / float(stripes);
        for (int i = 0; i < stripes; ++i) {
            m.tint = (i % 2) ? RGBA{0.98f, 0.98f, 0.96f, 1} : s.accent;
            float x0 = -hw + sw * float(i);
            V3 a{x0, 3.0f, hd + 0.05f}, b{x0 + sw, 3.0f, hd + 0.05f}, c{x0 + sw, 2.45f, hd + 1.4f},
                d{x0, 2.45f, hd + 1.4f};
            m.Face({a, b, c, d}, Cross(b - a, d - a) * -1.f, PAINTED);
            m.Face({d, c, b, a}, Cross(b - a, d - a), PAINTED);
            m.Face({d, c, c + V3{0, -0.3f, 0}, d + V3{0, -0.3f, 0}}, {0, 0, 1}, PAINTED);
        }
        m.tint = s.trim;
        ChamferBox(m, {0, s.floorH - 0.05f, hd + 0.1f}, {std::min(hw - 1, 3.5f), 0.28f, 0.1f}, 0.04f, PAINTED);
        m.tint = {};
        ChamferBox(m, {0, s.floorH - 0.05f, hd + 0.17f}, {std::min(hw - 1, 3.5f) - 0.25f, 0.16f, 0.05f}, 0.02f,
                   LAMP);
    }
    if (s.balconies)
        for (int f = 1; f < s.floors; ++f)
            for (int i = 0; i < s.windowsAcross; i += 2) {
                float cell = 2 * hw / float(s.windowsAcross);
                float c = -hw + cell * (float(i) + 0.5f);
                m.tint = s.trim;
                ChamferBox(m, {c, float(f) * s.floorH + 0.1f, hd + 0.55f}, {cell * 0.42f, 0.08f, 0.55f}, 0.03f,
                           PAINTED);
                m.tint = s.accent;
                ChamferBox(m, {c, float(f) * s.floorH + 0.55f, hd + 1.05f}, {cell * 0.42f, 0.4f, 0.04f}, 0.02f,
                           PAINTED);
            }
    // Roofs.
    switch (s.roof) {
        case Roof::Flat: {
            m.tint = s.trim;
            ChamferBox(m, {0, top + 0.05f, 0}, {hw - 0.1f, 0.06f, hd - 0.1f}, 0.02f, PAINTED);
            m.tint = Hex(0xb8bcc4);
            ChamferBox(m, {hw * 0.35f, top + 0.6f, -hd * 0.3f}, {1.0f, 0.55f, 0.8f}, 0.1f, PAINTED);
            break;
        }
        case Roof::Pitched: {
            m.tint = s.accent;
            Taper(m, top, top + std::min(hw, hd) * 0.7f, hw + 0.4f, 0.15f, -hd - 0.4f, hd + 0.4f, -hd - 0.4f,
                  hd + 0.4f, PAINTED);
            m.tint = s.trim;
            ChamferBox(m, {hw * 0.45f, top + 1.5f, -hd * 0.2f}, {0.35f, 1.0f, 0.35f}, 0.05f, PAINTED);
            break;
        }
        case Roof::Stepped: {
            m.tint = s.wall;
            ChamferBox(m, {0, top + 1.4f, 0}, {hw * 0.7f, 1.4f, hd * 0.7f}, 0.08f, PAINTED);
            WindowRows(m, rng, {0, 0, 1}, hw * 0.7f, hd * 0.7f, 2.8f, 0, 0, std::max(2, s.windowsAcross - 2), top);
            m.tint = s.trim;
            ChamferBox(m, {0, top + 2.85f, 0}, {hw * 0.72f, 0.12f, hd * 0.72f}, 0.03f, PAINTED);
            break;
        }
    }
    if (s.waterTank) {
        m.tint = Hex(0xa0704a);
        Prism(m, {-hw * 0.4f, top + 0.1f, hd * 0.2f}, 2.2f, 1.1f, 1.1f, 8, PAINTED);
        Taper(m, top + 2.3f, top + 3.0f, 1.15f, 0.1f, hd * 0.2f - 1.15f, hd * 0.2f + 1.15f, hd * 0.2f - 0.1f,
              hd * 0.2f + 0.1f, PAINTED, PRIMARY, -hw * 0.4f);
    }
    if (s.antenna) {
        float t2 = top + (s.roof == Roof::Stepped ? 2.9f : 0.1f);
        m.tint = Hex(0xd8dce2);
        ChamferBox(m, {0, t2 + 2.5f, 0}, {0.08f, 2.5f, 0.08f}, 0.02f, PAINTED);
        m.tint = {};
        ChamferBox(m, {0, t2 + 5.1f, 0}, {0.18f, 0.18f, 0.18f}, 0.05f, LAMP);
    }
    m.tint = {};
    Piece p;
    p.file = s.file;
    Node n;
    n.name = s.file;
    n.mesh = AddMesh(p.model, std::move(m));
    // The block itself is the collider (awnings and roofs above it do not matter to cars).
    n.extras = {{"collider",
                 {{"type", "box"}, {"center", {0, top / 2, 0}}, {"size", {s.width, top, s.depth}}}}};
    p.model.nodes.push_back(n);
    p.model.roots.push_back(0);
    return p;
}

// Every building comes in two paint schemes: the description as given, and a second file with other
// wall and accent colours (and the next seed, so that its lit windows differ).
std::vector<BuildingSpec> Buildings() {
    std::vector<BuildingSpec> v;
    auto twice = [&](BuildingSpec s, const char* second, RGBA wall, RGBA accent) {
        v.push_back(s);
        s.file = second;
        s.wall = wall;
        s.accent = accent;
        s.seed += 1;
        v.push_back(s);
    };
    const RGBA white = Hex(0xf6f1e7);
    BuildingSpec shop{"shop_a", 9, 9, 2, 3.4f, Hex(0xff8a5c), white, Hex(0x2a9df4)};
    shop.shop = true;
    shop.seed = 11;
    twice(shop, "shop_b", Hex(0x7fd48a), Hex(0xe8413c));
    BuildingSpec apartment{"apartment_a", 12, 10, 4, 3.1f, Hex(0xffd166), white, Hex(0xef476f)};
    apartment.balconies = true;
    apartment.windowsAcross = 4;
    apartment.waterTank = true;
    apartment.seed = 21;
    twice(apartment, "apartment_b", Hex(0x9ad0f5), Hex(0xf78c2f));
    BuildingSpec tower{"tower_a", 11, 11, 8, 3.0f, Hex(0x5fa8d3), Hex(0xe9eef2), Hex(0xffc43d)};
    tower.roof = Roof::Stepped;
    tower.windowsAcross = 4;
    tower.antenna = true;
    tower.seed = 31;
    twice(tower, "tower_b", Hex(0xc39bd3), Hex(0x42c6a5));
    BuildingSpec house{"house_a", 8, 8, 2, 3.0f, Hex(0xfff3d6), Hex(0x8c5a3c), Hex(0xd9534f)};
    house.roof = Roof::Pitched;
    house.windowsAcross = 2;
    house.seed = 41;
    twice(house, "house_b", Hex(0xb5e3d8), Hex(0x3d6fb6));
    BuildingSpec office{"office_a", 14, 10, 5, 3.3f, Hex(0xf2f2f2), Hex(0x3b4a5a), Hex(0x00a6a6)};
    office.shop = true;
    office.windowsAcross = 5;
    office.antenna = true;
    office.seed = 51;
    twice(office, "office_b", Hex(0xffb3c6), Hex(0xffd23f));
    return v;
}

// ---------------------------------------------------------------------------------------------
// Props. Each one node with its collider; those that break have a broken version whose chunks
// are separate nodes (each gets a body of its own from the template).

// A hydrant in three parts (base, body with its nozzles, cap): whole, one mesh; broken, one
// node per part.
void HydrantPart(MeshData& m, int part) {
    m.tint = Hex(0xe8322e);
    switch (part) {
        case 0: Prism(m, {0, 0, 0}, 0.12f, 0.26f, 0.26f, 8, PAINTED); break;
        case 1:
            Prism(m, {0, 0.12f, 0}, 0.6f, 0.18f, 0.16f, 8, PAINTED);
            m.tint = Hex(0xffd23f);
            ChamferBox(m, {0, 0.5f, 0}, {0.3f, 0.07f, 0.07f}, 0.02f, PAINTED);
            ChamferBox(m, {0, 0.5f, 0.17f}, {0.08f, 0.08f, 0.05f}, 0.02f, PAINTED);
            break;
        default: Prism(m, {0, 0.72f, 0}, 0.16f, 0.2f, 0.08f, 8, PAINTED); break;
    }
}

Piece Hydrant() {
    MeshData m(61);
    for (int part = 0; part < 3; ++part) HydrantPart(m, part);
    return Single("hydrant", std::move(m), true);
}

Piece HydrantBroken() {
    Piece p;
    p.file = "hydrant_broken";
    const char* names[3] = {"Base", "Body", "Cap"};
    for (int part = 0; part < 3; ++part) {
        MeshData m(std::uint32_t(70 + part));
        HydrantPart(m, part);
        // The node sits at the middle of its part, so that the part tumbles about it.
        nlohmann::json box = BoxOf(m, {0, 0, 0});
        const V3 at{0, box["center"][1].get<float>(), 0};
        for (V3& q : m.pos) q = q - at;
        Node n;
        n.name = names[part];
        n.position = at;
        n.extras = {{"collider", BoxOf(m, {0, 0, 0})}};
        n.mesh = AddMesh(p.model, std::move(m));
        p.model.nodes.push_back(n);
        p.model.roots.push_back(part);
    }
    return p;
}

// A street lamp 5 m tall, its arm reaching out along +X to the lamp head over the road.
Piece LampPost() {
    MeshData m(62);
    m.tint = Hex(0x35506b);
    Prism(m, {0, 0, 0}, 0.35f, 0.22f, 0.18f, 8, PAINTED);
    Prism(m, {0, 0.35f, 0}, 4.6f, 0.09f, 0.07f, 8, PAINTED);
    ChamferBox(m, {0.7f, 4.95f, 0}, {0.8f, 0.06f, 0.06f}, 0.02f, PAINTED);
    ChamferBox(m, {1.45f, 4.85f, 0}, {0.32f, 0.1f, 0.2f}, 0.04f, PAINTED);
    m.tint = {};
    ChamferBox(m, {1.45f, 4.72f, 0}, {0.26f, 0.05f, 0.15f}, 0.02f, LAMP);
    Piece p = Single("lamppost", std::move(m), false);
    // Only the pole collides; the arm hangs over the road.
    p.model.nodes[0].extras = {{"collider", {{"type", "box"}, {"center", {0, 2.5f, 0}}, {"size", {0.3f, 5.0f, 0.3f}}}}};
    return p;
}

Piece Bench() {
    MeshData m(63);
    m.tint = Hex(0x3a3f47);
    for (int s = -1; s <= 1; s += 2) {
        ChamferBox(m, {float(s) * 0.8f, 0.22f, 0}, {0.05f, 0.22f, 0.22f}, 0.02f, PAINTED);
        ChamferBox(m, {float(s) * 0.8f, 0.7f, -0.2f}, {0.05f, 0.3f, 0.04f}, 0.02f, PAINTED);
    }
    m.tint = Hex(0xf2a03d);
    for (int i = 0; i < 3; ++i)
        ChamferBox(m, {0, 0.46f, -0.15f + float(i) * 0.15f}, {1.0f, 0.03f, 0.06f}, 0.015f, PAINTED);
    for (int i = 0; i < 2; ++i)
        ChamferBox(m, {0, 0.72f + float(i) * 0.18f, -0.22f}, {1.0f, 0.06f, 0.025f}, 0.015f, PAINTED);
    return Single("bench", std::move(m), true);
}

Piece Cone() {
    MeshData m(64);
    m.tint = Hex(0x2b2b2b);
    ChamferBox(m, {0, 0.025f, 0}, {0.24f, 0.025f, 0.24f}, 0.01f, PAINTED);
    m.tint = Hex(0xff7a1a);
    Prism(m, {0, 0.05f, 0}, 0.2f, 0.18f, 0.135f, 10, PAINTED);
    m.tint = Hex(0xfafafa);
    Prism(m, {0, 0.25f, 0}, 0.12f, 0.135f, 0.105f, 10, PAINTED);
    m.tint = Hex(0xff7a1a);
    Prism(m, {0, 0.37f, 0}, 0.33f, 0.105f, 0.03f, 10, PAINTED);
    return Single("cone", std::move(m), true);
}

Piece Barrier() {
    MeshData m(65);
    m.tint = Hex(0xe9e9e9);
    for (int s = -1; s <= 1; s += 2) {
        ChamferBox(m, {float(s) * 0.9f, 0.5f, 0}, {0.05f, 0.5f, 0.05f}, 0.015f, PAINTED);
        ChamferBox(m, {float(s) * 0.9f, 0.04f, 0}, {0.1f, 0.04f, 0.3f}, 0.015f, PAINTED);
    }
    // A striped plank: red and white blocks.
    for (int i = 0; i < 6; ++i) {
        m.tint = (i % 2) ? Hex(0xfafafa) : Hex(0xe5322d);
        ChamferBox(m, {-0.95f + 0.3166f * (float(i) + 0.5f), 0.8f, 0}, {0.158f, 0.13f, 0.04f}, 0.01f, PAINTED);
    }
    return Single("barrier", std::move(m), true);
}

Piece Tree(const std::string& file, RGBA leaves, std::uint32_t seed, bool round) {
    MeshData m(seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    m.tint = Hex(0x8a5a36);
    Prism(m, {0, 0, 0}, 2.0f, 0.22f, 0.16f, 6, PAINTED);
    if (round) {
        for (int i = 0; i < 3; ++i) {
            RGBA c = leaves;
            float k = 0.9f + 0.1f * float(i);
            m.tint = {c.r * k, c.g * k, c.b * k, 1};
            V3 at{u(rng) * 0.4f, 2.4f + float(i) * 0.7f, u(rng) * 0.4f};
            float r = 1.5f - float(i) * 0.3f;
            Prism(m, at, r * 0.6f, r * 0.7f, r, 7, PAINTED, float(i) * 0.3f);
            Prism(m, at + V3{0, r * 0.6f, 0}, r * 0.7f, r, r * 0.45f, 7, PAINTED, float(i) * 0.3f);
        }
    } else {
        // A stack of cones: a fir.
        for (int i = 0; i < 3; ++i) {
            float k = 0.85f + 0.08f * float(i);
            m.tint = {leaves.r * k, leaves.g * k, leaves.b * k, 1};
            float r = 1.6f - float(i) * 0.4f;
            Prism(m, {0, 1.4f + float(i) * 1.1f, 0}, 1.6f, r, 0.08f, 8, PAINTED, float(i) * 0.25f);
        }
    }
    Piece p = Single(file, std::move(m), false);
    p.model.nodes[0].extras = {{"collider", {{"type", "box"}, {"center", {0, 1.5f, 0}}, {"size", {0.45f, 3.0f, 0.45f}}}}};
    return p;
}

Piece Bin() {
    MeshData m(66);
    m.tint = Hex(0x2e9e5b);
    Prism(m, {0, 0, 0}, 0.85f, 0.3f, 0.34f, 10, PAINTED);
    m.tint = Hex(0x23784a);
    Prism(m, {0, 0.85f, 0}, 0.12f, 0.37f, 0.3f, 10, PAINTED);
    m.tint = Hex(0xfafafa);
    ChamferBox(m, {0, 0.5f, 0.33f}, {0.12f, 0.12f, 0.02f}, 0.01f, PAINTED);
    return Single("bin", std::move(m), true);
}

// A planter box of flowers, for the pavements.
Piece Planter() {
    MeshData m(67);
    m.tint = Hex(0xa86b43);
    ChamferBox(m, {0, 0.3f, 0}, {0.9f, 0.3f, 0.4f}, 0.05f, PAINTED);
    m.tint = Hex(0x3f9b3a);
    ChamferBox(m, {0, 0.65f, 0}, {0.82f, 0.12f, 0.33f}, 0.08f, PAINTED);
    std::mt19937 rng(67);
    std::uniform_real_distribution<float> u(-1, 1);
    const RGBA flowers[3] = {Hex(0xff5d8f), Hex(0xffe14d), Hex(0xffffff)};
    for (int i = 0; i < 9; ++i) {
        m.tint = flowers[i % 3];
        ChamferBox(m, {u(rng) * 0.7f, 0.82f, u(rng) * 0.25f}, {0.09f, 0.07f, 0.09f}, 0.03f, PAINTED);
    }
    return Single("planter", std::move(m), true);
}

// The giant slingshot: two tall forked posts planted either side of the road 5.5 m ahead of
// the slingshot's origin, and the rubber band slung between them, hanging back in a pouch just
// behind the spot where the car waits (3 m ahead of the origin). The car flies along +Z
// between the posts.
Piece Slingshot() {
    Piece p;
    p.file = "slingshot";
    MeshData frame(81);
    const float half = 5.6f, postZ = 5.5f, height = 5.4f;
    for (int s = -1; s <= 1; s += 2) {
        const float x = float(s) * half;
        frame.tint = Hex(0x9aa3ad);
        ChamferBox(frame, {x, 0.3f, postZ}, {0.9f, 0.3f, 0.9f}, 0.1f, PAINTED);
        frame.tint = Hex(0xb36b34);
        Prism(frame, {x, 0.6f, postZ}, height - 1.6f, 0.5f, 0.42f, 8, PAINTED);
        // The fork at the top: two prongs leaning apart.
        for (int k = -1; k <= 1; k += 2) {
            const int steps = 4;
            for (int i = 0; i < steps; ++i) {
                float t = (float(i) + 0.5f) / float(steps);
                ChamferBox(frame, {x + float(k) * 0.9f * t, height - 1.0f + 1.4f * t, postZ}, {0.26f, 0.24f, 0.26f},
                           0.08f, PAINTED);
            }
        }
        frame.tint = Hex(0xffd23f);
        Prism(frame, {x, 1.6f, postZ}, 0.4f, 0.52f, 0.51f, 8, PAINTED);
        frame.tint = Hex(0xe5322d);
        Prism(frame, {x, 2.5f, postZ}, 0.4f, 0.49f, 0.48f, 8, PAINTED);
        frame.tint = Hex(0xffd23f);
        Prism(frame, {x, 3.4f, postZ}, 0.4f, 0.47f, 0.46f, 8, PAINTED);
    }
    {
        Node n;
        n.name = "Frame";
        n.mesh = AddMesh(p.model, std::move(frame));
        p.model.nodes.push_back(n);
        p.model.roots.push_back(0);
    }
    // The band: a strap from each post, wrapped round it at car height, back to the pouch.
    MeshData band(82);
    band.tint = Hex(0x3b2a4a);
    const V3 pouch{0, 0.85f, 0.55f};
    for (int s = -1; s <= 1; s += 2) {
        V3 post{float(s) * (half - 0.2f), 0.95f, postZ};
        ChamferBox(band, post + V3{0, 0, 0}, {0.6f, 0.22f, 0.6f}, 0.08f, PAINTED);
        const int steps = 10;
        for (int i = 0; i < steps; ++i) {
            V3 c = Lerp(post, pouch + V3{float(s) * 1.0f, 0, 0}, (float(i) + 0.5f) / float(steps));
            ChamferBox(band, c, {0.32f, 0.12f, 0.32f}, 0.05f, PAINTED);
        }
    }
    band.tint = Hex(0x5a3d2b);
    ChamferBox(band, pouch, {1.2f, 0.4f, 0.22f}, 0.1f, PAINTED);
    {
        Node n;
        n.name = "Band";
        n.mesh = AddMesh(p.model, std::move(band));
        p.model.nodes.push_back(n);
        p.model.roots.push_back(1);
    }
    return p;
}

// ---------------------------------------------------------------------------------------------
// Pictures.

struct Image {
    int w, h;
    std::vector<unsigned char> px;
    Image(int width, int height) : w(width), h(height), px(std::size_t(width) * std::size_t(height) * 4, 0) {}
    void Set(int x, int y, RGBA c) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        std::size_t i = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
        const float k[4] = {c.r, c.g, c.b, c.a};
        for (int j = 0; j < 4; ++j) px[i + std::size_t(j)] = static_cast<unsigned char>(std::lround(std::clamp(k[j], 0.f, 1.f) * 255));
    }
    // Paint c over the pixel with coverage a.
    void Blend(int x, int y, RGBA c, float a) {
        if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
        std::size_t i = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
        a = std::min(a, 1.f) * c.a;
        float da = float(px[i + 3]) / 255.f;
        float oa = a + da * (1 - a);
        const float k[3] = {c.r, c.g, c.b};
        for (int j = 0; j < 3; ++j) {
            float d = float(px[i + std::size_t(j)]) / 255.f;
            float o = oa > 0 ? std::clamp((k[j] * a + d * da * (1 - a)) / oa, 0.f, 1.f) : 0;
            px[i + std::size_t(j)] = static_cast<unsigned char>(std::lround(o * 255));
        }
        px[i + 3] = static_cast<unsigned char>(std::lround(oa * 255));
    }
    // Anti-aliased shapes by a signed distance (negative inside), in pixels.
    void Shape(const std::function<float(float, float)>& sdf, RGBA c) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) Blend(x, y, c, std::clamp(0.5f - sdf(float(x) + 0.5f, float(y) + 0.5f), 0.f, 1.f));
    }
};

std::vector<unsigned char> PixelsOf(const Image& img, int& w, int& h) {
    w = img.w;
    h = img.h;
    return img.px;
}

float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
float Capsule(float x, float y, float ax, float ay, float bx, float by, float r) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.f, 1.f);
    return std::hypot(px - dx * t, py - dy * t) - r;
}

// The curb atlas: five cells across (three greys, yellow, red and white blocks), each with the
// top band (v 0..0.45 of the cell) lighter than the face.
Image CurbAtlas() {
    Image img(320, 64);
    const RGBA cells[5] = {Hex(0xbdb8ae), Hex(0xaaa59c), Hex(0xcac6bd), Hex(0xffc928), Hex(0xe5322d)};
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> n(-0.03f, 0.03f);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            int cell = x / 64, lx = x % 64;
            RGBA c = cells[cell];
            if (cell == 4 && (lx / 16) % 2 == 1) c = Hex(0xf7f7f2);  // red and white blocks
            if (cell == 3 && (lx / 16) % 2 == 1) c = Hex(0x2d2d2d);  // yellow and black blocks
            float top = y < 29 ? 1.08f : 1.f;
            float grain = n(rng);
            float edge = (y == 29 || y == 30) ? 0.85f : 1.f;
            img.Set(x, y, {c.r * top * edge + grain, c.g * top * edge + grain, c.b * top * edge + grain, 1});
        }
    return img;
}

// The paving atlas: 15 x 15 cells of 32 px, each a 2 x 2 of slabs with grout lines in its own
// shade of warm stone, some slabs cracked or patched.
Image PavingAtlas() {
    const int cell = 32, n = 15;
    Image img(cell * n, cell * n);
    std::mt19937 rng(15);
    std::uniform_real_distribution<float> u(0, 1);
    const RGBA stones[4] = {Hex(0xe4dccd), Hex(0xd8d2c8), Hex(0xeadfd2), Hex(0xd6cfc0)};
    for (int cy = 0; cy < n; ++cy)
        for (int cx = 0; cx < n; ++cx) {
            RGBA base = stones[std::size_t(u(rng) * 3.99f)];
            float slab[4];
            for (float& s : slab) s = 0.94f + u(rng) * 0.1f;
            bool patch = u(rng) < 0.15f;
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < cell; ++x) {
                    int q = (x >= cell / 2 ? 1 : 0) + (y >= cell / 2 ? 2 : 0);
                    float k = slab[q] + (u(rng) - 0.5f) * 0.04f;
                    bool grout = x % (cell / 2) == 0 || y % (cell / 2) == 0;
                    RGBA c = base;
                    if (patch && q == 3) c = Hex(0xc2b8a8);
                    if (grout) k *= 0.8f;
                    img.Set(cx * cell + x, cy * cell + y, {c.r * k, c.g * k, c.b * k, 1});
                }
        }
    return img;
}

// Emoji bubbles over wrecks: a round face with an outline, in four moods.
void Emoji(const std::filesystem::path& file, int mood) {
    const int s = 128;
    Image img(s, s);
    const float c = 64, r = 54;
    const RGBA outline = Hex(0x3a2413), face = mood == 1 ? Hex(0xff7b52) : Hex(0xffd23f), dark = Hex(0x3a2413);
    img.Shape([&](float x, float y) { return Circle(x, y, c, c, r + 6); }, outline);
    img.Shape([&](float x, float y) { return Circle(x, y, c, c, r); }, face);
    img.Shape([&](float x, float y) { return Circle(x, y, c - 14, c - 28, 14); }, {1, 1, 1, 0.35f});
    switch (mood) {
        case 0:  // shocked: round eyes, open mouth
            img.Shape([&](float x, float y) { return Circle(x, y, c - 18, c - 10, 9); }, dark);
            img.Shape([&](float x, float y) { return Circle(x, y, c + 18, c - 10, 9); }, dark);
            img.Shape([&](float x, float y) { return Circle(x, y, c, c + 24, 13); }, dark);
            break;
        case 1:  // angry: slanted brows, frown
            img.Shape([&](float x, float y) { return Capsule(x, y, c - 32, c - 26, c - 8, c - 16, 5); }, dark);
            img.Shape([&](float x, float y) { return Capsule(x, y, c + 32, c - 26, c + 8, c - 16, 5); }, dark);
            img.Shape([&](float x, float y) { return Circle(x, y, c - 18, c - 4, 7); }, dark);
            img.Shape([&](float x, float y) { return Circle(x, y, c + 18, c - 4, 7); }, dark);
            img.Shape([&](float x, float y) { return std::max(Circle(x, y, c, c + 44, 24) , -Circle(x, y, c, c + 50, 20)); }, dark);
            break;
        case 2:  // crying: closed eyes, tears
            img.Shape([&](float x, float y) { return Capsule(x, y, c - 28, c - 8, c - 10, c - 8, 4); }, dark);
            img.Shape([&](float x, float y) { return Capsule(x, y, c + 28, c - 8, c + 10, c - 8, 4); }, dark);
            img.Shape([&](float x, float y) { return Capsule(x, y, c - 20, c + 2, c - 22, c + 24, 6); }, Hex(0x4fc3f7));
            img.Shape([&](float x, float y) { return Capsule(x, y, c + 20, c + 2, c + 22, c + 24, 6); }, Hex(0x4fc3f7));
            img.Shape([&](float x, float y) { return std::max(Circle(x, y, c, c + 40, 18), -Circle(x, y, c, c + 46, 14)); }, dark);
            break;
        default:  // dizzy: crosses for eyes, wavy mouth
            for (int side = -1; side <= 1; side += 2) {
                float ex = c + float(side) * 18, ey = c - 10;
                img.Shape([&](float x, float y) { return Capsule(x, y, ex - 8, ey - 8, ex + 8, ey + 8, 3.5f); }, dark);
                img.Shape([&](float x, float y) { return Capsule(x, y, ex - 8, ey + 8, ex + 8, ey - 8, 3.5f); }, dark);
            }
            img.Shape([&](float x, float y) { return Capsule(x, y, c - 22, c + 24, c - 8, c + 18, 4); }, dark);
            img.Shape([&](float x, float y) { return Capsule(x, y, c - 8, c + 18, c + 8, c + 28, 4); }, dark);
            img.Shape([&](float x, float y) { return Capsule(x, y, c + 8, c + 28, c + 22, c + 20, 4); }, dark);
            break;
    }
    WritePng(file, s, s, img.px);
}

// The bomb's blast-radius marker: a red ring with ticks, see-through in the middle.
void BlastRing(const std::filesystem::path& file) {
    const int s = 256;
    Image img(s, s);
    const float c = 128;
    img.Shape([&](float x, float y) { return std::max(Circle(x, y, c, c, 124), -Circle(x, y, c, c, 112)); },
              Hex(0xff3b30));
    img.Shape([&](float x, float y) { return Circle(x, y, c, c, 112); }, {1, 0.3f, 0.2f, 0.18f});
    for (int i = 0; i < 12; ++i) {
        float a = float(i) / 12 * 6.2831853f;
        img.Shape([&](float x, float y) {
            return Capsule(x, y, c + std::cos(a) * 92, c + std::sin(a) * 92, c + std::cos(a) * 106,
                           c + std::sin(a) * 106, 4);
        }, {1, 0.85f, 0.3f, 1});
    }
    WritePng(file, s, s, img.px);
}

// A soft round glow for lamps at night (drawn additively).
void Glow(const std::filesystem::path& file) {
    const int s = 64;
    Image img(s, s);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            float d = std::hypot(float(x) + 0.5f - 32, float(y) + 0.5f - 32) / 32;
            float a = std::pow(std::clamp(1 - d, 0.f, 1.f), 2.2f);
            img.Set(x, y, {1, 0.92f, 0.7f, a});
        }
    WritePng(file, s, s, img.px);
}

// A level's icon for the map screens: its sky, a skyline with windows and a road with its
// centre line, in the colours of the level's time of day.
struct IconLook {
    RGBA skyTop, skyBottom, buildings, windows, road;
    bool sun, stars;
};
void LevelIcon(const std::filesystem::path& file, const IconLook& look, std::uint32_t seed) {
    const int s = 256;
    Image img(s, s);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0, 1);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            float t = float(y) / float(s);
            RGBA c{look.skyTop.r + (look.skyBottom.r - look.skyTop.r) * t, look.skyTop.g + (look.skyBottom.g - look.skyTop.g) * t,
                   look.skyTop.b + (look.skyBottom.b - look.skyTop.b) * t, 1};
            img.Set(x, y, c);
        }
    if (look.stars)
        for (int i = 0; i < 40; ++i) {
            float sx = u(rng) * s, sy = u(rng) * s * 0.5f, r = 0.8f + u(rng) * 1.2f;
            img.Shape([&](float x, float y) { return Circle(x, y, sx, sy, r); }, {1, 1, 0.9f, 0.9f});
        }
    if (look.sun) img.Shape([&](float x, float y) { return Circle(x, y, 190, 70, 30); }, {1, 0.95f, 0.6f, 1});
    else img.Shape([&](float x, float y) { return Circle(x, y, 190, 60, 20); }, {0.95f, 0.95f, 1, 1});
    // The skyline.
    float x = -10;
    while (x < s) {
        float w = 26 + u(rng) * 30, h = 60 + u(rng) * 90, top = 200 - h;
        float k = 0.85f + u(rng) * 0.3f;
        RGBA c{look.buildings.r * k, look.buildings.g * k, look.buildings.b * k, 1};
        float x0 = x;
        img.Shape([&](float px, float py) { return std::max({x0 - px, px - (x0 + w), top - py}); }, c);
        for (float wy = top + 8; wy < 190; wy += 14)
            for (float wx = x0 + 5; wx + 6 < x0 + w - 3; wx += 10)
                if (u(rng) < 0.7f)
                    img.Shape([&](float px, float py) { return std::max({wx - px, px - (wx + 5), wy - py, py - (wy + 7)}); },
                              look.windows);
        x += w + 2;
    }
    // The road.
    img.Shape([&](float, float py) { return 200 - py; }, look.road);
    for (int i = 0; i < 6; ++i) {
        float dx = 10 + float(i) * 46;
        img.Shape([&](float px, float py) { return std::max({dx - px, px - (dx + 26), 224 - py, py - 230}); },
                  {1, 0.82f, 0.2f, 1});
    }
    WritePng(file, s, s, img.px);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: citygen CONTENT_DIR\n");
        return 2;
    }
    const std::filesystem::path content = argv[1];
    const std::filesystem::path models = content / "models" / "city", textures = content / "textures" / "city";
    std::filesystem::create_directories(models);
    std::filesystem::create_directories(textures);

    std::vector<Piece> pieces;
    pieces.push_back(RoadTile("road_4lane", 4, false));
    pieces.push_back(RoadTile("road_6lane", 6, true));
    pieces.push_back(RoadTile("road_2lane", 2, false));
    pieces.push_back(Junction("junction_4lane", 4));
    pieces.push_back(Junction("junction_6lane", 6));
    pieces.push_back(Crossing("crossing_2lane", 2));
    pieces.push_back(Curb());
    pieces.push_back(Slab());
    for (const BuildingSpec& s : Buildings()) pieces.push_back(Building(s));
    pieces.push_back(Hydrant());
    pieces.push_back(HydrantBroken());
    pieces.push_back(LampPost());
    pieces.push_back(Bench());
    pieces.push_back(Cone());
    pieces.push_back(Barrier());
    pieces.push_back(Tree("tree_round", Hex(0x58c24a), 91, true));
    pieces.push_back(Tree("tree_fir", Hex(0x2f9e5a), 92, false));
    pieces.push_back(Tree("tree_blossom", Hex(0xff9ccf), 93, true));
    pieces.push_back(Bin());
    pieces.push_back(Planter());
    pieces.push_back(Slingshot());

    const Image curbAtlas = CurbAtlas(), pavingAtlas = PavingAtlas();
    bool ok = true;
    for (const Piece& p : pieces) {
        Writer w("crashcar citygen");
        AddMaterials(w, p.file == "curb" ? &curbAtlas : nullptr, p.file == "pavement" ? &pavingAtlas : nullptr);
        std::size_t vertices = 0;
        ok = WriteModel(w, p.model, p.file, p.file, models / (p.file + ".glb"), vertices) && ok;
        std::printf("%-16s %5zu vertices\n", p.file.c_str(), vertices);
    }
    for (int mood = 0; mood < 4; ++mood) {
        const char* names[4] = {"emoji_shocked.png", "emoji_angry.png", "emoji_crying.png", "emoji_dizzy.png"};
        Emoji(textures / names[mood], mood);
    }
    BlastRing(textures / "blast_ring.png");
    LevelIcon(textures / "level_day.png", {Hex(0x3d8ef0), Hex(0xbfe3ff), Hex(0xff9f6b), Hex(0xcfeeff), Hex(0x4a4d57), true, false}, 1);
    LevelIcon(textures / "level_dusk.png", {Hex(0x4b4a9e), Hex(0xffa56a), Hex(0x9c5f7a), Hex(0xffe08a), Hex(0x3d3a48), true, false}, 2);
    LevelIcon(textures / "level_night.png", {Hex(0x070d2a), Hex(0x2a2f66), Hex(0x3a3f6e), Hex(0xffd86b), Hex(0x25273a), false, true}, 3);
    Glow(textures / "glow.png");
    return ok ? 0 : 1;
}
