/*
 * Builds polygon meshes in memory and writes them out as one binary glTF file. The shape helpers
 * pass each flat piece to MeshData::Face, which settles texture coordinates, and on to FaceUV,
 * which appends vertices and triangles. Winding stays loose until WriteMesh, where the stored
 * normal decides it. Writer gathers vertices, indices and PNGs in buffer 0, so indices returned by
 * View, Accessor and Png refer to that one document. Each MeshData owns a random generator that
 * advances once per face, so the order of calls affects the colours. WriteModel comes last, as it
 * serialises whatever the Writer then holds.
 */
#include "MeshKit.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace meshkit {

V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Norm(V3 a) {
    float l = std::sqrt(Dot(a, a));
    // A vector too short to have a direction becomes straight up, which avoids dividing by zero
    // and still gives the caller a unit normal.
    return l > 1e-9f ? a * (1 / l) : V3{0, 1, 0};
}
V3 Lerp(V3 a, V3 b, float t) { return a + (b - a) * t; }

// Region matters only while projectUV is off; with projection on, the position alone decides the
// coordinates.
void MeshData::Face(const std::vector<V3>& pts, V3 outward, int mat, Region region, float shade) {
    std::vector<std::array<float, 2>> uvs;
    if (projectUV) {
        // Project onto the face's plane: the dominant axis of the normal is dropped.
        V3 n = Norm(outward);
        // The largest component picks the plane: a floor with normal (0, 1, 0) takes u from x and
        // v from z. Ties go to y first, then x, so a 45 degree chamfer between top and side is
        // projected from above.
        float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        for (V3 p : pts) {
            float u, v;
            if (ay >= ax && ay >= az) u = p.x, v = p.z;
            else if (ax >= az) u = p.z, v = p.y;
            else u = p.x, v = p.y;
            uvs.push_back({u * uvScaleU + uvOffsetU, v * uvScaleV + uvOffsetV});
        }
    } else {
        // Every corner gets the same point, the middle of its half of the mask, so the face has
        // one paint value and filtering stays away from the border at u = 0.5.
        uvs.assign(pts.size(), {region == PRIMARY ? 0.25f : 0.75f, 0.5f});
    }
    FaceUV(pts, uvs, outward, mat, shade);
}

// Vertices are not shared between faces, because each face needs its own normal and tone. uvs must
// have at least as many entries as pts, since both are read with the same index.
void MeshData::FaceUV(const std::vector<V3>& pts, const std::vector<std::array<float, 2>>& uvs, V3 outward,
                      int mat, float shade) {
    std::uint32_t base = std::uint32_t(pos.size());
    V3 n = Norm(outward);
    // A little light from above in the vertex colours (tops bright, undersides darker) and
    // a slight difference from face to face, for the faceted toy look.
    float jitter = std::uniform_real_distribution<float>(-0.035f, 0.035f)(rng);
    // Before jitter, at shade 1, a top gets 0.93 + 0.07 = 1.0, a side 0.93 and an underside 0.86.
    // The clamp cuts off the positive jitter on tops. One jitter value serves the whole face, so
    // no gradient appears across it.
    float tone = std::clamp(shade * (0.93f + 0.07f * n.y) + jitter, 0.f, 1.f);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        pos.push_back(pts[i]);
        nrm.push_back(n);
        uv.push_back(uvs[i]);
        col.push_back({tone * tint.r, tone * tint.g, tone * tint.b, tint.a});
    }
    // Fan from the first point: four points give (0, 1, 2) and (0, 2, 3). This is why the polygon
    // must be convex; fewer than three points add no triangle.
    for (std::uint32_t i = 1; i + 1 < pts.size(); ++i) {
        auto& s = subs[mat];
        s.push_back(base);
        s.push_back(base + i);
        s.push_back(base + i + 1);
    }
}

// Faces, strips and corners use the same coordinates, h on the one axis they lie against and in on
// the others, so their borders meet without gaps.
void ChamferBox(MeshData& m, V3 c, V3 h, float e, int mat, Region region) {
    // The 0.9 cap keeps the inner extents above zero for any positive h. With h.y = 0.1 and e =
    // 0.2, e becomes 0.09 and in.y 0.01, so the side faces stay thin instead of turning inside
    // out.
    e = std::min({e, h.x * 0.9f, h.y * 0.9f, h.z * 0.9f});
    V3 in{h.x - e, h.y - e, h.z - e};
    auto P = [&](float x, float y, float z) { return c + V3{x, y, z}; };
    // Six faces.
    for (int axis = 0; axis < 3; ++axis)
        for (int s = -1; s <= 1; s += 2) {
            std::vector<V3> q;
            V3 n{};
            float sx = float(s);
            if (axis == 0) {
                n = {sx, 0, 0};
                q = {P(sx * h.x, -in.y, -in.z), P(sx * h.x, in.y, -in.z), P(sx * h.x, in.y, in.z),
                     P(sx * h.x, -in.y, in.z)};
            } else if (axis == 1) {
                n = {0, sx, 0};
                q = {P(-in.x, sx * h.y, -in.z), P(in.x, sx * h.y, -in.z), P(in.x, sx * h.y, in.z),
                     P(-in.x, sx * h.y, in.z)};
            } else {
                n = {0, 0, sx};
                q = {P(-in.x, -in.y, sx * h.z), P(in.x, -in.y, sx * h.z), P(in.x, in.y, sx * h.z),
                     P(-in.x, in.y, sx * h.z)};
            }
            m.Face(q, n, mat, region);
        }
    // Twelve edge strips.
    for (int sa = -1; sa <= 1; sa += 2)
        for (int sb = -1; sb <= 1; sb += 2) {
            float a = float(sa), b = float(sb);
            // along z (x and y sides)
            m.Face({P(a * h.x, b * in.y, -in.z), P(a * in.x, b * h.y, -in.z), P(a * in.x, b * h.y, in.z),
                    P(a * h.x, b * in.y, in.z)},
                   {a, b, 0}, mat, region);
            // along x (y and z sides)
            m.Face({P(-in.x, a * h.y, b * in.z), P(-in.x, a * in.y, b * h.z), P(in.x, a * in.y, b * h.z),
                    P(in.x, a * h.y, b * in.z)},
                   {0, a, b}, mat, region);
            // along y (x and z sides)
            m.Face({P(a * h.x, -in.y, b * in.z), P(a * in.x, -in.y, b * h.z), P(a * in.x, in.y, b * h.z),
                    P(a * h.x, in.y, b * in.z)},
                   {a, 0, b}, mat, region);
        }
    // Eight corners.
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2)
            for (int sz = -1; sz <= 1; sz += 2) {
                float x = float(sx), y = float(sy), z = float(sz);
                m.Face({P(x * h.x, y * in.y, z * in.z), P(x * in.x, y * h.y, z * in.z),
                        P(x * in.x, y * in.y, z * h.z)},
                       {x, y, z}, mat, region);
            }
}

// w0 and w1 are half widths about cx, while the z values are absolute positions, so the top can be
// shifted forward or back against the bottom.
void Taper(MeshData& m, float y0, float y1, float w0, float w1, float z0, float z1, float t0, float t1, int mat,
           Region region, float cx) {
    V3 b[4] = {{cx - w0, y0, z0}, {cx + w0, y0, z0}, {cx + w0, y0, z1}, {cx - w0, y0, z1}};
    V3 t[4] = {{cx - w1, y1, t0}, {cx + w1, y1, t0}, {cx + w1, y1, t1}, {cx - w1, y1, t1}};
    // The mean of the eight corners lies inside the solid and serves as the reference for telling
    // outward from inward.
    V3 centre{cx, (y0 + y1) / 2, (z0 + z1 + t0 + t1) / 4};
    auto face = [&](std::vector<V3> q) {
        // The normal comes from the first three corners, which must not lie on one line. It is
        // flipped if it points towards the centre, so the corner lists below need no particular
        // winding.
        V3 n = Cross(q[1] - q[0], q[2] - q[0]);
        V3 mid = (q[0] + q[1] + q[2]) * (1.f / 3);
        if (Dot(n, mid - centre) < 0) n = n * -1;
        m.Face(q, n, mat, region);
    };
    face({b[0], b[1], b[2], b[3]});
    face({t[0], t[1], t[2], t[3]});
    for (int i = 0; i < 4; ++i) face({b[i], b[(i + 1) % 4], t[(i + 1) % 4], t[i]});
}

void Pane(MeshData& m, V3 a, V3 b, V3 c, V3 d, V3 out, float insetU, float insetV, float lift, int mat,
          Region region) {
    // Bilinear position on the quad: u runs from a to b, v from a to d. An inset of 0.1 spans 0.1
    // to 0.9 of that direction; at 0.5 the pane shrinks to nothing.
    auto at = [&](float u, float v) { return Lerp(Lerp(a, b, u), Lerp(d, c, u), v) + Norm(out) * lift; };
    std::vector<V3> q = {at(insetU, insetV), at(1 - insetU, insetV), at(1 - insetU, 1 - insetV),
                         at(insetU, 1 - insetV)};
    m.Face(q, out, mat, region);
    // The back needs vertices of its own because its normal is the opposite one, and that normal
    // is what makes WriteMesh wind it the other way.
    m.Face({q[3], q[2], q[1], q[0]}, out * -1, mat, region);
}

// base is the centre of the bottom. turn is counted in sides, not degrees: with 4 sides, 0 puts
// corners on the axes, and 0.5 turns them by 45 degrees so the faces look along the axes.
void Prism(MeshData& m, V3 base, float height, float r0, float r1, int sides, int mat, float turn) {
    std::vector<V3> bottom, top;
    for (int i = 0; i < sides; ++i) {
        float a = (float(i) + turn) / float(sides) * 6.2831853f;
        bottom.push_back(base + V3{std::cos(a) * r0, 0, std::sin(a) * r0});
        top.push_back(base + V3{std::cos(a) * r1, height, std::sin(a) * r1});
    }
    for (int i = 0; i < sides; ++i) {
        int j = (i + 1) % sides;
        float mid = (float(i) + 0.5f + turn) / float(sides) * 6.2831853f;
        // The normal leans up as the radius shrinks: r0 = 1, r1 = 0 and height 1 give slope 1, a
        // 45 degree tilt. The lower bound on height avoids dividing by zero for a flat prism.
        float slope = (r0 - r1) / std::max(height, 1e-4f);
        m.Face({bottom[std::size_t(i)], bottom[std::size_t(j)], top[std::size_t(j)], top[std::size_t(i)]},
               {std::cos(mid), slope, std::sin(mid)}, mat);
    }
    // An end with radius zero is a point, as on a cone, and has no area to cap.
    if (r1 > 1e-4f) m.Face(top, {0, 1, 0}, mat);
    if (r0 > 1e-4f) m.Face(bottom, {0, -1, 0}, mat);
}

nlohmann::json BoxOf(const MeshData& m, V3 origin) {
    // The limits start crossed over so that the first vertex replaces them. For a mesh without
    // vertices they cancel out, giving a centre of -origin and the minimum size.
    V3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (V3 p : m.pos) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    V3 c = (lo + hi) * 0.5f - origin, s = hi - lo;
    auto r = [](float f) { return std::round(f * 1000.f) / 1000.f; };
    // Each side is at least 0.02, so a flat mesh still gets a box with volume: 1 by 0 by 2 becomes
    // 1 by 0.02 by 2. The centre is still in game axes; WriteModel mirrors it.
    return {{"type", "box"},
            {"center", {r(c.x), r(c.y), r(c.z)}},
            {"size", {r(std::max(s.x, 0.02f)), r(std::max(s.y, 0.02f)), r(std::max(s.z, 0.02f))}}};
}

// The returned index is what Node::mesh expects; several nodes may use the same one.
int AddMesh(Model& v, MeshData m) {
    v.meshes.push_back(std::move(m));
    return int(v.meshes.size()) - 1;
}

Writer::Writer(const std::string& generator) {
    m.asset.version = "2.0";
    m.asset.generator = generator;
    // bin() refers to buffer 0, so it has to exist before the first View.
    m.buffers.emplace_back();
}

int Writer::View(const void* data, std::size_t bytes, int target) {
    // Each view starts on a multiple of 4, as float data requires. After a 6 byte index view the
    // next one begins at 8; the two padding bytes belong to neither view.
    auto& b = bin();
    while (b.size() % 4) b.push_back(0);
    tinygltf::BufferView v;
    v.buffer = 0;
    v.byteOffset = b.size();
    v.byteLength = bytes;
    v.target = target;
    const auto* p = static_cast<const unsigned char*>(data);
    b.insert(b.end(), p, p + bytes);
    m.bufferViews.push_back(v);
    return int(m.bufferViews.size()) - 1;
}

// count is in elements, not bytes or components. Bounds may stay empty except for positions, where
// glTF requires them.
int Writer::Accessor(int view, int componentType, int type, std::size_t count, bool normalized,
                     std::vector<double> mn, std::vector<double> mx) {
    tinygltf::Accessor a;
    a.bufferView = view;
    a.componentType = componentType;
    a.type = type;
    a.count = count;
    a.normalized = normalized;
    a.minValues = std::move(mn);
    a.maxValues = std::move(mx);
    m.accessors.push_back(a);
    return int(m.accessors.size()) - 1;
}

int Writer::Png(const std::vector<unsigned char>& rgba, int w, int h, const std::string& name, bool exact,
                bool repeat) {
    std::vector<unsigned char> png;
    // The encoder hands its output to the callback, which appends it, so the result is complete
    // however many pieces it comes in. rgba must hold w * h * 4 bytes, without row padding.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* o = static_cast<std::vector<unsigned char>*>(ctx);
            o->insert(o->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        },
        &png, w, h, 4, rgba.data(), w * 4);
    tinygltf::Image img;
    img.name = name;
    img.mimeType = "image/png";
    img.bufferView = View(png.data(), png.size(), 0);
    m.images.push_back(img);
    tinygltf::Sampler s;
    s.minFilter = exact ? TINYGLTF_TEXTURE_FILTER_LINEAR : TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
    s.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
    s.wrapS = s.wrapT = repeat ? TINYGLTF_TEXTURE_WRAP_REPEAT : TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    m.samplers.push_back(s);
    tinygltf::Texture t;
    t.source = int(m.images.size()) - 1;
    t.sampler = int(m.samplers.size()) - 1;
    m.textures.push_back(t);
    // This is the texture's index, the one materials refer to, not the image's.
    return int(m.textures.size()) - 1;
}

tinygltf::Value ToValue(const nlohmann::json& j) {
    if (j.is_boolean()) return tinygltf::Value(j.get<bool>());
    // Integers must be tested before is_number, which accepts them too and would turn them into
    // doubles. Values have to fit an int.
    if (j.is_number_integer()) return tinygltf::Value(j.get<int>());
    if (j.is_number()) return tinygltf::Value(j.get<double>());
    if (j.is_string()) return tinygltf::Value(j.get<std::string>());
    if (j.is_array()) {
        tinygltf::Value::Array a;
        for (auto& e : j) a.push_back(ToValue(e));
        return tinygltf::Value(std::move(a));
    }
    if (j.is_object()) {
        tinygltf::Value::Object o;
        for (auto& [k, e] : j.items()) o[k] = ToValue(e);
        return tinygltf::Value(std::move(o));
    }
    // A JSON null ends up here as an empty value.
    return {};
}

double R3(double d) { return std::round(d * 10000.0) / 10000.0; }

int WriteMesh(Writer& w, const MeshData& d, const std::string& name) {
    // Mirror X into glTF's right-handed axes; order every triangle counter-clockwise about
    // its outward normal there.
    std::vector<float> pos, nrm, uv;
    std::vector<unsigned char> col;
    std::vector<double> mn{1e9, 1e9, 1e9}, mx{-1e9, -1e9, -1e9};
    for (std::size_t i = 0; i < d.pos.size(); ++i) {
        double p[3] = {R3(-d.pos[i].x), R3(d.pos[i].y), R3(d.pos[i].z)};
        for (int k = 0; k < 3; ++k) {
            pos.push_back(float(p[k]));
            // Bounds are taken from the value after its conversion to float, so they match the
            // stored data exactly; the double could differ in its last digits.
            mn[std::size_t(k)] = std::min(mn[std::size_t(k)], double(float(p[k])));
            mx[std::size_t(k)] = std::max(mx[std::size_t(k)], double(float(p[k])));
        }
        nrm.insert(nrm.end(), {-d.nrm[i].x, d.nrm[i].y, d.nrm[i].z});
        uv.insert(uv.end(), {d.uv[i][0], d.uv[i][1]});
        for (float c : {d.col[i].r, d.col[i].g, d.col[i].b, d.col[i].a})
            col.push_back(static_cast<unsigned char>(std::lround(std::clamp(c, 0.f, 1.f) * 255)));
    }
    auto mirrored = [&](std::uint32_t i) { return V3{pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2]}; };
    std::size_t n = d.pos.size();
    int vp = w.View(pos.data(), pos.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER);
    int ap = w.Accessor(vp, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, n, false, mn, mx);
    int an = w.Accessor(w.View(nrm.data(), nrm.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                        TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, n);
    int au = w.Accessor(w.View(uv.data(), uv.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                        TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, n);
    // Marked as normalized, so readers divide the bytes by 255: a tone of 0.93 is stored as 237
    // and read back as about 0.929.
    int ac = w.Accessor(w.View(col.data(), col.size(), TINYGLTF_TARGET_ARRAY_BUFFER),
                        TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_VEC4, n, true);
    tinygltf::Mesh mesh;
    mesh.name = name;
    // Each slot becomes one primitive, and they all share the vertex accessors above. The slot
    // number is written as the material index, so materials must sit in the Writer in slot order.
    for (auto& [mat, idx] : d.subs) {
        std::vector<std::uint16_t> tri;
        for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
            std::uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
            V3 pa = mirrored(a), pb = mirrored(b), pc = mirrored(c);
            // The first corner's normal is enough, since the three corners of a triangle come from
            // one face.
            V3 want{nrm[a * 3], nrm[a * 3 + 1], nrm[a * 3 + 2]};
            // Example: an upward triangle (0,0,0), (0,0,1), (1,0,0) has its last point mirrored to
            // (-1,0,0). The cross product is then (0,-1,0), against the normal, so b and c are
            // swapped.
            if (Dot(Cross(pb - pa, pc - pa), want) < 0) std::swap(b, c);
            // Indices are stored in 16 bits, which suits meshes of up to 65535 vertices.
            tri.insert(tri.end(), {std::uint16_t(a), std::uint16_t(b), std::uint16_t(c)});
        }
        int ai = w.Accessor(w.View(tri.data(), tri.size() * 2, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                            TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, tri.size());
        tinygltf::Primitive p;
        p.attributes = {{"POSITION", ap}, {"NORMAL", an}, {"TEXCOORD_0", au}, {"COLOR_0", ac}};
        p.indices = ai;
        p.material = mat;
        p.mode = TINYGLTF_MODE_TRIANGLES;
        mesh.primitives.push_back(p);
    }
    w.m.meshes.push_back(mesh);
    return int(w.m.meshes.size()) - 1;
}

bool WriteModel(Writer& w, const Model& v, const std::string& sceneName, const std::string& bufferName,
                const std::filesystem::path& file, std::size_t& drawnVertices) {
    // Maps the model's mesh numbers to those in the document, which differ if the Writer already
    // held meshes.
    std::vector<int> meshIndex;
    drawnVertices = 0;
    for (std::size_t i = 0; i < v.meshes.size(); ++i) {
        // A mesh's name is its first node's name.
        std::string name = "mesh" + std::to_string(i);
        for (auto& n : v.nodes)
            if (n.mesh == int(i)) {
                name = n.name;
                break;
            }
        meshIndex.push_back(WriteMesh(w, v.meshes[i], name));
    }
    tinygltf::Scene scene;
    scene.name = sceneName;
    for (auto& n : v.nodes) {
        tinygltf::Node g;
        g.name = n.name;
        // Mirrored like the vertices, so that parts keep their places relative to each other.
        // Scale has no direction and stays as it is.
        g.translation = {R3(-n.position.x), R3(n.position.y), R3(n.position.z)};
        if (n.scale.x != 1 || n.scale.y != 1 || n.scale.z != 1)
            g.scale = {R3(n.scale.x), R3(n.scale.y), R3(n.scale.z)};
        if (n.yawDeg != 0) {
            // About +Y in game axes; mirrored into glTF that is the opposite turn.
            double a = -n.yawDeg * 3.14159265358979 / 180.0 / 2;
            g.rotation = {0, R3(std::sin(a)), 0, R3(std::cos(a))};
        }
        if (n.mesh >= 0) {
            g.mesh = meshIndex[std::size_t(n.mesh)];
            // Counted per node, not per mesh: a 96 vertex box used by three nodes adds 288.
            drawnVertices += v.meshes[std::size_t(n.mesh)].vertices();
        }
        // Child and root indices are copied unchanged, so they are right only if the Writer held
        // no nodes before this call.
        g.children = n.children;
        // Works on a copy, as the model is const. Only the collider centre's x needs mirroring;
        // the box size is the same on both sides.
        nlohmann::json x = n.extras;
        if (x.contains("collider") && x["collider"].contains("center"))
            x["collider"]["center"][0] = -x["collider"]["center"][0].get<double>();
        g.extras = ToValue(x);
        w.m.nodes.push_back(g);
    }
    scene.nodes = v.roots;
    scene.extras = ToValue(v.info);
    w.m.scenes.push_back(scene);
    w.m.defaultScene = 0;
    w.m.buffers[0].name = bufferName;

    tinygltf::TinyGLTF gltf;
    std::ostringstream out;
    // Serialised to memory first, so a failure here returns before the target file is opened.
    if (!gltf.WriteGltfSceneToStream(&w.m, out, false, true)) {
        std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
        return false;
    }
    std::ofstream(file, std::ios::binary) << out.str();
    return true;
}

void WritePng(const std::filesystem::path& file, int w, int h, const std::vector<unsigned char>& rgba) {
    stbi_write_png(file.string().c_str(), w, h, 4, rgba.data(), w * 4);
}

}  // namespace meshkit
