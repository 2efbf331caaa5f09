/*
 * Checks how a function's signature turns into log categories. Written-out signatures go through
 * CallerName::Parse, which yields one dotted name and the end of each prefix in it, and the
 * resulting prefixes are compared. Two further tests hand a real source location to Categories, so
 * the running compiler's own spelling is covered too.
 */
#include <gtest/gtest.h>

#include "sdk/logging/Categories.h"

using Lumenor::FilteredLogger::CallerName;
using Lumenor::FilteredLogger::Categories;

namespace Lumenor::Assets {
template <class T>
struct Box {
    // Taken inside the body, the location names Where itself as a member of a template.
    static std::source_location Where() { return std::source_location::current(); }
};
}  // namespace Lumenor::Assets

namespace {

// Each end is a length counted from the start: for "Lumenor.Assets" the ends 7 and 14 give
// "Lumenor" and "Lumenor.Assets".
std::vector<std::string> CategoriesOf(std::string_view functionName) {
    CallerName name = CallerName::Parse(functionName);
    std::vector<std::string> out;
    for (auto end : name.ends) out.push_back(name.dotted.substr(0, end));
    return out;
}

// Return types, parameters, template arguments and lambda suffixes drop out. Names under Lumenor
// keep the method as last category, other classes stop at the class, and a free function stands
// for itself.
TEST(CallerNameTest, QualifiedNamesBecomeDottedPrefixes) {
    using V = std::vector<std::string>;
    struct Case {
        const char* function;
        V categories;
    };
    const Case cases[] = {
        {"void Lumenor::Assets::Cache::Run()",
         {"Lumenor", "Lumenor.Assets", "Lumenor.Assets.Cache", "Lumenor.Assets.Cache.Run"}},
        {"static std::vector<int> Lumenor::Assets::Cache::Find(const std::string&, int)",
         {"Lumenor", "Lumenor.Assets", "Lumenor.Assets.Cache", "Lumenor.Assets.Cache.Find"}},
        {"void Lumenor::Box<T>::Get() const [with T = std::map<int, int>]",
         {"Lumenor", "Lumenor.Box", "Lumenor.Box.Get"}},
        {"Lumenor::Privacy::ConsentService::Ask(int)::<lambda()>",
         {"Lumenor", "Lumenor.Privacy", "Lumenor.Privacy.ConsentService",
          "Lumenor.Privacy.ConsentService.Ask"}},
        {"void {anonymous}::Helper::Step()", {"Helper"}},
        {"void (anonymous namespace)::Helper::Step()", {"Helper"}},
        {"void Cache::Run()", {"Cache"}},
        {"int main()", {"main"}},
        {"const char* Lumenor::Text::Name()", {"Lumenor", "Lumenor.Text", "Lumenor.Text.Name"}},
        {"void Lumenor::Ui::Button::operator()(int)",
         {"Lumenor", "Lumenor.Ui", "Lumenor.Ui.Button", "Lumenor.Ui.Button.operator()"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(CategoriesOf(c.function), c.categories) << c.function;
}

TEST(CallerNameTest, CompilerSpellingOfARealFunctionIsUnderstood) {
    Categories categories;
    categories.Generate(Lumenor::Assets::Box<int>::Where(), "Lumenor.Log", "Lumenor.FilteredLogger.Logger");
    ASSERT_TRUE(categories.present());
    ASSERT_EQ(categories.size(), 4u);
    EXPECT_EQ(categories[3], "Lumenor.Assets.Box.Where");
}

// The caller lies in the class named by the second argument, so nothing is generated.
TEST(CallerNameTest, LoggerOwnClassesGenerateNothing) {
    Categories categories;
    categories.Generate(Lumenor::Assets::Box<int>::Where(), "Lumenor.Assets.Box", "");
    EXPECT_FALSE(categories.present());
}

}  // namespace
