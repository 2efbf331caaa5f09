/*
 * Turns the logger's JSON node into filter settings and category rules, and serves the rules as
 * one flat list. ReadFields drives the file-local readers, which return false at the first bad
 * value and build up its path for the error text. Once they have all succeeded, it replaces the
 * members, drops the cached list and announces the filter change; Categories fills that cache
 * again on demand. The static objects at the end register the classes by name.
 */
#include "sdk/logging/LoggerConfiguratorConfigNode.h"

#include "sdk/core/NodeFields.h"
#include "sdk/utility/ReflectionUtility.h"

namespace Lumenor::FilteredLoggerConfigurator {
namespace {

using nlohmann::json;

using Configuration::Fields::ReadBool;
using Configuration::Fields::ReadInt;
using Configuration::Fields::ReadString;

// A missing section is valid and yields the defaults, because `out` is reset before the lookup.
bool ReadSettings(const json& o, const char* key, BuildFilterSettings& out, std::string& error) {
    out = BuildFilterSettings{};
    auto it = o.find(key);
    if (it == o.end()) return true;
    std::string at = std::string(key) + ".";
    // The comma operator stores the message, then returns false; the other readers use the same
    // form.
    if (!it->is_object()) return error = "'" + std::string(key) + "' must be an object", false;
    return ReadString(*it, "outputType", out.outputType, error, at) &&
           ReadInt(*it, "typeFilter", out.typeFilter, error, at) &&
           ReadBool(*it, "autogenerateCategories", out.autogenerateCategories, error, at);
}

// After a failure `out` still holds the rules read before the bad one, so callers must discard it.
bool ReadRules(const json& o, const char* key, std::vector<CategoryConfig>& out, std::string& error,
               const std::string& at) {
    out.clear();
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_array()) return error = "'" + at + key + "' must be a list", false;
    for (std::size_t i = 0; i < it->size(); ++i) {
        const json& rule = (*it)[i];
        // Path of this rule for error texts: with `at` "groupedCategories[1].", key "categories"
        // and i 0 it is "groupedCategories[1].categories[0].".
        std::string here = at + key + "[" + std::to_string(i) + "].";
        if (!rule.is_object())
            return error = "'" + at + key + "[" + std::to_string(i) + "]' must be an object", false;
        CategoryConfig c;
        if (!ReadString(rule, "category", c.category, error, here) ||
            !ReadInt(rule, "logTypeFilter", c.logTypeFilter, error, here) ||
            !ReadInt(rule, "minimumPriority", c.minimumPriority, error, here) ||
            !ReadBool(rule, "readOnlyCategory", c.readOnlyCategory, error, here))
            return false;
        out.push_back(std::move(c));
    }
    return true;
}

// Does not reset the flags and the name, so the caller's object supplies their starting values;
// the rule list is cleared by ReadRules.
bool ReadGroup(const json& g, CategoryGroup& out, std::string& error, const std::string& at) {
    if (!g.is_object()) return error = "'" + at + "' must be an object", false;
    std::string here = at + ".";
    return ReadBool(g, "disableNameChanges", out.disableNameChanges, error, here) &&
           ReadBool(g, "disableCategoriesChanges", out.disableCategoriesChanges, error, here) &&
           ReadString(g, "name", out.name, error, here) &&
           ReadRules(g, "categories", out.categories, error, here);
}

}  // namespace

const Utility::Type* BuildFilterSettings::OutputProviderType() const {
    return Utility::ReflectionUtility::GetTypeIncludingFormerNames(outputType);
}

void BuildFilterSettings::SetOutputProviderType(const Utility::Type& type) {
    outputType = type.FullName();
}

// The pointer leads into the cache, so it must not be kept across a successful ReadFields, and
// edits to the source lists after the first call stay unseen until then. Duplicates are kept: 2
// predefined rules, 1 custom rule and two groups of 3 give 9 entries.
const std::vector<CategoryConfig>* LoggerConfiguratorConfigNode::Categories() {
    if (!allCategories_) {
        std::vector<CategoryConfig> all = predefinedCategories.categories;
        all.insert(all.end(), customCategories.begin(), customCategories.end());
        for (const auto& group : groupedCategories)
            all.insert(all.end(), group.categories.begin(), group.categories.end());
        allCategories_ = std::move(all);
    }
    return &*allCategories_;
}

bool LoggerConfiguratorConfigNode::ReadFields(const nlohmann::json& data, std::string& error) {
    // Read into a copy so that a node is either fully updated or left as it was.
    BuildFilterSettings release, dev, editor;
    // Starts like the member's own initialiser, so data without this key brings back the empty
    // predefined group instead of keeping the old one.
    CategoryGroup predefined{"Predefined Categories", true};
    std::vector<CategoryConfig> custom;
    std::vector<CategoryGroup> groups;
    if (!ReadSettings(data, "releaseBuildFilterSettings", release, error) ||
        !ReadSettings(data, "devBuildFilterSettings", dev, error) ||
        !ReadSettings(data, "editorFilterSettings", editor, error) ||
        !ReadRules(data, "customCategories", custom, error, ""))
        return false;
    if (auto it = data.find("predefinedCategories");
        it != data.end() && !ReadGroup(*it, predefined, error, "predefinedCategories"))
        return false;
    if (auto it = data.find("groupedCategories"); it != data.end()) {
        if (!it->is_array()) return error = "'groupedCategories' must be a list", false;
        for (std::size_t i = 0; i < it->size(); ++i) {
            CategoryGroup g;
            // The path has no trailing dot: ReadGroup quotes it bare when the element is not an
            // object and adds the dot itself for the fields.
            if (!ReadGroup((*it)[i], g, error, "groupedCategories[" + std::to_string(i) + "]")) return false;
            groups.push_back(std::move(g));
        }
    }
    releaseBuildFilterSettings = std::move(release);
    devBuildFilterSettings = std::move(dev);
    editorFilterSettings = std::move(editor);
    predefinedCategories = std::move(predefined);
    customCategories = std::move(custom);
    groupedCategories = std::move(groups);
    // New data brings new rules: the combined list is made again on the next read.
    allCategories_.reset();
    // Comes after the assignments so that whoever reacts by calling TypeFilter() gets the new
    // mask; it runs even when the mask is unchanged.
    TypeFilterChanged();
    return true;
}

void LoggerConfiguratorConfigNode::Validate() {
    for (BuildFilterSettings* s :
         {&releaseBuildFilterSettings, &devBuildFilterSettings, &editorFilterSettings})
        if (s->outputType == "FilteredLogger.Output.EngineLogOutput")
            s->outputType = "Lumenor.FilteredLogger.Output.EngineLogOutput";
    ConfigNode::Validate();
}

static const Utility::ClassRegistration<LoggerConfiguratorConfigNode, FilteredLogger::ILoggerOutputConfig,
                                        Configuration::ConfigNode>
    nodeClass{"Lumenor.FilteredLoggerConfigurator.LoggerConfiguratorConfigNode"};
static const Utility::ClassRegistration<LoggerOutputConfig, LoggerConfiguratorConfigNode,
                                        FilteredLogger::ILoggerOutputConfig, Configuration::ConfigNode>
    outputConfigClass{"Lumenor.FilteredLoggerConfigurator.LoggerOutputConfig"};
// The key is bound to the derived class, while the output loader asks for the node as its base,
// LoggerConfiguratorConfigNode.
static const Configuration::ConfigNodeRegistration<LoggerOutputConfig> loggerOutputNode{
    std::string(LoggerConfiguratorConfigNode::ConfigKey)};

}  // namespace Lumenor::FilteredLoggerConfigurator
