/*
 * Fetches the logger node from the SDK configuration, keeps it in a file-wide pointer for the
 * static accessor, and passes the node's external updates on as a change event. Load does the
 * fetching and subscribing; until it has run, the accessor returns null and AutogenerateCategories
 * false.
 */
#include "sdk/logging/LoggerConfiguratorOutputLoader.h"

#include <mutex>

#include "sdk/core/SdkConfiguration.h"
#include "sdk/utility/Type.h"

namespace Lumenor::FilteredLoggerConfigurator {
namespace {
// Guards the pointer only, not the contents of the node it leads to.
std::mutex g_mutex;
std::shared_ptr<LoggerConfiguratorConfigNode> g_configNode;
}  // namespace

std::shared_ptr<LoggerConfiguratorConfigNode> LoggerConfiguratorOutputLoader::LoggerOutputConfig() {
    std::lock_guard lock(g_mutex);
    return g_configNode;
}

// The handler captures `this`, so it must be removed before the loader is gone.
LoggerConfiguratorOutputLoader::~LoggerConfiguratorOutputLoader() {
    if (subscribedNode_) subscribedNode_->UpdatedExternally().Remove(subscription_);
}

bool LoggerConfiguratorOutputLoader::AutogenerateCategories() const {
    auto node = LoggerOutputConfig();
    return node && node->CurrentBuildFilterSettings().autogenerateCategories;
}

FilteredLogger::ILoggerOutputConfigLoader::ConfigPtr LoggerConfiguratorOutputLoader::Load() {
    // A repeated Load drops the old subscription first; otherwise one update would run the handler
    // twice.
    if (subscribedNode_) {
        subscribedNode_->UpdatedExternally().Remove(subscription_);
        subscribedNode_.reset();
    }
    auto node = Configuration::SdkConfiguration::Current()->GetNode<LoggerConfiguratorConfigNode>(
        LoggerConfiguratorConfigNode::ConfigKey);
    {
        std::lock_guard lock(g_mutex);
        g_configNode = node;
    }
    if (!node) return nullptr;
    subscribedNode_ = node;
    subscription_ = node->UpdatedExternally().Add([this] { OnConfigNodeUpdatedExternally(); });
    return node;
}

void LoggerConfiguratorOutputLoader::OnConfigNodeUpdatedExternally() {
    auto node = LoggerOutputConfig();
    // The node is updated in place, so the same pointer serves as both old and new configuration.
    if (!changed_.empty()) changed_.Invoke(node, node);
}

static const Utility::ClassRegistration<LoggerConfiguratorOutputLoader,
                                        FilteredLogger::ILoggerOutputConfigLoader>
    outputLoaderClass{"Lumenor.FilteredLoggerConfigurator.LoggerConfiguratorOutputLoader"};

}  // namespace Lumenor::FilteredLoggerConfigurator
