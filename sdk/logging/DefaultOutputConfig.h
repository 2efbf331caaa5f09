#pragma once
// The built-in output configuration: everything goes to the engine log.

#include "sdk/logging/ILoggerOutputConfig.h"

namespace Lumenor::FilteredLogger {

class DefaultOutputConfig : public ILoggerOutputConfig {
public:
    DefaultOutputConfig();
    const std::vector<CategoryConfig>* Categories() override { return nullptr; }
    std::int32_t TypeFilter() const override { return EverySeverity; }
    const Utility::Type* OutputProviderType() const override { return outputProviderType_; }
    void SetOutputProviderType(const Utility::Type* type) { outputProviderType_ = type; }
    bool DisableBuiltInOutput() const override { return false; }
    bool AnnouncesTypeFilterChanges() const override { return true; }  // it never changes

private:
    const Utility::Type* outputProviderType_;
};

}  // namespace Lumenor::FilteredLogger
