#pragma once
// Stored settings as a part of the runtime: every runtime gets this system when it starts, with
// its settings in memory until a data directory is given (the app's --data-dir, tests that keep
// a file). It commits each frame's changes in one transaction at the very end of the frame, and
// once more when the runtime ends (after every other system, so their last writes are kept).

#include <string>

#include "engine/core/Runtime.h"

namespace engine {

class SettingsSystem final : public RuntimeSystem {
public:
    // The running runtime's system; null without a runtime.
    static SettingsSystem* Find();
    // Find()'s data directory, "" when settings are kept in memory or there is no runtime.
    static std::string DataDirectory();

    // Keeps the settings in `directory` (its settings file, created when missing) from now on;
    // the store used so far commits and closes first. "" goes back to a store in memory.
    void SetDataDirectory(const std::string& directory);
    const std::string& dataDirectory() const { return dataDirectory_; }

    void OnEndFrame() override;
    int order() const override;  // last of the frame's end
    ~SettingsSystem() override;

private:
    std::string dataDirectory_;
};

}  // namespace engine
