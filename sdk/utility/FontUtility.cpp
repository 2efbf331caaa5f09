/*
 * Answers whether a font has the glyphs a text needs, and supplies a fallback font. FromFile reads
 * the bytes and FromData parses them into a Font that is shared as const. ValidateText turns the
 * text into UTF-16 units, checks them in order with FontHasCharacter and falls back to DefaultFont
 * at the first gap. The default font is shared state behind a mutex, filled on first use or by
 * SetDefaultFont.
 */
#include "sdk/utility/FontUtility.h"

#include <stb_truetype.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "sdk/utility/UtilityLog.h"

namespace Lumenor::Utility {
namespace {

std::mutex g_mutex;
std::shared_ptr<const Font> g_defaultFont;

// The built-in font from the system's data directories (XDG_DATA_DIRS).
std::string FindBuiltInFont() {
    const char* env = std::getenv("XDG_DATA_DIRS");
    std::string dirs = env && *env ? env : "/usr/local/share:/usr/share";
    // Walks the colon-separated list in order and takes the first directory that holds the font.
    // Empty entries are skipped, and no match gives an empty string.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        std::filesystem::path candidate = std::filesystem::path(dir) / "fonts/truetype/dejavu/DejaVuSans.ttf";
        std::error_code ec;
        if (!dir.empty() && std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return {};
}

// Decodes the UTF-8 text into UTF-16 units (as the font check walks them).
std::u16string ToUtf16(std::string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = c;
        std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (n > 1 && i + n <= s.size()) {
            // The mask keeps the payload bits of the lead byte. For E2 82 AC, n is 3 and the mask
            // is 0x0F, so cp goes from 2 to 0x82 to 0x20AC.
            cp = c & (0x7F >> n);
            for (std::size_t k = 1; k < n; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        } else if (c >= 0x80) {
            // A stray continuation byte, or a sequence cut off by the end of the text, becomes
            // U+FFFD and uses up one byte, so the loop still moves on.
            n = 1;
            cp = 0xFFFD;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which splits into 0xD83D and 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return out;
}

}  // namespace

std::shared_ptr<const Font> Font::FromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FromData(std::move(data), std::filesystem::path(path).filename().string());
}

std::shared_ptr<const Font> Font::FromData(std::vector<std::uint8_t> data, std::string name) {
    if (data.empty()) return nullptr;
    std::shared_ptr<Font> font(new Font());
    font->name_ = std::move(name);
    // The parsed tables point into these bytes and do not copy them, so data_ must be in its final
    // place before stbtt_InitFont and stay unchanged while the font lives.
    font->data_ = std::move(data);
    auto info = std::make_shared<stbtt_fontinfo>();
    int offset = stbtt_GetFontOffsetForIndex(font->data_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(info.get(), font->data_.data(), offset)) return nullptr;
    font->info_ = std::move(info);
    return font;
}

bool Font::HasGlyph(char32_t c) const {
    // Glyph index 0 means that the font does not map the character.
    return stbtt_FindGlyphIndex(static_cast<const stbtt_fontinfo*>(info_.get()), static_cast<int>(c)) != 0;
}

std::shared_ptr<const Font> FontUtility::DefaultFont() {
    std::lock_guard lock(g_mutex);
    // A failed load leaves the pointer null, so the next call searches again. Setting a null
    // default font brings the built-in one back in the same way.
    if (!g_defaultFont) {
        std::string path = FindBuiltInFont();
        if (!path.empty()) g_defaultFont = Font::FromFile(path);
    }
    return g_defaultFont;
}

void FontUtility::SetDefaultFont(std::shared_ptr<const Font> font) {
    std::lock_guard lock(g_mutex);
    g_defaultFont = std::move(font);
}

bool FontUtility::FontHasCharacter(const Font* font, char32_t c) {
    if (c == 9 || c == 10 || c == 13 || c == 127 || c == 160 || c == 8217) return true;
    return font && font->HasGlyph(c);
}

std::shared_ptr<const Font> FontUtility::ValidateText(std::shared_ptr<const Font> sourceFont,
                                                      std::string_view text) {
    std::u16string units = ToUtf16(text);
    for (char16_t unit : units) {
        if (unit >= 0xD800 && unit <= 0xDFFF) continue;
        if (!FontHasCharacter(sourceFont.get(), unit)) {
            std::string character;
            char32_t cp = unit;
            // Turns the unit back into UTF-8 for the log. Three bytes are enough, as one unit is
            // at most 0xFFFF.
            if (cp < 0x80) {
                character += static_cast<char>(cp);
            } else if (cp < 0x800) {
                character += static_cast<char>(0xC0 | (cp >> 6));
                character += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                character += static_cast<char>(0xE0 | (cp >> 12));
                character += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                character += static_cast<char>(0x80 | (cp & 0x3F));
            }
            Utility::LogWarningFormat("Unsupported character {0} ({1}) in text \"{2}\"", character,
                               static_cast<int>(unit), text);
            return DefaultFont();
        }
    }
    return sourceFont;
}

}  // namespace Lumenor::Utility
