// Component declarations that would go silently wrong stop the program at start-up instead.
// Each case registers its broken declaration inside a death test, so the process's registry
// stays as the program declared it.
#include <gtest/gtest.h>

#include "engine/core/Behaviour.h"
#include "engine/data/FieldCodec.h"

using namespace engine;

namespace {

struct Plate : Behaviour {
    int number = 0;
    float weight = 0;
};
struct HeavyPlate : Plate {
    int number2 = 0;
};

void DeclarePlate(TypeInfo& type) { type.Field("number", &Plate::number); }

void DeclareNumberTwice(TypeInfo& type) {
    type.Field("number", &Plate::number);
    type.Field("number", &Plate::weight);
}
void DeclareNumberAgain(TypeInfo& type) { type.Field("number", &HeavyPlate::number2); }

using PlateRegistrar = TypeRegistrar<Plate, Behaviour>;
using HeavyPlateRegistrar = TypeRegistrar<HeavyPlate, Plate>;
using MisdeclaredHeavyPlateRegistrar = TypeRegistrar<HeavyPlate, Behaviour>;

TEST(TypeInfoDeathTest, ADuplicateTypeNameNamesBothClasses) {
    EXPECT_DEATH(
        {
            PlateRegistrar first("TypeInfoTestPlate", &DeclarePlate);
            HeavyPlateRegistrar second("TypeInfoTestPlate", nullptr);
        },
        "component type name 'TypeInfoTestPlate' is declared by both .*Plate and .*HeavyPlate");
}

TEST(TypeInfoDeathTest, AFieldNameDeclaredTwiceByOneTypeOrAgainBelowItsTypeStopsTheProgram) {
    EXPECT_DEATH(
        {
            PlateRegistrar r("TypeInfoTestPlate", &DeclareNumberTwice);
        },
        "component type 'TypeInfoTestPlate' declares field 'number' twice");
    EXPECT_DEATH(
        {
            PlateRegistrar base("TypeInfoTestPlate", &DeclarePlate);
            HeavyPlateRegistrar derived("TypeInfoTestHeavyPlate", &DeclareNumberAgain);
            TypeInfo::VerifyDeclarations();
        },
        "field 'number' of component type 'TypeInfoTestHeavyPlate' is declared already by its base "
        "'TypeInfoTestPlate'");
}

TEST(TypeInfoDeathTest, ABaseChainThatSkipsARegisteredBaseStopsTheProgram) {
    EXPECT_DEATH(
        {
            PlateRegistrar base("TypeInfoTestPlate", &DeclarePlate);
            // HeavyPlate derives from Plate, but its declaration names Behaviour.
            MisdeclaredHeavyPlateRegistrar derived("TypeInfoTestHeavyPlate", nullptr);
            TypeInfo::VerifyDeclarations();
        },
        "'TypeInfoTestHeavyPlate' derives from 'TypeInfoTestPlate', but its declaration's base chain "
        "\\(TypeInfoTestHeavyPlate -> engine::Behaviour\\) misses it");
}

TEST(TypeInfoTest, TheProgramsOwnDeclarationsAreSound) {
    EXPECT_EQ(TypeInfo::CheckDeclarations(), std::vector<std::string>{});
}

}  // namespace
