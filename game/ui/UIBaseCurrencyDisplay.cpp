/*
 * Moves displayMoney towards the balance and writes it to the labels. The money and gem displays
 * choose their currency before the base Awake runs, Start adopts the balance without counting, and
 * Update then closes later gaps by counting or jumping, depending on the direction.
 */
#include "game/ui/UIBaseCurrencyDisplay.h"

#include "engine/core/Time.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Text.h"
#include "game/core/BaseCurrency.h"
#include "game/core/Currencies.h"
#include "game/core/Currency.h"

ENGINE_COMPONENT(UIBaseCurrencyDisplay, engine::Behaviour) {
    ENGINE_FIELD(numberBehaviour);
    ENGINE_FIELD(countSpeed);
}
ENGINE_COMPONENT(UIMoneyDisplay, UIBaseCurrencyDisplay) {}
ENGINE_COMPONENT(UIGemDisplay, UIBaseCurrencyDisplay) {}

void UIBaseCurrencyDisplay::Awake() {
    for (engine::Text* t : GetComponentsInChildren<engine::Text>(true)) text.emplace_back(t);
    // The subscription goes with the display (Component::Subscribe).
    if (currency && numberBehaviour == NumberBehaviour::INSTANT)
        Subscribe(currency->onChanged, &UIBaseCurrencyDisplay::RefreshInstant);
}

void UIBaseCurrencyDisplay::Start() {
    if (!currency) return;
    displayMoney = currency->amount();
    Refresh();
}

void UIBaseCurrencyDisplay::RefreshInstant() {
    if (!currency) return;
    displayMoney = currency->amount();
    Refresh();
}

void UIBaseCurrencyDisplay::Refresh() {
    const std::string shown = Currency::Format(displayMoney, 2, true);
    for (auto& t : text)
        if (t) t->SetText(shown);
}

// INSTANT matches neither direction, so Update jumps straight to the balance for it.
bool UIBaseCurrencyDisplay::Counts(bool adding) const {
    return numberBehaviour == NumberBehaviour::COUNT_BOTH ||
           numberBehaviour ==
               (adding ? NumberBehaviour::COUNT_WHEN_ADDING : NumberBehaviour::COUNT_WHEN_SPENDING);
}

void UIBaseCurrencyDisplay::Update() {
    if (!currency) return;
    const double a = currency->amount();
    // With countSpeed 5 and a frame of 0.02 s the step is 0.1, so a gap of 100 shrinks to 90, then
    // 81. A frame longer than 0.2 s gives a step above 1, which would overshoot without the clamps
    // below.
    const double step = static_cast<double>(engine::Time::deltaTime()) * static_cast<double>(countSpeed);
    if (displayMoney < a) {
        if (Counts(true)) {
            displayMoney += (a - displayMoney) * step;
            if (displayMoney > a) displayMoney = a;
        } else {
            displayMoney = a;
        }
    }
    // The branch above ends at or below the balance, so the two directions cannot both run in one
    // frame.
    if (displayMoney > a) {
        if (Counts(false)) {
            displayMoney += (a - displayMoney) * step;
            if (displayMoney < a) displayMoney = a;
        } else {
            displayMoney = a;
        }
    }
    // Labels are formatted only when the number has moved; the initial -1 makes the first pass
    // differ from a balance of zero or more.
    if (displayMoney != lastDisplayMoney) {
        lastDisplayMoney = displayMoney;
        Refresh();
    }
}

void UIMoneyDisplay::Awake() {
    // Has to come first: the base Awake subscribes only if a currency is set.
    currency = &Currencies::money();
    UIBaseCurrencyDisplay::Awake();
}

void UIGemDisplay::Awake() {
    currency = &Currencies::gems();
    UIBaseCurrencyDisplay::Awake();
}
