/*
 * Gives every physics test a new runtime, a static slab to stand on, and builders for boxes and
 * balls, then moves time forward in whole frames. Recorder turns the collision and trigger
 * callbacks of its object into Received values, kept in order of arrival, so a test can run Steps
 * and look afterwards at what happened, or act inside the callback through react. The builders
 * return plain pointers and the fixture deletes no object itself; teardown only resets the
 * runtime.
 */
#pragma once
// A fresh runtime with a static ground slab, helpers that build bodies, and a behaviour that
// records the physics callbacks it receives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"

namespace physicstest {

using namespace engine;

struct Received {
    std::string kind;  // "CollisionEnter", "TriggerExit", ...
    Collider* other = nullptr;
    GameObject* otherObject = nullptr;
    // Trigger callbacks leave this null and contacts empty, even when the other collider has a
    // body, because only Add fills them.
    Rigidbody* otherBody = nullptr;
    Vector3 relativeVelocity;
    std::vector<ContactPoint> contacts;
    int step = 0;
};

// Records every physics callback on its object; `react` runs inside each one.
class Recorder : public Behaviour {
public:
    std::vector<Received> got;
    // Called after the record is stored. The Received it gets is an element of got, so the
    // reference holds only until got grows.
    std::function<void(Recorder&, const Received&)> react;

    int Count(const std::string& kind) const {
        int n = 0;
        for (auto& r : got) n += r.kind == kind;
        return n;
    }
    // Returns the earliest record of that kind, or null if there is none. The pointer goes into
    // got, so a later callback can invalidate it.
    const Received* First(const std::string& kind) const {
        for (auto& r : got)
            if (r.kind == kind) return &r;
        return nullptr;
    }

    void OnCollisionEnter(const Collision& c) override { Add("CollisionEnter", c); }
    void OnCollisionStay(const Collision& c) override { Add("CollisionStay", c); }
    void OnCollisionExit(const Collision& c) override { Add("CollisionExit", c); }
    void OnTriggerEnter(Collider* o) override { AddTrigger("TriggerEnter", o); }
    void OnTriggerStay(Collider* o) override { AddTrigger("TriggerStay", o); }
    void OnTriggerExit(Collider* o) override { AddTrigger("TriggerExit", o); }

private:
    void Add(const char* kind, const Collision& c) {
        Received r;
        r.kind = kind;
        r.other = c.collider();
        r.otherObject = c.gameObject();
        r.otherBody = c.rigidbody();
        r.relativeVelocity = c.relativeVelocity();
        // Copied, so the record stays usable after the callback's Collision is gone.
        r.contacts.assign(c.contacts().begin(), c.contacts().end());
        r.step = Time::frameCount();
        got.push_back(r);
        if (react) react(*this, got.back());
    }
    void AddTrigger(const char* kind, Collider* o) {
        Received r;
        r.kind = kind;
        r.other = o;
        r.otherObject = o ? o->gameObject() : nullptr;
        r.step = Time::frameCount();
        got.push_back(r);
        if (react) react(*this, got.back());
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Debug::SetEcho(false);
        // 50 physics steps per second, one per frame.
        rt = std::make_unique<Runtime>();
        rt->SetFrameInterval(0.02);
        ground = GameObject::Create("Ground");
        ground->transform()->SetPosition({0, -0.5f, 0});
        auto* box = ground->AddComponent<BoxCollider>();
        // Centred at y = -0.5 and 1 thick, the slab spans y = -1 to 0, so heights in the tests are
        // measured from its top face.
        box->size = {200, 1, 200};
    }
    void TearDown() override { rt.reset(); }

    // One frame is one physics step, so Steps(50) is one simulated second.
    void Steps(int n) { rt->Frames(n); }

    // With body false the object is a collider without a Rigidbody, and mass is ignored.
    GameObject* Box(const std::string& name, Vector3 pos, Vector3 size = Vector3::one(), float mass = 1.f,
                    bool body = true) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->AddComponent<BoxCollider>()->size = size;
        if (body) go->AddComponent<Rigidbody>()->SetMass(mass);
        return go;
    }
    GameObject* Ball(const std::string& name, Vector3 pos, float radius = 0.5f, bool body = true) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->AddComponent<SphereCollider>()->radius = radius;
        if (body) go->AddComponent<Rigidbody>();
        return go;
    }

    std::unique_ptr<Runtime> rt;
    GameObject* ground = nullptr;
};

}  // namespace physicstest
