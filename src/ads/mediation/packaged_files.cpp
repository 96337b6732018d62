#include "ads/mediation/packaged_files.h"

#include <fmt/format.h>

#include <cctype>
#include <memory>

#include "ads/config/ad_keys.h"
#include "ads/config/quorvant_ads.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/net/web_request.h"
#include "platform/ui/widgets.h"

namespace ads {
namespace {

bool Plain(unsigned char c) {
    return std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
}

// A folder path as the path of a file address: a space (an install under "My Games") or a '#'
// would otherwise make the address malformed or cut it short.
std::string Escaped(std::string_view path) {
    std::string out;
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (Plain(c))
            out += ch;
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

std::string Unescaped(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Folder() {
    return ConfigHooks::onAndroid
               ? engine::Application::streamingAssetsPath()
               : "file:///" + Escaped(engine::Application::streamingAssetsPath());
}

// The renderer takes pictures by file path: a file address names its own file.
std::string PictureFromAddress(const std::string& address) {
    if (address.rfind("file://", 0) != 0) return address;
    std::string path = Unescaped(std::string_view(address).substr(7));
    while (path.size() > 1 && path[0] == '/' && path[1] == '/') path.erase(0, 1);
    return path;
}

}  // namespace

std::string PackagedAddress(std::string_view name) {
    const std::string file = keys::kGameId.GetText() + std::string(name);
    return Folder() + "/" + (ConfigHooks::onAndroid ? file : Escaped(file));
}

std::string PackagedAddressUnprefixed(std::string_view name) {
    return Folder() + "/" + (ConfigHooks::onAndroid ? std::string(name) : Escaped(name));
}

std::string PackagedFilePath(std::string_view name) {
    return engine::Application::streamingAssetsPath() + "/" + keys::kGameId.GetText() +
           std::string(name);
}

engine::Routine LoadPackagedPicture(std::string address, engine::Ref<engine::GameObject> target,
                                    bool activate, std::function<void(bool shown)> loaded) {
    // The picture is read in full before it is shown (512 x 512 until then, its own size after).
    std::shared_ptr<engine::WebRequest> request = engine::WebRequest::GetPackaged(address);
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
