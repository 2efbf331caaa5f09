#include "game/core/Scheduler.h"

#include <exception>

#include "engine/core/Debug.h"
#include "engine/core/Time.h"

namespace {
// Delays arrive as 32-bit floats (0.1f is 0.1000000015): a call is due once real time is within
// a microsecond of its time, far below any frame interval.
constexpr double kTolerance = 1e-6;
}  // namespace

Scheduler* Scheduler::Get() {
    if (!engine::Runtime::Exists()) return nullptr;
    return &engine::Runtime::Current().RequireSystem<Scheduler>();
}

void Scheduler::Schedule(std::function<void()> action, float delaySeconds, std::string tag) {
    Scheduler* s = Get();
    if (!s) {
        engine::Debug::LogError("Scheduler: no runtime; call tagged '" + tag + "' dropped");
        return;
    }
    if (!action) return;
    Call c;
    c.action = std::move(action);
    c.due = engine::Time::realtimeSinceStartupAsDouble() + (delaySeconds > 0 ? delaySeconds : 0.0);
    c.tag = std::move(tag);
    s->added_.push_back(std::move(c));
}

bool Scheduler::Cancel(std::string_view tag) {
    Scheduler* s = Get();
    if (!s) return false;
    for (Call& c : s->pending_) {
        if (!c.done && c.tag == tag) {
            c.done = true;
            c.action = nullptr;
            return true;
        }
    }
    return false;
}

int Scheduler::count() {
    Scheduler* s = Get();
    if (!s) return 0;
    int n = static_cast<int>(s->added_.size());
    for (const Call& c : s->pending_) n += c.done ? 0 : 1;
    return n;
}

void Scheduler::Tick() {
    for (Call& c : added_) pending_.push_back(std::move(c));
    added_.clear();
    const double now = engine::Time::realtimeSinceStartupAsDouble();
    // By index: a running call may cancel later ones (marking them done) and schedule new
    // ones (into added_), never reallocating pending_.
    const size_t n = pending_.size();
    for (size_t i = 0; i < n; ++i) {
        if (pending_[i].done || pending_[i].due > now + kTolerance) continue;
        pending_[i].done = true;
        std::function<void()> action = std::move(pending_[i].action);
        try {
            action();
        } catch (const std::exception& e) {
            engine::Debug::LogError(std::string("Scheduler: delayed call failed: ") + e.what());
        } catch (...) {
            engine::Debug::LogError("Scheduler: delayed call failed");
        }
    }
    std::erase_if(pending_, [](const Call& c) { return c.done; });
}
