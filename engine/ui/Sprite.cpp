/*
 * Turns sprite descriptions from scene data into shared Sprite objects and writes them back as
 * JSON. FromJson checks the description's form, looks it up in a table of finished sprites, and on
 * a miss loads the texture and passes the numbers to Create. A sprite enters the table only after
 * its last check, so a rejected description is examined again next time.
 */
#include "engine/ui/Sprite.h"

#include <algorithm>
#include <map>

#include "engine/core/ClassState.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {
// Sprites already made from a description, so images naming the same picture share one (and
// draw in one batch).
std::map<std::string, std::shared_ptr<Sprite>>& Made() {
    static std::map<std::string, std::shared_ptr<Sprite>> m;
    return m;
}
// Clearing drops just the table's own references: a sprite still held by an image lives on, but
// its description then yields a new object.
const ClassState resetSprites{[] { Made().clear(); }};

// On failure `out` may already hold some of the numbers, so callers must give up rather than use
// it.
bool ReadNumbers(const nlohmann::json& j, size_t n, float* out) {
    if (!j.is_array() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}
}  // namespace

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector4 border,
                                       float pixelsPerUnit) {
    auto s = std::make_shared<Sprite>();
    if (texture && (rect.width <= 0 || rect.height <= 0))
        rect = Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    // The move empties `texture`, so its size is read above and its name is taken from
    // `s->texture_` below.
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    s->border_ = Vector4(std::max(0.f, border.x), std::max(0.f, border.y), std::max(0.f, border.z),
                         std::max(0.f, border.w));
    s->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100.f;
    if (s->texture_) s->SetName(s->texture_->name());
    return s;
}

// In a 128-pixel-wide texture, a rect with x 32 and width 64 gives u from 0.25 here to 0.75 in
// uvMax. Without a usable texture the pair falls back to 0 and 1, which avoids a division by zero.
Vector2 Sprite::uvMin() const {
    if (!texture_ || texture_->width() <= 0 || texture_->height() <= 0) return Vector2(0, 0);
    return Vector2(rect_.x / static_cast<float>(texture_->width()),
                   rect_.y / static_cast<float>(texture_->height()));
}

Vector2 Sprite::uvMax() const {
    if (!texture_ || texture_->width() <= 0 || texture_->height() <= 0) return Vector2(1, 1);
    return Vector2((rect_.x + rect_.width) / static_cast<float>(texture_->width()),
                   (rect_.y + rect_.height) / static_cast<float>(texture_->height()));
}

std::shared_ptr<Sprite> Sprite::FromJson(const nlohmann::json& j, LoadContext* ctx, std::string& error) {
    nlohmann::json tex;
    float rect[4] = {0, 0, 0, 0}, border[4] = {0, 0, 0, 0}, ppu = 100.f;
    if (j.is_string()) {
        tex = j;
    } else if (j.is_object()) {
        if (!j.contains("texture")) return error = "a sprite needs a \"texture\"", nullptr;
        tex = j["texture"];
        if (j.contains("rect") && !ReadNumbers(j["rect"], 4, rect))
            return error = "sprite \"rect\" must be [x, y, width, height] in pixels", nullptr;
        if (j.contains("border") && !ReadNumbers(j["border"], 4, border))
            return error = "sprite \"border\" must be [left, bottom, right, top] in pixels", nullptr;
        if (j.contains("pixelsPerUnit")) {
            if (!j["pixelsPerUnit"].is_number() || !(j["pixelsPerUnit"].get<float>() > 0))
                return error = "sprite \"pixelsPerUnit\" must be a positive number", nullptr;
            ppu = j["pixelsPerUnit"].get<float>();
        }
    } else {
        return error = "expected a sprite: an image path or {\"texture\": ..., \"rect\": ...}", nullptr;
    }
    // The default nlohmann json keeps object members sorted, so their order in the file does not
    // change the key.
    const std::string key = j.dump();
    if (auto it = Made().find(key); it != Made().end()) return it->second;
    auto t = std::dynamic_pointer_cast<Texture2D>(RenderAssets::MakeTexture(tex, ctx, error));
    if (!t) {
        if (error.empty()) error = "a sprite's texture must be an image, not a render target";
        return nullptr;
    }
    const float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
    // A width of zero or less skips this check because Create then takes the whole texture. With a
    // 128x64 texture, [100, 0, 32, 64] fails since 100 + 32 exceeds 128.
    if (rect[2] > 0 &&
        (rect[0] < 0 || rect[1] < 0 || rect[0] + rect[2] > w || rect[1] + rect[3] > h || rect[3] <= 0))
        return error = "sprite \"rect\" lies outside its " + std::to_string(t->width()) + "x" +
                       std::to_string(t->height()) + " texture",
               nullptr;
    auto s = Create(t, Rect(rect[0], rect[1], rect[2], rect[3]),
                    Vector4(border[0], border[1], border[2], border[3]), ppu);
    // Checked on the finished sprite, whose rect is already expanded to the whole texture where
    // none was given. Left 20 and right 20 on a width of 32 fail; borders that exactly fill the
    // sprite pass.
    if (s->border().x + s->border().z > s->rect().width || s->border().y + s->border().w > s->rect().height)
        return error = "sprite \"border\" is wider than the sprite", nullptr;
    Made()[key] = s;
    return s;
}

nlohmann::json FieldCodec<std::shared_ptr<Sprite>>::Write(const std::shared_ptr<Sprite>& v) {
    if (!v) return nullptr;
    // The remembered description wins, so a sprite loaded from a plain path is saved as that path
    // and not expanded into an object.
    if (auto source = detail::AssetSource(v.get())) return *source;
    return nlohmann::json{{"texture", v->name()},
                          {"rect", {v->rect().x, v->rect().y, v->rect().width, v->rect().height}},
                          {"border", {v->border().x, v->border().y, v->border().z, v->border().w}},
                          {"pixelsPerUnit", v->pixelsPerUnit()}};
}

}  // namespace engine
