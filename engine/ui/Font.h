#pragma once
// A TrueType font read with stb_truetype: metrics for text layout and glyph bitmaps for the
// glyph atlas. The UI's font is DejaVu Sans from the system's fonts-dejavu-core package,
// found at its standard place (or where CRASHCAR_FONT_DIR points); when it is missing the
// error says what to install, and texts lay out empty instead of failing.

#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class FontStyle { Normal = 0, Bold = 1 };

struct GlyphBitmap {
    int width = 0, height = 0;
    int xoff = 0, yoff = 0;  // from the pen position on the baseline to the bitmap's top left (y down)
    std::vector<unsigned char> pixels;  // coverage, row by row from the top
};

class Font {
public:
    ~Font();
    // The UI font in a style (loaded once); null when it cannot be found (logged once).
    static std::shared_ptr<Font> Default(FontStyle style = FontStyle::Normal);
    static std::shared_ptr<Font> Load(const std::string& path, std::string& error);
    // The directory searched for the UI font.
    static std::string FontDirectory();

    const std::string& path() const { return path_; }
    // Metrics at a font size (the em height in canvas units).
    float Ascent(float size) const;
    float Descent(float size) const;  // negative: below the baseline
    float LineHeight(float size) const;
    float Advance(char32_t cp, float size) const;
    float Kerning(char32_t a, char32_t b, float size) const;
    bool HasGlyph(char32_t cp) const;
    // Glyph box relative to the pen on the baseline, y up: (x0, y0) bottom left, (x1, y1) top right.
    void GlyphBox(char32_t cp, float size, float& x0, float& y0, float& x1, float& y1) const;
    GlyphBitmap Rasterize(char32_t cp, float pixelSize) const;

private:
    Font() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
};

// Code points of UTF-8 text; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(const std::string& text);

}  // namespace engine
