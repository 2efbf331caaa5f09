#pragma once
// A push message as the messaging plug-in hands it over.

#include <chrono>
#include <string>

namespace Lumenor {

struct Push {
    std::string text;
    std::string additionalData;
    std::chrono::system_clock::time_point when;
    std::string type;
};

}  // namespace Lumenor
