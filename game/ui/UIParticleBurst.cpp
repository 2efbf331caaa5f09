/*
 * Play aims and shows a pool of pieces, and Update moves them until the lifetime has passed, then
 * hides them for the next burst. The pool is built on the first Play and kept. Play may be called
 * in the middle of a burst: it gives every piece new values and starts the clock again.
 */
#include "game/ui/UIParticleBurst.h"

#include <cmath>
#include <random>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"

ENGINE_COMPONENT(UIParticleBurst, engine::Behaviour) {
    ENGINE_FIELD(sprite);
    ENGINE_FIELD(count);
    ENGINE_FIELD(lifetime);
    ENGINE_FIELD(speed);
    ENGINE_FIELD(size);
    ENGINE_FIELD(colors);
}

void UIParticleBurst::MakePieces() {
    // The count, size and sprite are read when the pool is built; changing them afterwards does
    // not alter existing pieces.
    if (!pieces_.empty()) return;
    for (int i = 0; i < count; ++i) {
        auto* go = engine::GameObject::Create("Piece", transform());
        auto* rect = go->AddComponent<engine::RectTransform>();
        rect->SetSizeDelta({size, size});
        auto* image = go->AddComponent<engine::Image>();
        image->sprite = sprite;
        // Flying pieces must not catch clicks meant for the controls beneath them.
        image->raycastTarget = false;
        go->SetActive(false);
        pieces_.push_back(Piece{image, {}, 0, 1});
    }
}

void UIParticleBurst::Play() {
    MakePieces();
    // The burst's own generator: a purchase effect must not move the game's random sequence.
    std::minstd_rand random(
        static_cast<unsigned>(pieces_.size() * 7919u + static_cast<unsigned>(age_ * 1000)));
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    const float tau = 6.2831853f;
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        Piece& p = pieces_[i];
        if (!p.image) continue;
        // Each piece gets its own slice of the circle and strays over 80% of it: with 14 pieces a
        // slice is about 25.7 degrees and the stray up to 20.6, so the burst spreads evenly
        // without looking regular.
        const float angle =
            (static_cast<float>(i) + unit(random) * 0.8f) / static_cast<float>(pieces_.size()) * tau;
        // Between 55% and 100% of the speed, so 286 to 520 at the default.
        const float v = speed * (0.55f + 0.45f * unit(random));
        p.velocity = {std::cos(angle) * v, std::sin(angle) * v};
        p.spin = (unit(random) - 0.5f) * 720.f;
        p.scale = 0.7f + 0.6f * unit(random);
        // Colours are dealt out in turn by index, wrapping round when there are more pieces than
        // colours.
        p.image->color = colors.empty() ? engine::Color::white() : colors[i % colors.size()];
        auto* rect = p.image->gameObject()->GetComponent<engine::RectTransform>();
        rect->SetAnchoredPosition({0, 0});
        p.image->transform()->SetLocalScale({p.scale, p.scale, 1});
        p.image->gameObject()->SetActive(true);
    }
    // Cleared after seeding, because the age the last burst reached is part of the seed above.
    age_ = 0;
    playing_ = true;
}

void UIParticleBurst::Update() {
    if (!playing_) return;
    const float dt = engine::Time::unscaledDeltaTime();
    age_ += dt;
    // A lifetime of zero or less counts as over, which ends the burst on its first update and
    // avoids the division.
    const float t = lifetime > 0 ? age_ / lifetime : 1.f;
    for (Piece& p : pieces_) {
        if (!p.image) continue;
        if (t >= 1.f) {
            p.image->gameObject()->SetActive(false);
            continue;
        }
        auto* rect = p.image->gameObject()->GetComponent<engine::RectTransform>();
        rect->SetAnchoredPosition(rect->anchoredPosition() + p.velocity * dt);
        // Raising to the power dt keeps the drag independent of frame rate: two half-second steps
        // each leave about 0.224, and together 0.05.
        p.velocity = p.velocity * std::pow(0.05f, dt);  // drag: a twentieth of the speed left after a second
        p.velocity.y -= 900.f * dt;                     // and a little gravity
        auto euler = p.image->transform()->localEulerAngles();
        euler.z += p.spin * dt;
        p.image->transform()->SetLocalEulerAngles(euler);
        // Worked out from the starting scale, not the current one, so it does not compound:
        // halfway through a piece has 75% of its scale, and its alpha is 0.75 too.
        const float shrink = p.scale * (1.f - 0.5f * t);
        p.image->transform()->SetLocalScale({shrink, shrink, 1});
        engine::Color c = p.image->color;
        c.a = 1.f - t * t;
        p.image->color = c;
    }
    if (t >= 1.f) playing_ = false;
}
