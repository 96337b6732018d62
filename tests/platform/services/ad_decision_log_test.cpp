#include "platform/services/ad_decision_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/world_fixture.h"

namespace {

std::vector<nlohmann::json> ReadLines(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

class AdDecisionLogTest : public testing_support::WorldTest {};

TEST_F(AdDecisionLogTest, EachEntryIsOneFlushedLineWithFrameAndTime) {
    const std::string path = tempDir + "/ads.jsonl";
    engine::AdDecisionLog log;
    ASSERT_TRUE(log.Open(path));
    Frames(3);
    log.Append({{"decision", "request"}, {"placement", "GP"}});
    // On the disk before the log is closed: a crash keeps what was written.
    ASSERT_EQ(ReadLines(path).size(), 1u);
    Frames(2);
    log.Append({{"decision", "shown"}, {"network", "bad \xff byte"}});
    log.Append(7);  // not an object: wrapped
    const auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["decision"], "request");
    EXPECT_EQ(lines[0]["frame"], 3);
    EXPECT_NEAR(lines[0]["time"].get<double>(), 3 * delta, 1e-6);
    EXPECT_EQ(lines[1]["frame"], 5);
    EXPECT_EQ(lines[2]["value"], 7);
    // A second run appends.
    log.Close();
    engine::AdDecisionLog again;
    ASSERT_TRUE(again.Open(path));
    again.Append({{"decision", "request"}});
    EXPECT_EQ(ReadLines(path).size(), 4u);
}

TEST_F(AdDecisionLogTest, AFileThatCannotBeWrittenSaysSoOnceAndTheGameGoesOn) {
    engine::AdDecisionLog log;
    EXPECT_FALSE(log.Open(tempDir + "/no/such/folder/ads.jsonl"));
    EXPECT_FALSE(log.Open(tempDir));  // a folder
    EXPECT_EQ(LogTexts().size(), 2u);
    log.Append({{"decision", "request"}});  // nothing, and no more lines
    EXPECT_EQ(LogTexts().size(), 2u);

    // A disk that fills up: the first write fails, one line, then logging is off.
    engine::AdDecisionLog full;
    ASSERT_TRUE(full.Open("/dev/full"));
    full.Append({{"decision", "request"}});
    full.Append({{"decision", "request"}});
    EXPECT_FALSE(full.open());
    EXPECT_EQ(LogTexts().size(), 3u);
    EXPECT_TRUE(LogHas("Ad decision log: writing /dev/full failed"));
}

}  // namespace
