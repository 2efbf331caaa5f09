/*
 * Tests looking up, creating and listing classes by name through ReflectionUtility. The static
 * registration objects below tie the shape types to names, former names and, for Triangle, a
 * module; being at namespace scope, they are constructed before the tests run. The tests then
 * query that shared registry and change nothing in it.
 */
#include <gtest/gtest.h>

#include "sdk/logging/ILoggerOutput.h"
#include "sdk/utility/Exceptions.h"
#include "sdk/utility/ReflectionUtility.h"

using Lumenor::Utility::ClassRegistration;
using Lumenor::Utility::InterfaceRegistration;
using Lumenor::Utility::ReflectionUtility;
using Lumenor::Utility::Type;

namespace reflection {
struct IShape {
    virtual ~IShape() = default;
    virtual int Sides() const = 0;
};
struct Square : IShape {
    int Sides() const override { return 4; }
};
// Leaves Sides pure, so the type is registered but cannot be instantiated.
struct AbstractShape : IShape {};
struct Triangle : AbstractShape {
    int Sides() const override { return 3; }
};
// Without a default constructor it is listed among the inheriting types, yet CreateInstance
// returns null for it.
struct NeedsArgument : IShape {
    explicit NeedsArgument(int n) : n(n) {}
    int Sides() const override { return n; }
    int n;
};
}  // namespace reflection

using namespace reflection;
static const InterfaceRegistration<IShape> shapeInterface{"Tests.Shapes.IShape"};
static const ClassRegistration<Square, IShape> square{"Tests.Shapes.Square", {{"Tests.OldShapes.Quad"}}};
static const ClassRegistration<AbstractShape, IShape> abstractShape{"Tests.Shapes.AbstractShape"};
// The former name carries a module and version, but a lookup by the bare Tests.OldShapes.Tri must
// still find the class. The last argument is the module that the filter test selects by.
static const ClassRegistration<Triangle, AbstractShape, IShape> triangle{
    "Tests.Shapes.Triangle",
    {{"Tests.OldShapes.Tri, OldModule, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null"}},
    "shapes"};
static const ClassRegistration<NeedsArgument, IShape> needsArgument{"Tests.Shapes.NeedsArgument"};

namespace {

TEST(ReflectionTest, ClassesAreFoundByNameFormerNameAndModuleQualifiedName) {
    EXPECT_EQ(ReflectionUtility::GetTypeIncludingFormerNames("Tests.Shapes.Square"), &Type::Of<Square>());
    EXPECT_EQ(ReflectionUtility::GetTypeIncludingFormerNames("Tests.OldShapes.Quad"), &Type::Of<Square>());
    EXPECT_EQ(ReflectionUtility::GetTypeIncludingFormerNames("Tests.OldShapes.Tri"), &Type::Of<Triangle>());
    // Everything after the first comma is ignored here: neither the module nor the version has to
    // match the registration.
    EXPECT_EQ(ReflectionUtility::GetTypeIncludingFormerNames(
                  "Tests.Shapes.Square, Game, Version=1.0.0.0, Culture=neutral, PublicKeyToken=abc123"),
              &Type::Of<Square>());
    EXPECT_EQ(ReflectionUtility::GetTypeIncludingFormerNames("Tests.Shapes.Circle"), nullptr);
    EXPECT_EQ(ReflectionUtility::GetTypeIncludingFormerNames(""), nullptr);
    EXPECT_EQ(ReflectionUtility::GetTypeIncludingFormerNames("Tests.Shapes.Square[]"), nullptr);
    EXPECT_EQ(Type::Of<Square>().Name(), "Square");
    EXPECT_EQ(Type::Of<Square>().Namespace(), "Tests.Shapes");
    // Stripping drops the version, culture and key token but keeps the module, so the result is
    // still qualified.
    EXPECT_EQ(ReflectionUtility::StripAssemblyFullyQualifiedTypeName(
                  "A.B, Mod, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null"),
              "A.B, Mod");
}

TEST(ReflectionTest, GenericNamesAreReportedThroughTheErrorSwitch) {
    // With no diagnostics node errors are raised, which lets the test catch the complaint about a
    // generic name; other unknown names simply give null.
    Lumenor::Exceptions::Initialize(nullptr);  // raise
    EXPECT_THROW(ReflectionUtility::GetTypeIncludingFormerNames("Tests.Box`1[[System.Int32]]"),
                 std::invalid_argument);
    Lumenor::Exceptions::Deinitialize();
}

TEST(ReflectionTest, InstancesAreMadeOnlyAsWhatTheClassIs) {
    auto shape = ReflectionUtility::CreateInstance<IShape>("Tests.Shapes.Triangle");
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->Sides(), 3);
    EXPECT_EQ(ReflectionUtility::CreateInstance<IShape>("Tests.OldShapes.Quad")->Sides(), 4);
    // Square exists but does not implement the requested interface, so the result is null and not
    // a wrongly typed object.
    EXPECT_EQ(
        ReflectionUtility::CreateInstance<Lumenor::FilteredLogger::ILoggerOutput>("Tests.Shapes.Square"),
        nullptr);
    EXPECT_EQ(ReflectionUtility::CreateInstance<IShape>("Tests.Shapes.AbstractShape"), nullptr);
    EXPECT_EQ(ReflectionUtility::CreateInstance<IShape>("Tests.Shapes.NeedsArgument"), nullptr);
}

TEST(ReflectionTest, InheritingTypesHonourTheFilters) {
    auto names = [](const std::vector<const Type*>& types) {
        std::vector<std::string> out;
        for (auto* t : types) out.push_back(t->FullName());
        return out;
    };
    using V = std::vector<std::string>;
    const Type& base = Type::Of<IShape>();
    // By default the abstract class and the interface itself are left out. The expected lists are
    // in name order, so the order is checked as well.
    EXPECT_EQ(names(ReflectionUtility::GetInheritingTypes(base)),
              (V{"Tests.Shapes.NeedsArgument", "Tests.Shapes.Square", "Tests.Shapes.Triangle"}));
    EXPECT_EQ(names(ReflectionUtility::GetInheritingTypes(base, true, true, {}, nullptr, true)),
              (V{"Tests.Shapes.AbstractShape", "Tests.Shapes.IShape", "Tests.Shapes.NeedsArgument",
                 "Tests.Shapes.Square", "Tests.Shapes.Triangle"}));
    EXPECT_EQ(names(ReflectionUtility::GetInheritingTypes(base, false, false, "shapes")),
              (V{"Tests.Shapes.Triangle"}));
    // Excluding AbstractShape also removes Triangle, which derives from it.
    EXPECT_EQ(
        names(ReflectionUtility::GetInheritingTypes(base, false, false, {}, &Type::Of<AbstractShape>())),
        (V{"Tests.Shapes.NeedsArgument", "Tests.Shapes.Square"}));
}

}  // namespace
