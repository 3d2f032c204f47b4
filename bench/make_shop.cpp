// tallyquill-make-shop: writes a whole, self-consistent shop node as one JSON object on standard
// output, for loading into a store before a benchmark.
//
// The shop's history is first simulated in compact form (who bought what, when, how much was
// paid), then written collection by collection, record by record. Only the compact plan is held
// in memory, so half a million sales need a few tens of megabytes rather than the whole tree.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using std::int64_t;
using std::uint64_t;

// ---------------------------------------------------------------------------------------------
// Randomness. Our own generator and bounded draws, so that a seed gives the same shop with any
// compiler and standard library.

uint64_t splitMix(uint64_t& state)
{
    // The state is stepped through the reference, so successive calls walk on from each other and
    // give successive words. The step is odd, so the state takes all 2^64 values before it
    // repeats, and the wrap-around of unsigned arithmetic is part of the method.
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Four words of state filled from a seed, a stream and an index. Two generators built from the
// same three numbers give the same sequence, which is what lets Catalogue rebuild a product or a
// party from its index instead of storing it. Copying an Rng copies its position too, so the copy
// repeats the draws the original has still to make.
class Rng {
public:
    Rng(uint64_t seed, uint64_t stream, uint64_t index = 0)
    {
        // An index left out is 0 and adds nothing, so a generator for a stream and the one for
        // record 0 of that stream are the same. The four words come from four different states
        // through a one-to-one mixing, so at most one of them can be zero; a state of zeros alone
        // would yield zeros for ever.
        uint64_t s = seed ^ (stream * 0xd1342543de82ef95ULL) ^ (index * 0x9e3779b97f4a7c15ULL);
        for (auto& word : m_s)
            word = splitMix(s);
    }

    uint64_t next()
    {
        // The result and the shifted copy are both taken from the second word before the lines
        // below change it. Moving either of them down, or reordering the exclusive-ors, gives
        // another sequence and so another shop for the same seed.
        const uint64_t result = rotl(m_s[1] * 5, 7) * 9;
        const uint64_t t = m_s[1] << 17;
        m_s[2] ^= m_s[0];
        m_s[3] ^= m_s[1];
        m_s[1] ^= m_s[2];
        m_s[0] ^= m_s[3];
        m_s[2] ^= t;
        m_s[3] = rotl(m_s[3], 45);
        return result;
    }

    // Uniform in [0, n), n > 0.
    uint64_t below(uint64_t n)
    {
        // Draws at or above the largest usable multiple of n are thrown away, so that the
        // remainder favours no value. For n = 10 the maximum ends in 5, so the last six values of
        // the 64-bit range are refused and each digit keeps the same number of chances. A zero n
        // would divide by zero here.
        const uint64_t limit =
            std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % n;
        uint64_t r = next();
        while (r >= limit)
            r = next();
        return r % n;
    }

    // Uniform in [lo, hi].
    int64_t range(int64_t lo, int64_t hi)
    {
        // Both ends can be drawn, so range(5, 80) has 76 outcomes. The caller must keep hi at or
        // above lo: with hi one below lo the width becomes 0, which below() cannot take. Equal
        // ends still use up one draw, so they move the sequence on like other ranges.
        return lo + static_cast<int64_t>(below(static_cast<uint64_t>(hi - lo + 1)));
    }

    // below(100) gives 0 to 99, so 0 is never true and 100 is always true. One draw is spent
    // whatever the answer.
    bool percent(int p) { return below(100) < static_cast<uint64_t>(p); }

    // Skewed towards 0: the product of two uniform draws, so a few entries are picked often.
    uint64_t skewed(uint64_t n)
    {
        // Both draws are at most n - 1, so the result stays under n. With n = 100, draws of 50 and
        // 30 give 15. About a third of the results fall in the first tenth of the range, which is
        // how a few products and buyers come to carry much of the trade.
        const uint64_t a = below(n);
        const uint64_t b = below(n);
        // n stays below 2^32 (options are capped), so the product fits.
        return a * b / n;
    }

    template <typename T, std::size_t N> T pick(const std::array<T, N>& items)
    {
        // The entry is returned by value, so a table of text literals yields a pointer that stays
        // valid. The table must not be empty, because below(0) divides by zero.
        return items[below(N)];
    }

    // Index drawn by integer weights.
    template <std::size_t N> std::size_t weighted(const std::array<int, N>& weights)
    {
        // The weights need not add up to 100, but their sum must be positive. With {70, 20, 10} a
        // draw of 75 is not under 70, becomes 5 after the subtraction and is under 20, so index 1
        // is returned.
        const int total = std::accumulate(weights.begin(), weights.end(), 0);
        int r = static_cast<int>(below(static_cast<uint64_t>(total)));
        for (std::size_t i = 0; i < N; ++i) {
            if (r < weights[i])
                return i;
            r -= weights[i];
        }
        // With weights of zero or more the loop has already returned, since the draw is below
        // their sum; this line gives the function a value on its last path.
        return N - 1;
    }

private:
    // k must lie between 1 and 63: a shift by the full 64 bits is undefined. The calls in next()
    // use 7 and 45.
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::array<uint64_t, 4> m_s{};
};

// Streams of randomness, one per purpose, so that regenerating one record's details never
// disturbs the draws of another.
enum Stream : uint64_t {
    // These numbers go into the seeding of the generators, so renumbering or reordering them
    // changes the shop a given seed produces. Counting starts at 1 because stream 0 would drop out
    // of the seeding formula.
    kCatalogueStream = 1,
    kProductStream,
    kCustomerStream,
    kTimelineStream,
    kSimulationStream,
    kWriteStream,
    kKeyStream, // + collection number
    kMoneyStream,
};

// ---------------------------------------------------------------------------------------------
// Dates. The shop keeps local time; we take it to be UTC+0 (Côte d'Ivoire has no daylight
// saving), so the output does not depend on the time zone of the machine that makes it.

int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // The year is made to start in March, so the leap day comes last and the month lengths follow
    // one formula. For 2026-11-30 the era is 5, the year in it 26 and the day of that year 274, so
    // the day in the era is 9770 and the result 730485 + 9770 - 719468 = 20787 days after
    // 1970-01-01.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int64_t year;
    int64_t month;
    int64_t day;
};

Civil civilFromDays(int64_t z)
{
    // The steps of daysFromCivil backwards. Day 20787 becomes 740255, which is era 5 and day 9770
    // in it; that gives year 26 of the era, day 274 of the March year, month index 8 and day 30,
    // so 2026-11-30. January and February belong to the next calendar year, hence the 1 added at
    // the end.
    z += 719468;
    // Division in C++ rounds towards zero, so a negative day count is lowered by one less than an
    // era first; otherwise days before the starting point would land one era too late.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp + (mp < 10 ? 3 : -9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

constexpr int64_t kDayMs = 86'400'000;

int64_t floorDiv(int64_t a, int64_t b)
{
    // Plain division rounds towards zero, so -1 / 1000 is 0; here it gives -1. localDateText
    // relies on this to get a remainder from 0 upwards for moments before 1970 as well.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Date and time text as the till writes it: milliseconds, then microseconds only when not zero.
std::string localDateText(int64_t epochUs)
{
    // The moment is split into whole milliseconds and the 0 to 999 microseconds over, then into
    // days and the time within the day. A value of 1,500,007 gives 1500 ms and 7 µs, written as
    // 1970-01-01 00:00:01.500007.
    const int64_t ms = floorDiv(epochUs, 1000);
    const int64_t micro = epochUs - ms * 1000;
    const int64_t days = floorDiv(ms, kDayMs);
    const int64_t inDay = ms - days * kDayMs;
    const Civil c = civilFromDays(days);
    char text[40];
    const int n = std::snprintf(
        text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld.%03lld",
        static_cast<long long>(c.year), static_cast<long long>(c.month),
        static_cast<long long>(c.day), static_cast<long long>(inDay / 3'600'000),
        static_cast<long long>(inDay / 60'000 % 60), static_cast<long long>(inDay / 1000 % 60),
        static_cast<long long>(inDay % 1000));
    std::string out(text, static_cast<std::size_t>(n));
    // The three digits are padded with zeros because they continue the fraction: without padding,
    // 7 µs after .500 would read as .5007.
    if (micro != 0) {
        std::snprintf(text, sizeof text, "%03lld", static_cast<long long>(micro));
        out += text;
    }
    return out;
}

std::optional<int64_t> parseDay(std::string_view text)
{
    int y = 0;
    int m = 0;
    int d = 0;
    char tail = 0;
    const std::string copy(text);
    // The trailing %c catches text after the day: "2026-11-30x" converts four fields rather than
    // three and is refused. The widths are upper limits, so "2026-1-5" is accepted.
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3)
        return std::nullopt;
    if (m < 1 || m > 12 || d < 1 || d > 31 || y < 1971 || y > 9999)
        return std::nullopt;
    // The range check lets through days that a month does not have, so the date is converted to a
    // day count and back. 2026-02-30 comes back as the 2nd of March and is refused because the
    // month differs.
    const int64_t days = daysFromCivil(y, m, d);
    const Civil back = civilFromDays(days);
    if (back.month != m || back.day != d)
        return std::nullopt;
    return days;
}

// ---------------------------------------------------------------------------------------------
// Store keys: 8 characters of millisecond time, then 12 random ones, in an alphabet whose ASCII
// order is its value order; within one millisecond the random characters count up, so key order is
// creation order.

class PushIds {
public:
    // The generator is taken by value, so each PushIds has a sequence of its own and making keys
    // does not move the caller's generator.
    explicit PushIds(Rng rng)
        : m_rng(rng)
    {
    }

    std::string next(int64_t nowMs)
    {
        static constexpr char kAlphabet[] =
            "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
        // A time equal to or before the last one keeps the last millisecond and adds one to the
        // random part, read as a number in base 64. The loop carries: digits of 63 turn to 0 and
        // the next one to the left goes up, so an ending of 5, 63 becomes 6, 0. Keys stay in order
        // even when the caller's times step back a little.
        if (nowMs <= m_lastMs) {
            nowMs = m_lastMs;
            int i = 11;
            for (; i >= 0 && m_random[static_cast<std::size_t>(i)] == 63; --i)
                m_random[static_cast<std::size_t>(i)] = 0;
            if (i >= 0)
                ++m_random[static_cast<std::size_t>(i)];
        } else {
            // A later millisecond sorts higher by its first eight characters, so the random part
            // can be drawn afresh. The last time starts at -1, so a first call at time 0 or later
            // comes through here too.
            for (auto& r : m_random)
                r = static_cast<int>(m_rng.below(64));
            m_lastMs = nowMs;
        }
        std::string id(20, '-');
        // The time is written in base 64 from the last of its eight places to the first. 130 ms is
        // 2 x 64 + 2, and index 2 of the alphabet is the character 1, so the key begins with six
        // dashes and 11. Eight places hold 48 bits of milliseconds, enough for thousands of years.
        int64_t t = nowMs;
        for (int i = 7; i >= 0; --i) {
            id[static_cast<std::size_t>(i)] = kAlphabet[t % 64];
            t /= 64;
        }
        for (std::size_t i = 0; i < 12; ++i)
            id[8 + i] = kAlphabet[m_random[i]];
        return id;
    }

private:
    Rng m_rng;
    int64_t m_lastMs = -1;
    std::array<int, 12> m_random{};
};

// ---------------------------------------------------------------------------------------------
// Catalogue material.

enum class SizeField { none, size, weight, capacity };

// The variation flags are written to the category's record, and colour, type and warranty also
// decide whether a product gets such a value. The size field is separate: it names the one product
// field that takes the noun's size text. The types are read where the type flag is set, and then
// the four of them must be filled, because the draw can land on any.
struct CategoryInfo {
    const char* name;
    bool size, color, weight, capacity, type, warranty;
    bool serial; // products of this category are sold by serial number
    SizeField sizeField;
    std::array<const char*, 4> types;
};

// Nouns refer to a category by its position in this table, so an entry added or moved anywhere but
// at the end puts the nouns after it into the wrong category.
const std::array<CategoryInfo, 10> kCategories{{
    {"Alimentation", false, false, true, false, false, false, false, SizeField::weight, {}},
    {"Boissons", false, false, false, true, false, false, false, SizeField::capacity, {}},
    {"Hygiène et beauté",
     false,
     false,
     false,
     true,
     true,
     false,
     false,
     SizeField::capacity,
     {"Homme", "Femme", "Enfant", "Mixte"}},
    {"Entretien ménager", false, false, false, true, false, false, false, SizeField::capacity, {}},
    {"Vêtements", true, true, false, false, false, false, false, SizeField::size, {}},
    {"Chaussures", true, true, false, false, false, false, false, SizeField::size, {}},
    {"Électronique",
     false,
     true,
     false,
     false,
     true,
     true,
     true,
     SizeField::none,
     {"Standard", "Double SIM", "Sans fil", "Filaire"}},
    {"Électroménager", false, true, false, true, false, true, true, SizeField::capacity, {}},
    // Hardware sizes are lengths, bores and volumes as often as weights: none fills a field.
    {"Quincaillerie",
     false,
     false,
     true,
     false,
     true,
     false,
     false,
     SizeField::none,
     {"Standard", "Renforcé", "Galvanisé", "Professionnel"}},
    {"Papeterie", false, true, false, false, false, false, false, SizeField::none, {}},
}};

// The sizes and the tenths go together by position. Rice has a base price of 3,500 and 46 tenths
// for the third size, so a 25 kg sack costs 3,500 x 46 / 10 = 16,100 before the random spread. The
// category is an index into the table of categories.
struct Noun {
    const char* name;
    int category;
    int64_t basePrice; // purchase price of the first size, in francs
    const char* unit;
    std::array<const char*, 4> sizes;
    std::array<int, 4> tenths; // price of each size, in tenths of the base price
};

// With the qualifiers, the brands and four sizes these 50 nouns make 50 x 10 x 12 x 4 = 24,000
// different names. The length of each table enters the numbering in Catalogue::product, so adding
// an entry renames the products of every seed.
const std::array<Noun, 50> kNouns{{
    {"Riz parfumé", 0, 3500, "Sacs (Sac)", {"5 kg", "10 kg", "25 kg", "50 kg"}, {10, 19, 46, 90}},
    {"Huile végétale",
     0,
     1100,
     "Bouteilles (BLT)",
     {"1 L", "2 L", "5 L", "20 L"},
     {10, 20, 48, 185}},
    {"Sucre en poudre",
     0,
     800,
     "Paquets (BDL)",
     {"1 kg", "2 kg", "5 kg", "25 kg"},
     {10, 20, 48, 230}},
    {"Farine de blé", 0, 600, "Sacs (Sac)", {"1 kg", "5 kg", "25 kg", "50 kg"}, {10, 48, 230, 450}},
    {"Pâtes alimentaires",
     0,
     300,
     "Paquets (BDL)",
     {"250 g", "500 g", "1 kg", "5 kg"},
     {10, 19, 36, 170}},
    {"Concentré de tomate",
     0,
     150,
     "Boîte (Box)",
     {"70 g", "210 g", "400 g", "800 g"},
     {10, 28, 50, 90}},
    {"Lait en poudre",
     0,
     1500,
     "Boîte (Box)",
     {"400 g", "900 g", "1,8 kg", "2,5 kg"},
     {10, 21, 40, 55}},
    {"Café soluble", 0, 900, "Boîte (Box)", {"50 g", "100 g", "200 g", "500 g"}, {10, 19, 36, 85}},
    {"Sardines à l'huile",
     0,
     400,
     "Canettes (Can)",
     {"125 g", "250 g", "Lot de 3", "Lot de 6"},
     {10, 19, 29, 56}},
    {"Attiéké", 0, 250, "Sachets (Sch)", {"500 g", "1 kg", "2 kg", "5 kg"}, {10, 19, 37, 90}},
    {"Bouillon cube",
     0,
     250,
     "Paquets (BDL)",
     {"Boîte de 10", "Boîte de 50", "Boîte de 100", "Carton de 500"},
     {10, 48, 95, 450}},
    {"Eau minérale",
     1,
     300,
     "Bouteilles (BLT)",
     {"50 cl", "1,5 L", "Pack 6 x 1,5 L", "19 L"},
     {10, 17, 95, 80}},
    {"Jus de fruits",
     1,
     500,
     "Bouteilles (BLT)",
     {"33 cl", "1 L", "1,5 L", "Pack de 6"},
     {10, 22, 30, 58}},
    {"Boisson gazeuse",
     1,
     350,
     "Canettes (Can)",
     {"33 cl", "50 cl", "1,5 L", "Pack de 12"},
     {10, 14, 28, 115}},
    {"Bissap", 1, 200, "Bouteilles (BLT)", {"25 cl", "50 cl", "1 L", "1,5 L"}, {10, 18, 33, 45}},
    {"Jus de gingembre",
     1,
     250,
     "Bouteilles (BLT)",
     {"25 cl", "50 cl", "1 L", "1,5 L"},
     {10, 18, 33, 45}},
    {"Savon de toilette",
     2,
     250,
     "Pièces (PC)",
     {"90 g", "125 g", "200 g", "Lot de 4"},
     {10, 13, 20, 38}},
    {"Dentifrice", 2, 500, "Pièces (PC)", {"50 ml", "75 ml", "100 ml", "150 ml"}, {10, 14, 18, 26}},
    {"Lait corporel",
     2,
     1200,
     "Bouteilles (BLT)",
     {"200 ml", "400 ml", "500 ml", "1 L"},
     {10, 18, 22, 40}},
    {"Shampooing",
     2,
     900,
     "Bouteilles (BLT)",
     {"200 ml", "400 ml", "750 ml", "1 L"},
     {10, 18, 30, 38}},
    {"Beurre de karité",
     2,
     600,
     "Pièces (PC)",
     {"100 g", "250 g", "500 g", "1 kg"},
     {10, 23, 44, 85}},
    {"Eau de Javel", 3, 300, "Bouteilles (BLT)", {"500 ml", "1 L", "2 L", "5 L"}, {10, 18, 34, 80}},
    {"Lessive en poudre",
     3,
     500,
     "Paquets (BDL)",
     {"250 g", "500 g", "1 kg", "5 kg"},
     {10, 19, 36, 170}},
    {"Liquide vaisselle",
     3,
     600,
     "Bouteilles (BLT)",
     {"500 ml", "750 ml", "1 L", "5 L"},
     {10, 14, 18, 80}},
    {"Insecticide",
     3,
     1500,
     "Canettes (Can)",
     {"300 ml", "400 ml", "600 ml", "750 ml"},
     {10, 13, 18, 22}},
    {"T-shirt coton", 4, 2500, "Pièces (PC)", {"S", "M", "L", "XL"}, {10, 10, 10, 11}},
    {"Chemise pagne", 4, 7000, "Pièces (PC)", {"S", "M", "L", "XL"}, {10, 10, 10, 11}},
    {"Pantalon jean", 4, 6000, "Pièces (PC)", {"S", "M", "L", "XL"}, {10, 10, 10, 11}},
    {"Robe wax", 4, 9000, "Pièces (PC)", {"S", "M", "L", "XL"}, {10, 10, 10, 11}},
    {"Sandales", 5, 2000, "Paires (PRS)", {"38", "40", "42", "44"}, {10, 10, 10, 10}},
    {"Baskets", 5, 9000, "Paires (PRS)", {"38", "40", "42", "44"}, {10, 10, 10, 10}},
    {"Chaussures de ville", 5, 12000, "Paires (PRS)", {"38", "40", "42", "44"}, {10, 10, 10, 10}},
    {"Téléphone portable",
     6,
     25000,
     "Pièces (PC)",
     {"16 Go", "32 Go", "64 Go", "128 Go"},
     {10, 16, 24, 40}},
    {"Écouteurs Bluetooth",
     6,
     5000,
     "Pièces (PC)",
     {"Standard", "Sport", "Pro", "Max"},
     {10, 15, 25, 45}},
    {"Chargeur USB",
     6,
     1500,
     "Pièces (PC)",
     {"1 A", "2 A", "3 A", "Rapide 20 W"},
     {10, 14, 18, 35}},
    {"Batterie externe",
     6,
     6000,
     "Pièces (PC)",
     {"5000 mAh", "10000 mAh", "20000 mAh", "30000 mAh"},
     {10, 15, 24, 33}},
    {"Radio portable",
     6,
     4000,
     "Pièces (PC)",
     {"FM", "FM et USB", "Solaire", "Bluetooth"},
     {10, 13, 20, 24}},
    {"Ventilateur",
     7,
     12000,
     "Pièces (PC)",
     {"30 cm", "40 cm", "45 cm", "Sur pied"},
     {10, 13, 15, 20}},
    {"Réfrigérateur",
     7,
     150000,
     "Pièces (PC)",
     {"90 L", "140 L", "200 L", "300 L"},
     {10, 13, 17, 24}},
    {"Fer à repasser",
     7,
     6000,
     "Pièces (PC)",
     {"Sec", "Vapeur", "Vapeur pro", "Centrale"},
     {10, 15, 25, 60}},
    {"Mixeur",
     7,
     10000,
     "Pièces (PC)",
     {"1 vitesse", "2 vitesses", "3 vitesses", "Multifonction"},
     {10, 13, 16, 25}},
    {"Bouilloire électrique",
     7,
     7000,
     "Pièces (PC)",
     {"1 L", "1,5 L", "1,7 L", "2 L"},
     {10, 12, 14, 16}},
    {"Ciment",
     8,
     2800,
     "Sacs (Sac)",
     {"25 kg", "50 kg", "Palette 20 x 50 kg", "Palette 40 x 50 kg"},
     {10, 19, 370, 730}},
    {"Clous", 8, 1000, "Kilogrammes (Kg)", {"30 mm", "50 mm", "70 mm", "100 mm"}, {10, 10, 11, 12}},
    {"Peinture à eau", 8, 4000, "Pièces (PC)", {"1 L", "4 L", "10 L", "20 L"}, {10, 35, 80, 150}},
    {"Tôle ondulée", 8, 4500, "Pièces (PC)", {"2 m", "2,5 m", "3 m", "4 m"}, {10, 12, 15, 20}},
    {"Tuyau PVC", 8, 2500, "Mètres (M)", {"20 mm", "32 mm", "50 mm", "100 mm"}, {10, 14, 20, 35}},
    {"Cahier",
     9,
     200,
     "Pièces (PC)",
     {"48 pages", "96 pages", "200 pages", "300 pages"},
     {10, 18, 35, 50}},
    {"Stylo à bille",
     9,
     100,
     "Pièces (PC)",
     {"Unité", "Lot de 4", "Boîte de 20", "Boîte de 50"},
     {10, 35, 170, 400}},
    {"Ramette papier",
     9,
     3500,
     "Paquets (BDL)",
     {"A4 70 g", "A4 80 g", "A3 80 g", "Carton A4"},
     {10, 12, 22, 50}},
}};

const std::array<const char*, 10> kQualifiers{"",           "Premium", "Classique", "Extra",
                                              "Économique", "Confort", "Familial",  "Pro",
                                              "Plus",       "Original"};

const std::array<const char*, 12> kBrands{"Baobab",  "Lagune",    "Savane",  "Akwaba",
                                          "Kaba",    "Tropica",   "Ébène",   "Comoé",
                                          "Bandama", "Sassandra", "Cavally", "Soleil d'Ivoire"};

// Units the shop added to the built-in ones; some products use them.
const std::array<const char*, 4> kStoredUnits{"Sachets (Sch)", "Mètres (M)", "Tubes (Tb)",
                                              "Plaquettes (Plq)"};

const std::array<const char*, 10> kColors{"Noir",  "Blanc", "Rouge",  "Bleu", "Vert",
                                          "Jaune", "Gris",  "Marron", "Rose", "Orange"};

const std::array<const char*, 5> kWarranties{"3 Mois", "6 Mois", "12 Mois", "1 Année", "2 Année"};

const std::array<const char*, 6> kManufacturers{
    "Groupe Lagune Industries", "Comptoir d'Abidjan",   "Ateliers du Bandama",
    "Manufacture de Bouaké",    "Akwaba Import-Export", "Société Ivoirienne de Conditionnement"};

const std::array<const char*, 32> kFirstNames{
    "Aya",     "Adjoua",  "Affoué",     "Akissi",  "Amenan", "Mariam", "Fatou",   "Awa",
    "Aminata", "Kadidja", "Christelle", "Grâce",   "Ange",   "Nadège", "Estelle", "Salimata",
    "Koffi",   "Kouadio", "Yao",        "Kouakou", "Konan",  "Moussa", "Ibrahim", "Seydou",
    "Drissa",  "Yacouba", "Jean-Marc",  "Serge",   "Hervé",  "Didier", "Arsène",  "Lassina"};

const std::array<const char*, 32> kLastNames{
    "Kouassi", "Konan",    "Traoré",    "Coulibaly", "Koné",   "Yao",   "Kouamé", "Diabaté",
    "Bamba",   "Ouattara", "N'Guessan", "Touré",     "Diallo", "Aka",   "Brou",   "Assi",
    "Doumbia", "Fofana",   "Cissé",     "Sanogo",    "Koffi",  "Kra",   "Tano",   "Zadi",
    "Gnahoré", "Yapi",     "Dosso",     "Kamagaté",  "Méité",  "Silué", "Tanoh",  "Ahoussou"};

const std::array<const char*, 5> kSupplierPrefixes{"Établissements", "Dépôt", "Comptoir", "Société",
                                                   "Grossiste"};

const std::array<const char*, 4> kShopPrefixes{"Boutique", "Alimentation", "Quincaillerie", "Chez"};

const std::array<const char*, 20> kPlaces{"Cocody Angré, Abidjan",
                                          "Cocody Riviera, Abidjan",
                                          "Yopougon Niangon, Abidjan",
                                          "Yopougon Selmer, Abidjan",
                                          "Abobo Gare, Abidjan",
                                          "Adjamé Liberté, Abidjan",
                                          "Treichville, Abidjan",
                                          "Marcory Zone 4, Abidjan",
                                          "Koumassi Remblais, Abidjan",
                                          "Plateau, Abidjan",
                                          "Port-Bouët, Abidjan",
                                          "Bingerville",
                                          "Quartier Commerce, Bouaké",
                                          "Yamoussoukro",
                                          "San-Pédro",
                                          "Daloa",
                                          "Korhogo",
                                          "Man",
                                          "Gagnoa",
                                          "Grand-Bassam"};

// The three expense tables are read with one index: Loyer goes with the description of the
// premises and with Propriétaire as the party paid. The income tables below are tied together in
// the same way, so an entry has to be added to the three tables of its side at the same position.
const std::array<const char*, 8> kExpenseCategories{
    "Loyer", "Électricité", "Transport", "Salaires", "Fournitures de bureau",
    "Eau",   "Internet",    "Entretien"};
const std::array<const char*, 8> kExpenseDescriptions{
    "Le local de la boutique", "Facture CIE",    "Taxis et livraisons", "Le personnel",
    "Papier et stylos",        "Facture SODECI", "Abonnement mensuel",  "Réparations"};
const std::array<const char*, 8> kExpenseParties{"Propriétaire", "CIE",    "Taxi",   "Employés",
                                                 "Librairie",    "SODECI", "Orange", "Plombier"};
const std::array<const char*, 5> kIncomeCategories{"Vente de cartons", "Location", "Commission",
                                                   "Intérêts", "Dons"};
const std::array<const char*, 5> kIncomeDescriptions{
    "Cartons et emballages vides", "Un coin de la boutique", "Dépôts de transfert",
    "Le compte d'épargne", "De la famille"};
const std::array<const char*, 5> kIncomeParties{"Recycleur", "Voisin", "Opérateur mobile", "Banque",
                                                "Famille"};

// Plans store the position in this table, and position 0 has a meaning: Planner::sale treats it as
// cash and may then work out change. The weights below follow the same order and add up to 100, so
// 60 sales in 100 are drawn as cash.
const std::array<const char*, 5> kPaymentTypes{"Espèce (Cash)", "Virement bancaire",
                                               "Carte de crédit ou de débit", "Paiment Mobile",
                                               "Chèque"};
const std::array<int, 5> kPaymentWeights{60, 7, 8, 20, 5};

// The weights below follow this order. A plan keeps the position and the writer looks the name up
// when it makes the record.
const std::array<const char*, 3> kSellers{"Admin", "Awa Koné", "Yao Konan"};
const std::array<int, 3> kSellerWeights{60, 25, 15};

const std::array<const char*, 6> kCompanyNames{"Boutique Tally Quill", "Superette Akwaba",
                                               "Magasin Lagune",       "Marché du Plateau",
                                               "Alimentation Baobab",  "Dépôt Savane"};
const std::array<const char*, 4> kBusinessCategories{"Magasin général", "Supermarchés", "Boutiques",
                                                     "Quincailleries"};

// ---------------------------------------------------------------------------------------------
// Small helpers.

std::string asText(int64_t v)
{
    return std::to_string(v);
}

// Prices are rounded to steps that look like shelf prices.
int64_t priceStep(int64_t p)
{
    if (p < 1000)
        return 25;
    if (p < 10000)
        return 50;
    if (p < 100000)
        return 100;
    return 500;
}

int64_t roundTo(int64_t v, int64_t step)
{
    // Rounds to the nearest step but gives at least one step, so a small price cannot become zero.
    // 1,234 in steps of 50 gives 1,250, and 3 in steps of 25 gives 25. Meant for amounts of zero
    // or more, since the division rounds towards zero.
    return std::max(step, (v + step / 2) / step * step);
}

int64_t roundDown(int64_t v, int64_t step)
{
    // 1,999 in steps of 500 gives 1,500. Unlike roundTo it can return 0: an amount smaller than
    // the step disappears, so small discounts and part payments may come out as nothing.
    return v / step * step;
}

int64_t roundUp(int64_t v, int64_t step)
{
    // 1,001 in steps of 500 gives 1,500, while 1,500 stays as it is. Used where the result must
    // not fall below the amount, as for notes handed over.
    return (v + step - 1) / step * step;
}

uint64_t gcd(uint64_t a, uint64_t b)
{
    return b == 0 ? a : gcd(b, a % b);
}

// A bijection of [0, n) that scatters consecutive indices, so numbers made from indices look
// random yet never repeat.
struct Scatter {
    uint64_t n = 1;
    uint64_t mul = 1;
    uint64_t add = 0;

    // The generator is advanced through the reference, by a number of draws that depends on how
    // many multipliers are refused. Building the scatters in another order, or changing the size
    // of one, therefore changes the ones built after it.
    Scatter(Rng& rng, uint64_t size)
        : n(size)
    {
        mul = 1 + rng.below(n);
        // A multiplier sharing a factor with n would map several indices to one number, so it is
        // drawn again until it has none. With n = 10, a multiplier of 3 and an addend of 4, the
        // indices 0, 1, 2, 3 give 4, 7, 0, 3, and the ten results are ten different numbers.
        while (gcd(mul, n) != 1)
            mul = 1 + rng.below(n);
        add = rng.below(n);
    }

    // Indices of n and more wrap and repeat the earlier results, so uniqueness holds for the first
    // n. The intermediate product stays below n squared; the largest n used is a thousand million,
    // which leaves it well inside 64 bits.
    uint64_t operator()(uint64_t i) const { return (i % n * mul + add) % n; }
};

std::string digits(uint64_t v, int width)
{
    std::string s = std::to_string(v);
    // A number already as wide or wider is left whole rather than cut: 42 in width 5 gives 00042,
    // and 1,234,567 in width 5 keeps its seven digits.
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

// Lower-case ASCII for e-mail addresses: accents dropped, other signs removed.
std::string asciiWord(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (std::isalnum(c) != 0)
                out += static_cast<char>(std::tolower(c));
            continue;
        }
        // The accented Latin letters used in the name tables are two bytes in UTF-8, the first
        // being C3. The second byte of a capital differs from that of its small letter by one bit,
        // which is set here: É is C3 89, becomes A9 and gives e. The index moves on so that the
        // second byte is not looked at again. Letters outside the listed ranges leave nothing.
        if (c == 0xC3 && i + 1 < s.size()) {
            const auto d = static_cast<unsigned char>(s[++i]) | 0x20; // fold capitals
            if (d >= 0xA0 && d <= 0xA5)
                out += 'a';
            else if (d == 0xA7)
                out += 'c';
            else if (d >= 0xA8 && d <= 0xAB)
                out += 'e';
            else if (d >= 0xAC && d <= 0xAF)
                out += 'i';
            else if (d >= 0xB2 && d <= 0xB6)
                out += 'o';
            else if (d >= 0xB9 && d <= 0xBC)
                out += 'u';
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Options.

struct Options {
    // The -1 marks an option that was not given. run() refuses to go on without products,
    // customers and sales, while for purchases the mark reaches the planner, which then derives
    // their number from the sales. A given 0 is different: it means none.
    int64_t products = -1;
    int64_t customers = -1;
    int64_t sales = -1;
    int64_t purchases = -1; // one for every 20 sales unless given
    int64_t expenses = 0;
    int64_t income = 0;
    uint64_t seed = 1;
    int64_t days = 365;
    // Counted in days since 1970-01-01, and itself part of the history: with a length of 1 day the
    // first and the last day are the same.
    int64_t lastDay = daysFromCivil(2026, 11, 30);
    bool wide = false; // seven-digit amounts and names of 55 characters
};

// With --wide, every price and amount is this many times larger (the dearest products cost
// seven digits) and every name this long.
constexpr int64_t kWideScale = 10;
// Counted in characters and not in bytes; widened() turns it into a byte length for the name at
// hand.
constexpr std::size_t kWideName = 55;

// `name` lengthened with words to `kWideName` characters (a character of é or ô counts once).
std::string widened(std::string name)
{
    static constexpr std::array<const char*, 6> kWords{"Distribution",  "Générale", "Commerce",
                                                       "Import-Export", "Côte",     "Ivoire"};
    // In UTF-8 the bytes after the first one of a character have 10 as their top bits, so counting
    // the other bytes counts characters.
    const auto length = [](const std::string& text) {
        return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    };
    // The words are appended in turn, beginning again after the sixth, so the name usually
    // overshoots and is cut below. A name that is long enough already gets no word but is still
    // cut.
    for (std::size_t word = 0; length(name) < kWideName; ++word)
        name += std::string(" ") + kWords[word % kWords.size()];
    // Cut back to the length, at a character's first byte.
    std::size_t end = 0;
    // The loop stops at the first byte of the 56th character, so an accented letter is not split
    // in two. A name of exactly 55 characters runs to its end and is kept. The cut may fall just
    // after a space, which is then removed, leaving 54.
    for (std::size_t shown = 0; end < name.size(); ++end) {
        if ((static_cast<unsigned char>(name[end]) & 0xC0) != 0x80 && shown++ == kWideName)
            break;
    }
    name.resize(end);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// The stream is chosen by the caller: standard output when help is asked for, standard error after
// a mistake, because standard output otherwise carries the JSON.
void usage(std::ostream& out)
{
    out << "usage: tallyquill-make-shop --products N --customers M --sales K [--seed S] "
           "[--days D] [--until YYYY-MM-DD] [--expenses E] [--income I] [--purchases P]\n"
           "Writes a whole shop node as one JSON object on standard output.\n"
           "  --days D     spread the history over D days (365)\n"
           "  --until DAY  last day of the history (2026-11-30)\n"
           "  --expenses E, --income I  booked expenses and income (none)\n"
           "  --purchases P  purchases from the suppliers (one for every 20 sales)\n"
           "  --wide       prices and amounts 10 times larger (up to seven digits), names of 55 "
           "characters\n";
}

// ---------------------------------------------------------------------------------------------
// The static description of products and parties, drawn from their own streams so that any one
// of them can be rebuilt on demand while writing.

struct ProductInfo {
    std::string name, category, size, color, weight, capacity, type, warranty, brand, code, unit,
        manufacturer;
    // Catalogue::product keeps purchase <= wholesale <= dealer <= sale, with the sale price above
    // the purchase price. The wholesale and dealer figures are filled even when the flags below
    // say the product has none, so readers must look at the flag first, as priceAt does.
    int64_t purchase = 0, sale = 0, wholesale = 0, dealer = 0;
    bool hasWholesale = true, hasDealer = true, serial = false;
    int64_t par = 0; // the stock the shop aims to hold
};

// The opening amount is what the party owes the shop, or what the shop owes a supplier, before the
// first sale. The planner takes it as the starting due.
struct CustomerInfo {
    std::string name, phone, type, email, address;
    int64_t opening = 0;
    bool supplier = false;
};

// Products and parties are worked out from their index and not stored, so memory does not grow
// with their number. The planner and the writer both ask for the same indices and must get equal
// answers; hence the methods are const and use generators built for the one record.
class Catalogue {
public:
    explicit Catalogue(const Options& o)
        : m_seed(o.seed)
        , m_wide(o.wide)
        , m_customers(static_cast<uint64_t>(o.customers))
        , m_rng(o.seed, kCatalogueStream)
        , m_combos(m_rng, kNouns.size() * kQualifiers.size() * kBrands.size() * 4)
        , m_codes(m_rng, 1'000'000'000ULL)
        , m_phones(m_rng, 100'000'000ULL)
    {
    }

    ProductInfo product(uint64_t i) const
    {
        // The draws below are made in a fixed order from the product's own sequence. A draw added
        // in the middle changes the later fields of this product but leaves other products as they
        // were.
        Rng rng(m_seed, kProductStream, i);
        ProductInfo p;
        // The scattered number is taken apart like digits of mixed bases: noun, qualifier, brand,
        // size. 12,345 leaves noun 45 and 246, then qualifier 6 and 24, then brand 0 and size 2,
        // which reads "Tôle ondulée Familial Baobab 3 m". The number is below 24,000, so the size
        // index left at the end is at most 3.
        uint64_t c = m_combos(i);
        const Noun& noun = kNouns[c % kNouns.size()];
        c /= kNouns.size();
        const char* qualifier = kQualifiers[c % kQualifiers.size()];
        c /= kQualifiers.size();
        const char* brand = kBrands[c % kBrands.size()];
        const std::size_t sizeIndex = c / kBrands.size();
        const char* sizeText = noun.sizes[sizeIndex];
        const CategoryInfo& cat = kCategories[static_cast<std::size_t>(noun.category)];

        p.name = noun.name;
        if (*qualifier != '\0')
            p.name += std::string(" ") + qualifier;
        p.name += std::string(" ") + brand + " " + sizeText;
        // After 24,000 products the scatter starts again with the same combinations, so the round
        // is added to keep names apart: product 24,000 is in round 1 and gets "réf. 2".
        if (const uint64_t round = i / m_combos.n; round > 0)
            p.name += " réf. " + std::to_string(round + 1);
        p.category = cat.name;
        // The brand stays in the product's name even when its field is left empty.
        p.brand = rng.percent(8) ? "" : brand;
        p.unit = noun.unit;
        p.serial = cat.serial;

        // At most one of the three fields takes the size text. For a category without a size field
        // they all stay empty, and the size is found in the name alone.
        if (cat.sizeField == SizeField::size)
            p.size = sizeText;
        if (cat.sizeField == SizeField::weight)
            p.weight = sizeText;
        if (cat.sizeField == SizeField::capacity)
            p.capacity = sizeText;
        if (cat.color)
            p.color = rng.pick(kColors);
        if (cat.type)
            p.type = cat.types[rng.below(cat.types.size())];
        if (cat.warranty)
            p.warranty = rng.pick(kWarranties);
        if (!rng.percent(25))
            p.manufacturer = rng.pick(kManufacturers);

        // EAN-13 style code under the Ivorian prefix, unique through the scatter.
        std::string code = "618" + digits(m_codes(i), 9);
        // The check digit weighs the twelve digits by 1 and 3 in turn. For 618 followed by nine
        // zeros the sum is 6 + 3 + 8 = 17, so the digit is 3. The outer remainder turns the 10
        // that a sum ending in 0 would give into 0.
        int sum = 0;
        for (std::size_t k = 0; k < 12; ++k)
            sum += (code[k] - '0') * (k % 2 == 0 ? 1 : 3);
        code += static_cast<char>('0' + (10 - sum % 10) % 10);
        p.code = code;

        // Multiplications come before divisions so that little is lost to whole-number rounding. A
        // sack at 16,100 with a spread of 110 becomes 17,710 and is then rounded in steps of 100
        // to a purchase price of 17,700.
        const int64_t base =
            noun.basePrice * noun.tenths[sizeIndex] / 10 * rng.range(85, 125) / 100;
        p.purchase = roundTo(base, priceStep(base));
        const int64_t step = priceStep(p.purchase);
        // A purchase price of 17,700 at 130 per cent is 23,010, rounded up to 23,100. The larger
        // of the two terms guarantees at least one price step of profit, so the margin used for
        // the two lower prices is not zero.
        p.sale = std::max(p.purchase + step, roundUp(p.purchase * rng.range(115, 150) / 100, step));
        const int64_t margin = p.sale - p.purchase;
        // With a margin of 5,400, 30 per cent gives 19,320 and so 19,300. Rounding could push the
        // price past its neighbours, so it is held between purchase and sale; the dealer price is
        // then held between this one and the sale price, which is why it has to come second.
        p.wholesale = std::clamp(roundTo(p.purchase + margin * rng.range(25, 45) / 100, step),
                                 p.purchase, p.sale);
        p.dealer = std::clamp(roundTo(p.purchase + margin * rng.range(50, 75) / 100, step),
                              p.wholesale, p.sale);
        p.hasWholesale = !rng.percent(8);
        p.hasDealer = !rng.percent(8);

        // Dearer goods are held in smaller numbers, and those with serial numbers are limited
        // further to at most 12. The lowest value possible is 2.
        if (p.purchase < 2000)
            p.par = rng.range(40, 200);
        else if (p.purchase < 20000)
            p.par = rng.range(15, 80);
        else if (p.purchase < 100000)
            p.par = rng.range(5, 25);
        else
            p.par = rng.range(2, 8);
        if (p.serial)
            p.par = std::min<int64_t>(p.par, rng.range(3, 12));
        // Scaling comes last, after the draws and the choice of the stock level, so the same seed
        // describes the same products with or without it. One factor for the four prices keeps
        // their order.
        if (m_wide) {
            p.name = widened(p.name);
            for (int64_t* price : {&p.purchase, &p.sale, &p.wholesale, &p.dealer})
                *price *= kWideScale;
        }
        return p;
    }

    bool isSupplier(uint64_t i) const
    {
        // A single party is a buyer. From 2 to 9 parties the last one is the supplier, so that
        // there can be purchases at all; from 10 on it is one in ten, so 25 parties have suppliers
        // at indices 9 and 19.
        if (m_customers < 2)
            return false;
        if (m_customers < 10)
            return i == m_customers - 1;
        return i % 10 == 9;
    }

    CustomerInfo customer(uint64_t i) const
    {
        Rng rng(m_seed, kCustomerStream, i);
        CustomerInfo c;
        c.supplier = isSupplier(i);
        // Both names are drawn before the two kinds of party separate, though a supplier uses just
        // the last name. Skipping the first draw for suppliers would change the rest of their
        // record.
        const std::string first = rng.pick(kFirstNames);
        const std::string last = rng.pick(kLastNames);
        if (c.supplier) {
            c.type = "Fournisseur";
            c.name = rng.percent(70) ? std::string(rng.pick(kSupplierPrefixes)) + " " + last
                                     : last + " & Fils";
            c.email = rng.percent(80) ? "contact@" + asciiWord(c.name) + ".ci" : "";
            c.opening = rng.percent(20) ? roundTo(rng.range(20000, 400000), 5000) : 0;
        } else {
            static constexpr std::array<const char*, 3> kTypes{"Détaillant", "Grossiste",
                                                               "Marchand"};
            c.type = kTypes[rng.weighted(std::array<int, 3>{70, 20, 10})];
            if (c.type != "Détaillant" && rng.percent(50))
                c.name = std::string(rng.pick(kShopPrefixes)) + " " + first + " " + last;
            else
                c.name = first + " " + last;
            c.email = rng.percent(55) ? asciiWord(first) + "." + asciiWord(last) +
                                            std::to_string(rng.range(1, 99)) + "@gmail.com"
                                      : "";
            c.opening = rng.percent(10) ? roundTo(rng.range(2000, 100000), 500) : 0;
        }
        c.address = rng.percent(90) ? rng.pick(kPlaces) : "";
        // Ivorian mobile numbers: two-digit operator prefix and eight digits, unique per party.
        static constexpr std::array<const char*, 3> kPrefixes{"07", "05", "01"};
        // Three parties in a row share their eight digits and differ by prefix. Parties with the
        // same prefix have different values of i / 3, which the scatter turns into different
        // digits as long as there are fewer than a hundred million of them.
        c.phone = std::string(kPrefixes[i % 3]) + digits(m_phones(i / 3), 8);
        if (m_wide) {
            c.name = widened(c.name);
            c.opening *= kWideScale;
        }
        return c;
    }

    std::string shopPhone() const
    {
        // Index 1 of the catalogue stream: index 0 seeds the scatters and index 2 the shop's
        // profile, so the number does not move when either of those draws more.
        return "27" + digits(Rng(m_seed, kCatalogueStream, 1).below(100'000'000), 8);
    }

private:
    uint64_t m_seed;
    bool m_wide;
    uint64_t m_customers;
    // Declared before the three scatters because members are initialised in the order of their
    // declaration and the scatters draw from it. Moving it below them would have them read a
    // generator that is not set up yet.
    Rng m_rng;
    Scatter m_combos;
    Scatter m_codes;
    Scatter m_phones;
};

// ---------------------------------------------------------------------------------------------
// The plan: the shop's history in compact form.

struct ProductState {
    // Just the parts of a product that the simulation changes or needs for each line; the writer
    // rebuilds the description from the catalogue by the same index.
    std::string name, code;
    int64_t sale, wholesale, dealer, purchase;
    bool hasWholesale, hasDealer, serial;
    int64_t par;
    // Falls below zero when a sale is made with nothing in stock anywhere, so code that reads it
    // has to allow for negative values.
    int64_t stock;
    // Serial numbers are ordinals given out in order: those from serialSold up to but not
    // including serialCreated are still in the shop, and the sold count is capped so that it does
    // not pass the created one.
    uint32_t serialSold = 0;    // serial numbers below this ordinal are sold
    uint32_t serialCreated = 0; // serial numbers below this ordinal exist
    // True while the product stands in the restock queue, so that it is entered once however often
    // it sells in between.
    bool queued = false;        // waiting for the next purchase
};

struct PartyState {
    std::string name, phone, type;
    bool supplier;
    int64_t opening;
    int64_t due;
    // Lets settle() take a party out of its list without searching. It is -1 exactly while the
    // party is in neither list.
    int64_t debtSlot = -1; // position in the list of parties that owe or are owed
};

// One shape for sales and purchases. The stock and the first serial ordinal are those from before
// the line: a sale takes the next unsold numbers, a purchase creates numbers from the next new
// one.
struct Line {
    uint32_t product;
    int32_t quantity;
    int64_t stockBefore;
    uint32_t serialFrom;
};

// The lines are not held here: they are the lineCount entries of Plan::saleLines beginning at
// firstLine. The amounts satisfy total = received - change + due, and at most one of change and
// due is above zero. The narrow types keep a plan of many sales small.
struct SalePlan {
    int64_t commitMs; // serialised and posted
    int64_t dateUs;   // the moment the cart was closed
    int32_t customer; // -1: walk-in customer
    uint8_t payment;
    uint8_t seller;
    uint8_t lineCount;
    uint32_t firstLine;
    int64_t discount, vat, service, total, received, due, change;
};

// Its lines are a stretch of Plan::purchaseLines. There is no change to give, so total = received
// + due.
struct PurchasePlan {
    int64_t commitMs;
    int64_t dateUs;
    int32_t supplier;
    uint8_t payment;
    uint8_t seller;
    uint8_t lineCount;
    uint32_t firstLine;
    int64_t discount, total, received, due;
};

// An expense or an income, booked by its form at `commitMs`.
struct MoneyPlan {
    int64_t commitMs;
    int64_t dateUs;
    bool income;
    uint8_t category;
    uint8_t payment;
    int64_t amount;
    uint32_t number;
};

// What was paid is not stored: it is before minus after, and is above zero.
struct DuePlan {
    int64_t commitMs;
    int64_t dateUs;
    int32_t party;
    uint8_t payment;
    uint8_t seller;
    int64_t before, after;
};

// Must stay at or below 255, since the number of lines is kept in eight bits.
constexpr std::size_t kMaxPurchaseLines = 25;

// Products and parties stand at the same index as in the catalogue, and after the simulation they
// hold the final stock and dues. The sales, purchases and dues are in order of commit time,
// because the simulation appends them as it goes; the journal depends on that when it merges them.
struct Plan {
    std::vector<ProductState> products;
    std::vector<PartyState> parties;
    std::vector<Line> saleLines, purchaseLines;
    std::vector<SalePlan> sales;
    std::vector<PurchasePlan> purchases;
    std::vector<DuePlan> dues;
    std::vector<MoneyPlan> money; // in the order they were booked
    int64_t setupStartMs = 0;
    int64_t setupStepMs = 1000;
    int64_t openingBalance = 0;
    int64_t finalBalance = 0;
};

int64_t priceAt(const ProductState& p, const std::string& level)
{
    // A level the product has no price for gives 0. Types other than these two, walk-in customers
    // among them, pay the full sale price. The planner and the writer both price lines through
    // this function, which is what makes the written lines agree with the totals.
    if (level == "Grossiste")
        return p.hasWholesale ? p.wholesale : 0;
    if (level == "Marchand")
        return p.hasDealer ? p.dealer : 0;
    return p.sale;
}

// Plays the history once, event by event, changing stock, dues and the balance as it goes. It
// keeps references to the options and the catalogue, which must outlive it.
class Planner {
public:
    Planner(const Options& o, const Catalogue& cat)
        : m_o(o)
        , m_cat(cat)
        , m_rng(o.seed, kSimulationStream)
    {
    }

    Plan run()
    {
        // The order matters: setUp() fills the product, buyer and supplier lists and the starting
        // balance that simulate() works on, and bookMoney() goes on from the balance simulate()
        // leaves. The plan is moved out at the end, so run() is for one call.
        setUp();
        simulate();
        bookMoney();
        return std::move(m_plan);
    }

private:
    void setUp()
    {
        const auto n = static_cast<uint64_t>(m_o.products);
        const auto m = static_cast<uint64_t>(m_o.customers);
        m_plan.products.reserve(n);
        for (uint64_t i = 0; i < n; ++i) {
            ProductInfo info = m_cat.product(i);
            ProductState s{std::move(info.name),
                           std::move(info.code),
                           info.sale,
                           info.wholesale,
                           info.dealer,
                           info.purchase,
                           info.hasWholesale,
                           info.hasDealer,
                           info.serial,
                           info.par,
                           0};
            // Stock starts at 60 to 120 per cent of the level aimed at and is at least 1, so each
            // product can be sold at the start. A level of 40 drawn at 75 per cent gives 30.
            s.stock = std::max<int64_t>(1, info.par * m_rng.range(60, 120) / 100);
            // As many serial numbers exist at first as there are units, so the unsold numbers
            // match the stock until something is sold that is not there.
            if (s.serial)
                s.serialCreated = static_cast<uint32_t>(s.stock);
            m_plan.products.push_back(std::move(s));
        }
        // A position in this list is a rank: pickProduct draws low positions more often. Without
        // the shuffle the first products of the catalogue would be the best sellers in every shop.
        m_popularity.resize(n);
        std::iota(m_popularity.begin(), m_popularity.end(), 0U);
        shuffle(m_popularity);

        m_plan.parties.reserve(m);
        for (uint64_t i = 0; i < m; ++i) {
            CustomerInfo info = m_cat.customer(i);
            // The opening amount is given twice, for the opening balance, which stays, and for the
            // due, which then moves with sales and payments.
            PartyState s{std::move(info.name), std::move(info.phone), std::move(info.type),
                         info.supplier,        info.opening,          info.opening};
            m_plan.parties.push_back(std::move(s));
            if (info.supplier)
                m_suppliers.push_back(static_cast<uint32_t>(i));
            else
                m_buyers.push_back(static_cast<uint32_t>(i));
            // Has to follow the push_back above, because owe() reaches the party through its index
            // in the plan.
            if (info.opening > 0)
                owe(static_cast<uint32_t>(i));
        }
        shuffle(m_buyers); // regular customers are not the first ones entered

        m_plan.openingBalance = roundTo(m_rng.range(100000, 1000000), 5000);
        if (m_o.wide)
            m_plan.openingBalance *= kWideScale;
        m_balance = m_plan.openingBalance;
        // Records for each kind of buyer whether at least one product has a price for it. sale()
        // uses this to turn a buyer nobody can serve into a walk-in, so that its search for a
        // product to sell cannot come back with nothing.
        m_hasLevel = {false, false, false};
        for (const auto& p : m_plan.products) {
            m_hasLevel[0] = true;
            m_hasLevel[1] = m_hasLevel[1] || p.hasWholesale;
            m_hasLevel[2] = m_hasLevel[2] || p.hasDealer;
        }

        // The shop is set up the day before its first sale: profile, catalogue, parties.
        const int64_t firstDay = m_o.lastDay - m_o.days + 1;
        const auto records = static_cast<int64_t>(1 + kCategories.size() + kBrands.size() +
                                                  kStoredUnits.size() + n + m);
        // The set-up starts at 07:00 and its records are spread over 15 hours, so it is over by
        // 22:00 on the day before the first sale. With 100,000 products and 10,000 parties there
        // are 110,027 records, a step of 490 ms; a small shop is held to 4 seconds a record.
        m_plan.setupStartMs = (firstDay - 1) * kDayMs + 7 * 3'600'000;
        m_plan.setupStepMs = std::clamp<int64_t>(15 * 3'600'000 / records, 1, 4000);
    }

    template <typename T> void shuffle(std::vector<T>& v)
    {
        // Written out rather than left to std::shuffle, whose result for a given generator may
        // differ between standard libraries. Each entry, from the last down, is swapped with one
        // at or before it; lists of 0 or 1 entries use no draw.
        for (std::size_t i = v.size(); i > 1; --i)
            std::swap(v[i - 1], v[m_rng.below(i)]);
    }

    // The list of parties with a due, kept so that a due payment finds one at once.
    void owe(uint32_t party)
    {
        PartyState& p = m_plan.parties[party];
        auto& list = p.supplier ? m_owingSuppliers : m_owingBuyers;
        // Call it after raising the due: a party with nothing due is not listed. A party that is
        // listed already is left where it is, so repeated calls do no harm.
        if (p.debtSlot < 0 && p.due > 0) {
            p.debtSlot = static_cast<int64_t>(list.size());
            list.push_back(party);
        }
    }

    void settle(uint32_t party)
    {
        PartyState& p = m_plan.parties[party];
        auto& list = p.supplier ? m_owingSuppliers : m_owingBuyers;
        // A party that still owes something after a part payment stays in the list, and one that
        // is not in it has nothing to remove.
        if (p.debtSlot < 0 || p.due > 0)
            return;
        const auto slot = static_cast<std::size_t>(p.debtSlot);
        // The last party of the list takes the freed place and is told its new slot, which avoids
        // shifting the rest. When the party is itself the last one, the two lines write to itself,
        // so its own slot may be cleared only after them.
        list[slot] = list.back();
        m_plan.parties[list[slot]].debtSlot = static_cast<int64_t>(slot);
        list.pop_back();
        p.debtSlot = -1;
    }

    enum class Event : uint8_t { sale, purchase, due };

    void simulate()
    {
        // Unless given, purchases are one for 20 sales and due payments one for 12, both rounded
        // up: 100 sales bring 5 purchases and 9 payments, 114 events in all. Without suppliers
        // there are no purchases, even when a number was asked for, as there would be nobody to
        // buy from.
        const auto k = static_cast<uint64_t>(m_o.sales);
        const uint64_t purchases = m_suppliers.empty()  ? 0
                                   : m_o.purchases >= 0 ? static_cast<uint64_t>(m_o.purchases)
                                   : k == 0             ? 0
                                                        : (k + 19) / 20;
        const uint64_t dues = (k == 0 || m_plan.parties.empty()) ? 0 : (k + 11) / 12;
        const uint64_t events = k + purchases + dues;

        // The times are sorted and the kinds shuffled, and the two are then paired by position. So
        // the kinds mix evenly through the history whatever the number of each, while the times
        // keep their busy hours and days.
        std::vector<int64_t> times = timeline(events);
        std::vector<Event> kinds;
        kinds.reserve(events);
        kinds.insert(kinds.end(), k, Event::sale);
        kinds.insert(kinds.end(), purchases, Event::purchase);
        kinds.insert(kinds.end(), dues, Event::due);
        shuffle(kinds);

        m_plan.sales.reserve(k);
        m_plan.saleLines.reserve(k * 3);
        m_plan.purchases.reserve(purchases);
        int64_t lastDateUs = 0;
        for (uint64_t e = 0; e < events; ++e) {
            const int64_t commit = times[e];
            const auto delay = [&](int64_t lo, int64_t hi) {
                // The date is when the cashier started the record; keep dates in order too.
                const int64_t us = (commit - m_rng.range(lo, hi)) * 1000 + m_rng.range(0, 999);
                // A long delay could put this date before that of the previous record, so it is
                // raised to one microsecond after it, and kept below the commit time. There is
                // room between the two limits because timeline() leaves at least 1 ms between
                // commits and the previous date lies before its own commit.
                lastDateUs = std::clamp(us, lastDateUs + 1, commit * 1000 - 1);
                return lastDateUs;
            };
            switch (kinds[e]) {
            case Event::sale:
                sale(commit, delay(5000, 90000));
                break;
            case Event::purchase:
                purchase(commit, delay(30000, 180000));
                break;
            case Event::due:
                duePayment(commit, delay(10000, 60000));
                break;
            }
        }
        m_plan.finalBalance = m_balance;
    }

    // Expenses and income over the history, from a stream of their own so that the sales and
    // dues of a seed stay the same; each moves the balance when it is booked.
    void bookMoney()
    {
        Rng rng(m_o.seed, kMoneyStream);
        const int64_t firstDay = m_o.lastDay - m_o.days + 1;
        const int64_t count = m_o.expenses + m_o.income;
        m_plan.money.reserve(static_cast<std::size_t>(count));
        for (int64_t i = 0; i < count; ++i) {
            MoneyPlan mp{};
            // The first entries are the expenses and the rest the income; sorting by time below
            // mixes them.
            mp.income = i >= m_o.expenses;
            const int64_t day =
                firstDay + static_cast<int64_t>(rng.below(static_cast<uint64_t>(m_o.days)));
            // Dates fall between 08:00 and 18:00, and the booking follows 20 to 120 seconds later.
            const int64_t ms = day * kDayMs + 8 * 3'600'000 + rng.range(0, 10 * 3'600'000 - 1);
            mp.dateUs = ms * 1000 + rng.range(0, 999);
            mp.commitMs = ms + rng.range(20'000, 120'000);
            mp.category = static_cast<uint8_t>(
                rng.below(mp.income ? kIncomeCategories.size() : kExpenseCategories.size()));
            mp.payment = static_cast<uint8_t>(rng.below(kPaymentTypes.size()));
            mp.amount = mp.income ? roundTo(rng.range(1000, 100000), 500)
                                  : roundTo(rng.range(500, 150000), 500);
            if (m_o.wide)
                mp.amount *= kWideScale;
            m_plan.money.push_back(mp);
        }
        std::sort(m_plan.money.begin(), m_plan.money.end(),
                  [](const MoneyPlan& a, const MoneyPlan& b) { return a.commitMs < b.commitMs; });
        int64_t last = 0;
        uint32_t expenses = 0;
        uint32_t income = 0;
        for (MoneyPlan& mp : m_plan.money) {
            // Two entries in one millisecond are moved apart, so that times strictly increase and
            // the order in which numbers are given, keys made and the journal merged is the same.
            mp.commitMs = std::max(mp.commitMs, last + 1);
            last = mp.commitMs;
            // Each side is numbered from 1 in the order booked, which is why this waits until
            // after the sort. moneyRecord() also uses the number to seed the details of the entry.
            mp.number = mp.income ? ++income : ++expenses;
            m_balance += mp.income ? mp.amount : -mp.amount;
        }
        // Replaces the figure simulate() stored, now with expenses and income in it. This is the
        // balance the journal must arrive at.
        m_plan.finalBalance = m_balance;
    }

    // Commit times of all events, in order and at least 1 ms apart, busier in shop hours, on
    // Saturdays and towards the end of the period.
    std::vector<int64_t> timeline(uint64_t events)
    {
        Rng rng(m_o.seed, kTimelineStream);
        const int64_t firstDay = m_o.lastDay - m_o.days + 1;
        std::vector<uint64_t> cumulative;
        cumulative.reserve(static_cast<std::size_t>(m_o.days));
        uint64_t total = 0;
        for (int64_t d = 0; d < m_o.days; ++d) {
            // Day 0 of the count, 1970-01-01, was a Thursday, hence the 4. For day 20787 the sum
            // 20791 leaves 1, a Monday.
            const int64_t weekday = (firstDay + d + 4) % 7; // 0 is Sunday
            const int64_t dayFactor = weekday == 0 ? 60 : weekday == 6 ? 130 : 100;
            // Rises from 80 on the first day to almost 120 on the last. A Sunday then starts at
            // about 60 x 80 x 100 = 480,000 against 1,040,000 for a Saturday; the weights are
            // compared with one another, so their scale does not matter.
            const int64_t trend = 80 + 40 * d / m_o.days;
            total += static_cast<uint64_t>(dayFactor * trend * rng.range(70, 130));
            cumulative.push_back(total);
        }
        // One weight for each hour from 07:00 to 21:00, highest for the hours beginning at 12:00
        // and 18:00. The last possible moment is just before 22:00.
        static constexpr std::array<int, 15> kHours{2, 5, 7,  8,  10, 11, 9, 7,
                                                    7, 8, 10, 11, 9,  6,  3};
        std::vector<int64_t> times(events);
        for (auto& t : times) {
            // The draw falls somewhere in the running total, and the first day whose total is
            // above it is taken. With totals of 5 and 8, draws 0 to 4 give the first day and 5 to
            // 7 the second; that is why the search is for a value greater than the draw, not equal
            // to it.
            const uint64_t r = rng.below(total);
            const auto day = static_cast<int64_t>(
                std::upper_bound(cumulative.begin(), cumulative.end(), r) - cumulative.begin());
            const auto hour = static_cast<int64_t>(7 + rng.weighted(kHours));
            t = (firstDay + day) * kDayMs + hour * 3'600'000 +
                static_cast<int64_t>(rng.below(3'600'000));
        }
        std::sort(times.begin(), times.end());
        // Equal times are pushed on one after another: 10, 10, 11 becomes 10, 11, 12. The date
        // limits in simulate() and the merge in journal() both need distinct times.
        for (std::size_t i = 1; i < times.size(); ++i)
            times[i] = std::max(times[i], times[i - 1] + 1);
        return times;
    }

    bool sellable(const ProductState& p, int64_t level) const
    {
        // Levels are 0 for retail, 1 for wholesale and 2 for dealers. Retail has a price on each
        // product, so for it the stock alone decides.
        if (p.stock <= 0)
            return false;
        return level == 0 || (level == 1 ? p.hasWholesale : p.hasDealer);
    }

    std::optional<uint32_t> pickProduct(int64_t level, const std::vector<uint32_t>& cart)
    {
        const auto n = static_cast<uint64_t>(m_plan.products.size());
        const auto inCart = [&](uint32_t i) {
            return std::find(cart.begin(), cart.end(), i) != cart.end();
        };
        // Sixteen draws by popularity are enough in most cases and cost little; the full scan
        // below is for a shop running empty. Products already in the cart are refused, so one sale
        // does not have two lines for the same product.
        for (int attempt = 0; attempt < 16; ++attempt) {
            const uint32_t i = m_popularity[m_rng.skewed(n)];
            if (sellable(m_plan.products[i], level) && !inCart(i))
                return i;
        }
        // Popular products are out of stock: take the next one that is not.
        const uint64_t start = m_rng.below(n);
        // Starts at a random product and wraps round, so that the first ones of the catalogue are
        // not favoured. Without a result here, nothing outside the cart is in stock at this level.
        for (uint64_t k = 0; k < n; ++k) {
            const auto i = static_cast<uint32_t>((start + k) % n);
            if (sellable(m_plan.products[i], level) && !inCart(i))
                return i;
        }
        return std::nullopt;
    }

    // Units on one cart line: fewer of the dearer goods, more for wholesale and dealer buyers.
    int64_t quantity(const ProductState& p, int64_t level)
    {
        if (p.serial)
            return m_rng.percent(85) ? 1 : 2;
        // The limits are those used for the stock level in Catalogue::product, but these prices
        // are already scaled: with --wide an article bought at 500 counts as 5,000 and moves from
        // the first band to the second, so fewer units go on a line.
        const int tier = p.purchase < 2000 ? 0 : p.purchase < 20000 ? 1 : 2;
        static constexpr std::array<std::array<int64_t, 2>, 3> kWholesale{
            {{6, 30}, {2, 10}, {1, 3}}};
        static constexpr std::array<std::array<int64_t, 2>, 3> kDealer{{{3, 12}, {1, 5}, {1, 2}}};
        const auto band = static_cast<std::size_t>(tier);
        if (level == 1)
            return m_rng.range(kWholesale[band][0], kWholesale[band][1]);
        if (level == 2)
            return m_rng.range(kDealer[band][0], kDealer[band][1]);
        if (tier == 2)
            return 1;
        if (tier == 1)
            return m_rng.percent(80) ? 1 : m_rng.range(2, 3);
        // For cheap goods sold at retail a band is drawn by weight and then a number within it: 55
        // times in 100 a single unit, 5 times in 100 from 7 to 12.
        static constexpr std::array<int, 5> kBands{55, 20, 10, 10, 5};
        static constexpr std::array<int64_t, 5> kLo{1, 2, 3, 4, 7};
        static constexpr std::array<int64_t, 5> kHi{1, 2, 3, 6, 12};
        const std::size_t b = m_rng.weighted(kBands);
        return m_rng.range(kLo[b], kHi[b]);
    }

    void sale(int64_t commit, int64_t dateUs)
    {
        // The position in this list is the level number used by sellable(), quantity() and
        // m_hasLevel, so the order has to match theirs.
        static constexpr std::array<const char*, 3> kLevels{"Détaillant", "Grossiste", "Marchand"};
        SalePlan s{};
        s.commitMs = commit;
        s.dateUs = dateUs;
        s.customer = -1;
        // About a third of the sales are to walk-in customers, and all of them when there are no
        // buyers. Buyers are drawn with a skew over the shuffled list, which makes regular
        // customers of those at its head.
        if (!m_buyers.empty() && !m_rng.percent(35))
            s.customer = static_cast<int32_t>(m_buyers[m_rng.skewed(m_buyers.size())]);
        int64_t level = 0;
        if (s.customer >= 0) {
            const std::string& type = m_plan.parties[static_cast<std::size_t>(s.customer)].type;
            level = type == kLevels[1] ? 1 : type == kLevels[2] ? 2 : 0;
            if (!m_hasLevel[static_cast<std::size_t>(level)]) {
                s.customer = -1; // nothing is priced for this buyer: a walk-in sale instead
                level = 0;
            }
        }

        std::vector<uint32_t> cart;
        const std::size_t wanted = 1 + m_rng.weighted(std::array<int, 5>{35, 28, 18, 11, 8});
        s.firstLine = static_cast<uint32_t>(m_plan.saleLines.size());
        int64_t subtotal = 0;
        for (std::size_t l = 0; l < wanted; ++l) {
            std::optional<uint32_t> chosen = pickProduct(level, cart);
            // Running out after the first line just makes a shorter sale. An empty cart is not
            // accepted, which is what the next block is for.
            if (!chosen && !cart.empty())
                break;
            if (!chosen) {
                // Nothing in stock anywhere: sell one anyway and let the stock go below zero.
                for (uint32_t i = 0; i < m_plan.products.size() && !chosen; ++i)
                    if (priceAt(m_plan.products[i], kLevels[static_cast<std::size_t>(level)]) > 0)
                        chosen = i;
            }
            ProductState& p = m_plan.products[*chosen];
            int64_t qty = quantity(p, level);
            // Sells no more than there is. With stock at zero or below, this is the forced line
            // and the quantity stands, taking the stock further down.
            if (p.stock > 0)
                qty = std::min(qty, p.stock);
            // Taken before the stock and the serial count change, since the record shows the state
            // the line found.
            const Line line{*chosen, static_cast<int32_t>(qty), p.stock, p.serialSold};
            p.stock -= qty;
            if (p.serial)
                p.serialSold = std::min(p.serialCreated, p.serialSold + static_cast<uint32_t>(qty));
            // The product joins the restock queue at a fifth of its level, or at the last unit for
            // small ones: a level of 40 asks for goods at 8 left, a level of 3 at 1 left.
            if (!p.queued && p.stock <= std::max<int64_t>(1, p.par / 5)) {
                p.queued = true;
                m_restock.push_back(*chosen);
            }
            subtotal += priceAt(p, kLevels[static_cast<std::size_t>(level)]) * qty;
            cart.push_back(*chosen);
            m_plan.saleLines.push_back(line);
        }
        s.lineCount = static_cast<uint8_t>(cart.size());

        // Rounded down to 25, so 10 per cent of 200 gives no discount at all. The tax that follows
        // is 18 per cent of the lines before the discount is taken off, with fractions dropped.
        if (m_rng.percent(15))
            s.discount = roundDown(subtotal * m_rng.range(2, 10) / 100, 25);
        if (m_rng.percent(10))
            s.vat = subtotal * 18 / 100;
        if (m_rng.percent(5))
            s.service = m_rng.pick(std::array<int64_t, 4>{200, 500, 1000, 2000});
        s.total = subtotal + s.service - s.discount + s.vat;

        s.payment = static_cast<uint8_t>(m_rng.weighted(kPaymentWeights));
        s.seller = static_cast<uint8_t>(m_rng.weighted(kSellerWeights));
        // Credit is for named buyers: a walk-in has no account to carry a due, so such sales are
        // paid in full.
        const bool leavesDue = s.customer >= 0 && s.total > 0 && m_rng.percent(22);
        if (leavesDue) {
            // At most 80 per cent is paid and rounding goes down, so a due is certain to remain. A
            // total of 12,300 at 40 per cent is 4,920, so 4,500 is received and 7,800 stays due.
            s.received = m_rng.percent(10) ? 0 : roundDown(s.total * m_rng.range(0, 80) / 100, 500);
            s.due = s.total - s.received;
        } else if (s.payment == 0 && m_rng.percent(50)) {
            // Cash is often handed over in round notes and the change given back.
            const int64_t note = m_rng.pick(std::array<int64_t, 4>{500, 1000, 5000, 10000});
            // For a total of 12,300 and a note of 5,000 the customer hands over 15,000 and gets
            // 2,700 back. A total that is already a multiple of the note leaves no change.
            s.received = roundUp(s.total, note);
            s.change = s.received - s.total;
        } else {
            s.received = s.total;
        }
        if (s.customer >= 0 && s.due > 0) {
            // The due is raised first, because owe() does not list a party that has nothing due.
            m_plan.parties[static_cast<std::size_t>(s.customer)].due += s.due;
            owe(static_cast<uint32_t>(s.customer));
        }
        // The shop gains what it keeps: the total less the part left due. The change has gone back
        // and is not counted. journal() adds the same figure for this sale.
        m_balance += s.total - s.due;
        m_plan.sales.push_back(s);
    }

    void purchase(int64_t commit, int64_t dateUs)
    {
        PurchasePlan pu{};
        pu.commitMs = commit;
        pu.dateUs = dateUs;
        pu.supplier = static_cast<int32_t>(m_suppliers[m_rng.below(m_suppliers.size())]);
        // An order restocks what runs low, up to a long order form; with nothing low, a few
        // lines of anything.
        const std::size_t wanted = std::min<std::size_t>(
            std::max<std::size_t>(std::min<std::size_t>(m_restock.size(), kMaxPurchaseLines),
                                  1 + m_rng.weighted(std::array<int, 5>{25, 25, 20, 15, 15})),
            m_plan.products.size());
        // Lines are appended to one shared list, so a purchase's lines lie together from this
        // position on. It has to be noted before the first of them is added.
        pu.firstLine = static_cast<uint32_t>(m_plan.purchaseLines.size());
        std::vector<uint32_t> lines;
        int64_t subtotal = 0;
        // Duplicates are skipped without being counted, so the loop ends because the number wanted
        // was limited to the number of products. With 40 products waiting, 25 are taken here and
        // 15 stay in the queue for the next purchase.
        while (lines.size() < wanted) {
            uint32_t i = 0;
            if (!m_restock.empty()) {
                i = m_restock.front();
                m_restock.pop_front();
            } else {
                i = static_cast<uint32_t>(m_rng.below(m_plan.products.size()));
            }
            if (std::find(lines.begin(), lines.end(), i) != lines.end())
                continue;
            ProductState& p = m_plan.products[i];
            // Fills up to the level aimed at plus up to half of it. A level of 40 with 6 left and
            // 12 extra orders 46. Stock below zero counts as zero, so the missing units are not
            // ordered on top, and a product already above its level still gets a line of at least
            // 1.
            const int64_t qty = std::max<int64_t>(1, p.par - std::max<int64_t>(0, p.stock) +
                                                         m_rng.range(0, p.par / 2));
            m_plan.purchaseLines.push_back(
                Line{i, static_cast<int32_t>(qty), p.stock, p.serialCreated});
            p.stock += qty;
            if (p.serial)
                p.serialCreated += static_cast<uint32_t>(qty);
            // Allows the product to be queued again the next time it runs low. Left set, it would
            // no longer be restocked through the queue.
            p.queued = false;
            subtotal += p.purchase * qty;
            lines.push_back(i);
        }
        pu.lineCount = static_cast<uint8_t>(lines.size());
        if (m_rng.percent(20))
            pu.discount = roundDown(subtotal * m_rng.range(1, 5) / 100, 100);
        pu.total = subtotal - pu.discount;
        pu.payment = static_cast<uint8_t>(m_rng.weighted(std::array<int, 5>{45, 30, 5, 10, 10}));
        pu.seller = static_cast<uint8_t>(m_rng.weighted(kSellerWeights));
        if (m_rng.percent(30)) {
            // Rounded down to 5,000, so a small order can end up wholly unpaid: 30 per cent of
            // 12,000 is 3,600, which gives nothing received and 12,000 due.
            pu.received = roundDown(pu.total * m_rng.range(20, 80) / 100, 5000);
            pu.due = pu.total - pu.received;
        } else {
            pu.received = pu.total;
        }
        if (pu.due > 0) {
            m_plan.parties[static_cast<std::size_t>(pu.supplier)].due += pu.due;
            owe(static_cast<uint32_t>(pu.supplier));
        }
        // The balance is left alone here, in line with the journal, which has no entry for a
        // purchase. A supplier's money leaves the balance when a due is paid in duePayment().
        m_plan.purchases.push_back(pu);
    }

    void duePayment(int64_t commit, int64_t dateUs)
    {
        // When both sides have dues, one payment in four goes to a supplier; when one side has
        // none, the other is taken.
        const bool toSupplier =
            !m_owingSuppliers.empty() && (m_owingBuyers.empty() || m_rng.percent(25));
        const auto& list = toSupplier ? m_owingSuppliers : m_owingBuyers;
        // The event then passes without a record, so a plan can hold fewer due payments than were
        // scheduled. Invoice numbers follow the recorded payments and so have no gap.
        if (list.empty())
            return; // nobody owes anything yet
        DuePlan d{};
        d.commitMs = commit;
        d.dateUs = dateUs;
        const uint32_t party = list[m_rng.below(list.size())];
        d.party = static_cast<int32_t>(party);
        PartyState& p = m_plan.parties[party];
        d.before = p.due;
        int64_t paid = p.due;
        // A part payment is made for dues of 1,000 and more. 7,800 at 50 per cent is 3,900,
        // rounded down to 3,500, and 4,300 stays due. The limits keep it from being nothing, as 20
        // per cent of 1,000 would be after rounding, or the whole.
        if (p.due >= 1000 && m_rng.percent(45))
            paid = std::clamp(roundDown(p.due * m_rng.range(20, 90) / 100, 500), int64_t{500},
                              p.due - 1);
        d.after = p.due - paid;
        d.payment = static_cast<uint8_t>(m_rng.weighted(kPaymentWeights));
        d.seller = static_cast<uint8_t>(m_rng.weighted(kSellerWeights));
        // Must come before settle(), which removes the party when the due it finds is zero.
        p.due = d.after;
        settle(party);
        // Money from a buyer comes in, money to a supplier goes out. The journal applies the same
        // signs, telling the two apart by the party's type.
        m_balance += toSupplier ? -paid : paid;
        m_plan.dues.push_back(d);
    }

    const Options& m_o;
    const Catalogue& m_cat;
    Rng m_rng;
    Plan m_plan;
    std::vector<uint32_t> m_popularity;
    std::vector<uint32_t> m_buyers, m_suppliers;
    std::vector<uint32_t> m_owingBuyers, m_owingSuppliers;
    // First in, first out: the product that ran low first is ordered first. A product is in it
    // once at most, guarded by its queued flag.
    std::deque<uint32_t> m_restock;
    std::array<bool, 3> m_hasLevel{};
    int64_t m_balance = 0;
};

// ---------------------------------------------------------------------------------------------
// Writing.

class Sink {
public:
    // Room for a full block and some more, so that the record that crosses the limit seldom makes
    // the buffer grow.
    Sink() { m_buffer.reserve(kFlushAt + 65536); }
    ~Sink() { flush(); }
    // A copy would hold the same unwritten text and put it out a second time.
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    void put(std::string_view s)
    {
        // The text is kept whole and written once a mebibyte has gathered, which keeps the number
        // of writes low. Pieces of any length are accepted.
        m_buffer.append(s);
        if (m_buffer.size() >= kFlushAt)
            flush();
    }

    void flush()
    {
        if (m_buffer.empty())
            return;
        if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout) != m_buffer.size())
            throw std::runtime_error(std::string("cannot write: ") + std::strerror(errno));
        m_buffer.clear();
    }

private:
    static constexpr std::size_t kFlushAt = 1 << 20;
    std::string m_buffer;
};

// Writes the node one record per line: {"Collection":{"key":{...},...},...}
class NodeWriter {
public:
    // Writes text as it is told to, without checking the order of calls: the opening brace here,
    // then for each collection either single() or open(), its records and close(), and finish()
    // once at the end. A call left out gives broken JSON.
    explicit NodeWriter(Sink& sink)
        : m_sink(sink)
    {
        m_sink.put("{");
    }

    void single(const std::string& collection, const Json& record)
    {
        separate();
        m_sink.put(Json(collection).dump());
        m_sink.put(":");
        m_sink.put(record.dump());
    }

    void open(const std::string& collection)
    {
        separate();
        m_sink.put(Json(collection).dump());
        m_sink.put(":{");
        // The comma goes before a record rather than after it, so the writer need not know which
        // record is the last. The flag starts anew for each collection, and one without records
        // comes out as an empty object.
        m_firstRecord = true;
    }

    void record(const std::string& key, const Json& value)
    {
        m_sink.put(m_firstRecord ? "\n\"" : ",\n\"");
        m_firstRecord = false;
        m_sink.put(key); // push ids need no escaping
        m_sink.put("\":");
        m_sink.put(value.dump());
    }

    void close() { m_sink.put("}"); }

    void finish() { m_sink.put("\n}\n"); }

private:
    void separate()
    {
        m_sink.put(m_firstCollection ? "\n" : ",\n");
        m_firstCollection = false;
    }

    Sink& m_sink;
    bool m_firstCollection = true;
    bool m_firstRecord = true;
};

// Money and amounts of transactions are real numbers in their records.
Json real(int64_t v)
{
    // As a double the value is written with a decimal point, 1500 as 1500.0, so a reader sees a
    // real number and not an integer. Whole amounts up to 2^53 pass through exactly.
    return Json(static_cast<double>(v));
}

std::string serialText(const std::string& code, uint32_t ordinal)
{
    // Made from the product's last six digits and the ordinal, so it can be rebuilt from the plan
    // and no serial text is stored. A code ending in 000003 gives SN000003-00012 for ordinal 12.
    return "SN" + code.substr(code.size() - 6) + "-" + digits(ordinal, 5);
}

Json serialList(const std::string& code, uint32_t from, uint32_t to)
{
    // The end is not included, and a start at or past it gives an empty list.
    Json list = Json::array();
    for (uint32_t s = from; s < to; ++s)
        list.push_back(serialText(code, s));
    return list;
}

// Turns a finished plan into records and does not change it. Its own generator adds small delays
// to keys and times; the collections draw from it one after another, so writing them in another
// order would change the delays.
class ShopWriter {
public:
    ShopWriter(const Options& o, const Catalogue& cat, const Plan& plan, Sink& sink)
        : m_o(o)
        , m_cat(cat)
        , m_plan(plan)
        , m_out(sink)
        , m_rng(o.seed, kWriteStream)
    {
    }

    void run()
    {
        // One clock runs through profile, units, brands, categories, products and customers, so
        // they are entered in that order. With a step of 4000 ms it moves on by 2000 to 4000 ms a
        // record and so stays within the time the planner set aside.
        int64_t at = m_plan.setupStartMs;
        const auto nextSetup = [&] {
            at += m_plan.setupStepMs / 2 + m_rng.range(0, m_plan.setupStepMs / 2);
            return at;
        };
        profile(nextSetup());
        simpleCollection(1, "Units", kStoredUnits, "unitName", nextSetup);
        simpleCollection(2, "Brands", kBrands, "brandName", nextSetup);
        categories(nextSetup);
        products(nextSetup);
        customers(nextSetup);
        sales();
        purchases();
        dues();
        moneyCategories();
        money(false);
        money(true);
        journal();
        m_out.finish();
    }

private:
    // Two records a few milliseconds apart can get delays that swap their times. PushIds then
    // keeps the later time and counts up, so the keys still follow the order of the calls.
    std::string key(PushIds& ids, int64_t timeMs)
    {
        // The store names the record a moment after the till serialised it.
        return ids.next(timeMs + m_rng.range(5, 80));
    }

    PushIds keys(uint64_t collection) const
    {
        // Each call starts the sequence afresh, so a collection takes its PushIds once and keeps
        // it through its records.
        return PushIds(Rng(m_o.seed, kKeyStream + collection));
    }

    void profile(int64_t timeMs)
    {
        Rng rng(m_o.seed, kCatalogueStream, 2);
        Json p;
        p["phoneNumber"] = m_cat.shopPhone();
        p["companyName"] = rng.pick(kCompanyNames);
        p["pictureUrl"] = "";
        p["businessCategory"] = rng.pick(kBusinessCategories);
        p["language"] = "";
        p["countryName"] = "Côte d'Ivoire";
        // Invoices are numbered from 1 by their position, so after three sales the counter stands
        // at 4, the number the next one will take.
        p["saleInvoiceCounter"] = static_cast<int64_t>(m_plan.sales.size()) + 1;
        p["purchaseInvoiceCounter"] = static_cast<int64_t>(m_plan.purchases.size()) + 1;
        p["dueInvoiceCounter"] = static_cast<int64_t>(m_plan.dues.size()) + 1;
        p["shopOpeningBalance"] = m_plan.openingBalance;
        // The same figure as the remaining balance in the last journal entry; journal() checks
        // that the two agree.
        p["remainingShopBalance"] = m_plan.finalBalance;
        p["time"] = timeMs;
        m_out.single("Personal Information", p);
    }

    template <std::size_t N, typename Next>
    void simpleCollection(uint64_t id, const char* name, const std::array<const char*, N>& items,
                          const char* field, Next& nextSetup)
    {
        PushIds ids = keys(id);
        m_out.open(name);
        for (const char* item : items) {
            const int64_t t = nextSetup();
            Json r;
            r[field] = item;
            r["time"] = t;
            m_out.record(key(ids, t), r);
        }
        m_out.close();
    }

    template <typename Next> void categories(Next& nextSetup)
    {
        PushIds ids = keys(3);
        m_out.open("Categories");
        for (const CategoryInfo& c : kCategories) {
            const int64_t t = nextSetup();
            Json r;
            r["categoryName"] = c.name;
            r["variationSize"] = c.size;
            r["variationColor"] = c.color;
            r["variationCapacity"] = c.capacity;
            r["variationType"] = c.type;
            r["variationWeight"] = c.weight;
            r["variationWarranty"] = c.warranty;
            r["time"] = t;
            m_out.record(key(ids, t), r);
        }
        m_out.close();
    }

    // A product record; also the form of a purchase line, whose stock is the quantity bought.
    static Json productRecord(const ProductInfo& p, const std::string& stock, Json serials,
                              int64_t timeMs)
    {
        Json r;
        r["productName"] = p.name;
        r["productCategory"] = p.category;
        r["size"] = p.size;
        r["color"] = p.color;
        r["weight"] = p.weight;
        r["capacity"] = p.capacity;
        r["type"] = p.type;
        r["warranty"] = p.warranty;
        r["brandName"] = p.brand;
        r["productCode"] = p.code;
        r["productStock"] = stock;
        r["productUnit"] = p.unit;
        r["productSalePrice"] = asText(p.sale);
        r["productPurchasePrice"] = asText(p.purchase);
        r["productDiscount"] = "";
        // No price for a level is written as empty text rather than 0, and the figure the
        // catalogue still holds for it is not shown.
        r["productWholeSalePrice"] = p.hasWholesale ? asText(p.wholesale) : "";
        r["productDealerPrice"] = p.hasDealer ? asText(p.dealer) : "";
        r["productManufacturer"] = p.manufacturer;
        r["productPicture"] = "";
        r["serialNumber"] = std::move(serials);
        r["time"] = timeMs;
        return r;
    }

    template <typename Next> void products(Next& nextSetup)
    {
        // An empty collection is left out of the output altogether instead of being written as an
        // empty object. The other collections built from the plan do the same.
        if (m_plan.products.empty())
            return;
        PushIds ids = keys(4);
        m_out.open("Products");
        for (std::size_t i = 0; i < m_plan.products.size(); ++i) {
            const ProductState& s = m_plan.products[i];
            // The descriptive fields are worked out again from the index, while the stock and the
            // serial range come from the plan, which has them as they stood after the last event.
            const ProductInfo info = m_cat.product(i);
            const int64_t t = nextSetup();
            Json serials =
                s.serial ? serialList(s.code, s.serialSold, s.serialCreated) : Json::array();
            m_out.record(key(ids, t), productRecord(info, asText(s.stock), std::move(serials), t));
        }
        m_out.close();
    }

    template <typename Next> void customers(Next& nextSetup)
    {
        if (m_plan.parties.empty())
            return;
        PushIds ids = keys(5);
        m_out.open("Customers");
        for (std::size_t i = 0; i < m_plan.parties.size(); ++i) {
            const PartyState& s = m_plan.parties[i];
            const CustomerInfo c = m_cat.customer(i);
            const int64_t t = nextSetup();
            Json r;
            r["customerName"] = c.name;
            r["phoneNumber"] = c.phone;
            r["type"] = c.type;
            r["profilePicture"] = "";
            r["emailAddress"] = c.email;
            r["customerAddress"] = c.address;
            // What is due at the end of the history goes into both the due and the remaining
            // balance; the opening balance keeps the amount from before the first sale.
            r["due"] = asText(s.due);
            r["openingBalance"] = asText(s.opening);
            r["remainedBalance"] = asText(s.due);
            r["time"] = t;
            m_out.record(key(ids, t), r);
        }
        m_out.close();
    }

    // Points to text held by the plan, or to the fixed walk-in text, so no strings are copied for
    // each record. It must not be kept longer than the plan.
    struct Party {
        const std::string* name;
        const std::string* phone;
        const std::string* type;
    };

    Party party(int32_t index) const
    {
        static const std::string kWalkInName = "Indéfini";
        static const std::string kWalkInPhone = "00";
        static const std::string kWalkInType = "Détaillant";
        // The planner marks a walk-in sale with -1. Its type is the retail one, so priceAt gives
        // the same price as level 0 did in the simulation.
        if (index < 0)
            return {&kWalkInName, &kWalkInPhone, &kWalkInType};
        const PartyState& p = m_plan.parties[static_cast<std::size_t>(index)];
        return {&p.name, &p.phone, &p.type};
    }

    Json saleRecord(std::size_t index, int64_t timeMs) const
    {
        // Called for the sales collection and again for the journal, with another time. It draws
        // nothing at random, so the two copies agree in all but the time.
        const SalePlan& s = m_plan.sales[index];
        const Party who = party(s.customer);
        Json lines = Json::array();
        int64_t quantity = 0;
        int64_t margin = 0;
        for (uint32_t l = s.firstLine; l < s.firstLine + s.lineCount; ++l) {
            const Line& line = m_plan.saleLines[l];
            const ProductState& p = m_plan.products[line.product];
            const int64_t price = priceAt(p, *who.type);
            Json c;
            c["uuid"] = nullptr;
            c["product_id"] = p.code;
            c["product_name"] = p.name;
            c["product_brand_name"] = nullptr;
            c["unit_price"] = nullptr;
            c["sub_total"] = asText(price);
            c["unique_check"] = nullptr;
            c["quantity"] = line.quantity;
            c["item_cart_index"] = -1;
            // A line sold with the stock already below zero shows 0 here; the plan keeps the true
            // figure.
            c["stock"] = std::max<int64_t>(0, line.stockBefore);
            c["productPurchasePrice"] = real(p.purchase);
            c["product_details"] = nullptr;
            const auto sold = static_cast<uint32_t>(line.quantity);
            c["serialNumber"] = p.serial
                                    ? serialList(p.code, line.serialFrom,
                                                 std::min(line.serialFrom + sold, p.serialCreated))
                                    : Json::array();
            // Each line goes into the list as a string holding JSON, not as an object. Purchase
            // records differ: their lines are objects.
            lines.push_back(c.dump());
            quantity += line.quantity;
            margin += (price - p.purchase) * line.quantity;
        }
        Json r;
        r["customerName"] = *who.name;
        r["customerPhone"] = *who.phone;
        r["customerType"] = *who.type;
        r["invoiceNumber"] = asText(static_cast<int64_t>(index) + 1);
        r["purchaseDate"] = localDateText(s.dateUs);
        r["discountAmount"] = real(s.discount);
        r["vat"] = real(s.vat);
        r["serviceCharge"] = real(s.service);
        r["totalAmount"] = real(s.total);
        r["amountReceipt"] = real(s.received);
        r["dueAmount"] = real(s.due);
        r["returnAmount"] = real(s.change);
        // The profit is the margin over the purchase prices less the discount; tax and service
        // charge are left out. Two units sold at 900 and bought at 700 with a discount of 50 give
        // 350.
        r["lossProfit"] = real(margin - s.discount);
        r["totalQuantity"] = quantity;
        r["sellerName"] = kSellers[s.seller];
        r["isPaid"] = s.due <= 0;
        r["paymentType"] = kPaymentTypes[s.payment];
        r["productList"] = std::move(lines);
        r["time"] = timeMs;
        return r;
    }

    Json purchaseRecord(std::size_t index, int64_t timeMs) const
    {
        const PurchasePlan& pu = m_plan.purchases[index];
        const Party who = party(pu.supplier);
        Json lines = Json::array();
        for (uint32_t l = pu.firstLine; l < pu.firstLine + pu.lineCount; ++l) {
            const Line& line = m_plan.purchaseLines[l];
            // A purchase line carries the product's full record, so the description has to be
            // rebuilt here, unlike a sale line, which needs just what the plan holds.
            const ProductInfo info = m_cat.product(line.product);
            const auto bought = static_cast<uint32_t>(line.quantity);
            Json serials = info.serial
                               ? serialList(info.code, line.serialFrom, line.serialFrom + bought)
                               : Json::array();
            lines.push_back(productRecord(info, asText(line.quantity), std::move(serials), timeMs));
        }
        Json r;
        r["customerName"] = *who.name;
        r["customerPhone"] = *who.phone;
        r["customerType"] = *who.type;
        r["invoiceNumber"] = asText(static_cast<int64_t>(index) + 1);
        r["purchaseDate"] = localDateText(pu.dateUs);
        r["discountAmount"] = real(pu.discount);
        r["totalAmount"] = real(pu.total);
        r["amountReceipt"] = real(pu.received);
        r["dueAmount"] = real(pu.due);
        r["returnAmount"] = real(0);
        r["sellerName"] = kSellers[pu.seller];
        r["isPaid"] = pu.due <= 0;
        r["paymentType"] = kPaymentTypes[pu.payment];
        r["productList"] = std::move(lines);
        r["time"] = timeMs;
        return r;
    }

    Json dueRecord(std::size_t index, int64_t timeMs) const
    {
        const DuePlan& d = m_plan.dues[index];
        const Party who = party(d.party);
        Json r;
        r["customerName"] = *who.name;
        r["customerPhone"] = *who.phone;
        r["customerType"] = *who.type;
        r["invoiceNumber"] = asText(static_cast<int64_t>(index) + 1);
        r["purchaseDate"] = localDateText(d.dateUs);
        r["totalDue"] = real(d.before);
        r["sellerName"] = kSellers[d.seller];
        r["dueAmountAfterPay"] = real(d.after);
        r["payDueAmount"] = real(d.before - d.after);
        r["isPaid"] = d.after <= 0;
        r["paymentType"] = kPaymentTypes[d.payment];
        r["time"] = timeMs;
        return r;
    }

    void sales()
    {
        if (m_plan.sales.empty())
            return;
        PushIds ids = keys(6);
        m_out.open("Sales Transition");
        for (std::size_t i = 0; i < m_plan.sales.size(); ++i) {
            const int64_t t = m_plan.sales[i].commitMs;
            m_out.record(key(ids, t), saleRecord(i, t));
        }
        m_out.close();
    }

    void purchases()
    {
        if (m_plan.purchases.empty())
            return;
        PushIds ids = keys(7);
        m_out.open("Purchase Transition");
        for (std::size_t i = 0; i < m_plan.purchases.size(); ++i) {
            const int64_t t = m_plan.purchases[i].commitMs;
            m_out.record(key(ids, t), purchaseRecord(i, t));
        }
        m_out.close();
    }

    void dues()
    {
        if (m_plan.dues.empty())
            return;
        PushIds ids = keys(8);
        m_out.open("Due Transaction");
        for (std::size_t i = 0; i < m_plan.dues.size(); ++i) {
            const int64_t t = m_plan.dues[i].commitMs;
            m_out.record(key(ids, t), dueRecord(i, t));
        }
        m_out.close();
    }

    // The categories of both sides, entered with the shop when it books expenses or income.
    void moneyCategories()
    {
        if (m_plan.money.empty())
            return;
        // The clock is captured by reference and runs on from the expense categories to the income
        // ones. It goes forward at least 1 ms a record, and nothing is drawn from the writer's own
        // generator.
        int64_t at = m_plan.setupStartMs + m_plan.setupStepMs / 3;
        const auto write = [&](uint64_t id, const char* name, const auto& names,
                               const auto& descriptions) {
            PushIds ids = keys(id);
            m_out.open(name);
            for (std::size_t i = 0; i < names.size(); ++i) {
                at += 1 + static_cast<int64_t>(i);
                Json r;
                r["categoryName"] = names[i];
                r["categoryDescription"] = descriptions[i];
                r["time"] = at;
                m_out.record(ids.next(at), r);
            }
            m_out.close();
        };
        write(10, "Expense Category", kExpenseCategories, kExpenseDescriptions);
        write(11, "Income Category", kIncomeCategories, kIncomeDescriptions);
    }

    Json moneyRecord(const MoneyPlan& mp, int64_t timeMs) const
    {
        // Expense 1 takes index 3, income 1 index 4, expense 2 index 5, so no two entries share a
        // sequence, and index 0 is left to bookMoney(). Seeding from the entry itself makes the
        // reference and the note equal in the collection and in the journal, which both build the
        // record.
        Rng rng(m_o.seed, kMoneyStream, 1 + mp.number * 2 + (mp.income ? 1 : 0));
        Json r;
        r[mp.income ? "incomeDate" : "expenseDate"] = localDateText(mp.dateUs);
        r["category"] =
            mp.income ? kIncomeCategories[mp.category] : kExpenseCategories[mp.category];
        r["account"] = "";
        r["amount"] = asText(mp.amount);
        r[mp.income ? "incomeFor" : "expanseFor"] =
            mp.income ? kIncomeParties[mp.category] : kExpenseParties[mp.category];
        r["paymentType"] = kPaymentTypes[mp.payment];
        r["referenceNo"] = rng.percent(40) ? "R-" + digits(mp.number, 5) : "";
        r["note"] = rng.percent(30) ? "Payé au comptoir" : "";
        r["time"] = timeMs;
        return r;
    }

    // The records of one side under the keys their forms made when booking them.
    void money(bool income)
    {
        if (income ? m_o.income == 0 : m_o.expenses == 0)
            return;
        PushIds ids = keys(income ? 13 : 12);
        m_out.open(income ? "Income" : "Expense");
        // The list holds both sides in the order booked, and each call writes the entries of one.
        // The key takes the exact commit time, with no delay added.
        for (const MoneyPlan& mp : m_plan.money) {
            if (mp.income == income)
                m_out.record(ids.next(mp.commitMs), moneyRecord(mp, mp.commitMs));
        }
        m_out.close();
    }

    // One journal entry per sale, due payment, expense and income, in the order they happened,
    // each with the shop's balance after it. Purchases move no cash through the journal.
    void journal()
    {
        if (m_plan.sales.empty() && m_plan.dues.empty() && m_plan.money.empty())
            return;
        PushIds ids = keys(9);
        m_out.open("Daily Transaction");
        int64_t balance = m_plan.openingBalance;
        int64_t lastMs = 0;
        std::size_t s = 0;
        std::size_t d = 0;
        std::size_t mo = 0;
        // Merges three lists that are each in time order by taking the earliest head. With sales
        // at 10 and 40, a due payment at 30 and an expense at 20, the order is sale, expense,
        // payment, sale. A list that has run out no longer takes part in the comparison.
        while (s < m_plan.sales.size() || d < m_plan.dues.size() || mo < m_plan.money.size()) {
            if (mo < m_plan.money.size() &&
                (s >= m_plan.sales.size() ||
                 m_plan.money[mo].commitMs < m_plan.sales[s].commitMs) &&
                (d >= m_plan.dues.size() || m_plan.money[mo].commitMs < m_plan.dues[d].commitMs)) {
                // Booked by the form in the same update as its record.
                const MoneyPlan& mp = m_plan.money[mo++];
                // Entries for sales and dues are posted late, so the previous one may already lie
                // past this booking; the time is then moved 1 ms after it. Journal times and keys
                // thus keep the order in which the balance was added up.
                const int64_t t = std::max(lastMs + 1, mp.commitMs);
                lastMs = t;
                balance += mp.income ? mp.amount : -mp.amount;
                const std::string date = localDateText(mp.dateUs);
                Json r;
                r["name"] = mp.income ? kIncomeParties[mp.category] : kExpenseParties[mp.category];
                r["date"] = date;
                r["type"] = mp.income ? "Revenu" : "Dépense";
                r["total"] = real(mp.amount);
                r["paymentIn"] = real(mp.income ? mp.amount : 0);
                r["paymentOut"] = real(mp.income ? 0 : mp.amount);
                r["remainingBalance"] = real(balance);
                r["id"] = date;
                r["saleTransactionModel"] = nullptr;
                r["purchaseTransactionModel"] = nullptr;
                r["dueTransactionModel"] = nullptr;
                // Both branches have to be of the same type, so the null is wrapped as a Json
                // value.
                r["incomeModel"] = mp.income ? moneyRecord(mp, mp.commitMs) : Json(nullptr);
                r["expenseModel"] = mp.income ? Json(nullptr) : moneyRecord(mp, mp.commitMs);
                r["time"] = t;
                m_out.record(key(ids, t), r);
                continue;
            }
            // A sale goes first when it is earlier than the next due payment or when no payments
            // are left. Past the loop's condition and the branch above, at least one of the two
            // lists still has an entry.
            const bool takeSale =
                d >= m_plan.dues.size() ||
                (s < m_plan.sales.size() && m_plan.sales[s].commitMs < m_plan.dues[d].commitMs);
            const int64_t commit = takeSale ? m_plan.sales[s].commitMs : m_plan.dues[d].commitMs;
            // Posted after the sale's stock and counter updates.
            const int64_t t = std::max(lastMs + 1, commit + m_rng.range(250, 1200));
            lastMs = t;
            Json r;
            if (takeSale) {
                const SalePlan& sp = m_plan.sales[s];
                // What the shop kept of the sale, as in Planner::sale. Change in one place must be
                // matched in the other or the check at the end fails.
                const int64_t in = sp.total - sp.due;
                balance += in;
                r["name"] = *party(sp.customer).name;
                r["date"] = localDateText(sp.dateUs);
                r["type"] = "Vente";
                r["total"] = real(sp.total);
                r["paymentIn"] = real(in);
                r["paymentOut"] = real(0);
                r["remainingBalance"] = real(balance);
                r["id"] = asText(static_cast<int64_t>(s) + 1);
                r["saleTransactionModel"] = saleRecord(s, t);
                r["purchaseTransactionModel"] = nullptr;
                r["dueTransactionModel"] = nullptr;
                ++s;
            } else {
                const DuePlan& dp = m_plan.dues[d];
                const Party who = party(dp.party);
                // The direction of the money is read from the party's type. The total shown is the
                // due before the payment, not the amount paid.
                const bool supplier = *who.type == "Fournisseur";
                const int64_t paid = dp.before - dp.after;
                balance += supplier ? -paid : paid;
                r["name"] = *who.name;
                r["date"] = localDateText(dp.dateUs);
                r["type"] = supplier ? "Paiement dû" : "Encaissement";
                r["total"] = real(dp.before);
                r["paymentIn"] = real(supplier ? 0 : paid);
                r["paymentOut"] = real(supplier ? paid : 0);
                r["remainingBalance"] = real(balance);
                r["id"] = asText(static_cast<int64_t>(d) + 1);
                r["saleTransactionModel"] = nullptr;
                r["purchaseTransactionModel"] = nullptr;
                r["dueTransactionModel"] = dueRecord(d, t);
                ++d;
            }
            r["incomeModel"] = nullptr;
            r["expenseModel"] = nullptr;
            r["time"] = t;
            m_out.record(key(ids, t), r);
        }
        m_out.close();
        // The balance is added up here independently of the planner, so a rule changed on one side
        // alone is caught. By then much of the output may be written, but the closing brace is
        // still missing, and the program ends with status 1.
        if (balance != m_plan.finalBalance)
            throw std::logic_error("journal balance differs from the shop's balance");
    }

    const Options& m_o;
    const Catalogue& m_cat;
    const Plan& m_plan;
    NodeWriter m_out;
    Rng m_rng;
};

std::optional<int64_t> parseCount(const std::string& s, int64_t max)
{
    // Digits alone are accepted, so a sign, a space or an empty value is refused. Eighteen digits
    // always fit in 64 bits, which keeps std::stoll from throwing.
    if (s.empty() || s.size() > 18 ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int64_t v = std::stoll(s);
    if (v > max)
        return std::nullopt;
    return v;
}

int run(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(std::cout);
            return 0;
        }
        // Tested before the check for a following value, because it takes none and may be the last
        // argument.
        if (arg == "--wide") {
            o.wide = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::cerr << "tallyquill-make-shop: " << arg << " needs a value\n";
            usage(std::cerr);
            return 2;
        }
        // The next argument is taken as the value even if it looks like an option: after
        // --products, the text --sales is reported as a bad number.
        const std::string value = argv[++i];
        const auto count = [&](int64_t max) {
            const std::optional<int64_t> v = parseCount(value, max);
            if (!v) {
                std::cerr << "tallyquill-make-shop: bad value for " << arg << ": " << value
                          << " (a whole number up to " << max << ")\n";
                // Leaves from inside the lambda, which could otherwise only return a number.
                // Nothing has been written to standard output at this point. Status 2 stands for a
                // mistake in the options, 1 for a failure while working.
                std::exit(2);
            }
            return *v;
        };
        if (arg == "--products") {
            o.products = count(10'000'000);
        } else if (arg == "--customers") {
            o.customers = count(10'000'000);
        } else if (arg == "--sales") {
            o.sales = count(100'000'000);
        } else if (arg == "--purchases") {
            o.purchases = count(100'000'000);
        } else if (arg == "--expenses") {
            o.expenses = count(10'000'000);
        } else if (arg == "--income") {
            o.income = count(10'000'000);
        } else if (arg == "--seed") {
            o.seed = static_cast<uint64_t>(count(std::numeric_limits<int64_t>::max() / 10));
        } else if (arg == "--days") {
            o.days = count(36500);
        } else if (arg == "--until") {
            const std::optional<int64_t> day = parseDay(value);
            if (!day) {
                std::cerr << "tallyquill-make-shop: bad date for --until: " << value << "\n";
                return 2;
            }
            o.lastDay = *day;
        } else {
            std::cerr << "tallyquill-make-shop: unknown option " << arg << "\n";
            usage(std::cerr);
            return 2;
        }
    }
    if (o.products < 0 || o.customers < 0 || o.sales < 0) {
        usage(std::cerr);
        return 2;
    }
    // parseCount accepts 0, and the timeline divides by the number of days, so it has to be
    // stopped here.
    if (o.days < 1) {
        std::cerr << "tallyquill-make-shop: --days must be at least 1\n";
        return 2;
    }
    // A sale must end up with at least one line, and a purchase with no product could not fill
    // one. An amount of purchases not given is -1 here and passes.
    if ((o.sales > 0 || o.purchases > 0) && o.products == 0) {
        std::cerr << "tallyquill-make-shop: sales and purchases need at least one product\n";
        return 2;
    }

    // Declared before the planner and the writer, which keep references to it. The plan is
    // complete before the first byte of output, because the profile, written first, already holds
    // the final counters and balance.
    const Catalogue catalogue(o);
    const Plan plan = Planner(o, catalogue).run();
    Sink sink;
    ShopWriter(o, catalogue, plan, sink).run();
    // The last stretch of text, shorter than a full block, is still in the buffer and goes out
    // now, before the summary reports the counts.
    sink.flush();
    // Goes to standard error, since standard output holds the JSON and is meant to be redirected.
    std::cerr << "tallyquill-make-shop: " << plan.products.size() << " products, "
              << plan.parties.size() << " customers and suppliers, " << plan.sales.size()
              << " sales, " << plan.purchases.size() << " purchases, " << plan.dues.size()
              << " due payments, " << plan.money.size() << " expenses and income, "
              << plan.sales.size() + plan.dues.size() + plan.money.size()
              << " journal entries; balance " << plan.finalBalance << " XOF\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A failed write and a balance that does not agree arrive here as exceptions and become a
    // message and status 1, which a script can test.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "tallyquill-make-shop: " << e.what() << "\n";
        return 1;
    }
}
