/*
 * Builds the holder on first access, so all accessors return references into one shared object.
 */
#include "game/core/Currencies.h"

Currencies::Holder& Currencies::holder() {
    if (!holder_) holder_ = std::make_unique<Holder>();
    return *holder_;
}

Money& Currencies::money() {
    return holder().money;
}
Gems& Currencies::gems() {
    return holder().gems;
}
Energy& Currencies::energy() {
    return holder().energy;
}
