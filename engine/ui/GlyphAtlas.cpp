/*
 * Caches rasterized glyphs in a single coverage image and mirrors it to a GL texture on demand. A
 * lookup that misses rasterizes the glyph, reserves a spot on the current row and copies the
 * pixels in; a lookup that hits touches nothing else. The CPU copy is the master: drawing code
 * asks for the texture after its lookups, and pending changes are uploaded then. Growing or
 * restarting the atlas raises the generation, which tells holders of texture coordinates to
 * recompute them.
 */
#include "engine/ui/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

#include "engine/platform/GL.h"
#include "engine/ui/Font.h"

namespace engine {

namespace {
constexpr int kInitialSize = 512;
constexpr int kMaxSize = 4096;
constexpr int kPadding = 1;  // empty texels between glyphs, so filtering never bleeds
}  // namespace

GlyphAtlas::GlyphAtlas() {
    Reset(kInitialSize, kInitialSize);
}

GlyphAtlas::~GlyphAtlas() {
    ReleaseGpu();
}

void GlyphAtlas::Reset(int width, int height) {
    glyphs_.clear();
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    penX_ = penY_ = rowHeight_ = 0;
    dirty_ = true;
    ++generation_;
}

// Fills rows from left to right, each as tall as its tallest glyph. With a width of 512 and the
// pen at 490, a glyph 20 wide needs 511 and fits at x = 491; from 492 it would need 513 and opens
// a new row. A failed call may already have opened that row, so a retry after growth continues
// there.
bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
    if (w + kPadding > width_) return false;
    if (penX_ + w + kPadding > width_) {
        penX_ = 0;
        penY_ += rowHeight_;
        rowHeight_ = 0;
    }
    if (penY_ + h + kPadding > height_) return false;
    x = penX_ + kPadding;
    y = penY_ + kPadding;
    penX_ += w + kPadding;
    rowHeight_ = std::max(rowHeight_, h + kPadding);
    return true;
}

const GlyphAtlas::Glyph& GlyphAtlas::Get(const Font& font, char32_t cp, int pixelSize) {
    // Clamping before the key is built lets out-of-range sizes share an entry: 300 and 256 find
    // the same glyph.
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    Key key{&font, cp, pixelSize};
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    GlyphBitmap bmp = font.Rasterize(cp, static_cast<float>(pixelSize));
    Glyph g;
    g.width = bmp.width;
    g.height = bmp.height;
    g.xoff = bmp.xoff;
    g.yoff = bmp.yoff;
    if (g.width > 0 && g.height > 0) {
        int x = 0, y = 0;
        while (!Place(g.width, g.height, x, y)) {
            if (height_ < kMaxSize) {
                // Taller: existing glyphs keep their texels, only their v coordinates change.
                height_ *= 2;
                // Appending rows keeps every texel's offset only because the width stays the same;
                // a wider atlas would need its rows copied.
                pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
                ++generation_;
            } else {
                // Full: start over with only what is asked for from now on.
                Reset(width_, height_);
            }
            dirty_ = true;
        }
        g.x = x;
        g.y = y;
        for (int row = 0; row < g.height; ++row)
            std::memcpy(
                &pixels_[static_cast<size_t>(y + row) * static_cast<size_t>(width_) + static_cast<size_t>(x)],
                &bmp.pixels[static_cast<size_t>(row) * static_cast<size_t>(g.width)],
                static_cast<size_t>(g.width));
        dirty_ = true;
    }
    // The reference survives later insertions, but a later call that starts the atlas over
    // destroys the entry behind it.
    return glyphs_.emplace(key, g).first->second;
}

unsigned GlyphAtlas::GetNativeTexture() {
    if (!contextAlive()) return 0;
    if (!tex_) {
        glGenTextures(1, &tex_);
        glBindTexture(GL_TEXTURE_2D, tex_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Coverage reads as white with that alpha.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
        dirty_ = true;
        // A new texture has no storage, so a zero size forces the allocating upload below instead
        // of the partial one.
        texWidth_ = texHeight_ = 0;
    }
    if (dirty_) {
        glBindTexture(GL_TEXTURE_2D, tex_);
        // Rows are tightly packed bytes; the GL default alignment of 4 is put back afterwards
        // because this state affects later uploads too.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (texWidth_ != width_ || texHeight_ != height_) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width_, height_, 0, GL_RED, GL_UNSIGNED_BYTE,
                         pixels_.data());
            texWidth_ = width_;
            texHeight_ = height_;
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RED, GL_UNSIGNED_BYTE,
                            pixels_.data());
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        dirty_ = false;
    }
    return tex_;
}

void GlyphAtlas::ReleaseGpu() {
    if (tex_ && contextAlive()) glDeleteTextures(1, &tex_);
    // The id is dropped even without a context. The pixels stay in memory, so the next request can
    // rebuild the texture.
    tex_ = 0;
    texWidth_ = texHeight_ = 0;
    dirty_ = true;
}

}  // namespace engine
