#pragma once
// A component with an enabled flag and the per-frame hooks. Game and SDK scripts derive from
// it and override the hooks they need as public members; the runtime calls only the per-frame
// hooks a class overrides. Collision and trigger hooks are called on all Behaviours of the
// objects involved, enabled or not, as physics callbacks are.

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

#include <string_view>
#include <vector>

namespace engine {

class Collider;
struct Collision;

class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool enabledSelf() const override { return enabled_; }
    Behaviour* AsBehaviour() override { return this; }
    bool isActiveAndEnabled() const;

    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationFocus(bool focused) { (void)focused; }
    virtual void OnApplicationQuit() {}
    virtual void OnCollisionEnter(const Collision& collision) { (void)collision; }
    virtual void OnCollisionStay(const Collision& collision) { (void)collision; }
    virtual void OnCollisionExit(const Collision& collision) { (void)collision; }
    virtual void OnTriggerEnter(Collider* other) { (void)other; }
    virtual void OnTriggerStay(Collider* other) { (void)other; }
    virtual void OnTriggerExit(Collider* other) { (void)other; }

    // Starts a routine owned by this component: the body has already run up to its first wait
    // when this returns. Routines stop when the object is deactivated or destroyed (disabling
    // the component does not stop them). Starting on an inactive object does nothing.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(const Coroutine& routine);
    void StopAllCoroutines();

    // Calls a method declared on this component's type by name after `delay` game seconds.
    void Invoke(std::string_view method, float delay);
    void CancelInvoke();

    bool started() const { return started_; }

private:
    friend class Runtime;
    friend class GameObject;
    friend class InstantiateAccess;
    bool enabled_ = true;
    bool started_ = false;
    std::vector<Coroutine> invokes_;
    bool pendingStart_ = false;
    // Indices into the runtime's per-frame lists, -1 when not listed.
    int listSlot_[3] = {-1, -1, -1};
};

}  // namespace engine
