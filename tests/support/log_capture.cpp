/*
 * Controls the engine's one shared log and searches it afresh on each call, so a look-up sees
 * whatever it holds at that moment.
 */
#include "support/log_capture.h"

namespace testing_support {

LogCapture::LogCapture() {
    engine::Log::Clear();
    engine::Log::SetEcho(false);
}

// Turns echo on whatever it was before, so the end of an inner capture also ends an outer one's
// silence.
LogCapture::~LogCapture() {
    engine::Log::SetEcho(true);
}

std::vector<std::string> LogTexts() {
    std::vector<std::string> out;
    for (const auto& l : engine::Log::Lines()) out.push_back(l.text);
    return out;
}

std::vector<std::string> LogTexts(engine::LogLevel level) {
    std::vector<std::string> out;
    for (const auto& l : engine::Log::Lines())
        if (l.level == level) out.push_back(l.text);
    return out;
}

// An empty part matches as soon as the log has one line.
bool LogHas(std::string_view part) {
    for (const auto& l : engine::Log::Lines())
        if (l.text.find(part) != std::string::npos) return true;
    return false;
}

bool LogHas(engine::LogLevel level, std::string_view part) {
    for (const auto& l : engine::Log::Lines())
        if (l.level == level && l.text.find(part) != std::string::npos) return true;
    return false;
}

bool LogHasLine(std::string_view line) {
    for (const auto& l : engine::Log::Lines())
        if (l.text == line) return true;
    return false;
}

}  // namespace testing_support
