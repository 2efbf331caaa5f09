/*
 * Computes MD5 digests with OpenSSL's EVP interface and returns them as lower-case hexadecimal
 * text; the text overload passes its bytes to the span overload.
 */
#include "sdk/utility/CryptographyUtility.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace Lumenor::Utility {

std::string CryptographyUtility::MD5(std::string_view input) {
    return MD5(std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()));
}

std::string CryptographyUtility::MD5(std::span<const std::uint8_t> data) {
    // The deleter frees the context on the throwing path as well.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Evaluation stops at the first failure, so no step runs on a null or unprepared context.
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        throw std::runtime_error("MD5 digest failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0x3f becomes "3f", and the 16 digest bytes become 32
        // characters.
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xF];
    }
    return out;
}

}  // namespace Lumenor::Utility
