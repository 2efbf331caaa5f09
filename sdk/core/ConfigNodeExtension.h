#pragma once
// A configuration asset that adds settings to the node of another class: configuration tools
// merge it into that node. The running game only carries the type.

#include "sdk/core/ConfigNode.h"

namespace Lumenor::Utility {
class Type;
}

namespace Lumenor::Configuration {

class ConfigNodeExtension {
public:
    virtual ~ConfigNodeExtension() = default;
    // The node class this extension adds to.
    virtual const Utility::Type* ExtendedType() const = 0;
    virtual void MergeTo(ConfigNode& node) = 0;
};

}  // namespace Lumenor::Configuration
