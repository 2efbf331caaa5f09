// Micro benchmarks of the hot math paths. Random::value is paired with its natural peer,
// std::mt19937 + uniform_real_distribution, measured in the same run (compare the two lines).

#include <benchmark/benchmark.h>

#include <random>

#include "engine/core/math/Math.h"

namespace {

using namespace engine;

// Each result is the next input, so the loop times a dependent chain of rotations. A rotation
// keeps the length of v, so the values stay in range however many passes run.
void BM_QuaternionRotateVector(benchmark::State& state) {
    Quaternion q = Quaternion::Euler(10, 20, 30);
    Vector3 v{1, 2, 3};
    for (auto _ : state) {
        v = q * v;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_QuaternionRotateVector);

void BM_MatrixMultiplyPoint3x4(benchmark::State& state) {
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {1, 2, 3});
    Vector3 v{1, 2, 3};
    for (auto _ : state) {
        // The 0.1 keeps the fed-back point bounded. The matrix stretches by up to 3, so a pass
        // scales v by at most 0.3 before the small offset is added; without the factor v would
        // overflow a float within a few hundred passes.
        v = m.MultiplyPoint3x4(v) * 0.1f;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_MatrixMultiplyPoint3x4);

void BM_MatrixMultiply(benchmark::State& state) {
    Matrix4x4 a = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {1, 1, 1});
    Matrix4x4 b = a.inverse();
    for (auto _ : state) {
        Matrix4x4 c = a * b;
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixTrsInverse(benchmark::State& state) {
    // Built outside the loop, so the conversion from Euler angles is not part of the time;
    // composing the matrix and inverting it are timed together.
    Quaternion q = Quaternion::Euler(10, 20, 30);
    for (auto _ : state) {
        Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, q, {1, 2, 3}).inverse();
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MatrixTrsInverse);

void BM_QuaternionSlerp(benchmark::State& state) {
    Quaternion a = Quaternion::Euler(10, 20, 30), b = Quaternion::Euler(-60, 100, 5);
    float t = 0.3f;
    for (auto _ : state) {
        Quaternion c = Quaternion::Slerp(a, b, t);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_QuaternionSlerp);

void BM_LookRotation(benchmark::State& state) {
    Vector3 f{1, 2, 3};
    for (auto _ : state) {
        Quaternion q = Quaternion::LookRotation(f);
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(BM_LookRotation);

void BM_RandomValue(benchmark::State& state) {
    Random::InitState(1);
    for (auto _ : state) benchmark::DoNotOptimize(Random::value());
}
BENCHMARK(BM_RandomValue);

void BM_RandomValue_Baseline_Mt19937(benchmark::State& state) {
    // Seeding fills the generator's whole 624-word state, so it stays outside the loop and only
    // the draws are timed.
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    for (auto _ : state) benchmark::DoNotOptimize(dist(gen));
}
BENCHMARK(BM_RandomValue_Baseline_Mt19937);

void BM_RandomInsideUnitSphere(benchmark::State& state) {
    // Seeded again because the generator is reached through static calls: the sequence then does
    // not depend on which benchmarks ran before.
    Random::InitState(1);
    for (auto _ : state) benchmark::DoNotOptimize(Random::insideUnitSphere());
}
BENCHMARK(BM_RandomInsideUnitSphere);

}  // namespace

BENCHMARK_MAIN();
