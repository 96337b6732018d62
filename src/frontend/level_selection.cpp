/*
 * Applies saved unlock counts, read once when a selection screen is created, to its buttons on
 * each update, and turns a press into a scene load. A mission press leaves its choice in
 * GlobalScripts::CurrLevelIndex and loads after a timed wait, while a scene-list press loads its
 * own scene at once. The progress indicators run on game time beside this and neither start nor
 * delay a load.
 */
#include "frontend/level_selection.h"

#include <cmath>

#include "ads/mediation/ads_main_manager_controller.h"
#include "ads/mediation/advertising_system.h"
#include "frontend/global_scripts.h"
#include "frontend/saved_progress.h"
#include "frontend/screen_helpers.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace frontend {
namespace {

constexpr const char* kMissionScene = "Scene_LS3";
constexpr const char* kTank1Label = "Open Tanks1 Level: ";

}  // namespace

void MissionOneSelection_LS3::Awake() {
    levelOpen = OpenUnlockCount(keys::kTank1, kUnlockCap, kTank1Label);
}

void MissionOneSelection_LS3::Update() {
    UnlockButtons(levelsContent, levelOpen);
}

// Buttons count from 1 and the index from 0, so button 3 stores 2. The index is set before the
// wait begins, ready for the mission scene to read.
void MissionOneSelection_LS3::StartMission(int n) {
    ads::AdvertisingSystem::ADShowNative();
    PlayClick(*this, buttonSound);
    SetShown(loading, true);
    GlobalScripts::CurrLevelIndex = n - 1;
    // Started by name: the string must match the method and its entry in the REFLECT list below.
    StartCoroutine("loading_Scn");
}

engine::Routine MissionOneSelection_LS3::loading_Scn() {
    co_await engine::WaitForSeconds(kLoadingSeconds);
    engine::SceneManager::LoadScene(kMissionScene);
}

void MissionOneSelection_LS3::OnBtnBack() {
    ads::AdvertisingSystem::ADShowNative();
    PlayClick(*this, buttonSound);
    LoadSceneByStep(-1);
}

// Skips the loading screen and the wait, and leaves CurrLevelIndex as it stands.
void MissionOneSelection_LS3::loadmainscene() {
    engine::SceneManager::LoadScene(kMissionScene);
}

std::string LevelSelection::levelLoaded;

void LevelSelection::Awake() {
    levelOpen = OpenUnlockCount(keys::kLevelOpen, kUnlockCap, "Levlssss");
    engine::Debug::Log(std::to_string(levelOpen));
}

void LevelSelection::Update() {
    UnlockButtons(levelsContent, levelOpen);
}

void LevelSelection::OnBtnBack() {
    PlayClick(*this, buttonSound);
    LoadSceneByStep(-1);
}

void LevelSelection::ChangeScene(std::string sceneName) {
    PlayClick(*this, buttonSound);
    SetShown(loading, true);
    SetShown(bg, false);
    SetShown(scroll, false);
    SetShown(btns, false);
    levelLoaded = sceneName;
    engine::SceneManager::LoadScene(sceneName);
}

void PlayerUnlockSelection::Awake() {
    levelOpen = OpenUnlockCount(keys::kTank1, kUnlockCap, kTank1Label);
}

// The range test comes before the lookup: with four entries, a _currentID of 4 or -1 hides the
// button without touching the list.
void PlayerUnlockSelection::Update() {
    UnlockButtons(levelsContent, levelOpen);
    // An index outside the list refers to nothing, like an empty entry.
    const bool there = _currentID >= 0 && _currentID < static_cast<int>(playerunlock.size()) &&
                       playerunlock[static_cast<size_t>(_currentID)].get() != nullptr;
    SetShown(nextbtn, there);
}

// Rounds to the nearest whole number: 0.374 gives "37%", and 0.996 gives "100%" before the bar is
// full.
std::string RadialProgressBar::Percent(float fill) {
    return fmt::format("{}%", std::lround(fill * 100.f));
}

void RadialProgressBar::Update() {
    engine::Image* image = FillImage ? FillImage->GetComponent<engine::Image>() : nullptr;
    if (!image) return;
    // The image itself holds the progress. A frame of 0.02 s adds 0.002, so 500 such frames fill
    // it from empty, with or without a text to show it.
    image->SetFillAmount(image->fillAmount() + engine::Time::deltaTime() / 10.f);
    engine::Text* text = LoadingPercent ? LoadingPercent->GetComponent<engine::Text>() : nullptr;
    if (!text) return;
    text->text = Percent(image->fillAmount());
    if (image->fillAmount() >= 1.f) text->text = "Done!";
}

namespace {

engine::Slider* SliderUnder(const engine::Ref<engine::GameObject>& loading) {
    return loading ? loading->GetComponentInChildren<engine::Slider>(true) : nullptr;
}

}  // namespace

void DemoSlider::Awake() {
    if (engine::Slider* s = SliderUnder(loading)) s->SetValue(0.f);
}

// On a slider from 0 to 1, the ten-second mission wait brings this to 0.99, just short of full.
void DemoSlider::Update() {
    if (engine::Slider* s = SliderUnder(loading))
        s->SetValue(s->value() + engine::Time::deltaTime() * kPerSecond);
}

// Loading waits and bars count game time, so a time scale left at 0 would stall them.
void SelectionSpeedReset::Awake() {
    engine::Time::SetTimeScale(1.f);
    promoClosed_ = ads::AdsMainManagerController::crossbtn.Add([] {});
}

REFLECT(MissionOneSelection_LS3, fields(loading, buttonSound, levelsContent, levelOpen),
        methods(OnBtnLevel1, OnBtnLevel2, OnBtnLevel3, OnBtnLevel4, OnBtnLevel5, OnBtnLevel6,
                OnBtnLevel7, OnBtnLevel8, OnBtnLevel9, OnBtnLevel10, OnBtnLevel11, OnBtnLevel12,
                OnBtnBack, loadmainscene, loading_Scn))
REFLECT(LevelSelection, fields(buttonSound, loading, bg, scroll, btns, levelsContent, levelOpen),
        methods(OnBtnBack, ChangeScene))
REFLECT(PlayerUnlockSelection, fields(levelOpen, levelsContent, playerunlock, nextbtn, _currentID))
REFLECT(RadialProgressBar, fields(FillImage, LoadingPercent))
REFLECT(DemoSlider, fields(loading))
REFLECT(SelectionSpeedReset)
REFLECT_STATIC(LevelSelection, levelLoaded)

}  // namespace frontend
