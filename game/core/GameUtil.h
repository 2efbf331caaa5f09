#pragma once
// Small shared helpers: whether the pointer is over the user interface, and random picks from
// lists on the engine's shared random generator (integer ranges, upper bound excluded).

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math/Random.h"

class GameUtil {
public:
    // True when the user-interface event system exists and the mouse pointer is over one of its
    // elements; otherwise, with at least one touch, true only when the first touch has just
    // begun over an element. False when there is no event system.
    static bool IsPointerOverInterface();

    // An empty list has no element to pick: callers never pass one, and one that does gets
    // std::out_of_range (logged by the hook that called it) instead of a read outside the list.
    static void RequireItems(bool empty, const char* operation) {
        if (empty) throw std::out_of_range(std::string(operation) + " of an empty list");
    }
};

// The element at a uniformly random index.
template <class T>
T& RandomItem(std::vector<T>& list) {
    GameUtil::RequireItems(list.empty(), "RandomItem");
    return list[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
}
template <class T>
const T& RandomItem(const std::vector<T>& list) {
    GameUtil::RequireItems(list.empty(), "RandomItem");
    return list[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
}

// Removes the element at a uniformly random index and returns it.
template <class T>
T RemoveRandomItem(std::vector<T>& list) {
    GameUtil::RequireItems(list.empty(), "RemoveRandomItem");
    const auto i = static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())));
    T item = std::move(list[i]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    return item;
}

// Fisher-Yates: for i from 0 to count - 2, swap i with a random j in [i, count). Lists of 0 or
// 1 elements draw nothing.
template <class T>
void Shuffle(std::vector<T>& list) {
    const int n = static_cast<int>(list.size());
    for (int i = 0; i < n - 1; ++i) {
        const int j = engine::Random::Range(i, n);
        std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
    }
}
