/*
 * Show announces one level and lists the cars it unlocks, replacing the entries left from the
 * previous announcement, and writes the same car names to the trace. The continue button merely
 * disables the buttons and hides the screen; the entries stay until the next Show with a level.
 */
#include "game/ui/UINewLevelScreen.h"

#include "engine/core/Object.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldCodec.h"
#include "game/core/Level.h"
#include "game/vehicles/CarData.h"

ENGINE_COMPONENT(UINewLevelScreen, UIBaseScreen) {
    ENGINE_FIELD(title);
    ENGINE_FIELD(listItem);
    ENGINE_FIELD(items);
    ENGINE_FIELD(continueButton);
    type.Method("OnClickContinue", &UINewLevelScreen::OnClickContinue);
}

void UINewLevelScreen::Awake() {
    instance = this;
    if (listItem) listItem->gameObject()->SetActive(false);
    if (continueButton) Subscribe(continueButton->onClick, &UINewLevelScreen::OnClickContinue);
    UIBaseScreen::Awake();
}

void UINewLevelScreen::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void UINewLevelScreen::Show(Level* level) {
    UIBaseScreen::Show();
    EnableButtons(true);
    // A null level still brings the screen up, but the title and entries keep what they had and no
    // trace is written.
    if (!level) return;
    const std::string& levelName = level->gameObject()->name();
    if (title) title->SetText(levelName + " Unlocked");
    for (auto& item : items)
        if (item) engine::Object::Destroy(item->gameObject());
    items.clear();
    // Made as an array from the start: a default json value is null, so a level without cars would
    // otherwise be traced as null and not as [].
    nlohmann::json cars = nlohmann::json::array();
    if (listItem) {
        engine::Transform* parent = listItem->transform()->parent();
        for (const auto& car : level->unlockCars) {
            // Empty references are skipped before anything is copied, which keeps the entries and
            // the traced names in step.
            if (!car) continue;
            UICarUnlockItem* item = engine::Object::Instantiate(listItem.get(), parent);
            engine::Transform* t = item->transform();
            t->SetLocalPosition(engine::Vector3::zero());
            t->SetLocalRotation(engine::Quaternion::identity());
            t->SetLocalScale(engine::Vector3::one());
            item->gameObject()->SetActive(true);
            item->Refresh(car.get());
            items.emplace_back(item);
            cars.push_back(car->carName);
        }
    }
    engine::Trace::Write("new_level", {{"level", levelName}, {"cars", cars}});
}

void UINewLevelScreen::OnClickContinue() {
    EnableButtons(false);
    Hide();
}
