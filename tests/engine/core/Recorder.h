#pragma once
// A behaviour that writes every hook it receives into a shared log, for order tests.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"

namespace enginetest {

inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

class Recorder : public engine::Behaviour {
public:
    std::string tag = "r";
    std::function<void(Recorder&, const std::string&)> onHook;  // lets a test act inside a hook

    void Awake() override { Hook("Awake"); }
    void OnEnable() override { Hook("OnEnable"); }
    void Start() override { Hook("Start"); }
    void FixedUpdate() override { Hook("FixedUpdate"); }
    void Update() override { Hook("Update"); }
    void LateUpdate() override { Hook("LateUpdate"); }
    void OnDisable() override { Hook("OnDisable"); }
    void OnDestroy() override { Hook("OnDestroy"); }

private:
    void Hook(const std::string& name) {
        Log().push_back(tag + "." + name);
        if (onHook) onHook(*this, name);
    }
};

// Log entries of one hook kind, in order.
inline std::vector<std::string> Only(const std::string& hook) {
    std::vector<std::string> out;
    for (auto& e : Log())
        if (e.size() > hook.size() && e.compare(e.size() - hook.size(), hook.size(), hook) == 0 &&
            e[e.size() - hook.size() - 1] == '.')
            out.push_back(e);
    return out;
}

}  // namespace enginetest
