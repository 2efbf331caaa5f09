#pragma once
// The logger's node of the SDK configuration (key "logger"): the severity mask, output class
// and category rules of the game's log output. The node is itself the output configuration
// that the logger registers; it replaces the built-in engine-log output while registered.
//
//   "logger": {
//     "releaseBuildFilterSettings": { "outputType": "Lumenor.FilteredLogger.Output.EngineLogOutput",
//                                     "typeFilter": 2147483647, "autogenerateCategories": true },
//     "customCategories": [ { "category": "Lumenor.Assets", "logTypeFilter": 6, "minimumPriority": 0 } ],
//     "groupedCategories": [ { "name": "Ads", "categories": [ ... ] } ]
//   }
// The running game uses the release settings; the development and editor settings are kept
// for configuration tools.

#include <string>
#include <string_view>
#include <vector>

#include "sdk/core/ConfigNode.h"
#include "sdk/logging/CategoryConfig.h"
#include "sdk/logging/ILoggerOutputConfig.h"

namespace Lumenor::FilteredLoggerConfigurator {

using FilteredLogger::CategoryConfig;

struct BuildFilterSettings {
    std::string outputType = "Lumenor.FilteredLogger.Output.EngineLogOutput";
    std::int32_t typeFilter = FilteredLogger::EverySeverity;
    bool autogenerateCategories = true;

    // The class `outputType` names (also under a former name), or null.
    const Utility::Type* OutputProviderType() const;
    void SetOutputProviderType(const Utility::Type& type);
};

// Marks a BuildFilterSettings field for configuration tools; the game never reads it.
struct BuildFilterSettingsDrawerAttribute {
    std::string DisplayedName;
    bool DisabledAutogenerateCategories = false;
};

class CategoryGroup {
public:
    CategoryGroup() : name("New Group") {}
    explicit CategoryGroup(std::string groupName) : disableNameChanges(true), name(std::move(groupName)) {}
    CategoryGroup(std::string groupName, bool disableCategoriesChangesValue)
        : disableNameChanges(true),
          disableCategoriesChanges(disableCategoriesChangesValue),
          name(std::move(groupName)) {}

    bool DisableNameChanges() const { return disableNameChanges; }
    bool DisableCategoriesChanges() const { return disableCategoriesChanges; }

    bool disableNameChanges = false;
    bool disableCategoriesChanges = false;
    std::string name;
    std::vector<CategoryConfig> categories;
};

class LoggerConfiguratorConfigNode : public Configuration::ConfigNode,
                                     public FilteredLogger::ILoggerOutputConfig {
public:
    static constexpr std::string_view ConfigKey = "logger";
    static constexpr std::string_view DefaultNodeFileName = "Logger Config Node";

    LoggerConfiguratorConfigNode() : ConfigNode(std::string(ConfigKey)) {}

    BuildFilterSettings releaseBuildFilterSettings;
    BuildFilterSettings devBuildFilterSettings;
    BuildFilterSettings editorFilterSettings;
    CategoryGroup predefinedCategories{"Predefined Categories", true};
    std::vector<CategoryConfig> customCategories;
    std::vector<CategoryGroup> groupedCategories;

    bool SupportsGoogleSheets() const override { return false; }
    const BuildFilterSettings& CurrentBuildFilterSettings() const { return releaseBuildFilterSettings; }

    // The rules of predefinedCategories, then customCategories, then each group's, built on the
    // first read and kept until the node reads new data.
    const std::vector<CategoryConfig>* Categories() override;
    std::int32_t TypeFilter() const override { return CurrentBuildFilterSettings().typeFilter; }
    const Utility::Type* OutputProviderType() const override {
        return CurrentBuildFilterSettings().OutputProviderType();
    }
    bool DisableBuiltInOutput() const override { return true; }
    // The mask changes when the node reads new data, which announces it; code that changes the
    // filter settings by hand calls TypeFilterChanged() afterwards.
    bool AnnouncesTypeFilterChanges() const override { return true; }

    bool ReadFields(const nlohmann::json& data, std::string& error) override;
    // Rewrites the short output name "FilteredLogger.Output.EngineLogOutput" to the full one.
    void Validate() override;

private:
    std::optional<std::vector<CategoryConfig>> allCategories_;
};

// The node class the configuration file's "logger" member is read into.
class LoggerOutputConfig : public LoggerConfiguratorConfigNode {};

}  // namespace Lumenor::FilteredLoggerConfigurator
