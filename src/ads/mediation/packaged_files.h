#pragma once
// The packaged folder as the consent screen and the splash loader read it: names carry the
// "GameId" prefix, and off Android they are read from file addresses through the web request.

#include <string>
#include <string_view>

#include "platform/core/game_object.h"
#include "platform/core/routine.h"

namespace ads {

// The address of a packaged file: "file:///" + packaged folder + "/" + GameId + name (on
// Android the folder path alone, without "file:///").
std::string PackagedAddress(std::string_view name);
// The same without the GameId prefix (the loading words off Android).
std::string PackagedAddressUnprefixed(std::string_view name);
// The file path of a packaged file, for the desktop's direct read of the packaged document.
std::string PackagedFilePath(std::string_view name);

// Fetches the picture at `address`; on an error logs "filenotfound" with the error text and
// leaves `target` as it was. Otherwise, when `target` has an image element: enables it, shows
// the picture on it and, when `activate` is set, activates `target`; then runs `loaded` (also
// for a target without an image element, which is not changed).
engine::Routine LoadPackagedPicture(std::string address, engine::Ref<engine::GameObject> target,
                                    bool activate, std::function<void(bool shown)> loaded = {});

}  // namespace ads
