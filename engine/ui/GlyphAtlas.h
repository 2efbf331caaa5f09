#pragma once
// Glyph bitmaps of the UI font packed into one texture, rasterized at the pixel size a text
// appears on screen (so labels stay crisp at any canvas scale). Glyphs are added on first use
// and kept; the texture grows when it fills up, and starts over (generation changes) when it
// cannot grow any more. The texture holds coverage in its red channel and samples as white
// with that coverage as alpha, so texts and flat images share one shader.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/render/GpuResource.h"

namespace engine {

class Font;

class GlyphAtlas final : public GpuResource {
public:
    struct Glyph {
        int x = 0, y = 0;  // top left in the atlas, pixels (rows from the top)
        int width = 0, height = 0;
        int xoff = 0, yoff = 0;  // from the pen on the baseline to the bitmap's top left (y down)
    };

    GlyphAtlas();
    ~GlyphAtlas() override;

    // The glyph of `cp` at `pixelSize` pixels per em (1..256), rasterized on first use. An
    // empty glyph (space) has zero size.
    const Glyph& Get(const Font& font, char32_t cp, int pixelSize);

    int width() const { return width_; }
    int height() const { return height_; }
    // Changes when existing glyphs moved (the atlas grew or started over): texture
    // coordinates taken before are stale.
    unsigned generation() const { return generation_; }
    std::size_t glyphCount() const { return glyphs_.size(); }

    // The GL texture with every glyph so far (uploaded when changed); 0 without a context.
    unsigned GetNativeTexture();
    void ReleaseGpu() override;

    static constexpr int kMaxPixelSize = 256;

private:
    struct Key {
        const Font* font;
        char32_t cp;
        int size;
        bool operator==(const Key& o) const { return font == o.font && cp == o.cp && size == o.size; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<const void*>{}(k.font) ^ (static_cast<std::size_t>(k.cp) * 0x9E3779B1u) ^
                   (static_cast<std::size_t>(k.size) << 40);
        }
    };
    bool Place(int w, int h, int& x, int& y);
    void Reset(int width, int height);

    std::unordered_map<Key, Glyph, KeyHash> glyphs_;
    std::vector<std::uint8_t> pixels_;  // coverage, rows from the top
    int width_ = 0, height_ = 0;
    int penX_ = 0, penY_ = 0, rowHeight_ = 0;
    unsigned generation_ = 0;
    unsigned tex_ = 0;
    int texWidth_ = 0, texHeight_ = 0;
    bool dirty_ = true;
};

}  // namespace engine
