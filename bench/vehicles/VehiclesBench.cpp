// Vehicle damage costs.
// - CPU dent of a 5,000-vertex part (Damage::OnMeshForce: the vertex rule, writing the mesh
//   back and its bounds) against a plain loop doing the same arithmetic over the same vertices
//   in place; the ratio is measured in the same run (goal: at most 1.5).
// - The crash response per damaging contact (CarDestruction on a 14-part car: zones, overlap
//   query, dents, engine cut, share, trace line, hub and own event), in microseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Mathf.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicles/CarData.h"
#include "game/vehicles/CarDestruction.h"
#include "game/vehicles/Damage.h"
#include "game/vehicles/DeformedMesh.h"

using namespace engine;

namespace {

using Clock = std::chrono::steady_clock;

// The same arithmetic as the vertex rule, over a plain array, nothing else.
void PlainDent(std::vector<Vector3>& vertices, Vector3 holderPos, Quaternion holderRot, Vector3 scale,
               Vector3 centre, Quaternion toLocal, Vector3 origin, float sqrRange, float strength, float blend) {
    for (Vector3& p : vertices) {
        const Vector3 w = holderPos + holderRot * Vector3(p.x * scale.x, p.y * scale.y, p.z * scale.z);
        const Vector3 d = w - origin;
        const float sqr = d.x * d.x + d.y * d.y + d.z * d.z;
        if (!(sqr < sqrRange)) continue;
        const float t = Mathf::Clamp01(sqr / sqrRange);
        const Vector3 c = centre - w;
        const Vector3 dir = Vector3::Slerp(d, Vector3(c.x, 0, c.z), blend).normalized();
        p += toLocal * (dir * (strength * (1 - t)));
    }
}

void BM_CpuDent5000Vertices(benchmark::State& state) {
    Debug::SetEcho(false);
    Runtime rt;
    GameObject* go = GameObject::Create("Part");
    go->transform()->SetPosition({1, 0.5f, 2});
    go->transform()->SetRotation(Quaternion::Euler(0, 30, 0));
    // 5,000 vertices: a sphere of 49 x 100 + 100.
    auto mesh = Mesh::CreateSphere(1.f, 99, 49);
    go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    auto* damage = go->AddComponent<Damage>();
    damage->demolutionRange = 1.2f;
    damage->maxMoveDelta = 0.02f;  // small pushes, so the mesh stays about the same shape
    rt.Frame();
    const Vector3 origin = go->transform()->TransformPoint({0, 0, -1});
    std::vector<Vector3> plain = mesh->vertices();
    const int vertices = static_cast<int>(plain.size());

    double ours = 0, base = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        damage->OnMeshForce(origin, 0.5f);
        auto t1 = Clock::now();
        Transform* t = go->transform();
        PlainDent(plain, t->position(), t->rotation(), t->localScale(), t->position(),
                  Quaternion::Inverse(t->rotation()), origin, damage->sqrDemRange, damage->maxMoveDelta * 0.5f,
                  damage->impactDirManipulator);
        benchmark::DoNotOptimize(plain.data());
        auto t2 = Clock::now();
        ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
        base += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["vertices"] = vertices;
    state.counters["ours_us"] = ours / n;
    state.counters["plain_us"] = base / n;
    state.counters["ratio"] = ours / base;
}
BENCHMARK(BM_CpuDent5000Vertices)->Unit(benchmark::kMicrosecond);

void BM_CrashResponsePerContact(benchmark::State& state) {
    Debug::SetEcho(false);
    Runtime rt;
    Layers::SetName(8, "Car");
    GameObject* car = GameObject::Create("Car");
    car->SetActive(false);
    car->SetLayer(8);
    car->AddComponent<Rigidbody>()->SetIsKinematic(true);
    auto* data = car->AddComponent<CarData>();
    data->carSize = {2, 4.4f};
    data->carBody = car->GetComponent<Rigidbody>();
    auto paint = Material::Create("CarPaint");
    const float zs[7] = {-2, -1.3f, -0.6f, 0, 0.6f, 1.3f, 2};
    for (int i = 0; i < 14; ++i) {
        GameObject* p = GameObject::Create("Part", car->transform());
        p->SetLayer(8);
        p->transform()->SetLocalPosition({i % 2 ? 0.6f : -0.6f, 0.3f, zs[i / 2]});
        p->AddComponent<BoxCollider>()->size = {1.2f, 0.6f, 0.7f};
        p->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreateBox({1.2f, 0.6f, 0.7f}, 2));
        auto* r = p->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(paint);
        CarData::ObjectPart entry;
        entry.obj = p;
        entry.renderer = r;
        entry.partType = i == 0 ? CarData::PartType::BODY : CarData::PartType::DOOR;
        data->parts.push_back(entry);
    }
    auto* crash = car->AddComponent<CarDestruction>();
    crash->useUpwardsForceOnCrash = false;
    car->SetActive(true);
    GameObject* other = GameObject::Create("Other");
    other->SetLayer(8);
    other->transform()->SetPosition({5, 0, 0});
    auto* otherCollider = other->AddComponent<BoxCollider>();
    rt.Frame();

    // A side hit at 7 units/s (forceDt 0.4): dents, no part comes off, no delayed effects.
    ContactPoint cp;
    cp.point = car->transform()->TransformPoint({1, 0.3f, 0});
    std::vector<ContactPoint> points{cp, cp};
    Collision c;
    c.collider_ = otherCollider;
    c.gameObject_ = other;
    c.relativeVelocity_ = {-7, 0, 0};
    c.contacts_ = points;
    std::vector<DeformedMesh*> dents = car->GetComponentsInChildren<DeformedMesh>();
    for (auto _ : state) {
        crash->lastDeform = -1;
        for (auto* d : dents) d->currentDeform = 1, d->lastDeform = -1;
        crash->OnCollisionEnter(c);
    }
    benchmark::DoNotOptimize(crash->destructionAmount());
}
BENCHMARK(BM_CrashResponsePerContact)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
