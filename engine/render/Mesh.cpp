/*
 * Keeps triangle geometry in CPU arrays, uploads it to OpenGL on demand, and builds primitive
 * shapes. Setters replace an array and mark it dirty; Bind then creates the GL objects if needed,
 * interleaves the vertex arrays, joins the sub-mesh index lists and records where each one starts.
 * Vertices must be set before triangles, because SetTriangles checks indices against the current
 * vertex count. indexOffset is meaningful only after Bind has filled the offsets. Primitives are
 * gathered in a Builder, which makes a Mesh through the same setters.
 */
#include "engine/render/Mesh.h"

#include <cmath>
#include <map>

#include "engine/core/Debug.h"
#include "engine/core/math/Mathf.h"
#include "engine/platform/GL.h"

namespace engine {
namespace {
// Bind's attribute offsets and its d[0]..d[11] writes depend on this layout; the stride is 12 * 4
// = 48 bytes.
constexpr int kFloatsPerVertex = 12;  // position 3, normal 3, uv 2, colour 4
const std::vector<int> kNoIndices;
}  // namespace

// One sub-mesh is always present, also after SetSubMeshCount and Clear, so sub-mesh 0 is valid for
// the one-argument SetTriangles.
Mesh::Mesh() {
    subMeshes_.resize(1);
}

Mesh::~Mesh() {
    ReleaseGpu();
}

// The new mesh starts with no GL handles and its dirty flags set, so its first Bind makes its own
// buffers.
std::shared_ptr<Mesh> Mesh::Clone() const {
    auto m = std::make_shared<Mesh>();
    m->SetName(name());
    m->vertices_ = vertices_;
    m->normals_ = normals_;
    m->uv_ = uv_;
    m->colors_ = colors_;
    m->subMeshes_ = subMeshes_;
    m->blendShapes_ = blendShapes_;
    m->dynamic_ = dynamic_;
    return m;
}

void Mesh::SetVertices(std::vector<Vector3> v) {
    vertices_ = std::move(v);
    boundsDirty_ = true;
    Touch();
}
// Lengths of normals, uvs and colours are not checked here; Bind uses defaults for an array whose
// length differs from the vertices.
void Mesh::SetNormals(std::vector<Vector3> n) {
    normals_ = std::move(n);
    Touch();
}
void Mesh::SetUVs(std::vector<Vector2> uv) {
    uv_ = std::move(uv);
    Touch();
}
void Mesh::SetColors(std::vector<Color> c) {
    colors_ = std::move(c);
    Touch();
}

void Mesh::SetSubMeshCount(int count) {
    subMeshes_.resize(std::size_t(std::max(1, count)));
    indicesDirty_ = true;
}

std::vector<int> Mesh::triangles() const {
    std::vector<int> all;
    for (auto& s : subMeshes_) all.insert(all.end(), s.begin(), s.end());
    return all;
}

// Everything is validated before the list is replaced, so a rejected call leaves the old triangles
// in place.
void Mesh::SetTriangles(std::vector<int> indices, int subMesh) {
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        Debug::LogError("Mesh.SetTriangles: sub-mesh " + std::to_string(subMesh) + " out of range");
        return;
    }
    for (int i : indices) {
        if (i < 0 || i >= vertexCount()) {
            Debug::LogError("Mesh.SetTriangles: index " + std::to_string(i) + " out of range (" +
                            std::to_string(vertexCount()) + " vertices)");
            return;
        }
    }
    // Drops an incomplete last triangle: 8 indices become 8 / 3 * 3 = 6.
    indices.resize(indices.size() / 3 * 3);
    subMeshes_[std::size_t(subMesh)] = std::move(indices);
    indicesDirty_ = true;
}

const std::vector<int>& Mesh::GetTriangles(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) return kNoIndices;
    return subMeshes_[std::size_t(subMesh)];
}

int Mesh::triangleCount() const {
    std::size_t n = 0;
    for (auto& s : subMeshes_) n += s.size();
    return int(n / 3);
}

const Bounds& Mesh::bounds() const {
    if (boundsDirty_) {
        if (vertices_.empty()) {
            bounds_ = Bounds();
        } else {
            Vector3 mn = vertices_[0], mx = vertices_[0];
            for (auto& v : vertices_) mn = Vector3::Min(mn, v), mx = Vector3::Max(mx, v);
            bounds_.SetMinMax(mn, mx);
        }
        boundsDirty_ = false;
    }
    return bounds_;
}

void Mesh::RecalculateBounds() {
    boundsDirty_ = true;
    bounds();
}

void Mesh::RecalculateNormals() {
    std::vector<Vector3> n(vertices_.size(), Vector3::zero());
    // Vertices at the same position with the same uv seam are separate on purpose (hard
    // edges); only shared indices are smoothed.
    for (auto& s : subMeshes_) {
        for (std::size_t i = 0; i + 2 < s.size(); i += 3) {
            Vector3 a = vertices_[s[i]], b = vertices_[s[i + 1]], c = vertices_[s[i + 2]];
            // Clockwise front faces (left-handed): the normal is (b - a) × (c - a).
            Vector3 f = Vector3::Cross(b - a, c - a);
            // The cross product's length is twice the triangle's area, so larger faces pull a
            // shared vertex's normal more. Normalizing waits until all faces are summed.
            n[s[i]] += f, n[s[i + 1]] += f, n[s[i + 2]] += f;
        }
    }
    for (auto& v : n) v = v.normalized();
    SetNormals(std::move(n));
}

// GL objects and the dynamic hint are kept; Bind returns false until vertices are set again.
void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    colors_.clear();
    subMeshes_.assign(1, {});
    blendShapes_.clear();
    boundsDirty_ = true;
    indicesDirty_ = true;
    Touch();
}

void Mesh::AddBlendShapeFrame(const std::string& name, float weight, std::vector<Vector3> deltaVertices,
                              std::vector<Vector3> deltaNormals) {
    // BakeBlendShapes indexes the offsets by vertex, so the lengths must match. Empty normal
    // offsets mean the shape moves positions only.
    if (deltaVertices.size() != vertices_.size() ||
        (!deltaNormals.empty() && deltaNormals.size() != vertices_.size())) {
        Debug::LogError("Mesh.AddBlendShapeFrame '" + name + "': offsets do not match the " +
                        std::to_string(vertices_.size()) + " vertices");
        return;
    }
    if (GetBlendShapeIndex(name) >= 0) {
        Debug::LogError("Mesh.AddBlendShapeFrame: a blend shape named '" + name + "' exists");
        return;
    }
    // A frame weight of zero or less becomes 100, so BakeBlendShapes does not divide by zero.
    blendShapes_.push_back(
        {name, weight <= 0 ? 100.f : weight, std::move(deltaVertices), std::move(deltaNormals)});
}

int Mesh::GetBlendShapeIndex(const std::string& name) const {
    for (std::size_t i = 0; i < blendShapes_.size(); ++i)
        if (blendShapes_[i].name == name) return int(i);
    return -1;
}

const std::string& Mesh::GetBlendShapeName(int index) const {
    static const std::string none;
    if (index < 0 || index >= blendShapeCount()) return none;
    return blendShapes_[std::size_t(index)].name;
}

void Mesh::BakeBlendShapes(const std::vector<float>& weights, std::vector<Vector3>& outVertices,
                           std::vector<Vector3>& outNormals) const {
    outVertices = vertices_;
    outNormals = normals_;
    // Each shape adds to the base mesh, so shapes combine. Shapes without a weight are skipped and
    // surplus weights are ignored.
    for (std::size_t s = 0; s < blendShapes_.size() && s < weights.size(); ++s) {
        // With a frame weight of 100, 50 gives k = 0.5 and 150 gives 1.5; nothing is clamped.
        float k = weights[s] / blendShapes_[s].weight;
        if (k == 0) continue;
        const auto& b = blendShapes_[s];
        for (std::size_t i = 0; i < outVertices.size(); ++i) outVertices[i] += b.dv[i] * k;
        if (!b.dn.empty() && outNormals.size() == outVertices.size())
            for (std::size_t i = 0; i < outNormals.size(); ++i) outNormals[i] += b.dn[i] * k;
    }
    if (outNormals.size() == outVertices.size())
        for (auto& n : outNormals) n = n.normalized();
}

// ---------------------------------------------------------------------------------------------
// GPU

void Mesh::ReleaseGpu() {
    // Handles are deleted only in a live context but forgotten either way. The CPU arrays stay,
    // and the dirty flags make the next Bind recreate and refill the buffers.
    if (contextAlive()) {
        if (vao_) glDeleteVertexArrays(1, &vao_);
        if (vbo_) glDeleteBuffers(1, &vbo_);
        if (ibo_) glDeleteBuffers(1, &ibo_);
    }
    vao_ = vbo_ = ibo_ = 0;
    vboCapacity_ = 0;
    gpuDirty_ = indicesDirty_ = true;
}

bool Mesh::Bind() {
    if (!contextAlive() || vertices_.empty()) return false;
    // The vertex array object remembers the attribute layout and the buffer behind each attribute,
    // so vbo_ must be bound before the pointer calls. Later binds need only vao_.
    if (!vao_) {
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ibo_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        const GLsizei stride = kFloatsPerVertex * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
        // This binding is stored in the vertex array object, so vao_ must be bound here; the index
        // upload below relies on it.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    } else {
        glBindVertexArray(vao_);
    }
    if (gpuDirty_) {
        std::vector<float> data(vertices_.size() * kFloatsPerVertex);
        // An array counts only if it has one entry per vertex; otherwise each vertex gets the up
        // normal, a default uv or white.
        bool hasN = normals_.size() == vertices_.size(), hasUV = uv_.size() == vertices_.size(),
             hasC = colors_.size() == vertices_.size();
        for (std::size_t i = 0; i < vertices_.size(); ++i) {
            float* d = &data[i * kFloatsPerVertex];
            d[0] = vertices_[i].x, d[1] = vertices_[i].y, d[2] = vertices_[i].z;
            Vector3 n = hasN ? normals_[i] : Vector3::up();
            d[3] = n.x, d[4] = n.y, d[5] = n.z;
            Vector2 t = hasUV ? uv_[i] : Vector2{};
            d[6] = t.x, d[7] = t.y;
            Color c = hasC ? colors_[i] : Color::white();
            d[8] = c.r, d[9] = c.g, d[10] = c.b, d[11] = c.a;
        }
        // Unlike the element buffer, this binding is not restored by the vertex array object, so
        // it is set again before uploading.
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        std::size_t bytes = data.size() * sizeof(float);
        // Storage is reallocated only to grow. After 100 vertices (4800 bytes), 80 vertices (3840)
        // overwrite in place, while 101 (4848) allocate anew.
        if (bytes > vboCapacity_) {
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data.data(),
                         dynamic_ ? GL_STREAM_DRAW : GL_STATIC_DRAW);
            vboCapacity_ = bytes;
        } else {
            glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data.data());
        }
        gpuDirty_ = false;
    }
    if (indicesDirty_) {
        std::vector<unsigned> all;
        offsets_.clear();
        // Lists of 6 and 36 indices give offsets 0 and 6. Index values need no shifting because
        // all sub-meshes share one vertex array.
        for (auto& s : subMeshes_) {
            offsets_.push_back(int(all.size()));
            for (int i : s) all.push_back(unsigned(i));
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(all.size() * sizeof(unsigned)), all.data(),
                     dynamic_ ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        indicesDirty_ = false;
    }
    return true;
}

// Counted in indices, not bytes, as of the last index upload.
int Mesh::indexOffset(int subMesh) const {
    return subMesh >= 0 && subMesh < int(offsets_.size()) ? offsets_[std::size_t(subMesh)] : 0;
}
int Mesh::indexCount(int subMesh) const {
    return int(GetTriangles(subMesh).size());
}

// ---------------------------------------------------------------------------------------------
// Primitives. Front faces wind clockwise seen from outside (left-handed, like the world).

namespace {
// v, n and uv grow together, so one index addresses all three. Make moves the arrays out, so a
// Builder serves one mesh.
struct Builder {
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<int> idx;
    int Add(Vector3 p, Vector3 nn, Vector2 t) {
        v.push_back(p), n.push_back(nn), uv.push_back(t);
        return int(v.size()) - 1;
    }
    // A grid on the face spanned by u and w around `center`, facing `normal`.
    void Face(Vector3 center, Vector3 u, Vector3 w, Vector3 normal, int div) {
        int base = int(v.size());
        // A side of div quads needs div + 1 points: div 1 gives 4 vertices and 6 indices, div 2
        // gives 9 and 24.
        for (int j = 0; j <= div; ++j)
            for (int i = 0; i <= div; ++i) {
                float s = float(i) / div, t = float(j) / div;
                Add(center + u * (s - 0.5f) + w * (t - 0.5f), normal, {s, t});
            }
        // Clockwise seen from the normal's side means (b - a) x (c - a) along the normal.
        bool flip = Vector3::Dot(Vector3::Cross(u, w), normal) > 0;
        for (int j = 0; j < div; ++j)
            for (int i = 0; i < div; ++i) {
                // With base 0 and div 2, j = 1 and i = 0 give a = 3, b = 4, c = 6, d = 7. Both
                // windings cut the quad along b-c.
                int a = base + j * (div + 1) + i, b = a + 1, c = a + div + 1, d = c + 1;
                if (flip)
                    idx.insert(idx.end(), {a, b, c, b, d, c});
                else
                    idx.insert(idx.end(), {a, c, b, b, c, d});
            }
    }
    std::shared_ptr<Mesh> Make(const char* name) {
        auto m = std::make_shared<Mesh>();
        m->SetName(name);
        // Vertices go in first; SetTriangles would otherwise reject the indices as out of range.
        m->SetVertices(std::move(v));
        m->SetNormals(std::move(n));
        m->SetUVs(std::move(uv));
        m->SetTriangles(std::move(idx));
        return m;
    }
};
}  // namespace

std::shared_ptr<Mesh> Mesh::CreateBox(Vector3 s, int div) {
    div = std::clamp(div, 1, 64);
    Builder b;
    Vector3 h = s * 0.5f;
    // The u axes of the four sides are turned so that texture U runs left to right seen from
    // outside. Faces share no vertices, which keeps edges hard: div 1 gives 24 vertices.
    b.Face({0, 0, -h.z}, {s.x, 0, 0}, {0, s.y, 0}, Vector3::back(), div);
    b.Face({0, 0, h.z}, {-s.x, 0, 0}, {0, s.y, 0}, Vector3::forward(), div);
    b.Face({-h.x, 0, 0}, {0, 0, -s.z}, {0, s.y, 0}, Vector3::left(), div);
    b.Face({h.x, 0, 0}, {0, 0, s.z}, {0, s.y, 0}, Vector3::right(), div);
    b.Face({0, h.y, 0}, {s.x, 0, 0}, {0, 0, s.z}, Vector3::up(), div);
    b.Face({0, -h.y, 0}, {s.x, 0, 0}, {0, 0, -s.z}, Vector3::down(), div);
    return b.Make("Box");
}

std::shared_ptr<Mesh> Mesh::CreatePlane(Vector2 size, int div) {
    Builder b;
    b.Face({0, 0, 0}, {size.x, 0, 0}, {0, 0, size.y}, Vector3::up(), std::clamp(div, 1, 256));
    return b.Make("Plane");
}

std::shared_ptr<Mesh> Mesh::CreateQuad(Vector2 size) {
    Builder b;
    b.Face({0, 0, 0}, {size.x, 0, 0}, {0, size.y, 0}, Vector3::back(), 1);
    return b.Make("Quad");
}

std::shared_ptr<Mesh> Mesh::CreateCylinder(float r, float height, int seg) {
    seg = std::clamp(seg, 3, 256);
    Builder b;
    float hy = height * 0.5f;
    // Side: a ring of quads, hard-edged caps.
    for (int i = 0; i <= seg; ++i) {
        // The column at i == seg repeats the first position with U = 1, so the last quad does not
        // run the texture back to 0. Even indices are the bottom, odd the top.
        float a = 2 * Mathf::PI * float(i) / seg;
        Vector3 n{std::cos(a), 0, std::sin(a)};
        b.Add({n.x * r, -hy, n.z * r}, n, {float(i) / seg, 0});
        b.Add({n.x * r, hy, n.z * r}, n, {float(i) / seg, 1});
    }
    for (int i = 0; i < seg; ++i) {
        int a = 2 * i, c = a + 2;
        b.idx.insert(b.idx.end(), {a, a + 1, c, a + 1, c + 1, c});
    }
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? hy : -hy;
        Vector3 n = cap ? Vector3::up() : Vector3::down();
        int center = b.Add({0, y, 0}, n, {0.5f, 0.5f});
        int first = int(b.v.size());
        for (int i = 0; i <= seg; ++i) {
            float a = 2 * Mathf::PI * float(i) / seg;
            // Maps the rim into the unit uv square whatever the radius: angle 0 gives (1, 0.5).
            b.Add({std::cos(a) * r, y, std::sin(a) * r}, n,
                  {0.5f + std::cos(a) * 0.5f, 0.5f + std::sin(a) * 0.5f});
        }
        for (int i = 0; i < seg; ++i) {
            // The caps face opposite ways, so the order around the rim is reversed to keep both
            // clockwise from outside.
            if (cap)
                b.idx.insert(b.idx.end(), {center, first + i + 1, first + i});
            else
                b.idx.insert(b.idx.end(), {center, first + i, first + i + 1});
        }
    }
    return b.Make("Cylinder");
}

std::shared_ptr<Mesh> Mesh::CreateSphere(float r, int seg, int rings) {
    seg = std::clamp(seg, 3, 256);
    // One ring would leave only the two poles, so at least 2 are needed to enclose a volume.
    rings = std::clamp(rings, 2, 256);
    Builder b;
    for (int j = 0; j <= rings; ++j) {
        float phi = Mathf::PI * float(j) / rings;  // from the bottom pole
        for (int i = 0; i <= seg; ++i) {
            float th = 2 * Mathf::PI * float(i) / seg;
            // phi 0 gives y = -1, PI / 2 the equator and PI gives y = 1. The vector has unit
            // length, so it serves as the normal and, times r, as the position.
            Vector3 n{std::sin(phi) * std::cos(th), -std::cos(phi), std::sin(phi) * std::sin(th)};
            b.Add(n * r, n, {float(i) / seg, float(j) / rings});
        }
    }
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < seg; ++i) {
            // c lies one row above a: with seg 24, a = 0 gives c = 25. Next to a pole, one
            // triangle of each quad has practically no area because the pole's points coincide.
            int a = j * (seg + 1) + i, c = a + seg + 1;
            b.idx.insert(b.idx.end(), {a, c, a + 1, a + 1, c, c + 1});
        }
    return b.Make("Sphere");
}

}  // namespace engine
