#pragma once
// The interface's fonts, found by family name through fontconfig: DejaVu Sans, and for texts
// with characters it lacks (Chinese, Japanese, Korean) WenQuanYi Micro Hei, which also has the
// Latin letters, so such a text is set in it whole.

#include <string>

namespace engine {

struct FontFiles {
    std::string main;      // empty when fontconfig finds nothing
    std::string fallback;  // empty when there is none beside the main font
    // Asks fontconfig once; later calls give the same answer.
    static const FontFiles& Find();
};

// The file fontconfig matches to `pattern` ("DejaVu Sans", "WenQuanYi Micro Hei:lang=zh-cn");
// empty when none.
std::string MatchFontFile(const std::string& pattern);

}  // namespace engine
