/*
 * Turns font family patterns into file paths through fontconfig's substitution and matching, and
 * keeps the main and fallback pair found on first use.
 */
#include "platform/render/fonts.h"

#include <fontconfig/fontconfig.h>

#include "platform/core/log.h"

namespace engine {

std::string MatchFontFile(const std::string& pattern) {
    if (!FcInit()) return "";
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!p) return "";
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, p, &result);
    std::string file;
    FcChar8* path = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        file = reinterpret_cast<const char*>(path);
    // The path belongs to the match, so it is copied into `file` before the match is destroyed.
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(p);
    return file;
}

const FontFiles& FontFiles::Find() {
    static const FontFiles files = [] {
        FontFiles f;
        f.main = MatchFontFile("DejaVu Sans");
        f.fallback = MatchFontFile("WenQuanYi Micro Hei:lang=zh-cn");
        // Fontconfig answers with its nearest font when a family is not installed, so both
        // patterns can yield one file.
        if (f.fallback == f.main) f.fallback.clear();
        Debug::Log("Fonts: " + (f.main.empty() ? std::string("none found") : f.main) +
                   (f.fallback.empty() ? "" : ", for the characters it lacks " + f.fallback));
        return f;
    }();
    return files;
}

}  // namespace engine
