#pragma once
// Small shared helpers: whether the pointer is over the user interface, and random picks from
// lists on the engine's shared random generator (integer ranges, upper bound excluded).

#include <cassert>
#include <utility>
#include <vector>

#include "engine/core/math/Random.h"

class GameUtil {
public:
    // True when the user-interface event system exists and the mouse pointer is over one of its
    // elements; otherwise, with at least one touch, true only when the first touch has just
    // begun over an element. False when there is no event system.
    static bool IsPointerOverInterface();
};

// The element at a uniformly random index. The list must not be empty.
template <class T>
T& RandomItem(std::vector<T>& list) {
    assert(!list.empty());
    return list[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
}
template <class T>
const T& RandomItem(const std::vector<T>& list) {
    assert(!list.empty());
    return list[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
}

// Removes the element at a uniformly random index and returns it. The list must not be empty.
template <class T>
T RemoveRandomItem(std::vector<T>& list) {
    assert(!list.empty());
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
