#pragma once
// The player's balances. All three are created together on first use (writing "0" for a
// balance the store does not hold yet) and live until the runtime is torn down.

#include <memory>

#include "engine/core/ClassState.h"
#include "game/core/BaseCurrency.h"

class Currencies {
public:
    static Money& money();
    static Gems& gems();
    static Energy& energy();

private:
    struct Holder {
        Money money;
        Gems gems;
        Energy energy;
    };
    static Holder& holder();
    static inline std::unique_ptr<Holder> holder_;
    static inline engine::ClassState resetStatics{[] { holder_.reset(); }};
};
