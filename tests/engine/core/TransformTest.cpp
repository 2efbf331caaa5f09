#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {
void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}
}  // namespace

TEST(Transform, WorldPoseThroughParents) {
    Runtime rt;
    auto* p = GameObject::Create("p");
    auto* c = GameObject::Create("c", p->transform());
    p->transform()->SetPosition({1, 2, 3});
    p->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    p->transform()->SetLocalScale({2, 2, 2});
    c->transform()->SetLocalPosition({0, 0, 1});
    // Yaw 90 turns +Z to +X; the parent's scale doubles the offset.
    ExpectNear(c->transform()->position(), {3, 2, 3});
    ExpectNear(c->transform()->forward(), {1, 0, 0});
    ExpectNear(p->transform()->InverseTransformPoint({3, 2, 3}), {0, 0, 1});
    std::uint64_t v = c->transform()->worldVersion();
    p->transform()->SetPosition({0, 0, 0});
    EXPECT_GT(c->transform()->worldVersion(), v);
    ExpectNear(c->transform()->position(), {2, 0, 0});
}

// The physics syncs a collider when its world version moved. Moves that come one after another
// with no read between them must move the version of every descendant each time, however deep.
TEST(Transform, EveryMoveOfAnAncestorMovesTheVersionsOfAllDescendants) {
    Runtime rt;
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b", a->transform());
    auto* c = GameObject::Create("c", b->transform());
    auto* d = GameObject::Create("d", c->transform());
    for (int move = 1; move <= 3; ++move) {
        const std::uint64_t vb = b->transform()->worldVersion();
        const std::uint64_t vc = c->transform()->worldVersion();
        const std::uint64_t vd = d->transform()->worldVersion();
        a->transform()->SetPosition({float(move), 0, 0});  // no pose read in between
        EXPECT_GT(b->transform()->worldVersion(), vb) << "move " << move;
        EXPECT_GT(c->transform()->worldVersion(), vc) << "move " << move;
        EXPECT_GT(d->transform()->worldVersion(), vd) << "move " << move;
    }
    ExpectNear(d->transform()->position(), {3, 0, 0});
}

TEST(Transform, SetParentKeepsWorldPoseOrLocalValues) {
    Runtime rt;
    auto* p = GameObject::Create("p");
    p->transform()->SetPosition({10, 0, 0});
    p->transform()->SetRotation(Quaternion::Euler(0, 180, 0));
    auto* a = GameObject::Create("a");
    a->transform()->SetPosition({1, 1, 1});
    auto* b = GameObject::Create("b");
    b->transform()->SetPosition({1, 1, 1});
    a->transform()->SetParent(p->transform(), true);
    b->transform()->SetParent(p->transform(), false);
    ExpectNear(a->transform()->position(), {1, 1, 1});
    ExpectNear(b->transform()->localPosition(), {1, 1, 1});
    ExpectNear(b->transform()->position(), {9, 1, -1});
    EXPECT_EQ(p->transform()->childCount(), 2);
    EXPECT_EQ(p->transform()->GetChild(1), b->transform());
    b->transform()->SetAsFirstSibling();
    EXPECT_EQ(p->transform()->GetChild(0), b->transform());
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
    // A cycle is refused.
    p->transform()->SetParent(a->transform());
    EXPECT_EQ(p->transform()->parent(), nullptr);
}

TEST(Transform, LookAtAndRotateAround) {
    Runtime rt;
    auto* t = GameObject::Create("t")->transform();
    t->LookAt(Vector3(5, 0, 0));
    ExpectNear(t->forward(), {1, 0, 0});
    t->SetPosition({1, 0, 0});
    t->RotateAround({0, 0, 0}, {0, 1, 0}, 90);
    ExpectNear(t->position(), {0, 0, -1});
}
