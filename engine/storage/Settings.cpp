/*
 * Forwards the static settings calls to one process-wide store, kept with its mutex in a single
 * state object. Reads, writes and saves go through a helper that locks, then runs a lambda on the
 * current store; installing and uninstalling swap the store pointer under the same lock.
 */
#include "engine/storage/Settings.h"

#include <mutex>
#include <utility>

namespace engine {

namespace {

struct State {
    std::mutex mutex;
    // Never null: it starts in memory and both swaps put in a real store, so WithStore
    // dereferences it unchecked.
    std::unique_ptr<SettingsStore> store = SettingsStore::InMemory();
};

State& GetState() {
    // Built on the first call, which the language makes thread-safe.
    static State state;
    return state;
}

// Runs `f` on the current store under the lock.
template <class F>
decltype(auto) WithStore(F&& f) {
    State& state = GetState();
    // The mutex is not recursive, so `f` must not call back into Settings.
    std::lock_guard lock(state.mutex);
    return f(*state.store);
}

}  // namespace

bool Settings::HasKey(std::string_view key) {
    return WithStore([&](SettingsStore& s) { return s.HasKey(key); });
}

int Settings::GetInt(std::string_view key, int def) {
    return WithStore([&](SettingsStore& s) { return s.GetInt(key, def); });
}

float Settings::GetFloat(std::string_view key, float def) {
    return WithStore([&](SettingsStore& s) { return s.GetFloat(key, def); });
}

std::string Settings::GetString(std::string_view key, std::string_view def) {
    return WithStore([&](SettingsStore& s) { return s.GetString(key, def); });
}

void Settings::SetInt(std::string_view key, int value) {
    WithStore([&](SettingsStore& s) { s.SetInt(key, value); });
}

void Settings::SetFloat(std::string_view key, float value) {
    WithStore([&](SettingsStore& s) { s.SetFloat(key, value); });
}

void Settings::SetString(std::string_view key, std::string_view value) {
    WithStore([&](SettingsStore& s) { s.SetString(key, value); });
}

void Settings::DeleteKey(std::string_view key) {
    WithStore([&](SettingsStore& s) { s.DeleteKey(key); });
}

void Settings::DeleteAll() {
    WithStore([](SettingsStore& s) { s.DeleteAll(); });
}

bool Settings::Save() {
    return WithStore([](SettingsStore& s) { return s.Commit(); });
}

// True can also mean that changes stay queued, while the log is being started over or is at its
// cap.
bool Settings::SaveFrame() {
    return WithStore([](SettingsStore& s) { return s.CommitWithoutWaiting(); });
}

void Settings::Install(std::unique_ptr<SettingsStore> store) {
    // Values held by the previous store are not carried over to the new one.
    if (!store) store = SettingsStore::InMemory();
    State& state = GetState();
    std::unique_ptr<SettingsStore> previous;
    {
        std::lock_guard lock(state.mutex);
        previous = std::exchange(state.store, std::move(store));
    }
    // Closing commits; done outside the lock so readers on other threads do not wait for it.
    previous.reset();
}

std::unique_ptr<SettingsStore> Settings::Uninstall() {
    // Made before locking, so the lock covers little more than the swap.
    auto fresh = SettingsStore::InMemory();
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    return std::exchange(state.store, std::move(fresh));
}

}  // namespace engine
