#pragma once
// A text label: UTF-8 text laid out in its rectangle with the UI font at a size, wrapped at
// word boundaries (or left to overflow), aligned in nine ways, cut at the bottom or left to
// overflow, and optionally shrunk or grown to the largest size that fits (best fit). Layout
// is redone only when the text, the settings or the rectangle change. An outline (a colour
// with alpha above 0 and a width in canvas units) is drawn as the glyphs repeated around
// each one, behind the text: the bold outlined look of the game's numbers.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math/Rect.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"

namespace engine {

enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

// One placed glyph: its box in the label's local space and where its pen sits.
struct PlacedGlyph {
    char32_t codepoint = 0;
    Rect box;         // local space, y up
    Vector2 pen;      // baseline position
    int line = 0;
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<std::u32string> lines;  // the text of each shown line
    float fontSize = 0;                  // the size used (best fit may change it)
    float width = 0, height = 0;         // extent of the shown lines
    bool truncated = false;              // lines were cut at the bottom
};

class Text : public Graphic, public ILayoutSize {
public:
    std::string text;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1.f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 0.f;

    bool hasOutline() const { return outlineColor.a > 0.f && outlineWidth > 0.f; }

    void SetText(std::string t) { text = std::move(t); }

    // The layout for the current text, settings and rectangle.
    const TextLayout& layout() const;
    // Size of the text unwrapped (width) or wrapped at the current width (height).
    float preferredWidth() const;
    float preferredHeight() const;
    float PreferredLayoutSize(int axis) const override { return axis == 0 ? preferredWidth() : preferredHeight(); }

    // Lays text out in a rectangle (the label's own layout goes through this).
    static TextLayout Layout(const std::u32string& text, const Font* font, float size, float lineSpacing,
                             TextAnchor alignment, bool wrap, bool truncate, const Rect& rect);

    void PopulateMesh(UIMesh& mesh) const override;
    const Font* font() const;

private:
    mutable TextLayout cache_;
    mutable std::string cacheText_;
    mutable std::u32string cacheDecoded_;
    mutable size_t cacheKey_ = 0;
    mutable bool cacheValid_ = false;
};

}  // namespace engine
