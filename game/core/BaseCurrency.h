#pragma once
// A balance kept in the stored settings: whole numbers in 64-bit floats, written as number texts
// (text entries, so balances beyond the 32-bit integer range are held). Every amount written is
// first rounded up to a whole number. The stored text is read once; later reads use the cache.
// Each change writes a "currency" trace line: {"id", "amount", "delta"}.

#include <string>

#include "engine/core/Event.h"

class BaseCurrency {
public:
    BaseCurrency(std::string id, double defaultAmount);
    virtual ~BaseCurrency() = default;
    BaseCurrency(const BaseCurrency&) = delete;
    BaseCurrency& operator=(const BaseCurrency&) = delete;

    // Raised after every change made through Add or Set (unless asked not to).
    engine::Event<> onChanged;
    std::string id;

    double amount();
    // Adds ceiling(amt); a negative amount spends. Callers test CanAfford first: the balance is
    // not kept from going below zero here.
    void Add(double amt, bool noEvent = false);
    void Set(double amt, bool noEvent = false);
    bool CanAfford(double amt);

protected:
    double _cachedAmount = 0;
    bool dirty = true;

private:
    void Store(double value, double delta, bool noEvent);
};

class Money : public BaseCurrency {
public:
    Money() : BaseCurrency("money", 0) {}
};

class Gems : public BaseCurrency {
public:
    Gems() : BaseCurrency("gems", 0) {}
};

class Energy : public BaseCurrency {
public:
    Energy() : BaseCurrency("energy", 0) {}
};
