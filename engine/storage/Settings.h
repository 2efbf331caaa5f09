#pragma once
// The stored settings of the game and the SDK, through a static API usable anywhere. Calls go to
// the installed SettingsStore; until the runtime installs one (and in tests of other modules)
// they go to a store in memory, so nothing needs a file. Every call takes one mutex, so SDK code
// on worker threads may use the API too; the game thread only ever waits for another short call.
//
// The runtime's SettingsSystem installs the store (in memory, or opened from its data directory),
// calls SaveFrame() at the end of every frame and Save() on quit (so each frame's changes land
// in one transaction) and uninstalls on teardown, which also empties the in-memory store for the next
// runtime.

#include <memory>
#include <string>
#include <string_view>

#include "engine/storage/SettingsStore.h"

namespace engine {

class Settings {
public:
    static bool HasKey(std::string_view key);
    // Reading a key stored as another type gives the default.
    static int GetInt(std::string_view key, int def = 0);
    static float GetFloat(std::string_view key, float def = 0.f);
    static std::string GetString(std::string_view key, std::string_view def = "");
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes the changes made so far now. False when the write failed (reported; the changes
    // stay queued and go with the next Save).
    static bool Save();
    // The runtime's end-of-frame save: as Save, but it never waits for the store's background
    // checkpoint (SettingsStore::CommitWithoutWaiting); what it cannot write now goes next frame.
    static bool SaveFrame();

    // Makes `store` the one used; the previous store is committed and closed. A null store
    // installs a fresh in-memory store.
    static void Install(std::unique_ptr<SettingsStore> store);
    // Hands back the installed store (still holding its queued changes) and returns to a fresh
    // in-memory store.
    static std::unique_ptr<SettingsStore> Uninstall();
};

}  // namespace engine
