/*
 * Checks the subscription list of Event<int>: order of calls, removal, changes made during a
 * raise, targets that die, exceptions and use from several threads. The handlers append a letter
 * or word plus the raised value to one shared vector, so a single comparison covers who was
 * called, in what order and with which argument. Tests that use that vector clear it first. The
 * threaded test counts with an atomic instead, because the vector has no lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

using namespace engine;

namespace {
std::vector<std::string> g_calls;
void FreeA(int v) { g_calls.push_back("A" + std::to_string(v)); }
void FreeB(int v) { g_calls.push_back("B" + std::to_string(v)); }

struct Listener {
    std::string id;
    void On(int v) { g_calls.push_back(id + std::to_string(v)); }
};
struct ListenerComponent : Behaviour {
    void On(int v) { g_calls.push_back("C" + std::to_string(v)); }
};
using V = std::vector<std::string>;
}  // namespace

// The same function may be subscribed more than once and is then called once per entry. Removal
// takes one entry from the back: A, B, A becomes A, B.
TEST(Event, OrderAndRemovalOfTheLastMatch) {
    g_calls.clear();
    Event<int> e;
    e += FreeA;
    e += FreeB;
    e += FreeA;
    e(1);
    EXPECT_EQ(g_calls, (V{"A1", "B1", "A1"}));
    e -= FreeA;  // removes the last A only
    g_calls.clear();
    e(2);
    EXPECT_EQ(g_calls, (V{"A2", "B2"}));
    e -= FreeA;
    e -= FreeA;  // not subscribed any more: no change
    g_calls.clear();
    e(3);
    EXPECT_EQ(g_calls, (V{"B3"}));
}

// Both listeners share one method, so the object's address is what tells the entries apart.
TEST(Event, MemberFunctionsMatchByObjectAndMethod) {
    g_calls.clear();
    Listener x{"x"}, y{"y"};
    Event<int> e;
    e.Add(&x, &Listener::On);
    e.Add(&y, &Listener::On);
    e.Remove(&x, &Listener::On);
    e(4);
    EXPECT_EQ(g_calls, (V{"y4"}));
}

TEST(Event, ChangesDuringARaiseApplyToTheNextRaise) {
    g_calls.clear();
    Event<int> e;
    // Declared ahead of the first handler, which captures it by reference and reads it only when
    // the event is raised, after it has been assigned below.
    Subscription later;
    Subscription self = e.Add([&](int v) {
        g_calls.push_back("self" + std::to_string(v));
        e.Remove(self);                                                       // unsubscribes itself
        e.Remove(later);                                                      // and one further down
        e.Add([](int w) { g_calls.push_back("added" + std::to_string(w)); });  // and adds one
    });
    later = e.Add([](int v) { g_calls.push_back("later" + std::to_string(v)); });
    e(1);
    // "later" still runs although it was removed a moment before: a raise works through the list
    // as it stood when it began.
    EXPECT_EQ(g_calls, (V{"self1", "later1"}));
    g_calls.clear();
    e(2);
    EXPECT_EQ(g_calls, (V{"added2"}));
}

TEST(Event, ADestroyedTargetIsSkippedAndDroppedByTheNextRaise) {
    Runtime rt;
    g_calls.clear();
    auto* c = GameObject::Create("l")->AddComponent<ListenerComponent>();
    auto* owner = GameObject::Create("o");
    Event<int> e;
    e.Add(c, &ListenerComponent::On);
    // A lambda has no object of its own to watch, so the owner passed here decides how long it
    // stays subscribed.
    e.Add([](int v) { g_calls.push_back("L" + std::to_string(v)); }, owner);
    e.Add(&FreeA);
    e(1);
    Object::DestroyImmediate(c->gameObject());
    Object::DestroyImmediate(owner);
    EXPECT_EQ(e.size(), 3u);  // listed until a raise finds them gone
    e(2);
    EXPECT_EQ(g_calls, (V{"C1", "L1", "A1", "A2"}));
    EXPECT_EQ(e.size(), 1u);
}

TEST(Event, AComponentsOwnSubscriptionsEndWithIt) {
    Runtime rt;
    g_calls.clear();
    Event<int> e;
    e.Add(&FreeA);
    auto* c = GameObject::Create("l")->AddComponent<ListenerComponent>();
    // Subscribing through the component ties the entry to the component's life, for a method and a
    // lambda alike.
    c->Subscribe(e, &ListenerComponent::On);
    c->Subscribe(e, [](int v) { g_calls.push_back("L" + std::to_string(v)); });
    e(1);
    Object::Destroy(c->gameObject());
    rt.Frame();
    EXPECT_EQ(e.size(), 1u);  // gone without a raise and without a Remove
    e(2);
    EXPECT_EQ(g_calls, (V{"A1", "C1", "L1", "A2"}));

    // An event that dies first leaves the component nothing to remove.
    auto* late = GameObject::Create("late")->AddComponent<ListenerComponent>();
    {
        Event<int> shortLived;
        late->Subscribe(shortLived, &ListenerComponent::On);
        EXPECT_EQ(shortLived.size(), 1u);
    }
    Object::DestroyImmediate(late->gameObject());
}

// A throwing handler ends the raise, so B is not called, but the list stays as it was: removing B
// afterwards leaves two of three.
TEST(Event, AnExceptionStopsTheChainAndReachesTheRaiser) {
    g_calls.clear();
    Event<int> e;
    e.Add(&FreeA);
    e.Add([](int) { throw std::runtime_error("boom"); });
    e.Add(&FreeB);
    EXPECT_THROW(e(1), std::runtime_error);
    EXPECT_EQ(g_calls, (V{"A1"}));
    e.Remove(&FreeB);
    EXPECT_EQ(e.size(), 2u);
}

TEST(Event, SubscribeAndRaiseFromManyThreads) {
    Event<int> e;
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    // Sized before the threads start. Each thread writes its own slot, so the vector needs no
    // lock.
    std::vector<Subscription> tokens(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            tokens[static_cast<size_t>(t)] = e.Add([&](int) { calls++; });
            for (int i = 0; i < 200; ++i) e(i);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(e.size(), 8u);  // no subscription lost to a concurrent change
    // How many calls the racing raises made depends on timing, so the count starts again and one
    // quiet raise must reach each of the 8 handlers.
    calls = 0;
    e(0);
    EXPECT_EQ(calls.load(), 8);
    for (auto& s : tokens) e.Remove(s);
    EXPECT_TRUE(e.empty());
}
