#pragma once
// One "crosspromo" line of the trace: {"type":"crosspromo","event":event, ...fields}, for every
// queue decision, creative download, ad shown or clicked and impression sent.

#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/core/Trace.h"

namespace Lumenor::CrossPromo {

inline void TraceCrossPromo(std::string_view event, nlohmann::json fields = nlohmann::json::object()) {
    if (!engine::Trace::enabled()) return;
    fields["event"] = event;
    engine::Trace::Write("crosspromo", std::move(fields));
}

}  // namespace Lumenor::CrossPromo
