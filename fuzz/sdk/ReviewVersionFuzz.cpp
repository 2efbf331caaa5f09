// The remote "REVIEW_MODE" version against the game's own: any text either compares or is
// refused, never crashes, and the comparison of versions that read is a consistent order
// (a version is at least itself; of two different ones, at most one way round fails).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sdk/controllers/SharedController.h"

using Code::KavloControllers::SharedController;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = text.find('|');
    const std::string_view a = text.substr(0, cut);
    const std::string_view b = cut == std::string_view::npos ? std::string_view("1.0.0") : text.substr(cut + 1);

    const auto forward = SharedController::IsVersionAtLeast(a, b);
    const auto backward = SharedController::IsVersionAtLeast(b, a);
    if (forward.has_value() != backward.has_value()) std::abort();
    if (forward && !*forward && !*backward) std::abort();  // a total order
    if (const auto self = SharedController::IsVersionAtLeast(a, a); self && !*self) std::abort();
    return 0;
}
