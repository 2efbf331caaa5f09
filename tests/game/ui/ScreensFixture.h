#pragma once
// A crash-arena scene reduced to what the result screens talk to: the placement controllers of
// ControllersFixture (a provider whose fill the test sets, the test raising the facade's outcome
// events as the provider would; or, when asked, the simulated ad network with consent granted),
// a level manager with three maps, the post-crash camera holding the attempt's money, and
// screens built the way scene data builds them: inactive, designer fields set, then activated.

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/data/Content.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/cameras/PostCrashCamera.h"
#include "game/core/Currencies.h"
#include "game/core/GameEvents.h"
#include "game/core/LevelManager.h"
#include "game/ui/UIBaseScreen.h"
#include "tests/sdk/controllers/ControllersFixture.h"

// In each test program's own unnamed namespace, as the controllers' fixture it builds on.
namespace {

class ScreensFixture : public ControllersFixture {
protected:
    engine::GameObject* canvas = nullptr;
    LevelManager* levelManager = nullptr;
    std::vector<Level*> levels;
    PostCrashCamera* postCrash = nullptr;

    void SetUp() override {
        ControllersFixture::SetUp();
        engine::Content::SetDirectory(CRASHCAR_SOURCE_DIR "/content");  // the screens' animations
        StartRun();
    }
    void TearDown() override {
        ControllersFixture::TearDown();
        engine::Content::SetDirectory("");
    }

    // A fresh run of the game over the same stored settings; `network` (with consent granted)
    // sets up the simulated ad network instead of the fixture's provider.
    void StartRun(const nlohmann::json& network = nullptr) {
        TestAdsNetwork::ResetSettings({});
        Start(network.is_null() ? ConsentStatus::Unknown : ConsentStatus::Granted, network);
        postCrash = engine::GameObject::Create("PostCrashCamera")->AddComponent<PostCrashCamera>();
        BuildLevels();
        canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::RectTransform>();
        levels.clear();
        for (auto& l : levelManager->levels) levels.push_back(l.get());
    }

    // Three maps: "Downtown" (designer-unlocked), "Harbour" (target 1000), "Desert" (target 5000).
    void BuildLevels() {
        engine::GameObject* root = engine::GameObject::Create("Levels");
        root->SetActive(false);
        levelManager = root->AddComponent<LevelManager>();
        const char* names[] = {"Downtown", "Harbour", "Desert"};
        const float targets[] = {0, 1000, 5000};
        for (int i = 0; i < 3; ++i) {
            auto* go = engine::GameObject::Create(names[i], root->transform());
            auto* level = go->AddComponent<Level>();
            level->number = i;
            level->isUnlocked = i == 0;
            level->damageToCause = targets[i];
            level->world = engine::GameObject::Create(std::string(names[i]) + "World", go->transform());
        }
        root->SetActive(true);
    }

    // A button with a label, under `parent`.
    engine::Button* MakeButton(const std::string& name, engine::Transform* parent,
                               const std::string& label = "") {
        engine::GameObject* go = engine::GameObject::Create(name, parent);
        go->AddComponent<engine::RectTransform>();
        auto* button = go->AddComponent<engine::Button>();
        engine::GameObject* text = engine::GameObject::Create("Label", go->transform());
        text->AddComponent<engine::RectTransform>();
        text->AddComponent<engine::Text>()->SetText(label);
        return button;
    }
    engine::Text* MakeText(const std::string& name, engine::Transform* parent) {
        engine::GameObject* go = engine::GameObject::Create(name, parent);
        go->AddComponent<engine::RectTransform>();
        return go->AddComponent<engine::Text>();
    }
    // An inactive screen object with a panel; `Screen` is added, the caller fills its fields
    // and activates the object. `animated` screens run the shipped popup animation, so their
    // hide (and its callback) ends only after its frames.
    template <class Screen>
    Screen* MakeScreen(const std::string& name, bool animated = false) {
        engine::GameObject* go = engine::GameObject::Create(name, canvas->transform());
        go->AddComponent<engine::RectTransform>();
        go->SetActive(false);
        if (animated) {
            std::string error;
            auto controller =
                engine::AnimatorController::Load(engine::Content::Path("anim/ui_popup.json"), &error);
            EXPECT_TRUE(controller) << error;
            go->AddComponent<engine::Animator>()->SetController(controller);
        }
        auto* screen = go->AddComponent<Screen>();
        engine::GameObject* panel = engine::GameObject::Create("Panel", go->transform());
        panel->AddComponent<engine::RectTransform>();
        if (animated) {  // what the popup animation moves
            engine::GameObject::Create("Shade", panel->transform())->AddComponent<engine::CanvasGroup>();
            engine::GameObject::Create("Card", panel->transform())->AddComponent<engine::RectTransform>();
        }
        screen->panel = panel;
        return screen;
    }
    engine::Transform* PanelOf(UIBaseScreen* screen) { return screen->panel->transform(); }

    // Trace lines of one type.
    static std::vector<nlohmann::json> Lines(const std::string& type) {
        std::vector<nlohmann::json> out;
        for (const auto& l : engine::Trace::captured())
            if (l["type"] == type) out.push_back(l);
        return out;
    }
    // The "currency" lines for money: one per change of the balance.
    static int MoneyChanges() {
        int n = 0;
        for (const auto& l : Lines("currency"))
            if (l["id"] == "money") ++n;
        return n;
    }
    static int Resets() {
        int n = 0;
        for (const auto& l : Lines("hub"))
            if (l["event"] == "onReset") ++n;
        return n;
    }
};

}  // namespace
