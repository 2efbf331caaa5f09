#pragma once
// Callback lists ("events"), with the semantics the game and SDK code were written against:
// - callbacks run in subscription order;
// - a raise works on the list as it was when the raise began: subscribing or unsubscribing
//   during a raise changes the next raise, never the running one;
// - Remove takes away the last matching subscription and does nothing when none matches;
// - a callback raised while it throws stops the chain: the exception reaches the raiser;
// - a member function of an engine object (or a callback given an owner) is skipped once that
//   object is destroyed, and the next raise drops it from the list.
// Member and free functions are matched by identity; lambdas by the token Add returned.
// Components subscribe for their whole life with Component::Subscribe: the subscription goes
// when the component is destroyed, with no Remove to write (and none to forget).
// Subscribing, unsubscribing and raising are safe from any thread (a mutex guards the list,
// callbacks run on the raising thread without it). A raise shares the list it started with;
// a change made while a raise holds the list copies it once, any other change is in place.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

// Token for a subscription made with a function object.
struct Subscription {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// A subscription that can be removed later even if its event is gone by then (it holds the
// event's list weakly). Component keeps these for the subscriptions it owns.
struct OwnedSubscription {
    std::weak_ptr<void> list;
    void (*remove)(const std::shared_ptr<void>& list, std::uint64_t id) = nullptr;
    std::uint64_t id = 0;
    void Remove() const {
        if (auto l = list.lock()) remove(l, id);
    }
};

template <class... Args>
class Event {
public:
    using Function = std::function<void(Args...)>;

    Event() = default;
    Event(const Event& other) { CopyFrom(other); }
    Event& operator=(const Event& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }

    template <class C>
    void Add(C* target, void (C::*method)(Args...)) {
        Entry e;
        e.key = MakeKey(target, method);
        if constexpr (std::is_base_of_v<Object, C>) e.guard = Ref<Object>(static_cast<Object*>(target));
        e.fn = [target, method](Args... args) { (target->*method)(std::forward<Args>(args)...); };
        Append(std::move(e));
    }
    template <class C>
    void Remove(C* target, void (C::*method)(Args...)) { RemoveKey(MakeKey(target, method)); }

    // Plain functions (a template so that lambdas pick the function-object overload).
    template <class F>
        requires std::is_same_v<F, void (*)(Args...)>
    void Add(F fn) {
        Entry e;
        e.key.fn = reinterpret_cast<void (*)()>(fn);
        e.fn = fn;
        Append(std::move(e));
    }
    template <class F>
        requires std::is_same_v<F, void (*)(Args...)>
    void Remove(F fn) {
        Key k;
        k.fn = reinterpret_cast<void (*)()>(fn);
        RemoveKey(k);
    }

    // A function object; keep the token to remove it again. When `owner` is given the
    // callback is skipped (and then dropped) once that object is destroyed.
    Subscription Add(Function fn, const Object* owner = nullptr) {
        Entry e;
        if (owner) e.guard = Ref<Object>(const_cast<Object*>(owner));
        e.fn = std::move(fn);
        const std::uint64_t id = Append(std::move(e), true);
        return Subscription{id};
    }
    void Remove(Subscription s) {
        if (!s) return;
        Key k;
        k.token = s.id;
        RemoveKey(k);
    }

    // A function object owned by `owner`, removable through the returned handle whatever
    // happens to this event (used by Component::Subscribe).
    OwnedSubscription AddOwned(Function fn, const Object* owner) {
        Subscription s = Add(std::move(fn), owner);
        return OwnedSubscription{std::weak_ptr<void>(std::static_pointer_cast<void>(state_)), &RemoveById, s.id};
    }

    Subscription operator+=(Function fn) { return Add(std::move(fn)); }
    void operator-=(Subscription s) { Remove(s); }
    template <class F>
        requires std::is_same_v<F, void (*)(Args...)>
    void operator+=(F fn) {
        Add(fn);
    }
    template <class F>
        requires std::is_same_v<F, void (*)(Args...)>
    void operator-=(F fn) {
        Remove(fn);
    }

    void Invoke(Args... args) const {
        std::shared_ptr<const List> list;  // the raise keeps the list it started with
        {
            std::lock_guard lock(state_->mutex);
            list = state_->list;
        }
        if (!list) return;
        bool dead = false;
        for (const Entry& e : *list) {
            if (e.Dead()) {
                dead = true;
                continue;
            }
            e.fn(args...);
        }
        if (!dead) return;
        list.reset();
        std::lock_guard lock(state_->mutex);
        std::erase_if(Writable(*state_), [](const Entry& e) { return e.Dead(); });
    }
    void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

    std::size_t size() const {
        std::lock_guard lock(state_->mutex);
        return state_->list ? state_->list->size() : 0;
    }
    bool empty() const { return size() == 0; }
    void Clear() {
        std::lock_guard lock(state_->mutex);
        state_->list.reset();
    }

private:
    struct Key {
        const void* target = nullptr;
        std::array<unsigned char, 2 * sizeof(void*)> method{};
        void (*fn)() = nullptr;
        std::uint64_t token = 0;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        Ref<Object> guard;
        Function fn;
        bool Dead() const { return guard.WasSet() && !guard; }
    };
    using List = std::vector<Entry>;
    struct State {
        std::mutex mutex;
        std::shared_ptr<List> list;  // shared with the raises in progress
        std::uint64_t nextToken = 0;
    };

    template <class C, class M>
    static Key MakeKey(C* target, M method) {
        static_assert(sizeof(M) <= sizeof(Key::method));
        Key k;
        k.target = target;
        std::memcpy(k.method.data(), &method, sizeof(M));
        return k;
    }
    // The list to change, under the state's lock: in place unless a raise holds it. A raise
    // takes its share under the same lock, so a count of one cannot grow meanwhile.
    static List& Writable(State& s) {
        if (!s.list)
            s.list = std::make_shared<List>();
        else if (s.list.use_count() > 1)
            s.list = std::make_shared<List>(*s.list);
        return *s.list;
    }
    void CopyFrom(const Event& other) {
        std::shared_ptr<List> list;
        std::uint64_t next = 0;
        {
            std::lock_guard lock(other.state_->mutex);
            list = other.state_->list;  // shared: the first change on either side copies it
            next = other.state_->nextToken;
        }
        auto fresh = std::make_shared<State>();
        fresh->list = std::move(list);
        fresh->nextToken = next;
        state_ = std::move(fresh);
    }
    // Appends `e`; with `token` it gets a new token, which is returned.
    std::uint64_t Append(Entry e, bool token = false) {
        std::lock_guard lock(state_->mutex);
        if (token) e.key.token = ++state_->nextToken;
        const std::uint64_t id = e.key.token;
        Writable(*state_).push_back(std::move(e));
        return id;
    }
    static bool RemoveLast(State& s, const Key& k) {
        if (!s.list) return false;
        for (auto i = s.list->size(); i-- > 0;) {
            if ((*s.list)[i].key == k) {
                List& v = Writable(s);
                v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        }
        return false;
    }
    void RemoveKey(const Key& k) {
        std::lock_guard lock(state_->mutex);
        RemoveLast(*state_, k);
    }
    static void RemoveById(const std::shared_ptr<void>& state, std::uint64_t id) {
        auto& s = *static_cast<State*>(state.get());
        Key k;
        k.token = id;
        std::lock_guard lock(s.mutex);
        RemoveLast(s, k);
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace engine
