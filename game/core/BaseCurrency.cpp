#include "game/core/BaseCurrency.h"

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/core/Trace.h"
#include "engine/storage/Settings.h"
#include "game/core/NumberText.h"

BaseCurrency::BaseCurrency(std::string id_, double defaultAmount) : id(std::move(id_)) {
    if (!engine::Settings::HasKey(id)) engine::Settings::SetString(id, NumberText::RoundTrip(defaultAmount));
}

double BaseCurrency::amount() {
    if (dirty) {
        const std::string text = engine::Settings::GetString(id, "0");
        double value = 0;
        if (!NumberText::Parse(text, value)) {
            // Only a store edited by hand gets here; the balance counts from zero instead of
            // stopping the game, and the entry is replaced at the next change.
            engine::Debug::LogError("stored balance '" + id + "' is not a number: \"" + text + "\"; using 0");
            value = 0;
        }
        _cachedAmount = value;
        dirty = false;
    }
    return _cachedAmount;
}

void BaseCurrency::Add(double amt, bool noEvent) {
    const double delta = std::ceil(amt);
    Store(delta + amount(), delta, noEvent);
}

void BaseCurrency::Set(double amt, bool noEvent) {
    const double value = std::ceil(amt);
    const double before = amount();
    Store(value, value - before, noEvent);
}

bool BaseCurrency::CanAfford(double amt) {
    return amount() >= std::ceil(amt);
}

void BaseCurrency::Store(double value, double delta, bool noEvent) {
    // The round-trip text: a balance written is read back as the same whole number, also
    // beyond 15 significant digits.
    engine::Settings::SetString(id, NumberText::RoundTrip(value));
    _cachedAmount = value;
    dirty = false;
    engine::Trace::Write("currency", {{"id", id}, {"amount", value}, {"delta", delta}});
    if (!noEvent) onChanged.Invoke();
}
