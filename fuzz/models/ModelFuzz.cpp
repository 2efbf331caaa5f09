// Model files come from content and asset bundles: any bytes must be read or refused with a
// message, never crash. Accepted models are also built as objects once.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/Model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Debug::SetEcho(false);
    engine::Runtime rt;
    std::string error;
    // No base directory: a fuzzed file may name external buffers, but none is ever read.
    auto model = engine::Model::Read(data, size, "fuzz.glb", "", error);
    if (model) {
        engine::GameObject* holder = engine::GameObject::Create("holder");
        model->Build(holder->transform(), 0);
        (void)model->vertexCount();
    } else if (error.empty()) {
        __builtin_trap();  // a refusal always says why
    }
    return 0;
}
