#pragma once
// A picture for UI images: a region of a texture, its nine-slice borders and how many of its
// pixels make one canvas unit at the canvas's reference density. Sprites are shared assets
// (std::shared_ptr); one from the same file and region is made once.
//
// In scene files a sprite is an image path under content/ ("textures/button.png", the whole
// picture), a built-in texture name ("white"), or
//   {"texture": "textures/ui.png", "rect": [x, y, w, h], "border": [left, bottom, right, top],
//    "pixelsPerUnit": 100}
// with the rectangle and borders in pixels from the bottom left of the texture.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector4.h"
#include "engine/data/FieldCodec.h"

namespace engine {

class Texture2D;

class Sprite final : public Object {
public:
    // The whole texture when `rect` is empty (zero size).
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect = Rect(),
                                          Vector4 border = Vector4(0, 0, 0, 0), float pixelsPerUnit = 100.f);

    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    // The region in texture pixels.
    const Rect& rect() const { return rect_; }
    // Borders in pixels: left, bottom, right, top.
    const Vector4& border() const { return border_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    Vector2 size() const { return rect_.size(); }
    // The region in texture coordinates: (u0, v0) bottom left, (u1, v1) top right.
    Vector2 uvMin() const;
    Vector2 uvMax() const;

    // From a scene-file description (see above); null with `error` set.
    static std::shared_ptr<Sprite> FromJson(const nlohmann::json& j, LoadContext* ctx, std::string& error);

private:
    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    Vector4 border_;
    float pixelsPerUnit_ = 100.f;
};

template <>
struct FieldCodec<std::shared_ptr<Sprite>> {
    static bool Read(const nlohmann::json& j, std::shared_ptr<Sprite>& v, LoadContext& ctx,
                     std::string& error) {
        if (j.is_null()) {
            v = nullptr;
            return true;
        }
        v = Sprite::FromJson(j, &ctx, error);
        if (v) detail::RememberAssetSource(v, j);
        return v != nullptr;
    }
    static nlohmann::json Write(const std::shared_ptr<Sprite>& v);
    static void Copy(const std::shared_ptr<Sprite>& s, std::shared_ptr<Sprite>& d, const CloneMap&) { d = s; }
};

}  // namespace engine
