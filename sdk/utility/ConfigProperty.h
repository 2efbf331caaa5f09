#pragma once
// One value of a configuration node, read as text ("true", "60000", "abc"), that can be
// watched: ValueChanged is raised when a reload of the configuration changes it. The nodes
// (sdk/core/ConfigNode.h) hand them out; it lives here so that the utilities can watch one.

#include <string>

#include "engine/core/Event.h"

namespace Lumenor::Configuration {

class ConfigProperty {
public:
    explicit ConfigProperty(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }
    // Whether the node holds a value at this path.
    bool Exists() const { return exists_; }
    // The value as text: strings as they are, numbers and booleans in JSON spelling; empty when
    // absent.
    const std::string& Value() const { return value_; }
    engine::Event<const std::string&>& ValueChanged() { return valueChanged_; }

    // Used by the node when its data is (re)read.
    void Assign(bool exists, std::string value) {
        bool changed = exists != exists_ || value != value_;
        exists_ = exists;
        value_ = std::move(value);
        if (changed) valueChanged_.Invoke(value_);
    }

private:
    std::string path_;
    bool exists_ = false;
    std::string value_;
    engine::Event<const std::string&> valueChanged_;
};

}  // namespace Lumenor::Configuration
