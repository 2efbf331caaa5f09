#pragma once
// Digests as lower-case hexadecimal text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Lumenor::Utility {

class CryptographyUtility {
public:
    // The MD5 digest of the text's UTF-8 bytes.
    static std::string MD5(std::string_view input);
    static std::string MD5(std::span<const std::uint8_t> data);
};

}  // namespace Lumenor::Utility
