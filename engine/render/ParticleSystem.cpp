/*
 * Moves a pool of short-lived particles on the CPU and hands them to the renderer as one mesh of
 * camera-facing quads. Play and Stop switch two flags: playing_ covers the whole run, including
 * the time the last particles need to die out, while emitting_ covers the part in which new ones
 * appear. Simulate advances the clock, emits, moves, removes the dead, then refreshes the bounds
 * and marks the mesh stale. CollectDraws rebuilds that mesh when it is stale, so steps that nobody
 * draws cost no geometry.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/math/Mathf.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderAssets.h"

namespace engine {

// Lists the public settings; the running state (particles, clock, random generator) is left out.
ENGINE_COMPONENT(ParticleSystem, Renderer) {
    ENGINE_FIELD(duration);
    ENGINE_FIELD(looping);
    ENGINE_FIELD(playOnAwake);
    ENGINE_FIELD(startLifetime);
    ENGINE_FIELD(startSpeed);
    ENGINE_FIELD(startSize);
    ENGINE_FIELD(startColor);
    ENGINE_FIELD(startRandomness);
    ENGINE_FIELD(gravityModifier);
    ENGINE_FIELD(maxParticles);
    ENGINE_FIELD(simulationSpace);
    ENGINE_FIELD(rateOverTime);
    ENGINE_FIELD(burstCount);
    ENGINE_FIELD(shapeType);
    ENGINE_FIELD(shapeAngle);
    ENGINE_FIELD(shapeRadius);
    ENGINE_FIELD(endSize);
    ENGINE_FIELD(endColor);
    ENGINE_FIELD(drag);
}

namespace {
constexpr float kGravity = -9.81f;
}

void ParticleSystem::Awake() {
    // The seed comes from the instance id, so systems with the same settings do not all throw the
    // same pattern. The product is unsigned and may wrap.
    rng_.seed(std::uint32_t(GetInstanceID()) * 2654435761u + 1u);
    if (materials_.empty()) materials_.push_back(DefaultMaterial("Additive"));
}

// With playOnAwake set, playback starts at every enable, not just the first.
void ParticleSystem::OnEnable() {
    Renderer::OnEnable();
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    Renderer::OnDisable();
    // An effect switched off starts afresh when switched on again.
    Stop(true);
}

// Clock, emission remainder and burst start over only from a full stop. Called while old particles
// are still dying out after Stop(), it just turns emission on again, without a second burst.
void ParticleSystem::Play() {
    if (!playing_) {
        time_ = 0;
        emitAccumulator_ = 0;
        if (burstCount > 0) Emit(burstCount);
    }
    playing_ = emitting_ = true;
}

// Without `clear`, playing_ stays true until Simulate finds the last particle gone.
void ParticleSystem::Stop(bool clear) {
    emitting_ = false;
    if (clear) {
        particles_.clear();
        playing_ = false;
    }
}

void ParticleSystem::Clear() {
    particles_.clear();
}

// Scales v by a random factor around 1: with startRandomness 0.2, a speed of 5 becomes something
// between 4 and 6.
float ParticleSystem::Vary(float v) {
    if (startRandomness <= 0) return v;
    std::uniform_real_distribution<float> d(-startRandomness, startRandomness);
    return v * (1.f + d(rng_));
}

// Adds up to `count` particles and drops what would exceed maxParticles. It does not look at
// playing_, so a direct call also works on a stopped system, and Simulate still moves those
// particles.
void ParticleSystem::Emit(int count) {
    std::uniform_real_distribution<float> u(0.f, 1.f);
    Transform* t = transform();
    bool world = simulationSpace == ParticleSystemSimulationSpace::World;
    for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) {
        Vector3 pos, dir;
        if (shapeType == ParticleSystemShapeType::Cone) {
            // The square root spreads the points evenly over the disc; a plain random radius would
            // crowd them at the centre.
            float a = u(rng_) * 2 * Mathf::PI, r = std::sqrt(u(rng_));
            Vector3 radial{std::cos(a) * r, std::sin(a) * r, 0};
            pos = radial * shapeRadius;
            // Particles from the rim lean out by the full cone angle.
            float tilt = shapeAngle * Mathf::Deg2Rad * r;
            dir =
                Vector3(radial.x, radial.y, 0).normalized() * std::sin(tilt) + Vector3(0, 0, std::cos(tilt));
            // Right at the axis the radial direction is too short to normalize reliably, so the
            // particle goes straight ahead.
            if (r < 1e-4f) dir = Vector3::forward();
        } else {
            Vector3 d{u(rng_) * 2 - 1, u(rng_) * 2 - 1, u(rng_) * 2 - 1};
            // Draws again until the point falls inside the unit ball, which gives an even spread
            // without favouring the cube's corners. Points almost at the centre are refused too,
            // since they give no usable direction.
            while (d.sqrMagnitude() > 1 || d.sqrMagnitude() < 1e-6f)
                d = {u(rng_) * 2 - 1, u(rng_) * 2 - 1, u(rng_) * 2 - 1};
            pos = d * shapeRadius;
            dir = d.normalized();
        }
        // World particles are converted once, at birth, and then no longer follow the object;
        // local ones stay in its space until drawn.
        if (world) {
            pos = t->TransformPoint(pos);
            dir = t->TransformDirection(dir);
        }
        Particle p;
        p.position = pos;
        p.velocity = dir * Vary(startSpeed);
        p.age = 0;
        // The lower limit keeps age / lifetime from dividing by zero.
        p.lifetime = std::max(0.01f, Vary(startLifetime));
        p.size = std::max(0.f, Vary(startSize));
        p.color = startColor;
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    // Stopped with nothing alive (a smoke that waits for its next puff): nothing to move.
    if (!playing_ && particles_.empty()) return;
    if (playing_) {
        time_ += dt;
        if (emitting_) {
            // Carries the fraction of a particle over to the next step. At a rate of 10 and steps
            // of 0.016 each step adds 0.16; the seventh reaches 1.12, emits one and keeps 0.12.
            emitAccumulator_ += rateOverTime * dt;
            int n = int(emitAccumulator_);
            emitAccumulator_ -= float(n);
            if (n > 0) Emit(n);
            if (!looping && time_ >= duration) emitting_ = false;
        }
    }
    Vector3 g{0, kGravity * gravityModifier, 0};
    // Gravity points down in the world, so for local particles it is turned into the object's
    // space; otherwise a tilted object would tilt the fall.
    if (simulationSpace == ParticleSystemSimulationSpace::Local)
        g = transform()->InverseTransformDirection(g);
    // Drag 2 with a step of 0.1 keeps 0.8 of the velocity. The floor at 0 stops a long step from
    // reversing it.
    float keep = drag > 0 ? std::max(0.f, 1.f - drag * dt) : 1.f;
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity = (p.velocity + g * dt) * keep;
        p.position += p.velocity * dt;
    }
    // Survivors have age < lifetime, so the life fraction used for size and colour stays below 1.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
    UpdateBounds();
    meshDirty_ = true;
}

Bounds ParticleSystem::bounds() const {
    // An empty system sits at its object, wherever that is now (an idle one is not simulated).
    return particles_.empty() ? Bounds(transform()->position(), Vector3::zero()) : bounds_;
}

// Half the edge length at the current age. Size 2 with endSize 0.5 at half life gives 2 * 0.75 *
// 0.5 = 0.75.
float ParticleSystem::HalfSize(const Particle& p) const {
    return p.size * (1.f + (endSize - 1.f) * (p.age / p.lifetime)) * 0.5f;
}

void ParticleSystem::UpdateBounds() {
    if (particles_.empty()) {
        bounds_ = Bounds(transform()->position(), Vector3::zero());
        return;
    }
    Vector3 mn = particles_[0].position, mx = mn;
    float maxSize = 0;
    for (const Particle& p : particles_) {
        mn = Vector3::Min(mn, p.position), mx = Vector3::Max(mx, p.position);
        maxSize = std::max(maxSize, HalfSize(p) * 2);
    }
    Bounds b;
    b.SetMinMax(mn, mx);
    // The box so far holds only the centres, so it is widened by the largest quad.
    b.Expand(maxSize * 1.5f);
    bounds_ = simulationSpace == ParticleSystemSimulationSpace::Local
                  ? TransformBounds(b, transform()->localToWorldMatrix())
                  : b;
}

// The quads of the particles as the last step left them; made only when something draws them.
void ParticleSystem::BuildMesh() {
    meshDirty_ = false;
    if (particles_.empty()) return;
    if (!mesh_) {
        mesh_ = std::make_shared<Mesh>();
        mesh_->MarkDynamic();
    }
    std::size_t n = particles_.size();
    std::vector<Vector3> v(n * 4), nrm(n * 4);
    std::vector<Vector2> uv(n * 4);
    std::vector<Color> col(n * 4);
    std::vector<int> idx(n * 6);
    const Vector2 corners[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (std::size_t i = 0; i < n; ++i) {
        const Particle& p = particles_[i];
        float f = p.age / p.lifetime;
        float half = HalfSize(p);
        Color c = p.color * Color::LerpUnclamped(Color::white(), endColor, f);
        for (int k = 0; k < 4; ++k) {
            // All four corners sit at the particle's centre. The normal carries the corner's
            // direction and the half size instead of a surface normal, for the billboard drawing
            // to spread the quad.
            v[i * 4 + k] = p.position;
            nrm[i * 4 + k] = {corners[k].x, corners[k].y, half};
            uv[i * 4 + k] = {(corners[k].x + 1) * 0.5f, (corners[k].y + 1) * 0.5f};
            col[i * 4 + k] = c;
        }
        int b = int(i * 4);
        int tri[6] = {b, b + 2, b + 1, b + 1, b + 2, b + 3};
        std::copy(tri, tri + 6, idx.begin() + std::ptrdiff_t(i * 6));
    }
    mesh_->Clear();
    mesh_->SetVertices(std::move(v));
    mesh_->SetNormals(std::move(nrm));
    mesh_->SetUVs(std::move(uv));
    mesh_->SetColors(std::move(col));
    mesh_->SetTriangles(std::move(idx));
}

void ParticleSystem::CollectDraws(std::vector<DrawItem>& out, const Camera&) {
    if (meshDirty_) BuildMesh();
    if (particles_.empty() || !mesh_) return;
    Matrix4x4 model = simulationSpace == ParticleSystemSimulationSpace::Local
                          ? transform()->localToWorldMatrix()
                          : Matrix4x4::identity();
    // Only the items added by this call are marked as billboards; those already in the list belong
    // to other renderers.
    std::size_t first = out.size();
    CollectMeshDraws(out, mesh_.get(), model, *this);
    for (std::size_t i = first; i < out.size(); ++i) out[i].billboard = 1;
}

}  // namespace engine
