#pragma once
// Whether a font can show a text, and which font to use when it cannot. A font here is the
// glyph coverage of a TrueType file (the one the UI draws with). The default font is the
// program's built-in font, DejaVu Sans, loaded on first use.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Lumenor::Utility {

class Font {
public:
    // Null when the file cannot be read or is not a TrueType font.
    static std::shared_ptr<const Font> FromFile(const std::string& path);
    static std::shared_ptr<const Font> FromData(std::vector<std::uint8_t> data, std::string name);
    const std::string& name() const { return name_; }
    bool HasGlyph(char32_t c) const;

private:
    Font() = default;
    std::string name_;
    std::vector<std::uint8_t> data_;
    std::shared_ptr<void> info_;  // the parsed font tables
};

class FontUtility {
public:
    // The built-in font (may be null when the font file is not installed).
    static std::shared_ptr<const Font> DefaultFont();
    static void SetDefaultFont(std::shared_ptr<const Font> font);

    // True for tab, line feed, carriage return, delete, no-break space and the right single
    // quotation mark whatever the font holds; otherwise whether the font has a glyph.
    static bool FontHasCharacter(const Font* font, char32_t c);
    // `sourceFont` when it covers every character of `text`; otherwise logs the first missing
    // one and answers DefaultFont().
    static std::shared_ptr<const Font> ValidateText(std::shared_ptr<const Font> sourceFont,
                                                    std::string_view text);
};

}  // namespace Lumenor::Utility
