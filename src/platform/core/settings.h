#pragma once
// Build settings the game reads at start: product and package names, store-link prefixes, the
// connectivity check, "GameId", request limits, the key map. They live in
// <assets>/settings.json, one flat JSON object; a missing or mistyped key gives the caller's
// fallback and one log line naming the key.
//
//   Settings::LoadFile(Application::assetPath() + "/settings.json");
//   std::string name = Settings::GetString("productName", "Brawler");
//
// Secrets are not kept here (the envelope pass phrase has its own reader).

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {

class Settings {
  public:
    // Replaces the current settings with the file's object. False (and a log line) when the
    // file is missing or is not a JSON object; the settings are then empty.
    [[nodiscard]] static bool LoadFile(const std::string& path);
    static void LoadJson(nlohmann::json object);
    static void Set(const std::string& key, nlohmann::json value);
    static void Erase(std::string_view key);
    static void Clear();

    static bool Has(std::string_view key);
    static std::string GetString(std::string_view key, std::string fallback = "");
    static int GetInt(std::string_view key, int fallback = 0);
    static double GetNumber(std::string_view key, double fallback = 0);
    static bool GetBool(std::string_view key, bool fallback = false);
    // The whole value (null when absent), for lists and maps such as the key map.
    static const nlohmann::json& Get(std::string_view key);
};

}  // namespace engine
