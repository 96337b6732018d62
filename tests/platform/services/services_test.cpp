/*
 * Walks one service slot through its life: empty, filled, replaced, cleared with null and cleared
 * by Reset. Services maps an interface type to a shared instance, so each step looks up Greeter
 * again and tells from the recorded names which instance answered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/services.h"

namespace {

struct Greeter {
    virtual ~Greeter() = default;
    virtual std::string Greet(const std::string& who) = 0;
};
struct RecordingGreeter : Greeter {
    std::vector<std::string> asked;
    std::string Greet(const std::string& who) override {
        asked.push_back(who);
        return "hi " + who;
    }
};
struct Other {};

TEST(Services, ProvideGetReplaceAndReset) {
    engine::Services::Reset();
    EXPECT_EQ(engine::Services::Get<Greeter>(), nullptr);
    auto fake = std::make_shared<RecordingGreeter>();
    // The key is the type named here, not that of the object, so the recorder is found as a
    // Greeter.
    engine::Services::Provide<Greeter>(fake);
    EXPECT_EQ(engine::Services::Get<Greeter>()->Greet("a"), "hi a");
    EXPECT_EQ(fake->asked, std::vector<std::string>{"a"});
    EXPECT_EQ(engine::Services::Get<Other>(), nullptr);  // keyed by interface

    auto second = std::make_shared<RecordingGreeter>();
    engine::Services::Provide<Greeter>(second);
    engine::Services::Get<Greeter>()->Greet("b");
    EXPECT_EQ(second->asked.size(), 1u);
    EXPECT_EQ(fake->asked.size(), 1u);

    engine::Services::Provide<Greeter>(nullptr);
    EXPECT_EQ(engine::Services::Get<Greeter>(), nullptr);
    // Fills the slot again so that Reset has something to remove.
    engine::Services::Provide<Greeter>(fake);
    engine::Services::Reset();
    EXPECT_EQ(engine::Services::Get<Greeter>(), nullptr);
}

}  // namespace
