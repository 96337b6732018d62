/*
 * Keeps one process-wide JSON object and reads typed values out of it. LoadFile, LoadJson and
 * Clear replace the whole object, while Set and Erase change one key. The typed readers look a key
 * up through Find: an absent key gives the fallback silently, a value of the wrong type gives it
 * with a warning from Mistyped.
 */
#include "platform/core/settings.h"

#include <fstream>

#include "platform/core/log.h"

namespace engine {
namespace {

nlohmann::json& Table() {
    // Allocated once and never freed, so code running during static destruction can still read it.
    static auto* t = new nlohmann::json(nlohmann::json::object());
    return *t;
}

// The pointer leads into the table itself, so it must not be kept across a load, Clear or Erase.
const nlohmann::json* Find(std::string_view key) {
    auto& t = Table();
    auto it = t.find(key);
    return it == t.end() ? nullptr : &*it;
}

void Mistyped(std::string_view key, const char* wanted) {
    Debug::LogWarning(std::string("Setting \"") + std::string(key) + "\" is not " + wanted +
                      "; using the default");
}

}  // namespace

bool Settings::LoadFile(const std::string& path) {
    // Emptied before the file is opened, so a failed load leaves nothing from an earlier one.
    Table() = nlohmann::json::object();
    std::ifstream in(path);
    if (!in) {
        Debug::LogWarning("Settings file " + path + " cannot be read; using defaults");
        return false;
    }
    auto parsed = nlohmann::json::parse(in, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        Debug::LogWarning("Settings file " + path + " is not a JSON object; using defaults");
        return false;
    }
    Table() = std::move(parsed);
    return true;
}

void Settings::LoadJson(nlohmann::json object) {
    Table() = object.is_object() ? std::move(object) : nlohmann::json::object();
}

void Settings::Set(const std::string& key, nlohmann::json value) {
    Table()[key] = std::move(value);
}

void Settings::Erase(std::string_view key) {
    auto& t = Table();
    if (auto it = t.find(key); it != t.end()) t.erase(it);
}

void Settings::Clear() {
    Table() = nlohmann::json::object();
}

bool Settings::Has(std::string_view key) {
    return Find(key) != nullptr;
}

std::string Settings::GetString(std::string_view key, std::string fallback) {
    const auto* v = Find(key);
    if (!v) return fallback;
    if (!v->is_string()) {
        Mistyped(key, "a text");
        return fallback;
    }
    return v->get<std::string>();
}

int Settings::GetInt(std::string_view key, int fallback) {
    const auto* v = Find(key);
    if (!v) return fallback;
    // The stored JSON type decides, not the value: 3 passes, but 3.0 is a floating number and
    // gives the fallback. GetNumber takes both.
    if (!v->is_number_integer()) {
        Mistyped(key, "a whole number");
        return fallback;
    }
    return v->get<int>();
}

double Settings::GetNumber(std::string_view key, double fallback) {
    const auto* v = Find(key);
    if (!v) return fallback;
    if (!v->is_number()) {
        Mistyped(key, "a number");
        return fallback;
    }
    return v->get<double>();
}

bool Settings::GetBool(std::string_view key, bool fallback) {
    const auto* v = Find(key);
    if (!v) return fallback;
    if (!v->is_boolean()) {
        Mistyped(key, "true or false");
        return fallback;
    }
    return v->get<bool>();
}

const nlohmann::json& Settings::Get(std::string_view key) {
    // One lasting null, so an absent key can be answered by reference too.
    static const nlohmann::json null;
    const auto* v = Find(key);
    return v ? *v : null;
}

}  // namespace engine
