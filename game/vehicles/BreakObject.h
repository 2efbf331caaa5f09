#pragma once
// A prop that takes knocks: every new contact sends "GetBulletDamage" (40) up its chain of
// ancestors while it still has health; whichever object of that chain takes the damage and
// reaches 0 is replaced by its broken version.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

class BreakObject : public engine::Behaviour {
public:
    static constexpr float kContactDamage = 40;

    float health = 100;
    engine::Ref<engine::GameObject> destroyed_ob;

    void GetBulletDamage(float damage);
    void OnCollisionEnter(const engine::Collision& collision) override;
};
