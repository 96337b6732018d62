#include "ads/mediation/packaged_files.h"

#include <memory>

#include "ads/config/ad_keys.h"
#include "ads/config/quorvant_ads.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/net/web_request.h"
#include "platform/ui/widgets.h"

namespace ads {
namespace {

std::string Folder() {
    return ConfigHooks::onAndroid ? engine::Application::streamingAssetsPath()
                                  : "file:///" + engine::Application::streamingAssetsPath();
}

// The renderer takes pictures by file path: a file address names its own file.
std::string PictureFromAddress(const std::string& address) {
    std::string path = address.rfind("file://", 0) == 0 ? address.substr(7) : address;
    while (path.size() > 1 && path[0] == '/' && path[1] == '/') path.erase(0, 1);
    return path;
}

}  // namespace

std::string PackagedAddress(std::string_view name) {
    return Folder() + "/" + keys::kGameId.GetText() + std::string(name);
}

std::string PackagedAddressUnprefixed(std::string_view name) {
    return Folder() + "/" + std::string(name);
}

std::string PackagedFilePath(std::string_view name) {
    return engine::Application::streamingAssetsPath() + "/" + keys::kGameId.GetText() +
           std::string(name);
}

engine::Routine LoadPackagedPicture(std::string address, engine::Ref<engine::GameObject> target,
                                    bool activate, std::function<void(bool shown)> loaded) {
    // The picture is read in full before it is shown (512 x 512 until then, its own size after).
    std::shared_ptr<engine::WebRequest> request = engine::WebRequest::Get(address);
    co_await *request;
    if (!request->error().empty()) {
        engine::Debug::Log("filenotfound" + request->error());
        co_return;
    }
    engine::GameObject* panel = target.get();
    engine::Image* image = panel ? panel->GetComponent<engine::Image>() : nullptr;
    if (image) {
        image->SetEnabled(true);
        image->sprite = PictureFromAddress(address);
        if (activate) panel->SetActive(true);
    }
    if (loaded) loaded(image != nullptr);
}

}  // namespace ads
