#pragma once
// Components the scene-file tests read from files. Every instance counts its hooks, so a
// test can tell that a refused file ran none and left none alive.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace enginetest {

struct HookCounts {
    static inline int live = 0;
    static inline int awakes = 0;
    static inline int enables = 0;
    static inline std::vector<std::string> order;
    static void Reset() {
        awakes = enables = 0;
        order.clear();
    }
};

// Counts itself and records whether, at Awake, its references were already in place.
class Probe : public engine::Behaviour {
public:
    Probe() { ++HookCounts::live; }
    ~Probe() override { --HookCounts::live; }
    void Awake() override;
    void OnEnable() override;
    int awakeCount = 0;
    int enableCount = 0;
    bool linkedAtAwake = false;
    virtual bool Linked() const { return true; }
};

class Target : public Probe {
public:
    int hp = 0;
    engine::Ref<engine::Behaviour> owner;
    bool Linked() const override { return static_cast<bool>(owner); }
};

class Spawner : public Probe {
public:
    engine::Ref<engine::GameObject> carTemplate;
    engine::Ref<engine::Transform> spawnPoint;
    engine::Ref<Target> target;
    std::vector<engine::Ref<engine::GameObject>> waypoints;
    float interval = 1.f;
    int count = 0;
    std::string label;
    bool Linked() const override { return carTemplate && spawnPoint && target && !waypoints.empty(); }
};

class Wheel : public Probe {
public:
    float radius = 0.5f;
};

class CarBody : public Probe {
public:
    engine::Ref<engine::GameObject> body;    // inside the template
    engine::Ref<Wheel> frontWheel;           // inside the template
    engine::Ref<engine::GameObject> self;    // the template's root
    engine::Ref<engine::GameObject> debris;  // another template
    engine::Ref<Target> target;              // outside, set by a scene override
    float topSpeed = 10.f;
};

// A component that is no Behaviour.
class Tag : public engine::Component {
public:
    std::string text;
};

}  // namespace enginetest
