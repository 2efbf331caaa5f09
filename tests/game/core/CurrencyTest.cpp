/*
 * Pins down how amounts become display text, how numbers are written and read back, and how
 * balances live in the settings store. The formatting and parsing tests compare plain calls with
 * fixed texts and need no runtime. The balance tests hold an engine runtime, because a balance is
 * created on first use from its stored text and saved as text when it changes. Order therefore
 * matters: a stored value set after the balance was first touched goes unseen.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/storage/Settings.h"
#include "game/core/Currencies.h"
#include "game/core/Currency.h"
#include "game/core/NumberText.h"

namespace {

struct FormatCase {
    double value;
    const char* text;
};

TEST(CurrencyFormat, MoneyTextsWithTwoDecimalsAndSymbol) {
    // The suffix is chosen from the unrounded value and rounding comes after it. So 999.6 gets no
    // suffix and rounds to $1,000, and 999999 keeps k: 999999 / 1000 = 999.999, which becomes 1000
    // at two decimals.
    const FormatCase cases[] = {
        {0, "$0"},
        {950, "$950"},
        {999, "$999"},
        {999.4, "$999"},
        {999.6, "$1,000"},  // below the threshold: whole number, grouped
        {1000, "$1k"},
        {1234, "$1.23k"},
        {1235, "$1.24k"},  // 123.5 -> 124 (even)
        {1225, "$1.22k"},  // 122.5 -> 122 (even)
        {1500, "$1.5k"},
        {2000, "$2k"},
        {999999, "$1000k"},  // 99999.9 -> 100000
        {2500000, "$2.5M"},
        {1e9, "$1B"},
        {1e12, "$1T"},
        {1e15, "$1Qd"},
        {1.5e18, "$1.5Qi"},
        {1e60, "$1Nod"},
        {1.234e63, "$1234Nod"},  // nothing above the last suffix
        {-5000, "$-5,000"},      // negatives never take a suffix
        {-0.4, "$0"},
        {-1234567.5, "$-1,234,568"},
        {2.5, "$3"},  // "n0" rounds halves away from zero
        {0.5, "$1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Currency::Format(c.value, 2, true), c.text) << c.value;
}

TEST(CurrencyFormat, DecimalPlacesAndSymbolSwitch) {
    EXPECT_EQ(Currency::Format(1234, 0, false), "1k");
    EXPECT_EQ(Currency::Format(1234, 1, true), "$1.2k");
    EXPECT_EQ(Currency::Format(1234567, 3, true), "$1.235M");
    EXPECT_EQ(Currency::Format(12345, 2, false), "12.34k");  // 1234.5 -> 1234 (even)
}

TEST(CurrencySuffix, SuffixAndMultiplierTable) {
    EXPECT_EQ(Currency::GetSuffix(999), "");
    EXPECT_EQ(Currency::GetSuffix(-5000), "");
    EXPECT_EQ(Currency::GetSuffix(1000), "k");
    EXPECT_EQ(Currency::GetSuffix(999999), "k");
    EXPECT_EQ(Currency::GetSuffix(1e6), "M");
    EXPECT_EQ(Currency::GetSuffix(3e33), "Dc");
    EXPECT_EQ(Currency::GetSuffix(1e70), "Nod");

    // Lookup is by exact text: an unknown suffix, the empty one and a capital K yield 1, so
    // multiplying by the result leaves a number unchanged.
    const std::pair<const char*, double> multipliers[] = {
        {"k", 1e3},    {"M", 1e6},    {"B", 1e9}, {"T", 1e12}, {"Qd", 1e15},
        {"Qud", 1e45}, {"Nod", 1e60}, {"x", 1},   {"", 1},     {"K", 1},
    };
    for (auto [s, m] : multipliers) EXPECT_EQ(Currency::GetSuffixMultiplier(s), m) << s;
    // Every suffix maps back to the power Format divides by.
    for (size_t k = 0; k < Currency::suffixes.size(); ++k) {
        double m = Currency::GetSuffixMultiplier(Currency::suffixes[k]);
        EXPECT_EQ(Currency::GetSuffix(m), Currency::suffixes[k]);
        // Just below a power the previous suffix applies: for M, 1e6 * 0.999 = 999000 still gives
        // k, and for k at index 0, 999 gives no suffix.
        EXPECT_EQ(Currency::GetSuffix(m * 0.999), k == 0 ? "" : Currency::suffixes[k - 1]);
    }
}

TEST(NumberText, DefaultTextsOfDoublesAndFloats) {
    // Fifteen significant digits are kept and trailing zeros dropped. Nonzero magnitudes from
    // 0.0001 to below 1E+15 stay in plain notation; outside that range the exponent form takes
    // over. Negative zero loses its sign.
    const std::pair<double, const char*> doubles[] = {
        {0, "0"},
        {-0.0, "0"},
        {1.5, "1.5"},
        {2, "2"},
        {1.23, "1.23"},
        {0.1 + 0.2, "0.3"},  // 15 digits hide the binary error
        {123456789012345, "123456789012345"},
        {1e15, "1E+15"},
        {1234567890123456, "1.23456789012346E+15"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {-2.5e-7, "-2.5E-07"},
        {1e100, "1E+100"},
        {12345678901234.5, "12345678901234.5"},
        {99999999999999.99, "100000000000000"},  // 99999999999999.984 to 15 digits
        {999999999999999.9, "1E+15"},            // rounding carries into a new digit
    };
    for (auto [v, t] : doubles) EXPECT_EQ(NumberText::FromDouble(v), t) << v;
    EXPECT_EQ(NumberText::FromFloat(300.f), "300");
    EXPECT_EQ(NumberText::FromFloat(0.5f), "0.5");
    EXPECT_EQ(NumberText::FromFloat(0.1f * 3.f), "0.3");
    // A float keeps seven significant digits, so the eight of 12345678 round to 1.234568 in
    // exponent form.
    EXPECT_EQ(NumberText::FromFloat(12345678.f), "1.234568E+07");
    EXPECT_EQ(NumberText::Grouped(1234567890123456789.0), "1,234,567,890,123,460,000");
}

TEST(NumberText, ParseAcceptsWhatIsWrittenAndRejectsTheRest) {
    double v = -1;
    // RoundTrip has to keep the digits a double needs. 1234567890123456 has 16, so the 15-digit
    // default text would read back as 1234567890123460.
    for (double x : {0.0, 1.0, -5.0, 123456789.0, 1e15, 1234567890123456.0, 3e300}) {
        ASSERT_TRUE(NumberText::Parse(NumberText::RoundTrip(x), v)) << x;
        EXPECT_EQ(v, x);
    }
    EXPECT_TRUE(NumberText::Parse(" +42 ", v));
    EXPECT_EQ(v, 42);
    EXPECT_TRUE(NumberText::Parse("1.5E+15", v));
    EXPECT_EQ(v, 1.5e15);
    // Grouped text such as 1,000 is refused, so it cannot serve as stored text. 1e400 exceeds the
    // range of a double and is refused instead of turning into infinity.
    for (const char* bad : {"", " ", "abc", "12abc", "1,000", "--1", "inf", "nan", "1e400"})
        EXPECT_FALSE(NumberText::Parse(bad, v)) << bad;
}

// Each test gets a new runtime, and with it an empty store and balances that are not created yet.
class CurrencyStore : public ::testing::Test {
protected:
    engine::Runtime rt;
};

TEST_F(CurrencyStore, FirstUseWritesZeroTextsInOrder) {
    // Has to come before any use of Currencies, since that first use writes the keys.
    EXPECT_FALSE(engine::Settings::HasKey("money"));
    EXPECT_EQ(Currencies::gems().amount(), 0);  // any first use creates all three
    for (const char* key : {"money", "gems", "energy"}) {
        EXPECT_TRUE(engine::Settings::HasKey(key));
        EXPECT_EQ(engine::Settings::GetString(key, "missing"), "0");
    }
    EXPECT_EQ(Currencies::money().amount(), 0);
}

TEST_F(CurrencyStore, ExistingEntryIsKeptAndReadOnce) {
    engine::Settings::SetString("money", "1500");
    EXPECT_EQ(Currencies::money().amount(), 1500);
    engine::Settings::SetString("money", "7");  // behind the balance's back: not seen
    EXPECT_EQ(Currencies::money().amount(), 1500);
}

TEST_F(CurrencyStore, AddSetAndAffordRoundUp) {
    BaseCurrency& money = Currencies::money();
    int changes = 0;
    money.onChanged.Add([&] { ++changes; });

    money.Add(0.2);  // ceiling: adds 1
    EXPECT_EQ(money.amount(), 1);
    money.Add(-0.5);  // ceiling of -0.5 is 0: nothing spent
    EXPECT_EQ(money.amount(), 1);
    money.Add(98);
    EXPECT_EQ(money.amount(), 99);
    EXPECT_FALSE(money.CanAfford(99.1));
    EXPECT_TRUE(money.CanAfford(99));
    // Rounding up moves negatives towards zero: -337.5 becomes -337, and 99 - 337 = -238.
    money.Add(-337.5);  // spending 337.5 takes 337 (may go below zero)
    EXPECT_EQ(money.amount(), -238);
    EXPECT_EQ(engine::Settings::GetString("money"), "-238");
    // The second argument silences onChanged but nothing else: 12.01 still rounds up to 13 and is
    // stored.
    money.Set(12.01, true);
    EXPECT_EQ(money.amount(), 13);
    // The four raises are the four Add calls, including the one of -0.5 that left the balance at
    // 1.
    EXPECT_EQ(changes, 4);  // the silent Set raised nothing
    EXPECT_EQ(engine::Settings::GetString("money"), "13");
}

TEST_F(CurrencyStore, LargeBalancesSurviveTheStoreExactly) {
    Currencies::money().Set(1234567890123456.0);
    EXPECT_EQ(engine::Settings::GetString("money"), "1234567890123456");
    Currencies::money().Set(5e20);
    EXPECT_EQ(engine::Settings::GetString("money"), "5E+20");
    double v = 0;
    ASSERT_TRUE(NumberText::Parse(engine::Settings::GetString("money"), v));
    EXPECT_EQ(v, 5e20);
}

TEST_F(CurrencyStore, UnreadableStoredTextCountsFromZero) {
    engine::Settings::SetString("money", "lots");
    EXPECT_EQ(Currencies::money().amount(), 0);
    // The next change replaces the unreadable text: 0 + 5 is stored as 5.
    Currencies::money().Add(5);
    EXPECT_EQ(engine::Settings::GetString("money"), "5");
}

TEST_F(CurrencyStore, ChangesAreTraced) {
    engine::Trace::StartCapture();
    Currencies::money().Add(10);
    Currencies::gems().Set(3);
    const auto& lines = engine::Trace::captured();
    std::vector<nlohmann::json> currency;
    for (const auto& l : lines)
        if (l["type"] == "currency") currency.push_back(l);
    ASSERT_EQ(currency.size(), 2u);
    EXPECT_EQ(currency[0]["id"], "money");
    EXPECT_EQ(currency[0]["amount"], 10.0);
    EXPECT_EQ(currency[0]["delta"], 10.0);
    EXPECT_EQ(currency[1]["id"], "gems");
    engine::Trace::StopCapture();
}

TEST(CurrencyRuntime, AFreshRuntimeReadsTheStoreAgain) {
    {
        engine::Runtime rt;
        engine::Settings::SetString("money", "40");
        EXPECT_EQ(Currencies::money().amount(), 40);
    }
    engine::Runtime rt;  // in-memory store: empty again, and the balance is created anew
    EXPECT_EQ(Currencies::money().amount(), 0);
}

}  // namespace
