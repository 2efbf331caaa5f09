#pragma once
// The categories of one log call: explicit ones given by the caller and, when a rule needs
// them, the dotted prefixes of the calling function's qualified name ("Lumenor",
// "Lumenor.Assets", "Lumenor.Assets.Cache", "Lumenor.Assets.Cache.Run" for a method Run of
// Lumenor::Assets::Cache). Names are worked out once per function and thread and reused.

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace Lumenor::FilteredLogger {

// The dotted name of a function as std::source_location::function_name() spells it, with the
// positions where its categories end. Empty when no qualified name can be read from it.
struct CallerName {
    std::string dotted;               // "Lumenor.Assets.Cache.Run"
    std::string className;            // "Lumenor.Assets.Cache" (may be empty)
    std::vector<std::uint16_t> ends;  // category i is dotted.substr(0, ends[i])

    static CallerName Parse(std::string_view functionName);
};

class Categories {
public:
    // No categories (absent).
    Categories() = default;
    // The caller's own categories (present, possibly empty).
    explicit Categories(std::vector<std::string> given) : present_(true), given_(std::move(given)) {}

    bool present() const { return present_; }
    std::size_t size() const { return given_.size() + (generated_ ? generated_->ends.size() : 0); }
    std::string_view operator[](std::size_t i) const {
        if (i < given_.size()) return given_[i];
        i -= given_.size();
        return std::string_view(generated_->dotted).substr(0, generated_->ends[i]);
    }

    // Appends the categories of `caller` (nothing when its name cannot be read or it is one of
    // `skippedClasses`, the logger's own classes). The categories become present when any
    // were added.
    void Generate(const std::source_location& caller, std::string_view skippedClass1,
                  std::string_view skippedClass2);

private:
    bool present_ = false;
    std::vector<std::string> given_;
    const CallerName* generated_ = nullptr;  // owned by the calling thread's cache
};

}  // namespace Lumenor::FilteredLogger
