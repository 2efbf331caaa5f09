/*
 * Breaks a string into lines, places its glyphs in the rectangle and emits one quad for each
 * visible glyph. layout() decodes the text, picks a font size and calls Layout, which gets its
 * lines from BreakLines; PopulateMesh reads the result. That result is cached under a key built
 * from the fields and the rectangle, so callers may change fields freely without announcing it.
 * The preferred sizes run Layout afresh and leave the cache alone.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/data/FieldCodec.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ENGINE_COMPONENT(Text, Graphic) {
    ENGINE_FIELD(text);
    ENGINE_FIELD(fontSize);
    ENGINE_FIELD(fontStyle);
    ENGINE_FIELD(lineSpacing);
    ENGINE_FIELD(alignment);
    ENGINE_FIELD(horizontalOverflow);
    ENGINE_FIELD(verticalOverflow);
    ENGINE_FIELD(resizeTextForBestFit);
    ENGINE_FIELD(resizeTextMinSize);
    ENGINE_FIELD(resizeTextMaxSize);
    ENGINE_FIELD(outlineColor);
    ENGINE_FIELD(outlineWidth);
}

namespace {

// `width` is a running sum kept in step with `chars`; alignment and wrapping rely on it instead of
// measuring again.
struct Line {
    std::u32string chars;
    float width = 0;
};

// A no-break space is not listed, so it counts as part of a word and holds its neighbours
// together.
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// `prev` is the character already standing before `s`, or 0 for none, so that kerning across the
// join is counted when a token is appended to a line.
float Measure(const Font& f, float size, const std::u32string& s, char32_t prev) {
    float w = 0;
    for (char32_t c : s) {
        if (prev) w += f.Kerning(prev, c, size);
        w += f.Advance(c, size);
        prev = c;
    }
    return w;
}

// Breaks text into lines no wider than maxWidth (at spaces; inside words only when a word
// alone is too wide, which sets `brokeWord`).
std::vector<Line> BreakLines(const std::u32string& text, const Font& f, float size, float maxWidth, bool& brokeWord) {
    std::vector<Line> lines;
    brokeWord = false;
    size_t start = 0;
    while (true) {
        size_t end = text.find(U'\n', start);
        std::u32string para = text.substr(start, end == std::u32string::npos ? std::u32string::npos : end - start);
        Line line;
        size_t i = 0;
        // Trailing spaces are cut so that they do not shift centred or right-aligned lines.
        auto flush = [&] {
            while (!line.chars.empty() && IsSpace(line.chars.back())) {
                line.width -= f.Advance(line.chars.back(), size);
                line.chars.pop_back();
            }
            lines.push_back(line);
            line = Line{};
        };
        while (i < para.size()) {
            size_t j = i;
            bool space = IsSpace(para[i]);
            while (j < para.size() && IsSpace(para[j]) == space) ++j;
            std::u32string token = para.substr(i, j - i);
            i = j;
            char32_t prev = line.chars.empty() ? 0 : line.chars.back();
            float tw = Measure(f, size, token, prev);
            if (space) {
                if (!line.chars.empty() || lines.empty() || maxWidth == std::numeric_limits<float>::infinity()) {
                    line.chars += token;
                    line.width += tw;
                }
                // Spaces are added without a width check and may hang past the limit. With
                // maxWidth 100, a 60-wide word, a 5-wide space and a 50-wide word make 115, so the
                // second word flushes the line, which drops the space, and starts the next line at
                // 50.
                continue;
            }
            if (line.width + tw <= maxWidth + 1e-3f) {
                line.chars += token;
                line.width += tw;
                continue;
            }
            if (!line.chars.empty()) flush();
            // Measured again without a predecessor, because kerning against the last character of
            // the previous line no longer applies.
            float alone = Measure(f, size, token, 0);
            if (alone <= maxWidth + 1e-3f) {
                line.chars = token;
                line.width = alone;
                continue;
            }
            // A word wider than the line: break it between characters.
            brokeWord = true;
            for (char32_t c : token) {
                float cw = (line.chars.empty() ? 0 : f.Kerning(line.chars.back(), c, size)) + f.Advance(c, size);
                // Flushing only a non-empty line puts at least one character on each line, even
                // when maxWidth is 0. The last piece stays in `line`, so following words can still
                // join it.
                if (!line.chars.empty() && line.width + cw > maxWidth + 1e-3f) flush();
                if (line.chars.empty()) cw = f.Advance(c, size);
                line.chars.push_back(c);
                line.width += cw;
            }
        }
        // Runs for empty paragraphs too, so blank lines keep their height and the result has at
        // least one line.
        flush();
        if (end == std::u32string::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

TextLayout Text::Layout(const std::u32string& text, const Font* font, float size, float lineSpacing,
                        TextAnchor alignment, bool wrap, bool truncate, const Rect& rect) {
    TextLayout out;
    out.fontSize = size;
    if (!font || size <= 0 || text.empty()) return out;
    const float maxWidth = wrap ? std::max(0.f, rect.width) : std::numeric_limits<float>::infinity();
    bool broke = false;
    std::vector<Line> lines = BreakLines(text, *font, size, maxWidth, broke);
    // Line spacing scales the step between lines but not the first line: three lines of height 20
    // at spacing 1.5 take 2 * 30 + 20 = 80.
    const float lineH = font->LineHeight(size) * lineSpacing;
    const float firstH = font->LineHeight(size);
    size_t shown = lines.size();
    // Only whole lines are kept. With height 50, line height 20 and spacing 1, two lines need 40
    // and fit, while a third would need 60. If the first line is too tall, nothing is shown.
    if (truncate) {
        shown = 0;
        while (shown < lines.size() && static_cast<float>(shown) * lineH + firstH <= rect.height + 0.01f) ++shown;
        out.truncated = shown < lines.size();
    }
    const int a = static_cast<int>(alignment);
    // The enum's values must run row by row through a 3x3 grid from the top left. Value 5 gives ax
    // = 1 and ay = 0.5: right edge, vertically centred.
    const float ax = static_cast<float>(a % 3) * 0.5f;
    const float ay = static_cast<float>(a / 3) * 0.5f;
    const float blockH = shown == 0 ? 0.f : static_cast<float>(shown - 1) * lineH + firstH;
    // y grows upwards. A block taller than the rectangle makes the slack negative, so centred text
    // overflows equally above and below.
    const float top = rect.yMax() - (rect.height - blockH) * ay;
    const float asc = font->Ascent(size);
    out.height = blockH;
    for (size_t li = 0; li < shown; ++li) {
        const Line& line = lines[li];
        out.width = std::max(out.width, line.width);
        out.lines.push_back(line.chars);
        float x = rect.xMin() + (rect.width - line.width) * ax;
        float baseline = top - asc - static_cast<float>(li) * lineH;
        char32_t prev = 0;
        for (char32_t c : line.chars) {
            if (prev) x += font->Kerning(prev, c, size);
            float x0, y0, x1, y1;
            font->GlyphBox(c, size, x0, y0, x1, y1);
            // Characters with an empty box, such as spaces, get no quad but still move the pen
            // below.
            if (x1 > x0 && y1 > y0) {
                PlacedGlyph g;
                g.codepoint = c;
                g.pen = Vector2(x, baseline);
                g.box = Rect::MinMaxRect(x + x0, baseline + y0, x + x1, baseline + y1);
                g.line = static_cast<int>(li);
                out.glyphs.push_back(g);
            }
            x += font->Advance(c, size);
            prev = c;
        }
    }
    return out;
}

const Font* Text::font() const { return Font::Default(fontStyle).get(); }

// The returned reference points at the cache, so its contents change when a later call lays the
// text out again. A new field that affects layout must be mixed into the key, or changing it would
// keep returning the old result.
const TextLayout& Text::layout() const {
    RectTransform* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect();
    size_t key = std::hash<std::string>{}(text);
    auto mix = [&key](size_t v) { key ^= v + 0x9e3779b97f4a7c15ull + (key << 6) + (key >> 2); };
    auto mixf = [&mix](float f) { mix(std::hash<float>{}(f)); };
    mix(static_cast<size_t>(fontSize));
    mix(static_cast<size_t>(fontStyle));
    mixf(lineSpacing);
    mix(static_cast<size_t>(alignment));
    mix(static_cast<size_t>(horizontalOverflow) * 2 + static_cast<size_t>(verticalOverflow));
    // Contributes 0 while best fit is off, so editing the size limits then does not force a new
    // layout.
    mix(resizeTextForBestFit ? static_cast<size_t>(resizeTextMinSize * 1000 + resizeTextMaxSize) : 0);
    mixf(r.x), mixf(r.y), mixf(r.width), mixf(r.height);
    if (cacheValid_ && key == cacheKey_ && cacheText_ == text) return cache_;
    // Decoding depends on the text alone, so a resize or style change reuses the decoded
    // characters.
    if (cacheText_ != text || !cacheValid_) {
        cacheText_ = text;
        cacheDecoded_ = DecodeUtf8(text);
    }
    const Font* f = font();
    const bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    const bool truncate = verticalOverflow == VerticalWrapMode::Truncate;
    if (resizeTextForBestFit && f) {
        // The largest size whose lines fit without cutting lines or breaking words.
        int lo = std::max(1, resizeTextMinSize), hi = std::max(lo, resizeTextMaxSize), best = lo;
        // Binary search, which assumes that a size too big rules out all larger ones. From 10 to
        // 40 it tries 25 first; if that fits it goes on with 26 to 40, otherwise with 10 to 24.
        // When no size fits, `best` stays at the minimum.
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            bool broke = false;
            float s = static_cast<float>(mid);
            auto lines = BreakLines(cacheDecoded_, *f, s, wrap ? r.width : std::numeric_limits<float>::infinity(), broke);
            float lineH = f->LineHeight(s) * lineSpacing;
            float h = lines.empty() ? 0 : static_cast<float>(lines.size() - 1) * lineH + f->LineHeight(s);
            float w = 0;
            for (auto& l : lines) w = std::max(w, l.width);
            // With wrapping on, BreakLines has already held the lines to the width, so only height
            // and broken words can fail.
            bool fits = !broke && h <= r.height + 0.01f && (wrap || w <= r.width + 0.01f);
            if (fits) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        cache_ = Layout(cacheDecoded_, f, static_cast<float>(best), lineSpacing, alignment, wrap, truncate, r);
    } else {
        cache_ = Layout(cacheDecoded_, f, static_cast<float>(fontSize), lineSpacing, alignment, wrap, truncate, r);
    }
    cacheKey_ = key;
    cacheValid_ = true;
    return cache_;
}

// Uses `fontSize` even when best fit is on. The zero rectangle does no harm because wrapping and
// truncation are off.
float Text::preferredWidth() const {
    const Font* f = font();
    if (!f) return 0;
    TextLayout l = Layout(DecodeUtf8(text), f, static_cast<float>(fontSize), lineSpacing, alignment, false, false,
                          Rect(0, 0, 0, 0));
    return l.width;
}

// With wrapping on, the answer depends on the rectangle's current width, so that must be settled
// first. Truncation is off, so lines that would be cut still count.
float Text::preferredHeight() const {
    const Font* f = font();
    if (!f) return 0;
    RectTransform* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect();
    TextLayout l = Layout(DecodeUtf8(text), f, static_cast<float>(fontSize), lineSpacing, alignment,
                          horizontalOverflow == HorizontalWrapMode::Wrap, false, r);
    return l.height;
}

void Text::PopulateMesh(UIMesh& mesh) const {
    const Color c = DrawColor();
    // Looping over `layout().glyphs` relies on layout() returning a reference; a returned copy
    // could be destroyed before the loop body runs.
    for (const auto& g : layout().glyphs) mesh.AddQuad(g.box.min(), g.box.max(), Vector2(0, 0), Vector2(1, 1), c);
}

}  // namespace engine
