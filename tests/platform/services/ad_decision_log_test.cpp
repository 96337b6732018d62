#include "platform/services/ad_decision_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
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
    // A FIFO nobody reads once held the game before its first frame; one somebody reads, or a
    // device, could block any later write.
    const std::string fifo = tempDir + "/ads.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(log.Open(fifo));
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_FALSE(log.Open(fifo));
    ::close(reader);
    EXPECT_FALSE(log.Open("/dev/null"));
    EXPECT_EQ(LogTexts().size(), 5u);
    EXPECT_TRUE(LogHas("Ad decision log: cannot write /dev/null (not a regular file)"));
    log.Append({{"decision", "request"}});  // nothing, and no more lines
    EXPECT_EQ(LogTexts().size(), 5u);

    // A disk that fills up (here a file-size limit): the first write fails, one line, then
    // logging is off.
    engine::AdDecisionLog full;
    const std::string path = tempDir + "/full.jsonl";
    ASSERT_TRUE(full.Open(path));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = before;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    full.Append({{"decision", "request"}});
    full.Append({{"decision", "request"}});
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(full.open());
    EXPECT_EQ(LogTexts().size(), 6u);
    EXPECT_TRUE(LogHas("Ad decision log: writing " + path + " failed"));
}

}  // namespace
