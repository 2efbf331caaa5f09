// Frame cost of the renderer at 1280 × 720, headless: a road of low-poly cars (ten parts
// each, paint as per-renderer colours, dents on every fifth car), a sky, a light; and the
// same with the vehicle kit's cars (a player car among traffic of the six traffic models,
// about 25 parts each, every car dented on its body, hood and a door the way a crash dents
// them: keywords and vectors on the part renderer's own materials); and the bare stage (sky,
// ground, sun: the fixed cost of a frame). Each iteration is one whole frame including waiting
// for the GPU; the CPU column is the whole process's (the rasteriser's threads included).
// Arguments: cars, shadows (0/1), anti-aliasing samples. Reports draw calls (those of the
// shadow map among them), the samples the driver gave (a software rasteriser may round 2 up
// to 4) and the llvmpipe thread count (LP_NUM_THREADS; unset means one per core).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Color.h"
#include "engine/platform/GL.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/Shader.h"

namespace {
using namespace engine;

struct CarParts {
    std::shared_ptr<Mesh> body = Mesh::CreateBox({2, 1, 4.2f}, 8);
    std::shared_ptr<Mesh> cabin = Mesh::CreateBox({1.7f, 0.7f, 2.2f}, 4);
    std::shared_ptr<Mesh> wheel = Mesh::CreateCylinder(0.4f, 0.3f, 14);
    std::shared_ptr<Mesh> bumper = Mesh::CreateBox({2.1f, 0.3f, 0.3f});
    std::shared_ptr<Mesh> light = Mesh::CreateBox({0.4f, 0.2f, 0.1f});
    std::shared_ptr<Material> paint = Material::Create("CarPaint");
    std::shared_ptr<Material> rubber = Material::Create("Standard");
    std::shared_ptr<Material> lamp = Material::Create("Unlit");
};

void Part(GameObject* car, const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& mat,
          Vector3 pos, Vector3 euler, const MaterialPropertyBlock* paint, bool dent) {
    GameObject* go = GameObject::Create("Part", car->transform());
    go->transform()->SetLocalPosition(pos);
    go->transform()->SetLocalEulerAngles(euler);
    go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(mat);
    if (paint) r->SetPropertyBlock(*paint);
    if (dent) {
        r->material()->EnableKeyword("DEFORM1");
        r->material()->SetVector("_Deform1", {0.8f, 0.4f, 1.6f, 0.9f});
        r->material()->EnableKeyword("DEFORM2");
        r->material()->SetVector("_Deform2", {-0.9f, 0.2f, -1.2f, 0.7f});
    }
}

// Camera, sun and ground, the same for every scene.
void Stage() {
    GameObject* cam = GameObject::Create("Camera");
    cam->transform()->SetPosition({0, 14, -22});
    cam->transform()->SetEulerAngles({28, 0, 0});
    cam->AddComponent<Camera>()->farClipPlane = 400;
    GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({45, -30, 0});
    GameObject* ground = GameObject::Create("Ground");
    ground->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreatePlane({200, 400}));
    ground->AddComponent<MeshRenderer>()->SetSharedMaterial(Material::Create("Standard"));
}

void BuildScene(int cars, CarParts& p) {
    Stage();
    int perRow = cars <= 40 ? 8 : 20;
    for (int i = 0; i < cars; ++i) {
        GameObject* car = GameObject::Create("Car");
        car->transform()->SetPosition(
            {float(i % perRow) * 3.2f - perRow * 1.6f, 0.7f, float(i / perRow) * 6.f});
        car->transform()->SetEulerAngles({0, float((i * 37) % 40) - 20, 0});
        MaterialPropertyBlock block;
        block.SetColor("_Color", Color::HSVToRGB(float(i % 17) / 17.f, 0.8f, 0.9f));
        block.SetColor("_Color2", Color::white());
        bool dented = i % 5 == 0;
        Part(car, p.body, p.paint, {0, 0, 0}, {}, &block, dented);
        Part(car, p.cabin, p.paint, {0, 0.85f, -0.2f}, {}, &block, false);
        for (int w = 0; w < 4; ++w)
            Part(car, p.wheel, p.rubber, {w % 2 ? 1.05f : -1.05f, -0.35f, w < 2 ? 1.4f : -1.4f}, {0, 0, 90},
                 nullptr, false);
        Part(car, p.bumper, p.rubber, {0, -0.2f, 2.2f}, {}, nullptr, false);
        Part(car, p.bumper, p.rubber, {0, -0.2f, -2.2f}, {}, nullptr, false);
        Part(car, p.light, p.lamp, {0.6f, 0.1f, 2.12f}, {}, nullptr, false);
        Part(car, p.light, p.lamp, {-0.6f, 0.1f, 2.12f}, {}, nullptr, false);
    }
}

// Times whole frames of the scene built, then reports what the last one drew.
void RunFrames(benchmark::State& state, Runtime& rt, RenderSystem& rs) {
    for (int i = 0; i < 3; ++i) rt.Frame();  // upload meshes, compile variants
    rs.Finish();
    for (auto _ : state) {
        rt.Frame();
        rs.Finish();
    }
    FrameStats s = Graphics::lastFrameStats();
    // What the driver gave for the samples asked for (it may round up to those it supports).
    GLint samples = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, RenderSystem::screenFramebuffer());
    glGetIntegerv(GL_SAMPLES, &samples);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    state.counters["samples"] = std::max(1, int(samples));
    state.counters["drawCalls"] = s.drawCalls;
    state.counters["shadowDrawCalls"] = s.shadowDrawCalls;
    state.counters["objects"] = s.instances;
    state.counters["triangles"] = s.triangles;
    const char* lp = std::getenv("LP_NUM_THREADS");
    state.counters["lpThreads"] = lp ? std::atoi(lp) : 0;
    state.SetLabel(std::string("LP_NUM_THREADS=") + (lp ? lp : "unset"));
}

void BM_FrameCars(benchmark::State& state) {
    int cars = int(state.range(0));
    Screen::SetResolution(1280, 720);
    Runtime rt;
    RenderSettings::SetShadows(state.range(1) != 0);
    RenderSettings::SetAntiAliasing(int(state.range(2)));
    RenderSystem& rs = rt.RequireSystem<RenderSystem>();
    if (!rs.available()) {
        state.SkipWithError("no GL context");
        return;
    }
    CarParts parts;
    BuildScene(cars, parts);
    RunFrames(state, rt, rs);
}
BENCHMARK(BM_FrameCars)
    ->ArgNames({"cars", "shadows", "aa"})
    ->Args({40, 0, 1})
    ->Args({40, 1, 1})
    ->Args({40, 0, 4})
    ->Args({40, 1, 4})
    ->Args({200, 0, 1})
    ->Args({200, 1, 4})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The frame's fixed cost: the camera, sun and ground of every scene with no cars.
void BM_FrameStage(benchmark::State& state) {
    Screen::SetResolution(1280, 720);
    Runtime rt;
    RenderSettings::SetShadows(state.range(0) != 0);
    RenderSettings::SetAntiAliasing(int(state.range(1)));
    RenderSystem& rs = rt.RequireSystem<RenderSystem>();
    if (!rs.available()) {
        state.SkipWithError("no GL context");
        return;
    }
    Stage();
    RunFrames(state, rt, rs);
}
BENCHMARK(BM_FrameStage)
    ->ArgNames({"shadows", "aa"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 4})
    ->Args({1, 4})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Dents as a crash leaves them: slot n of every material of the part's renderer.
void Dent(GameObject* car, const char* part, int slot, Vector4 sphere) {
    Transform* t = car->transform()->Find(part);
    auto* r = t ? t->GetComponent<MeshRenderer>() : nullptr;
    if (!r) return;
    for (auto& m : r->materials()) {
        m->EnableKeyword("DEFORM" + std::to_string(slot));
        m->SetVector("_Deform" + std::to_string(slot), sphere);
    }
}

void BM_FrameKitCars(benchmark::State& state) {
    int cars = int(state.range(0));
    Screen::SetResolution(1280, 720);
    Runtime rt;
    RenderSettings::SetShadows(state.range(1) != 0);
    RenderSettings::SetAntiAliasing(int(state.range(2)));
    RenderSystem& rs = rt.RequireSystem<RenderSystem>();
    if (!rs.available()) {
        state.SkipWithError("no GL context");
        return;
    }
    std::vector<std::shared_ptr<const Model>> models;
    for (const char* name : {"sedan", "taxi", "police", "pickup", "hatchback", "delivery", "citycar"}) {
        std::string error;
        auto m = Model::Load(std::string("models/") + name + ".glb", error);
        if (!m) {
            state.SkipWithError(error.c_str());
            return;
        }
        models.push_back(m);
    }
    Stage();
    int perRow = 8;
    for (int i = 0; i < cars; ++i) {
        const Model& model = *models[i == 0 ? 0 : 1 + std::size_t(i) % 6];
        GameObject* car = model.Instantiate("Car " + std::to_string(i));
        car->transform()->SetPosition({float(i % perRow) * 3.4f - perRow * 1.7f, 0, float(i / perRow) * 7.f});
        car->transform()->SetEulerAngles({0, float((i * 37) % 40) - 20 + (i % 2 ? 180.f : 0.f), 0});
        MaterialPropertyBlock block;
        block.SetColor("_Color", Color::HSVToRGB(float(i % 17) / 17.f, 0.8f, 0.9f));
        block.SetColor("_Color2", Color::white());
        for (auto* r : car->GetComponentsInChildren<MeshRenderer>())
            if (r->sharedMaterial() && r->sharedMaterial()->shader()->desc().name == "CarPaint")
                r->SetPropertyBlock(block);
        Dent(car, "BODY", 1, {0.7f, 0.7f, 1.6f, 0.9f});
        Dent(car, "HOOD", 1, {0.3f, 0.05f, 0.2f, 0.7f});
        Dent(car, "DOOR_FrontLeft", 1, {0, 0, 0, 0.5f});
        Dent(car, "BODY", 2, {-0.6f, 0.5f, -1.8f, 0.8f});
    }
    RunFrames(state, rt, rs);
}
BENCHMARK(BM_FrameKitCars)
    ->ArgNames({"cars", "shadows", "aa"})
    ->Args({40, 0, 1})
    ->Args({40, 1, 1})
    ->Args({40, 0, 2})
    ->Args({40, 0, 4})
    ->Args({40, 1, 2})
    ->Args({40, 1, 4})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
