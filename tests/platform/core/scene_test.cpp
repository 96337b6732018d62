/*
 * Checks scenes from JSON text to running objects: reading fields and references, reporting bad
 * files, switching scenes and copying objects. Sample and Entry are registered through reflection,
 * which lets the loader fill them by field name and lets events and CallByName reach their
 * methods. Tests write scenes and templates into a temporary asset folder, load them through the
 * world or SceneManager, and look at the resulting objects, the log and the Journal.
 * world.LoadScene has its result ready on return, while SceneManager::LoadScene called from game
 * code waits for the frame's scene step.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "platform/core/events.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_loader.h"
#include "support/recorder.h"
#include "support/world_fixture.h"

using namespace engine;
using testing::HasSubstr;
using testing_support::Journal;
using testing_support::Recorder;

namespace scene_test {

// JSON may give a value by name or by number: "Angry" and 1 both read as Angry, while "Sleepy" and
// 7 are reported as errors.
enum class Mood { Calm, Angry };

// A struct inside a list, so the loader has to go down through two levels. Its error text names
// the place: a bad second object in the first entry is reported as "entries[0].objects": [1].
struct Entry {
    using ReflectedStruct = Entry;
    std::string text;
    std::vector<Ref<GameObject>> objects;
    Mood mood = Mood::Calm;
};

// Carries one field for each kind of value these tests load. A new field also has to go into the
// REFLECT list below, since a JSON key that is not registered is reported as an unknown field.
class Sample : public Behaviour {
  public:
    int i = 0;
    float f = 0;
    bool b = false;
    std::string s;
    glm::vec3 v{0.f};
    Mood mood = Mood::Calm;
    Ref<GameObject> target;
    // The JSON gives only an object's path; the loader looks there for a component of this type
    // and reports an error if the object has none.
    Ref<Recorder> recorder;
    // Written as {"template": "Bullet"}, it refers to a template and not to an object in the
    // scene.
    Ref<GameObject> prefab;
    std::vector<int> numbers;
    std::vector<Entry> entries;
    Event onDone;
    // Static, so the count can be read without knowing which object was called. It outlives a
    // test, which is why the fixture sets it back to 0.
    static int hits;
    void Hit() { ++hits; }
    void LoadNext() {
        SceneManager::LoadScene("B");
        ++i;  // still here: the load waits for the frame's scene step
    }
    // Takes an argument so that tests can see it passed on, from an event in a scene file as well
    // as from CallByName, and refused when it is text.
    void HitBy(int n) { hits += n; }
};
int Sample::hits = 0;

// The names given here are the ones JSON uses: "type": "Sample" has no namespace in front, and
// event methods are looked up by these names.
REFLECT_ENUM(Mood, Calm, Angry)
REFLECT_STRUCT(Entry, fields(text, objects, mood))
REFLECT(Sample, fields(i, f, b, s, v, mood, target, recorder, prefab, numbers, entries, onDone),
        methods(Hit, HitBy, LoadNext))

class Scenes : public testing_support::WorldTest {
  protected:
    // The old asset path has to be saved before it is replaced. The path is shared by the whole
    // process, so the destructor puts it back for later tests.
    Scenes() {
        Journal().clear();
        Sample::hits = 0;
        savedAssets = Application::assetPath();
        Application::SetAssetPath(tempDir);
        std::filesystem::create_directories(tempDir + "/templates");
    }
    ~Scenes() override { Application::SetAssetPath(savedAssets); }
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // scene that names the template is loaded.
    void Template(const std::string& name, const std::string& json) {
        std::ofstream(tempDir + "/templates/" + name + ".json") << json;
    }
    std::string savedAssets;
};

// Holder refers to /Canvas/Panel, which comes later in the file and is inactive, so references can
// be resolved only after the objects have been built, and the lookup has to see inactive ones. The
// onDone list calls HitBy(3) on Holder and then SetActive(false) on Panel.
const char* kScene = R"({"name": "S", "objects": [
  {"name": "Holder", "tag": "GameController", "layer": "UI", "position": [1, 2, 3],
   "components": [{"type": "Sample", "i": 7, "f": 2.5, "b": true, "s": "héllo", "v": [1, 2, 3],
                   "mood": "Angry", "target": "/Canvas/Panel", "recorder": "/Canvas/Panel",
                   "numbers": [1, 2, 3],
                   "entries": [{"text": "one", "objects": ["/Canvas", "/Holder"], "mood": 1}],
                   "onDone": [{"target": "/Holder", "method": "HitBy", "arg": 3},
                              {"target": "/Canvas/Panel", "method": "SetActive", "arg": false}]}]},
  {"name": "Canvas", "children": [
    {"name": "Panel", "active": false,
     "components": [{"type": "Recorder", "label": "panel"}]}]}]})";

TEST_F(Scenes, FieldsOfEveryKindAreRead) {
    LoadSceneJson("S", kScene);
    auto* s = Obj("/Holder")->GetComponent<Sample>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->i, 7);
    EXPECT_FLOAT_EQ(s->f, 2.5f);
    EXPECT_TRUE(s->b);
    EXPECT_EQ(s->s, "héllo");
    EXPECT_EQ(s->v, glm::vec3(1, 2, 3));
    EXPECT_EQ(s->mood, Mood::Angry);
    EXPECT_EQ(s->target.get(), Obj("/Canvas/Panel"));
    EXPECT_EQ(s->recorder.get(), Obj("/Canvas/Panel")->GetComponent<Recorder>());
    EXPECT_EQ(s->numbers, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(s->entries.size(), 1u);
    EXPECT_EQ(s->entries[0].text, "one");
    EXPECT_EQ(s->entries[0].objects[1].get(), Obj("/Holder"));
    // Written as the number 1 in the file, while the component's own mood above is written by
    // name.
    EXPECT_EQ(s->entries[0].mood, Mood::Angry);
    GameObject* h = Obj("/Holder");
    EXPECT_EQ(h->tag, "GameController");
    EXPECT_EQ(h->layer(), 5);
    EXPECT_EQ(h->transform()->position(), glm::vec3(1, 2, 3));
    EXPECT_FALSE(Obj("/Canvas/Panel")->activeSelf());
    EXPECT_EQ(world.activeScene()->name(), "S");

    // Panel was loaded inactive. Without switching it on first, the last check would pass even if
    // the event had not called SetActive.
    Obj("/Canvas/Panel")->SetActive(true);
    s->onDone.Invoke();
    EXPECT_EQ(Sample::hits, 3);
    EXPECT_FALSE(Obj("/Canvas/Panel")->activeSelf());
}

// Each case puts one component on an object called Thing, which is where the "/Thing" in the
// expected texts comes from.
TEST_F(Scenes, LoaderErrorsNameFileAndPath) {
    struct Case {
        const char* component;
        const char* message;
    } cases[] = {
        {R"({"type": "NoSuchType"})", "unknown type \"NoSuchType\""},
        {R"({"type": "Sample", "i": "seven"})",
         "/Thing: Sample: field \"i\": expected int, got text"},
        {R"({"type": "Sample", "target": "/Nowhere"})",
         "/Thing: Sample: field \"target\": broken reference"},
        {R"({"type": "Sample", "nope": 1})", "/Thing: Sample: unknown field \"nope\""},
        {R"({"type": "Sample", "mood": "Sleepy"})", "unknown value \"Sleepy\""},
        {R"({"type": "Sample", "mood": 7})", "field \"mood\": no value 7"},
        {R"({"type": "Sample", "recorder": "/Thing"})", "no component of the field's type"},
        {R"({"type": "Sample", "prefab": {"template": "Missing"}})", "broken reference"},
        // Handles and node numbers are for copies only; in a file they are just broken.
        {R"({"type": "Sample", "target": {"$handle": ["a", 1]}})", "broken reference"},
        {R"({"type": "Sample", "target": {"$handle": [1, 1]}})", "broken reference"},
        {R"({"type": "Sample", "entries": [{"objects": ["/Thing", "/Gone"]}]})",
         "field \"entries[0].objects\": [1]: broken reference"},
    };
    for (const Case& c : cases) {
        // Several cases expect the same "broken reference" text, so a line left from an earlier
        // case could make a later one pass.
        Log::Clear();
        const std::string json =
            std::string(R"({"objects": [{"name": "Thing", "components": [)") + c.component + "]}]}";
        LoadSceneJson("Bad", json);
        bool found = false;
        // Level, file name and message must meet in one line; finding them spread over several
        // lines does not count.
        for (auto& l : Log::Lines())
            found |= l.level == LogLevel::Error && l.text.find("Bad.json") != std::string::npos &&
                     l.text.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << c.component << "\nlog: " << testing::PrintToString(LogTexts());
        // The scene still loads with what could be built.
        EXPECT_NE(world.FindScene("Bad"), nullptr);
    }
}

TEST_F(Scenes, BrokenFilesLeaveTheCurrentSceneInPlace) {
    LoadSceneJson("S", kScene);
    AddScene("Broken", "{ not json");
    // Single mode would replace S, yet a file that does not parse leaves S loaded and active.
    EXPECT_EQ(world.LoadScene("Broken", LoadSceneMode::Single), nullptr);
    EXPECT_TRUE(LogHas("not valid JSON"));
    EXPECT_EQ(world.activeScene()->name(), "S");
    // Fails for another reason: no AddScene call has put this name into the scene list.
    EXPECT_EQ(world.LoadScene("Unknown", LoadSceneMode::Single), nullptr);
    EXPECT_TRUE(LogHas("has not been added to the build's scene list"));
}

TEST_F(Scenes, SingleAdditiveAndDontDestroyOnLoad) {
    AddScene("A", R"({"objects": [{"name": "InA"}, {"name": "Keeper"}]})");
    AddScene("B", R"({"objects": [{"name": "InB"}]})");
    ASSERT_NE(world.LoadScene("A", LoadSceneMode::Single), nullptr);
    DontDestroyOnLoad(Obj("/Keeper"));
    // Indices follow the order of the AddScene calls: A is 0 and B is 1. Loading additively leaves
    // A the active scene.
    ASSERT_NE(world.LoadScene(1, LoadSceneMode::Additive), nullptr);  // by build index
    EXPECT_EQ(world.activeScene()->name(), "A");
    EXPECT_NE(GameObject::Find("InA"), nullptr);
    EXPECT_NE(GameObject::Find("InB"), nullptr);
    // Loading in Single mode removes A, but Keeper stays because DontDestroyOnLoad has taken it
    // out of that scene.
    ASSERT_NE(world.LoadScene("B", LoadSceneMode::Single), nullptr);
    EXPECT_EQ(GameObject::Find("InA"), nullptr);
    EXPECT_NE(GameObject::Find("InB"), nullptr);
    EXPECT_NE(GameObject::Find("/Keeper"), nullptr);
    // The scene that holds Keeper is not counted, although the object reports it as its own.
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(Obj("/Keeper")->scene()->name(), "DontDestroyOnLoad");
}

TEST_F(Scenes, AsyncLoadAndUnloadFinishOnALaterFrame) {
    AddScene("A", R"({"objects": [{"name": "InA"}]})");
    AddScene("B", R"({"objects": [{"name": "InB"}]})");
    ASSERT_NE(world.LoadScene("A", LoadSceneMode::Single), nullptr);
    // Only asked for here: neither the flag nor the objects change before the next frame runs.
    auto op = SceneManager::LoadSceneAsync("B", LoadSceneMode::Additive);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(GameObject::Find("InB"), nullptr);
    Frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_NE(GameObject::Find("InB"), nullptr);

    auto held = SceneManager::UnloadSceneAsync("B");
    // Holds the unload back for as long as it is false. Three frames pass without effect, then one
    // is enough once it is true again.
    held->allowSceneActivation = false;
    Frames(3);
    EXPECT_FALSE(held->isDone());
    held->allowSceneActivation = true;
    Frames(1);
    EXPECT_TRUE(held->isDone());
    EXPECT_EQ(GameObject::Find("InB"), nullptr);
    EXPECT_NE(GameObject::Find("InA"), nullptr);
}

// A behaviour loading a scene in Update must not be destroyed under its own feet.
class Loader : public Behaviour {
  public:
    std::string next;
    // Clearing next writes to this object after the load was asked for, so the object must still
    // exist then. It also keeps a later Update from asking for the same scene again.
    void Update() override {
        if (!next.empty()) SceneManager::LoadScene(next);
        next.clear();
        Journal().push_back("after load call");
    }
};
REFLECT(Loader, fields(next))

TEST_F(Scenes, LoadDuringAFrameHappensAfterTheUpdates) {
    AddScene("A",
             R"({"objects": [{"name": "L", "components": [{"type": "Loader", "next": "B"}]}]})");
    AddScene(
        "B",
        R"({"objects": [{"name": "InB", "components": [{"type": "Recorder", "label": "b"}]}]})");
    ASSERT_NE(world.LoadScene("A", LoadSceneMode::Single), nullptr);
    Frames(1);
    // First in the Journal, so Update ran to its end before anything in B woke up.
    EXPECT_EQ(Journal().front(), "after load call");
    EXPECT_NE(GameObject::Find("InB"), nullptr);
    EXPECT_EQ(GameObject::Find("L"), nullptr);
    EXPECT_THAT(Journal(), testing::Contains("b:Awake"));
}

TEST_F(Scenes, GameCodeLoadingBetweenFramesWaitsForTheNextFrame) {
    AddScene("A", R"({"objects": [{"name": "Caller", "components": [{"type": "Sample"}]}]})");
    AddScene("B", R"({"objects": [{"name": "InB"}]})");
    ASSERT_NE(world.LoadScene("A", LoadSceneMode::Single), nullptr);
    ASSERT_TRUE(CallByName(Obj("/Caller"), "LoadNext"));
    // Still found by its path, and i has gone from 0 to 1: LoadNext finished and its object was
    // not destroyed by the call.
    EXPECT_EQ(Obj("/Caller")->GetComponent<Sample>()->i, 1);
    Frames(1);
    EXPECT_NE(GameObject::Find("InB"), nullptr);
    EXPECT_EQ(GameObject::Find("Caller"), nullptr);
}

// The path "/Bullet/Tip" starts at the template's own root. In each copy it has to lead to that
// copy's Tip, not to the template's or to the other copy's.
TEST_F(Scenes, InstantiateCopiesWithInnerReferencesRemapped) {
    Template("Bullet", R"({"name": "Bullet", "tag": "Hit", "components": [
        {"type": "Sample", "i": 4, "target": "/Bullet/Tip", "numbers": [9]}],
        "children": [{"name": "Tip", "components": [{"type": "Recorder", "label": "tip"}]}]})");
    LoadSceneJson("S", R"({"objects": [{"name": "Gun", "components": [
        {"type": "Sample", "prefab": {"template": "Bullet"}, "target": "/Gun"}]}]})");
    auto* gun = Obj("/Gun")->GetComponent<Sample>();
    ASSERT_TRUE(gun->prefab);
    EXPECT_TRUE(gun->prefab->isTemplate());
    EXPECT_THAT(Journal(), testing::Not(testing::Contains("tip:Awake")));  // templates never run

    // glm's quaternion constructor takes w first, so 1, 0, 0, 0 means no rotation.
    GameObject* a = Instantiate(gun->prefab.get(), {1, 0, 0}, glm::quat(1, 0, 0, 0));
    GameObject* b = Instantiate(gun->prefab.get(), {2, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(a->name, "Bullet(Clone)");
    EXPECT_EQ(a->tag, "Hit");
    EXPECT_EQ(a->transform()->position().x, 1.f);
    auto* sa = a->GetComponent<Sample>();
    EXPECT_EQ(sa->i, 4);
    EXPECT_EQ(sa->numbers, std::vector<int>{9});
    EXPECT_EQ(sa->target.get(), a->transform()->Find("Tip")->gameObject());
    EXPECT_NE(sa->target.get(), b->transform()->Find("Tip")->gameObject());
    EXPECT_THAT(Journal(), testing::Contains("tip:Awake"));

    // Copying a live object: references out of the copied tree stay where they were.
    GameObject* g2 = Instantiate(Obj("/Gun"));
    EXPECT_EQ(g2->name, "Gun(Clone)");
    // Gun's target was Gun itself, inside the copied tree, so the copy points to itself. The
    // template lies outside the tree and stays shared.
    EXPECT_EQ(g2->GetComponent<Sample>()->target.get(), g2);
    EXPECT_EQ(g2->GetComponent<Sample>()->prefab.get(), gun->prefab.get());
}

// A component whose type the template already has is changed in place: i goes from 1 to 2, and s,
// which the scene leaves out, stays "guard". A type the template lacks, here Recorder, is added.
TEST_F(Scenes, SceneObjectsFromTemplatesTakeOverrides) {
    Template("Guard", R"({"name": "Guard", "tag": "Enemy", "components": [
        {"type": "Sample", "i": 1, "s": "guard"}]})");
    LoadSceneJson("S", R"({"objects": [
        {"name": "G1", "template": "Guard", "position": [5, 0, 0],
         "components": [{"type": "Sample", "i": 2}, {"type": "Recorder", "label": "g1"}]},
        {"name": "Target"}]})");
    GameObject* g = Obj("/G1");
    EXPECT_EQ(g->tag, "Enemy");
    EXPECT_EQ(g->transform()->position().x, 5.f);
    // Exactly one, which shows that the override did not add a second Sample beside the
    // template's.
    ASSERT_EQ(g->GetComponents<Sample>().size(), 1u);
    EXPECT_EQ(g->GetComponent<Sample>()->i, 2);
    EXPECT_EQ(g->GetComponent<Sample>()->s, "guard");
    EXPECT_NE(g->GetComponent<Recorder>(), nullptr);
}

TEST_F(Scenes, CallByNameWithArgumentsAndStatics) {
    LoadSceneJson("S", kScene);
    GameObject* h = Obj("/Holder");
    EXPECT_TRUE(CallByName(h, "Hit"));
    EXPECT_TRUE(CallByName(h, "HitBy", Arg{4}));
    EXPECT_FALSE(CallByName(h, "HitBy", Arg{std::string("x")}));
    EXPECT_FALSE(CallByName(h, "Missing"));
    // Hit adds 1 and HitBy adds 4. The call with text and the call to a missing method return
    // false and add nothing.
    EXPECT_EQ(Sample::hits, 5);
}

}  // namespace scene_test
