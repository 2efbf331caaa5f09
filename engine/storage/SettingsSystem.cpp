#include "engine/storage/SettingsSystem.h"

#include <limits>

#include "engine/core/ClassState.h"
#include "engine/storage/Settings.h"
#include "engine/storage/SettingsStore.h"

namespace engine {
namespace {
SettingsSystem* g_system = nullptr;

// Each runtime starts from its own store in memory; the data directory comes later, as an option
// of this system.
const bool g_startHook = (Runtime::AddStartHook([] {
                              auto system = std::make_unique<SettingsSystem>();
                              g_system = system.get();
                              Settings::Install(SettingsStore::InMemory());
                              Runtime::Current().AddSystem(std::move(system));
                          }),
                          true);

// Systems that end after this one may still write: the last commit and the return to a fresh
// in-memory store come with the runtime's class-wide reset, after every system is gone.
ClassState g_reset{[] {
    Settings::Save();
    Settings::Uninstall();
}};
}  // namespace

SettingsSystem* SettingsSystem::Find() { return Runtime::Exists() ? g_system : nullptr; }

std::string SettingsSystem::DataDirectory() {
    SettingsSystem* s = Find();
    return s ? s->dataDirectory_ : std::string();
}

void SettingsSystem::SetDataDirectory(const std::string& directory) {
    dataDirectory_ = directory;
    Settings::Install(directory.empty() ? SettingsStore::InMemory() : SettingsStore::OpenInDirectory(directory));
}

void SettingsSystem::OnEndFrame() { Settings::SaveFrame(); }

int SettingsSystem::order() const { return std::numeric_limits<int>::max(); }

SettingsSystem::~SettingsSystem() {
    Settings::Save();
    if (g_system == this) g_system = nullptr;
}

}  // namespace engine
