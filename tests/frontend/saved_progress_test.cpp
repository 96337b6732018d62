#include "frontend/saved_progress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

using namespace frontend;
using namespace frontend::keys;

class SavedProgress : public ::testing::Test {
  protected:
    SavedProgress() { engine::PlayerPrefs::Use(&store); }
    // Runs before the member store is destroyed, so the global pointer never outlives it.
    ~SavedProgress() override { engine::PlayerPrefs::Use(nullptr); }
    engine::PrefStore store = engine::PrefStore::InMemory();
};

TEST(SavedProgressTable, EveryKeyOnceWithItsKindAndMissingValue) {
    std::set<std::string_view> names;
    for (const PrefKey* k : kAll) {
        // insert reports false for a name already in the set, which catches two entries sharing
        // one key.
        EXPECT_TRUE(names.insert(k->name).second) << k->name << " twice";
        EXPECT_FALSE(k->writers.empty()) << k->name;
        EXPECT_FALSE(k->readers.empty()) << k->name;
        // Compares addresses: the lookup must return the table's own entry, not an equal one.
        EXPECT_EQ(FindPrefKey(k->name), k);
    }
    EXPECT_EQ(FindPrefKey("tank1"), nullptr);  // letter for letter
    for (std::string_view text : {"GameId", "StartAppID", "getUniqueIDs"})
        EXPECT_EQ(FindPrefKey(text)->type, PrefType::Text) << text;
    EXPECT_EQ(kTank1.type, PrefType::Int);
}

// The rules as the screens apply them: caps, wrap-arounds, ranges.
TEST(SavedProgressTable, Normalisation) {
    struct Case {
        const PrefKey& key;
        int stored;
        int expected;
    };
    // Three kinds of rule appear. Counts are held between 1 and a cap; kMyPlayers and kPlayerPrice
    // wrap round, so -1 gives 4 and 5 gives 0; kSelectedHorse falls back to 0 when out of range.
    // The last two keys have no rule and pass through, even when negative.
    const Case cases[] = {
        {kTank1, -3, 1},          {kTank1, 0, 1},          {kTank1, 1, 1},
        {kTank1, 9, 9},           {kTank1, 10, 10},        {kTank1, 13, 10},
        {kLevelOpen, 0, 1},       {kLevelOpen, 2, 2},      {kLevelOpen, 7, 3},
        {kMyPlayers, -1, 4},      {kMyPlayers, 5, 0},      {kMyPlayers, 4, 4},
        {kPlayerPrice, -1, 4},    {kPlayerPrice, 5, 0},    {kPlayerPrice, 0, 0},
        {kSelectedHorse, 3, 3},   {kSelectedHorse, 99, 0}, {kSelectedHorse, -1, 0},
        {kTotalCurrency, -7, -7}, {kRateSeen, 5, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key.Normalised(c.stored), c.expected) << c.key.name << " " << c.stored;
    // The unlock grid shares Tank1 but has a lower cap, so 12 gives 7 here where the key's own
    // rule would give 10.
    EXPECT_EQ(kTank1.NormalisedWithCap(12, kUnlockGridCap), 7);
    EXPECT_EQ(kTank1.NormalisedWithCap(5, kUnlockGridCap), 5);
}

// A damaged store: a text where an integer belongs, an integer where a text belongs, values out
// of range. Every key reads its missing value or its normalised one.
TEST_F(SavedProgress, BadStoredValuesReadNormalised) {
    for (const PrefKey* k : kAll) {
        if (k->type == PrefType::Int) {
            store.SetString(k->name, "twelve");
            EXPECT_EQ(k->GetInt(), 0) << k->name;
            // The mismatch counts as a missing value first and is normalised after that, so a key
            // with a minimum still reads its minimum.
            EXPECT_EQ(k->GetNormalised(), k->Normalised(0)) << k->name;
        } else {
            store.SetInt(k->name, 42);
            EXPECT_EQ(k->GetText(), "") << k->name;
        }
    }
    // Tank1 still holds "twelve" from the loop: it reads as 0, then rises to 1.
    EXPECT_EQ(kTank1.GetNormalised(), 1);
    store.SetInt("SelectedHorse", 99);
    EXPECT_EQ(kSelectedHorse.GetNormalised(), 0);
    store.SetInt("Tank1", -5);
    EXPECT_EQ(kTank1.GetNormalised(), 1);
    store.SetInt("MyPlayers", 1000);
    EXPECT_EQ(kMyPlayers.GetNormalised(), 0);
}

TEST_F(SavedProgress, MissingKeysReadZeroAndEmpty) {
    for (const PrefKey* k : kAll) {
        EXPECT_EQ(k->GetInt(), 0) << k->name;
        EXPECT_EQ(k->GetText(), "") << k->name;
        // Reading must leave the store untouched, or a missing key could no longer be told from a
        // stored zero.
        EXPECT_FALSE(store.HasKey(k->name)) << k->name << ": reading wrote it";
    }
    kGameId.SetText("abc");
    EXPECT_EQ(store.GetString("GameId"), "abc");
}

// No key is spelled anywhere in the game's code but in the table (comments aside).
TEST(SavedProgressTable, KeysSpelledOnlyInTheTable) {
    namespace fs = std::filesystem;
    const fs::path src = fs::path(TEST_FIXTURES) / ".." / ".." / "src";
    ASSERT_TRUE(fs::is_directory(src));
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        if (e.path().filename() == "saved_progress.h" || e.path().filename() == "ad_keys.h")
            continue;
        // The platform's store and settings know no game key; the settings file's own "GameId"
        // is a build setting, not this key.
        if (e.path().string().find("/platform/") != std::string::npos) continue;
        std::ifstream in(e.path());
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            const auto first = line.find_first_not_of(" \t");
            if (first != std::string::npos && line.compare(first, 2, "//") == 0) continue;
            for (const PrefKey* k : kAll) {
                // Appended, not added up: g++ -O3 sees a false overlap in "\"" + string.
                std::string quoted(1, '"');
                quoted.append(k->name).push_back('"');
                EXPECT_EQ(line.find(quoted), std::string::npos)
                    << e.path() << ":" << n << " spells " << k->name;
            }
        }
    }
}

}  // namespace
