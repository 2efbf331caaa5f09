#pragma once
// Class-wide state (a class's `instance`, static lists and events) must not leak from one
// runtime into the next: tests and tools create fresh runtimes in one process. Each class
// registers how to reset its static state; tearing a runtime down runs every reset.
//
//   static inline engine::ClassState resetStatics{[] { instance = nullptr; onReset.Clear(); }};

#include <functional>

namespace engine {

class ClassState {
public:
    explicit ClassState(std::function<void()> reset);
    ClassState(const ClassState&) = delete;
    ClassState& operator=(const ClassState&) = delete;

    // Runs every registered reset (the runtime calls this when it is torn down).
    static void ResetAll();
};

}  // namespace engine
