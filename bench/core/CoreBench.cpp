// Runtime core costs: per-frame dispatch to many live behaviours, and instantiating and
// destroying a template of 50 objects.
#include <benchmark/benchmark.h>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"

using namespace engine;

namespace {
// Measures a frame over many objects that each carry one updating and one idle behaviour, then the
// copying, activation and immediate destruction of a small hierarchy. Both benchmarks create a
// Runtime before any object. Spinner is the updating behaviour in both; its speed is a registered
// field, while angle is plain running state.
struct Spinner : Behaviour {
    float angle = 0, speed = 90;
    void Update() override { angle += speed * 0.016f; }
};
// A behaviour without per-frame hooks: it must cost nothing per frame.
struct Idle : Behaviour {
    int value = 0;
};
struct Part : Behaviour {
    Ref<Transform> body;
    float mass = 1;
};
ENGINE_COMPONENT(Spinner, Behaviour) { type.Field("speed", &Spinner::speed); }
ENGINE_COMPONENT(Idle, Behaviour) { type.Field("value", &Idle::value); }
ENGINE_COMPONENT(Part, Behaviour) {
    type.Field("body", &Part::body);
    type.Field("mass", &Part::mass);
}

void BM_FrameDispatch(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Runtime rt;
    for (int i = 0; i < n; ++i) {
        auto* go = GameObject::Create("b");
        go->AddComponent<Spinner>();
        go->AddComponent<Idle>();
    }
    // One frame runs untimed, so work done only on the first frame of new components stays out of
    // the result.
    rt.Frame();
    for (auto _ : state) rt.Frame();
    // The divisor counts updating behaviours only, though each object also has an Idle: a 50
    // microsecond frame with n = 10000 reads as 5 ns.
    state.counters["ns_per_behaviour"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

GameObject* MakeTemplate() {
    auto* root = GameObject::Create("Template");
    root->SetActive(false);
    for (int i = 0; i < 49; ++i) {
        // The first seven parts hang under the root and the other 42 are spread six to each of
        // them: i = 7 goes to child 0, i = 48 to child 6. With the root that makes 50 objects.
        Transform* parent = i < 7 ? root->transform() : root->transform()->GetChild(i % 7);
        auto* go = GameObject::Create("part", parent);
        auto* p = go->AddComponent<Part>();
        p->body = root->transform();
        go->AddComponent<Spinner>();
    }
    return root;
}

void BM_InstantiateDestroy50(benchmark::State& state) {
    Runtime rt;
    GameObject* tmpl = MakeTemplate();
    for (auto _ : state) {
        GameObject* copy = Object::Instantiate(tmpl);
        copy->SetActive(true);
        // Destroying within the iteration keeps copies from piling up, since no frame runs here.
        Object::DestroyImmediate(copy);
    }
}
BENCHMARK(BM_InstantiateDestroy50)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
