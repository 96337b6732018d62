/*
 * Fills one text widget with configuration values and, for some buttons, goes on to open a store
 * page or load the next scene. SetText is the shared way to the widget. The longest path is
 * printpackages, which reads an address, shows it, cuts a name out of it with GetProductName and
 * opens the page built from that name. Services are looked up at each use, and the step is skipped
 * when one is absent.
 */
#include "ads/mediation/ads_start.h"

#include <fmt/format.h>

#include "ads/config/agame_utils.h"
#include "ads/config/quorvant_ads.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/scene.h"
#include "platform/services/analytics.h"
#include "platform/services/services.h"
#include "platform/services/store_links.h"

namespace ads {

using engine::Debug;

bool AdsStart::onetime = true;

// The flag is static, so the first Awake of the process clears it for every later instance too.
void AdsStart::Awake() {
    if (onetime) onetime = false;
}

void AdsStart::Start() {
    if (auto* analytics = engine::Services::Get<engine::Analytics>()) {
        // The Facebook event is sent only once that SDK reports it is initialised; the Flurry
        // event needs just the analytics service.
        if (analytics->FacebookIsInitialized()) analytics->FacebookLogAppEvent("Level-1", 1.0);
        analytics->FlurryLogEvent("Level Fail");
    }
    SetText(AGameUtils::PRODUCT_NAME);
}

void AdsStart::showmovie() {
    // The desktop has no full-screen movie player; the screen stays as it is.
    Debug::Log("showmovie: loading.mp4 is not played on this platform");
}

// Goes by build order: with scene 2 active, scene 3 is loaded. Without an active scene nothing
// happens.
void AdsStart::levelload() {
    if (engine::Scene* s = engine::SceneManager::GetActiveScene())
        engine::SceneManager::LoadScene(s->buildIndex() + 1);
}

// The text is set before the empty check, so an empty entry also blanks the widget.
void AdsStart::printpackages() {
    const std::string entry = QuorvantAds::getaddsurlpackage().value_or("");
    Debug::Log("print" + entry);
    SetText(entry);
    // An empty slot names no game: there is no page to open.
    if (entry.empty()) return;
    if (auto* links = engine::Services::Get<engine::StoreLinks>())
        links->Open(AGameUtils::AppDetailsUrl(GetProductName(entry)));
}

// For "dir/com.game.one.png" the last segment is "com.game.one.png"; its last dot is at 12, so
// "com.game.one" is returned. Only the final extension goes, and earlier dots stay.
std::string AdsStart::GetProductName(const std::string& s) {
    if (s.find('/') == std::string::npos || s.find('.') == std::string::npos) return s;
    const std::string part = s.substr(s.rfind('/') + 1);
    const size_t dot = part.rfind('.');
    // Used for the log line only: the position after the last dot, or 0 when the segment has none,
    // as in "a.b/name".
    const size_t shown = dot == std::string::npos ? 0 : dot + 1;
    Debug::Log(fmt::format("lastpart-{}getstringlenth{}", shown, part.size()));
    // A last segment without a "." has no extension to drop: it is the name as it stands.
    return dot == std::string::npos ? part : part.substr(0, dot);
}

void AdsStart::get_bundleindetifier() {
    SetText(AGameUtils::PACKAGE_NAME);
}

void AdsStart::get_domainname() {
    SetText(AGameUtils::MORE_APPS_DN);
    AGameUtils::moreAppsLink();
}

void AdsStart::get_siteurl() {
    SetText(QuorvantAds::UR);
}

// Without a widget the text is dropped and the caller carries on.
void AdsStart::SetText(const std::string& text) {
    if (engine::Text* t = maintext.get()) t->text = text;
}

REFLECT(AdsStart, fields(maintext),
        methods(showbanner, hidebanner, show_interestial, get_gpend, get_exit, get_rewardvideo,
                showmovie, levelload, printpackages, get_bundleindetifier, get_domainname,
                get_siteurl))

}  // namespace ads
