#pragma once
// Billboard particles: emitted over time and in bursts from a cone or a sphere, moving with a
// start speed under gravity, living for their lifetime while size and colour change towards
// their end values. Enough for smoke, fire, sparks, explosions and booster flames. Particles
// use their own random sequence, so effects never disturb the game's random numbers.

#include <memory>
#include <random>
#include <vector>

#include "engine/core/math/Color.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine {

enum class ParticleSystemSimulationSpace { Local = 0, World = 1 };
enum class ParticleSystemShapeType { Cone = 0, Sphere = 1 };

class ParticleSystem final : public Renderer {
public:
    ParticleSystem() : Renderer(true) {}
    // --- main ---
    float duration = 5.f;
    bool looping = true;
    bool playOnAwake = true;
    float startLifetime = 5.f;
    float startSpeed = 5.f;
    float startSize = 1.f;
    Color startColor = Color::white();
    // Start values vary by up to ± this share (0..1).
    float startRandomness = 0.f;
    float gravityModifier = 0.f;
    int maxParticles = 1000;
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    // --- emission ---
    float rateOverTime = 10.f;
    int burstCount = 0;  // particles emitted at once when playing starts
    // --- shape (cones open along local +Z) ---
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
    float shapeAngle = 25.f;  // degrees
    float shapeRadius = 1.f;
    // --- over lifetime: size and colour at the end of a particle's life, as multipliers ---
    float endSize = 1.f;
    Color endColor = Color::white();
    // --- drag: share of the speed lost per second ---
    float drag = 0.f;

    void Play();
    // Stops emitting; with `clear` the live particles go at once.
    void Stop(bool clear = false);
    void Clear();
    void Emit(int count);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    bool isStopped() const { return !playing_ && particles_.empty(); }
    int particleCount() const { return int(particles_.size()); }
    float time() const { return time_; }

    Bounds bounds() const override;
    void CollectDraws(std::vector<DrawItem>& out, const Camera& camera) override;
    void Simulate(float dt) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Particle {
        Vector3 position, velocity;
        float age, lifetime, size;
        Color color;
    };
    float Vary(float v);
    float HalfSize(const Particle& p) const;
    void UpdateBounds();
    void BuildMesh();

    std::vector<Particle> particles_;
    bool playing_ = false, emitting_ = false;
    float time_ = 0, emitAccumulator_ = 0;
    std::minstd_rand rng_;
    std::shared_ptr<Mesh> mesh_;
    bool meshDirty_ = false;
    Bounds bounds_;
};

}  // namespace engine
