#pragma once
// A fresh world per test: fixed frame delta, captured log, loud errors as test failures,
// scenes from JSON text, and helpers to step frames and find objects by path. Every reflected
// static (REFLECT_STATIC) holds its start value when the test begins and again after its world is
// gone, so no test resets a mission index or a mode flag by hand.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace testing_support {

// Sets every reflected static to the value it had when the program started.
void ResetReflectedStatics();

// Resets the reflected statics when made and when destroyed.
class ReflectedStaticsReset {
  public:
    ReflectedStaticsReset() { ResetReflectedStatics(); }
    ~ReflectedStaticsReset() { ResetReflectedStatics(); }
    ReflectedStaticsReset(const ReflectedStaticsReset&) = delete;
    ReflectedStaticsReset& operator=(const ReflectedStaticsReset&) = delete;
};

class WorldTest : public ::testing::Test {
  protected:
    WorldTest();
    ~WorldTest() override;

    // First of all: the world is made after the reset and torn down before the second one.
    ReflectedStaticsReset staticsReset;
    // Before the world, so that what the world says while it is torn down stays off the console.
    LogCapture capturedLog;
    engine::World world;
    float delta = 1.f / 60.f;

    void Frames(int n);
    // Steps frames until `seconds` of unscaled time have passed.
    void Seconds(float seconds);
    // Registers `json` as a scene called `name` (in a temporary file) and loads it, single.
    engine::Scene* LoadSceneJson(const std::string& name, const std::string& json);
    // Registers a scene file without loading it; returns its build index.
    int AddScene(const std::string& name, const std::string& json);
    // The object at "/Root/Child" in any loaded scene, inactive ones included; fails the test
    // when there is none.
    engine::GameObject* Obj(std::string_view path);
    bool LogHas(std::string_view text) const;
    std::vector<std::string> LogTexts() const;
    // The error lines only: scene-file errors reach the log, not the loud hook.
    std::vector<std::string> ErrorLines() const;
    TempDir temp;
    std::string tempDir = temp.path();
    // Set true in a test that checks loud errors itself.
    bool expectLoud = false;
    std::vector<std::string> loudErrors;
};

}  // namespace testing_support
