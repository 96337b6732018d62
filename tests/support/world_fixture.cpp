/*
 * Takes the start values of the reflected statics once before the first test, and writes them back
 * when asked. Around each test it turns loud errors into failures, fixes the random seed and
 * points persistent data at the test's own folder. Scenes go through files there: the JSON is
 * written out, its name listed in the world, then loaded by that name.
 */
#include "support/world_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/core/reflect.h"
#include "platform/core/scene.h"

namespace testing_support {

namespace {

using StartValueList = std::vector<std::pair<const engine::StaticInfo*, engine::Arg>>;

// Taken once, after every static initialiser has run and before the first test.
const StartValueList& StaticStartValues() {
    // Filled on the first call and kept; a first call made after a test had changed a static would
    // record the changed value as the start value.
    static const StartValueList values = [] {
        StartValueList v;
        for (const auto& [name, info] : engine::Registry::Get().statics())
            v.emplace_back(&info, info.get());
        return v;
    }();
    return values;
}

class StaticStartValuesTaker : public ::testing::Environment {
  public:
    void SetUp() override { StaticStartValues(); }
};

// Registered during static initialisation, but SetUp runs only inside RUN_ALL_TESTS, when all
// initialisers are done. GoogleTest owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const kStaticStartValuesTaker =
    ::testing::AddGlobalTestEnvironment(new StaticStartValuesTaker);

}  // namespace

void ResetReflectedStatics() {
    for (const auto& [info, value] : StaticStartValues()) info->set(value);
}

WorldTest::WorldTest() {
    engine::Log::SetLoudErrorHook([this](const std::string& s) {
        loudErrors.push_back(s);
        if (!expectLoud) ADD_FAILURE() << "loud error: " << s;
    });
    engine::Random::InitState(1);
    engine::Application::ResetQuit();
    engine::Application::SetPersistentDataPath(tempDir);
}

WorldTest::~WorldTest() {
    // The hook holds `this`, and `loudErrors` is destroyed before `world`, so it must be gone
    // before the world is torn down.
    engine::Log::SetLoudErrorHook({});
}

void WorldTest::Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(delta);
}

void WorldTest::Seconds(float seconds) {
    // The small slack keeps rounding in the summed deltas from costing one frame more.
    const double end = world.clock.unscaledTime + seconds - 1e-6;
    while (world.clock.unscaledTime < end) world.Step(delta);
}

int WorldTest::AddScene(const std::string& name, const std::string& json) {
    const std::string file = tempDir + "/" + name + ".json";
    // The unnamed stream closes at the end of this statement, so the file is complete before a
    // load reads it.
    std::ofstream(file) << json;
    // A second call with the same name rewrites the file but adds no second entry, so the index
    // stays the same.
    int index = world.sceneList().IndexOf(name);
    if (index < 0) {
        world.sceneList().Add({name, file});
        index = static_cast<int>(world.sceneList().size()) - 1;
    }
    return index;
}

engine::Scene* WorldTest::LoadSceneJson(const std::string& name, const std::string& json) {
    AddScene(name, json);
    return world.LoadScene(name, engine::LoadSceneMode::Single);
}

engine::GameObject* WorldTest::Obj(std::string_view path) {
    for (auto& s : world.scenes())
        if (engine::GameObject* g = s->FindPath(path)) return g;
    ADD_FAILURE() << "no object at " << path;
    return nullptr;
}

bool WorldTest::LogHas(std::string_view text) const {
    return testing_support::LogHas(text);
}

std::vector<std::string> WorldTest::LogTexts() const {
    return testing_support::LogTexts();
}

std::vector<std::string> WorldTest::ErrorLines() const {
    return testing_support::ErrorLines();
}

}  // namespace testing_support
