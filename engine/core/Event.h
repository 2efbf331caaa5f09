#pragma once
// Callback lists ("events"), with the semantics the game and SDK code were written against:
// - callbacks run in subscription order;
// - a raise works on the list as it was when the raise began: subscribing or unsubscribing
//   during a raise changes the next raise, never the running one;
// - Remove takes away the last matching subscription and does nothing when none matches;
// - a member function of an engine object is skipped once that object is destroyed.
// Member and free functions are matched by identity; lambdas by the token Add returned.
// Subscribing, unsubscribing and raising are safe from any thread (the list is swapped
// atomically); callbacks run on the raising thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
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

template <class... Args>
class Event {
public:
    using Function = std::function<void(Args...)>;

    Event() = default;
    Event(const Event& other) : list_(other.list_.load()), nextToken_(other.nextToken_.load()) {}
    Event& operator=(const Event& other) {
        list_.store(other.list_.load());
        nextToken_.store(other.nextToken_.load());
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
    // callback is skipped once that object is destroyed.
    Subscription Add(Function fn, const Object* owner = nullptr) {
        Entry e;
        e.key.token = ++nextToken_;  // atomic
        if (owner) e.guard = Ref<Object>(const_cast<Object*>(owner));
        e.fn = std::move(fn);
        Subscription s{e.key.token};
        Append(std::move(e));
        return s;
    }
    void Remove(Subscription s) {
        if (!s) return;
        Key k;
        k.token = s.id;
        RemoveKey(k);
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
        auto list = list_.load();  // the raise keeps the list it started with
        if (!list) return;
        for (const Entry& e : *list) {
            if (e.guard.WasSet() && !e.guard) continue;
            e.fn(args...);
        }
    }
    void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

    std::size_t size() const {
        auto list = list_.load();
        return list ? list->size() : 0;
    }
    bool empty() const { return size() == 0; }
    void Clear() { list_.store(nullptr); }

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
    };

    template <class C, class M>
    static Key MakeKey(C* target, M method) {
        static_assert(sizeof(M) <= sizeof(Key::method));
        Key k;
        k.target = target;
        std::memcpy(k.method.data(), &method, sizeof(M));
        return k;
    }
    using List = std::shared_ptr<const std::vector<Entry>>;
    // Copy-on-write: a new list replaces the old one only if nobody changed it meanwhile.
    template <class Change>
    void Update(Change change) {
        List current = list_.load();
        for (;;) {
            auto next = current ? std::make_shared<std::vector<Entry>>(*current) : std::make_shared<std::vector<Entry>>();
            if (!change(*next)) return;
            List replacement = next->empty() ? nullptr : List(std::move(next));
            if (list_.compare_exchange_weak(current, replacement)) return;
        }
    }
    void Append(Entry e) {
        Update([&](std::vector<Entry>& v) {
            v.push_back(e);
            return true;
        });
    }
    void RemoveKey(const Key& k) {
        Update([&](std::vector<Entry>& v) {
            for (auto i = v.size(); i-- > 0;) {
                if (v[i].key == k) {
                    v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
                    return true;
                }
            }
            return false;
        });
    }

    std::atomic<List> list_;
    std::atomic<std::uint64_t> nextToken_ = 0;
};

}  // namespace engine
