// The one scrambled id of a document: the inner characters swapped in pairs.

#include "ads/config/quorvant_ads.h"
#include "ads/config/string_cipher.h"
#include "ads/config/utils_vek_sdk.h"

namespace ads {

std::string QuorvantAds::decryptID(const std::string& text) {
    // Characters, not bytes, so ids with non-ASCII letters stay valid UTF-8. One pass that
    // copies each character's bytes: the text may be a whole document.
    const bool utf8 = IsValidUtf8(text);
    const auto length = [&](size_t at) -> size_t {
        if (!utf8) return 1;
        const unsigned char c = static_cast<unsigned char>(text[at]);
        return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    };
    size_t count = 0;
    for (size_t at = 0; at < text.size(); at += length(at)) ++count;
    if (count < 5) {
        UtilsVekSdk::Log("Unable to Decrypt ID. Please verify the Encrypted IDs.");
        return "";
    }
    // The characters 1 and 2, 3 and 4, ... swap places; the first stays, and so does the last
    // when the count is even.
    const size_t end = count % 2 == 0 ? count - 1 : count;
    std::string out;
    out.reserve(text.size());
    size_t at = length(0);
    out.append(text, 0, at);
    for (size_t i = 1; i + 1 < end; i += 2) {
        const size_t first = length(at);
        const size_t second = length(at + first);
        out.append(text, at + first, second);
        out.append(text, at, first);
        at += first + second;
    }
    out.append(text, at, std::string::npos);
    return out;
}

}  // namespace ads
