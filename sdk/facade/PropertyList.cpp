/*
 * Parses a property list held in memory into a flat map of texts. ReadDictionary checks the size,
 * lets libplist detect the format and build the tree, then walks the root's entries and turns
 * their values into text with TextOf. A hard failure gives no map and a reason in the error. A
 * value with no text form is only left out and named there, so a returned map can come with a
 * non-empty error.
 */
#include "sdk/facade/PropertyList.h"

#include <plist/plist.h>

#include <charconv>
#include <cstdlib>
#include <memory>

namespace Quarrow::HyperCasual {
namespace {

// Works through void because plist_t is itself a void pointer. Freeing the root frees the whole
// tree under it.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};

std::optional<std::string> TextOf(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            // By pointer and length: the copying reader asserts (aborts the program) on a string
            // that holds a NUL byte, which a damaged file can carry.
            std::uint64_t length = 0;
            const char* value = plist_get_string_ptr(node, &length);
            return value ? std::string(value, static_cast<std::size_t>(length)) : std::string();
        }
        case PLIST_BOOLEAN: {
            std::uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return value ? "True" : "False";
        }
        case PLIST_UINT: {
            std::uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // libplist keeps negative integers in the same node type, as two's complement.
            return std::to_string(static_cast<std::int64_t>(value));
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            // The shortest round-trip form of a double takes at most 24 characters, as in
            // -2.2250738585072014e-308, so 64 bytes are enough.
            char buffer[64];
            auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
            if (ec != std::errc()) return std::nullopt;
            return std::string(buffer, end);
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<std::map<std::string, std::string>> PropertyList::ReadDictionary(std::string_view text,
                                                                               std::string* error) {
    std::string ignored;
    std::string& err = error ? *error : ignored;
    err.clear();
    if (text.empty()) {
        err = "the file is empty";
        return std::nullopt;
    }
    if (text.size() > MaxBytes) {
        err = "the file is larger than " + std::to_string(MaxBytes) + " bytes";
        return std::nullopt;
    }
    plist_t raw = nullptr;
    // The cast to 32 bits loses nothing, since the size was checked against MaxBytes (4194304). A
    // failed parse leaves raw null.
    plist_from_memory(text.data(), static_cast<std::uint32_t>(text.size()), &raw);
    std::unique_ptr<void, PlistDeleter> root(raw);
    if (!root) {
        err = "not a property list";
        return std::nullopt;
    }
    if (plist_get_node_type(raw) != PLIST_DICT) {
        err = "the root of the property list is not a dictionary";
        return std::nullopt;
    }
    std::map<std::string, std::string> values;
    std::string skipped;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(raw, &it);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        // The key comes as an allocated copy that must be freed here, while the value still
        // belongs to the tree and must not be. A null value marks the end.
        plist_dict_next_item(raw, it, &key, &value);
        if (!value) {
            std::free(key);
            break;
        }
        std::string name = key ? key : "";
        std::free(key);
        if (auto t = TextOf(value)) {
            values[name] = std::move(*t);
        } else {
            skipped += skipped.empty() ? "\"" : ", \"";
            skipped += name + "\"";
        }
    }
    std::free(it);
    if (!skipped.empty()) err = "values with no text form left out: " + skipped;
    return values;
}

}  // namespace Quarrow::HyperCasual
