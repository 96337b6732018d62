// The one scrambled id of a document: the inner characters swapped in pairs.

#include "ads/config/quorvant_ads.h"
#include "ads/config/string_cipher.h"
#include "ads/config/utils_vek_sdk.h"

namespace ads {

std::string QuorvantAds::decryptID(const std::string& text) {
    // Characters, not bytes, so ids with non-ASCII letters stay valid UTF-8.
    std::u32string chars;
    // Decides both decoding and encoding: text that is not valid UTF-8 is handled byte by byte and
    // comes back with the same byte values, only reordered.
    bool utf8 = IsValidUtf8(text);
    if (utf8) {
        for (size_t i = 0; i < text.size();) {
            unsigned char c = text[i];
            int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2,
            // 3 and 4. Bytes C3 A9 give 0x03, then (0x03 << 6) | 0x29 = 0xE9.
            char32_t cp = len == 1 ? c : c & (0x7F >> len);
            for (int k = 1; k < len; ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
            chars.push_back(cp);
            i += len;
        }
    } else {
        for (unsigned char c : text) chars.push_back(c);
    }
    if (chars.size() < 5) {
        UtilsVekSdk::Log("Unable to Decrypt ID. Please verify the Encrypted IDs.");
        return "";
    }
    const size_t end = chars.size() % 2 == 0 ? chars.size() - 1 : chars.size();
    // Swaps indexes 1 and 2, 3 and 4, and so on: "abcdef" becomes "acbedf" and "abcde" becomes
    // "acbed". The first character never moves, nor does the last of an even count.
    for (size_t i = 1; i + 1 < end; i += 2) std::swap(chars[i], chars[i + 1]);
    std::string out;
    for (char32_t cp : chars) {
        // Tested first because a raw byte of 0x80 or above would otherwise be written as two
        // bytes.
        if (!utf8) {
            out += static_cast<char>(cp);
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

}  // namespace ads
