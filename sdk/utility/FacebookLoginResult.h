#pragma once
// The result of a social-network login.

#include <string>

namespace Lumenor {

struct FacebookLoginResult {
    std::string accessToken;
};

}  // namespace Lumenor
