/*
 * Loads TrueType files through stb_truetype and gives glyph measures and bitmaps at a chosen size,
 * plus a UTF-8 decoder for the text. Load reads the whole file into Impl, and the measuring
 * methods scale its font units on each call without caching. Default keeps one shared font per
 * style behind a mutex. DecodeUtf8 stands apart from the font state and yields code points of the
 * kind the glyph methods take.
 */
#include "engine/ui/Font.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include <stb_truetype.h>

#include "engine/core/Debug.h"

namespace engine {

struct Font::Impl {
    // stb_truetype keeps a pointer into these bytes instead of copying them, so they must stay
    // unchanged for as long as `info` is used.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float unitsPerEm = 2048.f;
    int ascent = 0, descent = 0, lineGap = 0;
    // `size` is the em size in pixels, not the height from ascent to descent.
    float Scale(float size) const { return stbtt_ScaleForMappingEmToPixels(&info, size); }
};

Font::~Font() = default;

std::string Font::FontDirectory() {
    // An empty variable counts as unset.
    if (const char* dir = std::getenv("CRASHCAR_FONT_DIR"); dir && *dir) return dir;
    // Where Debian's fonts-dejavu-core package puts the font.
    return "/usr/share/fonts/truetype/dejavu";
}

std::shared_ptr<Font> Font::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open font file " + path;
        return nullptr;
    }
    auto font = std::shared_ptr<Font>(new Font());
    font->impl_ = std::make_unique<Impl>();
    font->path_ = path;
    auto& d = font->impl_->data;
    d.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Index 0 takes the first font of a collection. An empty file is turned into a failure here,
    // before stb_truetype reads any bytes.
    int offset = d.empty() ? -1 : stbtt_GetFontOffsetForIndex(d.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&font->impl_->info, d.data(), offset)) {
        error = "not a TrueType font: " + path;
        return nullptr;
    }
    stbtt_GetFontVMetrics(&font->impl_->info, &font->impl_->ascent, &font->impl_->descent, &font->impl_->lineGap);
    return font;
}

std::shared_ptr<Font> Font::Default(FontStyle style) {
    static std::mutex m;
    static std::map<FontStyle, std::shared_ptr<Font>> loaded;
    static std::map<FontStyle, bool> failed;
    // Held during the load too, so two threads asking at once do not read the same file twice.
    std::lock_guard lock(m);
    if (auto it = loaded.find(style); it != loaded.end()) return it->second;
    // A failure is remembered, so the error is logged once per style and the file is not tried
    // again while the program runs.
    if (failed[style]) return nullptr;
    // Styles other than Bold all use the regular file, each with its own entry and its own loaded
    // copy.
    const char* file = style == FontStyle::Bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::string error;
    auto font = Load(FontDirectory() + "/" + file, error);
    if (!font) {
        failed[style] = true;
        Debug::LogError("UI font " + std::string(file) + " not found (" + error +
                        "): install the fonts-dejavu-core package or set CRASHCAR_FONT_DIR; texts stay empty");
        return nullptr;
    }
    loaded[style] = font;
    return font;
}

float Font::Ascent(float size) const { return static_cast<float>(impl_->ascent) * impl_->Scale(size); }
float Font::Descent(float size) const { return static_cast<float>(impl_->descent) * impl_->Scale(size); }
float Font::LineHeight(float size) const {
    // Descent is normally negative (below the baseline), so subtracting it adds to the height.
    // Ascent 1900, descent -500 and gap 0 make 2400 units; in a font of 2048 units per em, size 20
    // gives about 23.4.
    return static_cast<float>(impl_->ascent - impl_->descent + impl_->lineGap) * impl_->Scale(size);
}

float Font::Advance(char32_t cp, float size) const {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cp), &adv, &lsb);
    return static_cast<float>(adv) * impl_->Scale(size);
}

float Font::Kerning(char32_t a, char32_t b, float size) const {
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b))) *
           impl_->Scale(size);
}

// Glyph 0 is the font's missing-glyph shape.
bool Font::HasGlyph(char32_t cp) const { return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp)) != 0; }

void Font::GlyphBox(char32_t cp, float size, float& x0, float& y0, float& x1, float& y1) const {
    int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    // Glyphs without an outline, such as a space, have no box and report all zeros. Otherwise y
    // grows upwards from the baseline, while the offsets from Rasterize grow downwards.
    if (!stbtt_GetCodepointBox(&impl_->info, static_cast<int>(cp), &ix0, &iy0, &ix1, &iy1)) {
        x0 = y0 = x1 = y1 = 0;
        return;
    }
    float s = impl_->Scale(size);
    x0 = static_cast<float>(ix0) * s;
    y0 = static_cast<float>(iy0) * s;
    x1 = static_cast<float>(ix1) * s;
    y1 = static_cast<float>(iy1) * s;
}

GlyphBitmap Font::Rasterize(char32_t cp, float pixelSize) const {
    GlyphBitmap g;
    float s = impl_->Scale(pixelSize);
    int x0, y0, x1, y1;
    stbtt_GetCodepointBitmapBox(&impl_->info, static_cast<int>(cp), s, s, &x0, &y0, &x1, &y1);
    g.width = x1 - x0;
    g.height = y1 - y0;
    g.xoff = x0;
    g.yoff = y0;
    // Nothing to draw is a valid result: the offsets are kept and the pixels stay empty.
    if (g.width <= 0 || g.height <= 0) {
        g.width = g.height = 0;
        return g;
    }
    g.pixels.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.height), 0);
    // One coverage byte per pixel; the third size argument is the row stride, equal to the width,
    // so rows are packed without padding.
    stbtt_MakeCodepointBitmap(&impl_->info, g.pixels.data(), g.width, g.height, g.width, s, s, static_cast<int>(cp));
    return g;
}

// Does not fail on bad input: each byte that can't start a valid sequence becomes U+FFFD. No code
// point takes less than one byte, so the reserved length is enough.
std::u32string DecodeUtf8(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        char32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + static_cast<size_t>(k) >= n || (p[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC, the euro
            // sign.
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        // Indexed by the number of extra bytes: C0 80 decodes to 0, below the 0x80 minimum for two
        // bytes, and is rejected.
        if (ok && (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            // Skips only the lead byte, so a valid character after it survives: C3 41 gives U+FFFD
            // and then "A".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

}  // namespace engine
