// Scene and template files as a modder or a broken build may ship them: cycles, deep nesting,
// huge values and asset names that point outside the asset folder are errors, never a crash.

#include <gmock/gmock.h>

#include <map>
#include <string>

#include "platform/core/reflect.h"
#include "platform/core/scene_loader.h"
#include "support/recorder.h"
#include "support/world_fixture.h"

using namespace engine;
using testing::HasSubstr;
using testing_support::Journal;

namespace {

class SceneInput : public testing_support::WorldTest {
  protected:
    SceneInput() {
        Journal().clear();
        // The reader captures this and looks into templates at the time of the call, so a test can
        // fill the map after the constructor has run. It must not be called once the fixture is
        // gone.
        world.SetTemplateReader(Reader());
    }
    // Templates from `templates` instead of the asset folder.
    World::TemplateReader Reader() {
        return [this](const std::string& name, json& doc, std::string& error) {
            auto it = templates.find(name);
            // The comma sets the error text and then returns false, which reports the template as
            // missing.
            if (it == templates.end()) return error = "no template " + name, false;
            doc = json::parse(it->second);
            return true;
        };
    }
    // All error lines as one text, printed when an expectation fails.
    std::string Errors() const { return testing::PrintToString(ErrorLines()); }
    bool ErrorHas(std::string_view text) const {
        for (const std::string& l : ErrorLines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::map<std::string, std::string> templates;
};

// `levels` objects, each the only child of the one before.
std::string Chain(int levels, const std::string& leaf = "{\"name\": \"x\"}") {
    std::string s;
    // Starts at 1 because the leaf is itself a level: Chain(3) wraps it twice, and Chain(1) is the
    // leaf alone.
    for (int i = 1; i < levels; ++i) s += R"({"name": "x", "children": [)";
    s += leaf;
    for (int i = 1; i < levels; ++i) s += "]}";
    return s;
}

// Counts g as 1 and follows first children only, which is enough for the single chains built here.
// Being a loop, it needs no more stack for a deep chain.
int Depth(const GameObject* g) {
    int depth = 1;
    for (; g->transform()->childCount() > 0; ++depth) g = g->transform()->GetChild(0)->gameObject();
    return depth;
}

TEST_F(SceneInput, TemplateCyclesAreErrorsNamingTheTemplates) {
    struct Case {
        const char* why;
        std::map<std::string, std::string> files;
        // The expected chain of names starts at the template asked for and ends at the one met
        // again.
        const char* says;
    };
    const Case cases[] = {
        {"as its own child",
         {{"A", R"({"name": "A", "children": [{"template": "A"}]})"}},
         "Template 'A' contains itself: A -> A"},
        {"through another template",
         {{"A", R"({"name": "A", "children": [{"template": "B"}]})"},
          {"B", R"({"name": "B", "children": [{"name": "In", "children": [{"template": "A"}]}]})"}},
         "Template 'A' contains itself: A -> B -> A"},
        {"through a reference field",
         {{"A",
           R"({"name": "A", "components": [{"type": "Recorder", "other": {"template": "A"}}]})"}},
         "Template 'A' contains itself: A -> A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Log::Clear();
        templates = c.files;
        World fresh;  // a template cache of its own
        fresh.SetTemplateReader(Reader());
        // The cycle costs only the inner reference: the outer template is still built and
        // returned, and the second request below gets the same object rather than another attempt.
        GameObject* a = fresh.Template("A");
        ASSERT_NE(a, nullptr) << "the outer template stands, without its inner copy";
        EXPECT_TRUE(ErrorHas(c.says)) << Errors();
        EXPECT_EQ(fresh.Template("A"), a) << "built once";
    }
    // No cycle, but a chain of templates each referring to the next is built inside one another.
    Log::Clear();
    templates.clear();
    // T0 to T255 are the 256 templates that may be open at once, so T256 is the first one refused.
    // The end of the chain, where T4999 names a T5000 that isn't in the map, is not reached.
    for (int i = 0; i < 5000; ++i)
        templates[fmt::format("T{}", i)] = fmt::format(
            R"({{"name": "T", "components": [{{"type": "Recorder", "other": {{"template": "T{}"}}}}]}})",
            i + 1);
    World fresh;
    fresh.SetTemplateReader(Reader());
    // The refusal deep down doesn't undo the templates above it.
    EXPECT_NE(fresh.Template("T0"), nullptr);
    EXPECT_TRUE(
        ErrorHas("Template 'T256' couldn't be loaded: templates reach one another more "
                 "than 256 deep (from 'T0')"))
        << Errors().substr(0, 1000);
}

TEST_F(SceneInput, NestingStopsAtTheLimitWithOneError) {
    // 100,000 levels overflowed the stack before there was a limit.
    LoadSceneJson("Deep", R"({"objects": [)" + Chain(100000) + "]}");
    const GameObject* root = world.activeScene()->roots().at(0);
    EXPECT_EQ(Depth(root), kMaxNesting);
    // One error for the whole chain, not one for each of the levels left out.
    ASSERT_EQ(ErrorLines().size(), 1u) << Errors();
    EXPECT_THAT(ErrorLines()[0],
                HasSubstr("children: objects nest deeper than 256 levels; the deeper ones are "
                          "left out"));
    EXPECT_THAT(ErrorLines()[0], HasSubstr("/x/x/x/...")) << "the path is shortened";
    // 256 levels of "/x" would take 512 characters by themselves, so a path written in full would
    // break this bound.
    EXPECT_LT(ErrorLines()[0].size(), 400u);

    // A template copy counts with its own levels.
    Log::Clear();
    // The object that names the template is also the top level of the copy. In a chain of 57 that
    // gives 56 + 200 = 256 levels, which just fits; in a chain of 58 it gives 257, one too many.
    templates["Tall"] = Chain(200);
    LoadSceneJson("Templated", R"({"objects": [)" +
                                   Chain(57, R"({"name": "fits", "template": "Tall"})") + "," +
                                   Chain(58, R"({"name": "too deep", "template": "Tall"})") + "]}");
    const auto& roots = world.activeScene()->roots();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(Depth(roots[0]), kMaxNesting);
    // The object with the refused template is left out altogether, so 57 of the 58 levels remain.
    EXPECT_EQ(Depth(roots[1]), 57);
    ASSERT_EQ(ErrorLines().size(), 1u) << Errors();
    EXPECT_THAT(ErrorLines()[0],
                HasSubstr("/too deep: template \"Tall\" here would nest objects deeper than 256"));
}

TEST_F(SceneInput, UntrustedValuesAreQuotedInShortExcerpts) {
    // Valid JSON, nested 100,000 arrays deep, so quoting it must not depend on writing out the
    // whole value first.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string longText(200000, 'a');
    struct Case {
        // Keys and values put into the object after its name, so each entry has to be a fragment
        // that leaves the scene valid JSON.
        std::string object;
        std::string says;
    };
    const Case cases[] = {
        {R"("layer": )" + deep, "layer: unknown layer [[[[[[[[[["},
        {R"("components": [{"type": "Recorder", "other": )" + deep + "}]",
         "field \"other\": broken reference [[[[[["},
        {R"("components": [{"type": "Recorder", "other": {"template": ")" + longText + "\"}}]",
         "Template 'aaaaaaaa"},
        {R"("layer": ")" + longText + "\"", "layer: unknown layer \"aaaa"},
        {"\"" + longText + "\": 1", "unknown key \"aaaa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        Log::Clear();
        LoadSceneJson("Odd", R"({"objects": [{"name": "O", )" + c.object + "}]}");
        ASSERT_FALSE(ErrorLines().empty());
        bool found = false;
        for (const std::string& l : ErrorLines()) {
            found = found || l.find(c.says) != std::string::npos;
            // Holds for each line logged, not only for the expected one. The reader's own "no
            // template" text, for example, contains the full name of 200,000 letters.
            EXPECT_LT(l.size(), 600u) << l.substr(0, 300);
        }
        EXPECT_TRUE(found) << Errors().substr(0, 2000);
    }
}

TEST_F(SceneInput, ExcerptsPrintSmallValuesWholeAndCutLargeOnes) {
    struct Case {
        json value;
        std::string text;
    };
    // The limit of 50 doesn't count the opening quote of the string being cut, nor the dots. In
    // the last case the bracket, the 30 letters with their quotes and the comma use 34, which
    // leaves 16 for the second string; the array is then left open with dots of its own. Object
    // keys come out sorted, so "n" stands before "template".
    const Case cases[] = {
        {json(7), "7"},
        {json("/Canvas/Missing"), "\"/Canvas/Missing\""},
        {json::parse(R"({"template": "X", "n": [1, 2.5, null, true]})"),
         R"({"n":[1,2.5,null,true],"template":"X"})"},
        {json::parse("[[[]]]"), "[[[]]]"},
        {json(std::string(100, 'b')), "\"" + std::string(50, 'b') + "...\""},
        {json::array({std::string(30, 'a'), std::string(30, 'b')}),
         "[\"" + std::string(30, 'a') + "\",\"" + std::string(16, 'b') + "...\"..."},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonExcerpt(c.value, 50), c.text);
    // A cut never splits a letter: the excerpt is still valid UTF-8.
    const std::string cut = JsonExcerpt(json(std::string(40, 'e') + "éééééééééé"), 49);
    // The 40 single-byte letters leave 9 bytes for letters of two bytes each, so byte 49 falls
    // inside the fifth é. dump() throws on invalid UTF-8, which half a letter would be.
    EXPECT_NO_THROW((void)json(cut).dump()) << cut;
}

TEST_F(SceneInput, AssetNamesStayInsideTheAssetFolder) {
    struct Case {
        std::string component;
        std::string says;  // empty: loads
    };
    // The names that load come first for clips and controllers, to show that the check doesn't
    // refuse ordinary ones. "sfx/../../settings" begins inside the folder and leaves it later, so
    // looking at the start of a name isn't enough.
    const Case cases[] = {
        {R"({"type": "AudioSource", "clip": "punch"})", ""},
        {R"({"type": "AudioSource", "clip": "../../../etc/hostname"})", "climbs out with \"..\""},
        {R"({"type": "AudioSource", "clip": "/etc/hostname"})", "is an absolute path"},
        {R"({"type": "AudioSource", "clip": "sfx/../../settings"})", "climbs out"},
        {R"({"type": "Animator", "controller": "Hero"})", ""},
        {R"({"type": "Animator", "controller": "../../etc/passwd"})", "climbs out"},
        {R"({"type": "Animator", "controller": "/etc/passwd"})", "is an absolute path"},
        {R"({"type": "Recorder", "other": {"template": "../scenes/Consent"}})", "climbs out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        Log::Clear();
        LoadSceneJson("Named",
                      R"({"objects": [{"name": "O", "components": [)" + c.component + "]}]}");
        // Runs a frame so that errors logged once the components are running are seen as well.
        Frames(1);
        if (c.says.empty()) {
            EXPECT_TRUE(ErrorLines().empty()) << Errors();
            continue;
        }
        EXPECT_TRUE(ErrorHas(c.says)) << Errors();
        EXPECT_TRUE(ErrorHas("it must name a file inside the asset folder's")) << Errors();
        // A name must be refused before any file is opened; failing to read the file it points to
        // would not count as a refusal.
        EXPECT_FALSE(ErrorHas("couldn't be read")) << "nothing outside was opened: " << Errors();
    }
    // Templates named in code keep to their folder too.
    Log::Clear();
    // The error has to be about the path, not the reader's "no template", although this reader
    // only looks into a map.
    EXPECT_EQ(world.Template("/etc/hostname"), nullptr);
    EXPECT_TRUE(ErrorHas("is an absolute path")) << Errors();
}

// Unloading destroys the scene's roots first to last, however many there are (the time it takes
// is measured in bench/scene_bench.cpp).
TEST_F(SceneInput, UnloadDestroysEveryRootInOrder) {
    std::string objects;
    for (int i = 0; i < 2000; ++i)
        objects += fmt::format(R"({}{{"name": "R{}", "components": [{{"type": "Recorder",
            "label": "r{}"}}]}})",
                               i ? "," : "", i, i);
    LoadSceneJson("Many", R"({"objects": [)" + objects + "]}");
    AddScene("Empty", R"({"objects": []})");
    // Loading has already written events for the 2000 recorders; from here on the journal holds
    // only what the unload causes.
    Journal().clear();
    ASSERT_NE(world.LoadScene("Empty", LoadSceneMode::Single), nullptr);
    std::vector<std::string> destroyed;
    for (const std::string& e : Journal())
        if (e.ends_with(":OnDestroy")) destroyed.push_back(e);
    // Stops the test on a wrong count, since the loop below indexes destroyed up to 1999.
    ASSERT_EQ(destroyed.size(), 2000u);
    for (int i = 0; i < 2000; ++i)
        EXPECT_EQ(destroyed[static_cast<size_t>(i)], fmt::format("r{}:OnDestroy", i));
    // The new scene is empty, so any object counted here would be left over from the old one.
    EXPECT_EQ(world.objectCount(), 0u);
}

}  // namespace
