/*
 * Puts one amount of money on two labels: SetMoney formats it and hands the text to SetText, which
 * skips a label that is not set.
 */
#include "game/ui/UICarDamageMoneyDisplay.h"

#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Text.h"
#include "game/core/Currency.h"

ENGINE_COMPONENT(UICarDamageMoneyDisplay, engine::Behaviour) {
    ENGINE_FIELD(dummyText);
    ENGINE_FIELD(moneyText);
}

void UICarDamageMoneyDisplay::SetMoney(double amount) {
    SetText(Currency::Format(amount, 2, true));
}

void UICarDamageMoneyDisplay::SetText(const std::string& text) {
    if (dummyText) dummyText->SetText(text);
    if (moneyText) moneyText->SetText(text);
}
