/*
 * Turns Bullet's contact manifolds into Enter, Stay and Exit events per pair of colliders and
 * hands them to behaviours. CollectContacts reduces the manifolds to records sorted by pair key,
 * walks them beside the pairs of the previous step, and fills events_ and contacts_. Dispatch then
 * passes each event to Deliver twice, once for each side. Pairs and events name colliders by slot
 * and serial instead of by pointer, since a callback can destroy a collider that a later event
 * still mentions. Events index into contacts_, so collecting must be finished before dispatching
 * starts.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/PhysicsWorldDetail.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Contacts

bool PhysicsWorld::ColliderAlive(std::uint32_t slot, std::uint32_t serial) const {
    // The serial guards against a slot that now holds another collider: a pair stored as slot 5,
    // serial 17 counts as dead once slot 5 carries serial 40.
    return slot < slots_.size() && slots_[slot].collider && slots_[slot].serial == serial;
}

// Gives ResolveCollider access to the body's list by reference; a compound's child index is used
// as an index into it.
const std::vector<Collider*>& PhysicsWorld::SolidsOf(const Rigidbody& b) { return b.solids_; }

// Works as a merge of two lists sorted by key: a key only in prevPairs_ has ended, a key only in
// records_ may begin, and a key in both may continue.
void PhysicsWorld::CollectContacts() {
    records_.clear();
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        // Bullet keeps a manifold while two bounding boxes overlap, even with no contact points in
        // it.
        if (np == 0) continue;
        const ObjectTag* t0 = TagOf(m->getBody0());
        const ObjectTag* t1 = TagOf(m->getBody1());
        if (!t0 || !t1) continue;
        // Distances are negative when shapes overlap, so the minimum is the deepest or nearest
        // point of the manifold.
        float minDist = m->getContactPoint(0).getDistance();
        for (int p = 1; p < np; ++p) minDist = std::min(minDist, m->getContactPoint(p).getDistance());
        // Whether the pair touched before is not known yet, so the larger limit applies here and
        // the exact choice waits until the records are merged.
        if (minDist > kStayDistance) continue;
        const btManifoldPoint& first = m->getContactPoint(0);
        Collider* c0 = ResolveCollider(*t0, first.m_index0);
        Collider* c1 = ResolveCollider(*t1, first.m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        // The lower serial becomes A, so a pair has one key whichever body Bullet lists first.
        // Serials 9 and 4 give A = 4, B = 9, key (4 << 32) | 9 and swapped = true.
        bool swapped = c1->serial_ < c0->serial_;
        Collider* a = swapped ? c1 : c0;
        Collider* b = swapped ? c0 : c1;
        records_.push_back({(static_cast<std::uint64_t>(a->serial_) << 32) | b->serial_, a->slot_, a->serial_, b->slot_,
                            b->serial_, m, i, swapped, minDist});
    }
    // Equal keys must end up adjacent for the grouping below; the manifold index breaks ties so
    // that the order is fully determined.
    std::sort(records_.begin(), records_.end(), [](const PairRecord& x, const PairRecord& y) {
        return x.key != y.key ? x.key < y.key : x.order < y.order;
    });

    events_.clear();
    contacts_.clear();
    pairs_.clear();
    size_t j = 0;  // walks prevPairs_, sorted by key like records_
    // An Exit has no contacts, velocity or impulse. If either collider is gone the pair ends
    // without any event, as one side could not be named.
    auto exitPrev = [&](const Pair& p) {
        if (!ColliderAlive(p.slotA, p.serialA) || !ColliderAlive(p.slotB, p.serialB)) return;
        Event e{};
        e.kind = Event::Exit;
        e.trigger = p.trigger;
        e.slotA = p.slotA, e.serialA = p.serialA, e.slotB = p.slotB, e.serialB = p.serialB;
        events_.push_back(e);
    };
    // Each pass handles records r to end - 1, all with the same key, because two colliders can
    // share several manifolds; the pair is judged by the nearest point among them.
    for (size_t r = 0; r < records_.size();) {
        size_t end = r + 1;
        float minDist = records_[r].minDistance;
        while (end < records_.size() && records_[end].key == records_[r].key)
            minDist = std::min(minDist, records_[end].minDistance), ++end;
        // Previous pairs with a smaller key have no record in this step, so they end before this
        // key is looked at.
        const PairRecord& rec = records_[r];
        while (j < prevPairs_.size() && prevPairs_[j].key < rec.key) exitPrev(prevPairs_[j++]);
        bool wasTouching = j < prevPairs_.size() && prevPairs_[j].key == rec.key;
        // At a distance of 0.02 a new pair does not start touching (limit 0.01), while a pair from
        // the last step goes on touching (limit 0.03).
        bool touching = minDist <= (wasTouching ? kStayDistance : kEnterDistance);
        if (wasTouching && !touching) exitPrev(prevPairs_[j]);
        // Steps past the matched pair, or the loop after this one would report an Exit for it as
        // well.
        if (wasTouching) ++j;
        if (touching) {
            Collider* a = slots_[rec.slotA].collider;
            Collider* b = slots_[rec.slotB].collider;
            bool trigger = a->shapeTrigger_ || b->shapeTrigger_;
            // The pair is stored even if no event follows, so resting bodies that fall asleep
            // neither exit nor enter again on waking.
            pairs_.push_back({rec.key, rec.slotA, rec.serialA, rec.slotB, rec.serialB, trigger});
            Rigidbody* ba = a->owner_;
            Rigidbody* bb = b->owner_;
            // A collider without a body counts as not awake. Stay is sent only while at least one
            // of the bodies is active; Enter is sent regardless.
            bool awake = (ba && ba->body_->isActive()) || (bb && bb->body_->isActive());
            if (!wasTouching || awake) {
                Event e{};
                e.kind = wasTouching ? Event::Stay : Event::Enter;
                e.trigger = trigger;
                e.slotA = rec.slotA, e.serialA = rec.serialA, e.slotB = rec.slotB, e.serialB = rec.serialB;
                if (!trigger) {
                    // The solver has already changed the current velocities, so the ones
                    // SyncBodies saved before the step give the speed of approach. A kinematic
                    // body's velocity is worked out by Bullet during the step and is read
                    // afterwards.
                    Vector3 va = ba ? ba->prevVelocity_ : Vector3::zero();
                    Vector3 vb = bb ? bb->prevVelocity_ : Vector3::zero();
                    if (ba && ba->isKinematic_) va = FromBt(ba->body_->getLinearVelocity());
                    if (bb && bb->isKinematic_) vb = FromBt(bb->body_->getLinearVelocity());
                    e.relativeVelocity = vb - va;
                    // Points as seen by A (normals from B toward A), then the same flipped for B.
                    e.contactsA = static_cast<std::uint32_t>(contacts_.size());
                    Vector3 impulse;
                    for (size_t k = r; k < end; ++k) {
                        const PairRecord& pr = records_[k];
                        const btPersistentManifold* m = pr.manifold;
                        for (int p = 0; p < m->getNumContacts(); ++p) {
                            const btManifoldPoint& pt = m->getContactPoint(p);
                            // The manifold passed on its nearest point; its other points may still
                            // be too far apart.
                            if (pt.getDistance() > kStayDistance) continue;
                            // Bullet's normal points from body 1 toward body 0.
                            Vector3 normal = FromBt(pt.m_normalWorldOnB);
                            if (pr.swapped) normal = -normal;
                            ContactPoint cp;
                            cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                            cp.normal = normal;
                            cp.impulse = normal * pt.getAppliedImpulse();
                            cp.separation = pt.getDistance();
                            cp.thisCollider = a;
                            cp.otherCollider = b;
                            impulse += cp.impulse;
                            contacts_.push_back(cp);
                        }
                    }
                    e.contactCount = static_cast<std::uint32_t>(contacts_.size()) - e.contactsA;
                    e.impulse = impulse;
                    e.contactsB = static_cast<std::uint32_t>(contacts_.size());
                    for (std::uint32_t k = 0; k < e.contactCount; ++k) {
                        // Taken by value, because push_back may reallocate contacts_ and leave a
                        // reference into it dangling.
                        ContactPoint cp = contacts_[e.contactsA + k];
                        cp.normal = -cp.normal;
                        cp.impulse = -cp.impulse;
                        std::swap(cp.thisCollider, cp.otherCollider);
                        contacts_.push_back(cp);
                    }
                }
                events_.push_back(e);
            }
        }
        r = end;
    }
    while (j < prevPairs_.size()) exitPrev(prevPairs_[j++]);
    // This step's pairs become the ones to compare with next time, and the old buffer is reused
    // after being cleared.
    std::swap(pairs_, prevPairs_);
}

void PhysicsWorld::Dispatch() {
    // Trigger messages first, then collisions, each in pair order.
    for (int pass = 0; pass < 2; ++pass) {
        const bool triggers = pass == 0;
        for (size_t i = 0; i < events_.size(); ++i) {
            if (events_[i].trigger != triggers) continue;
            // Works on a copy, so no reference into events_ is held while callbacks run.
            Event e = events_[i];
            Deliver(e, true);
            Deliver(e, false);
        }
    }
}

namespace {
// Whether a behaviour of `go` declares a callback of this kind: most contacts (wheels on the
// road, parts of one wreck) touch objects without any, and cost no more than this look.
bool AnyBehaviourWants(const GameObject* go, std::uint32_t hook) {
    if (!go) return false;
    for (const auto& c : go->components())
        if (Behaviour* b = c->AsBehaviour(); b && (b->type().hooks() & hook)) return true;
    return false;
}
}  // namespace

// Calls the behaviours on the collider's own object first, then those on its body's object. Both
// colliders are checked again on entry, since the call for side A may have destroyed either before
// side B's turn.
void PhysicsWorld::Deliver(const Event& e, bool sideA) {
    if (!ColliderAlive(e.slotA, e.serialA) || !ColliderAlive(e.slotB, e.serialB)) return;
    Collider* self = slots_[sideA ? e.slotA : e.slotB].collider;
    Collider* other = slots_[sideA ? e.slotB : e.slotA].collider;
    GameObject* selfObject = self->gameObject();
    GameObject* bodyObject = self->owner_ ? self->owner_->gameObject() : nullptr;
    // With body and collider on one object, the second round would call the same behaviours twice.
    if (bodyObject == selfObject) bodyObject = nullptr;
    const std::uint32_t hook = e.trigger ? kHookTrigger : kHookCollision;
    if (!AnyBehaviourWants(selfObject, hook) && !AnyBehaviourWants(bodyObject, hook)) return;
    Ref<GameObject> bodyGuard(bodyObject);
    if (e.trigger) {
        Ref<Collider> otherGuard(other);
        auto call = [&](Behaviour* b) {
            // Tested before each call, because the previous behaviour may have destroyed the other
            // collider.
            if (!otherGuard) return;
            switch (e.kind) {
                case Event::Enter: b->OnTriggerEnter(other); break;
                case Event::Stay: b->OnTriggerStay(other); break;
                case Event::Exit: b->OnTriggerExit(other); break;
            }
        };
        ForEachBehaviour(selfObject, call);
        if (bodyGuard && ColliderAlive(e.slotA, e.serialA) && ColliderAlive(e.slotB, e.serialB))
            ForEachBehaviour(bodyGuard.get(), call);
        return;
    }
    Collision col;
    col.collider_ = other;
    col.rigidbody_ = other->owner_;
    col.gameObject_ = other->owner_ ? other->owner_->gameObject() : other->gameObject();
    // The event stores values as A sees them. If A gets an impulse of (0, 3, 0), B is told (0, -3,
    // 0).
    col.relativeVelocity_ = sideA ? e.relativeVelocity : -e.relativeVelocity;
    col.impulse_ = sideA ? e.impulse : -e.impulse;
    // The span refers to contacts_ itself, so it holds only until the next CollectContacts clears
    // that vector.
    if (e.contactCount > 0)
        col.contacts_ = std::span<const ContactPoint>(contacts_.data() + (sideA ? e.contactsA : e.contactsB),
                                                      e.contactCount);
    auto call = [&](Behaviour* b) {
        if (!ColliderAlive(e.slotA, e.serialA) || !ColliderAlive(e.slotB, e.serialB)) return;
        switch (e.kind) {
            case Event::Enter: b->OnCollisionEnter(col); break;
            case Event::Stay: b->OnCollisionStay(col); break;
            case Event::Exit: b->OnCollisionExit(col); break;
        }
    };
    ForEachBehaviour(selfObject, call);
    if (bodyGuard) ForEachBehaviour(bodyGuard.get(), call);
}

}  // namespace engine
