#pragma once
// A burst of small pictures (stars, coins) thrown out of a UI element when something is bought
// or won: each flies off in a random direction, slows, spins and fades. The pieces are images
// made under the burst's own object the first time it plays and reused after; the burst runs in
// unscaled time, so slow motion does not hold it. Play restarts it.

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Vector2.h"

namespace engine {
class Image;
class Sprite;
}  // namespace engine

class UIParticleBurst : public engine::Behaviour {
public:
    std::shared_ptr<engine::Sprite> sprite;
    int count = 14;
    float lifetime = 0.8f;
    float speed = 520.f;  // canvas units per second at the start
    float size = 34.f;
    std::vector<engine::Color> colors;  // a piece takes one at random (white when empty)

    void Play();
    bool isPlaying() const { return playing_; }

    void Update() override;

private:
    struct Piece {
        engine::Ref<engine::Image> image;
        engine::Vector2 velocity;
        float spin = 0;
        float scale = 1;
    };
    void MakePieces();
    std::vector<Piece> pieces_;
    float age_ = 0;
    bool playing_ = false;
};
