#include "engine/core/math/Random.h"

#include <cmath>
#include <random>

namespace engine {

// A fixed state until the entropy seed below runs (only code in other static initialisers can
// observe it).
constinit Random::State Random::s_state = Random::StateForSeed(0x5EED);

namespace {

// Seeds the global state from OS entropy at process start. Lives in the same object file as
// s_state, so any program that uses Random also runs it.
struct EntropySeed {
    EntropySeed() {
        std::random_device rd;
        Random::InitState(static_cast<int>(rd()));
    }
};
const EntropySeed kEntropySeed;

}  // namespace

Vector3 Random::insideUnitSphere() {
    float phi = std::acos(2.0f * (1.0f - value()) - 1.0f);
    float theta = (1.0f - value()) * 2.0f * Mathf::PI;
    float r = std::pow(value(), 1.0f / 3.0f);
    float sinPhi = std::sin(phi);
    return {r * sinPhi * std::cos(theta), r * sinPhi * std::sin(theta), r * std::cos(phi)};
}

Vector2 Random::insideUnitCircle() {
    float theta = (1.0f - value()) * 2.0f * Mathf::PI;
    float r = std::sqrt(value());
    return {r * std::cos(theta), r * std::sin(theta)};
}

Quaternion Random::rotation() {
    float x = Range(-1.0f, 1.0f);
    float y = Range(-1.0f, 1.0f);
    float z = Range(-1.0f, 1.0f);
    float w = Range(-1.0f, 1.0f);
    Quaternion q = Quaternion::Normalize({x, y, z, w});
    if (q.w < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
    return q;
}

Quaternion Random::rotationUniform() {
    float u1 = value(), u2 = value(), u3 = value();
    float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
    float t2 = 2.0f * Mathf::PI * u2, t3 = 2.0f * Mathf::PI * u3;
    Quaternion q{a * std::sin(t2), a * std::cos(t2), b * std::sin(t3), b * std::cos(t3)};
    if (q.w < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
    return q;
}

Color Random::ColorHSV(float hueMin, float hueMax, float satMin, float satMax, float valMin, float valMax,
                       float alphaMin, float alphaMax) {
    float h = Mathf::Lerp(hueMin, hueMax, value());
    float s = Mathf::Lerp(satMin, satMax, value());
    float v = Mathf::Lerp(valMin, valMax, value());
    Color c = Color::HSVToRGB(h, s, v, true);
    c.a = Mathf::Lerp(alphaMin, alphaMax, value());
    return c;
}

}  // namespace engine
