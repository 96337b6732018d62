// Textures and text: pictures from files, rendered text, both cached by the renderer.
#include "platform/render/fonts.h"
#include "platform/render/render_internal.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace engine {
namespace render_internal {

// Rows bottom-up, as GL textures are: v = 0 is the bottom of the picture.
Texture UploadSurface(SDL_Surface* src) {
    // RGBA32 means the bytes R, G, B, A in memory order on any machine, which is what GL_RGBA with
    // GL_UNSIGNED_BYTE reads below. The conversion is a new surface, freed at the end; `src` stays
    // the caller's.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
    // Callers test the id: 0 means there is no texture.
    if (!s) return {};
    std::vector<uint8_t> pixels(static_cast<size_t>(s->w) * static_cast<size_t>(s->h) * 4);
    const auto row = static_cast<size_t>(s->w) * 4;
    // The top row is written last: with a height of 3, row 0 goes to row 2. Source rows are
    // stepped by pitch, which may include padding, while only the pixels themselves are copied.
    for (int y = 0; y < s->h; ++y)
        std::memcpy(&pixels[static_cast<size_t>(s->h - 1 - y) * row],
                    static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                    row);
    Texture t;
    t.width = s->w;
    t.height = s->h;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    // The rows in `pixels` have no padding; this says so whatever an earlier upload has set.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s->w, s->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    // Only level 0 is uploaded. GL's default minifying filter wants mipmaps, and without them the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    SDL_FreeSurface(s);
    return t;
}

// Wrapping is stored in the texture object, not in the draw, so it is set again at each bind. That
// lets one cached picture repeat on a mesh and be clamped elsewhere.
void BindTexture(GLuint id, GLint wrap) {
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

}  // namespace render_internal

using namespace render_internal;

// The result points into the cache and stays the renderer's; null means the picture could not be
// loaded. A failure is cached too, so a file that appears later is not picked up by this renderer.
const Texture* Renderer::Impl::TextureAt(const std::string& path) {
    auto it = textures.find(path);
    if (it == textures.end()) {
        Texture t;
        // A path with a leading slash is taken as it is; others are looked up below the asset
        // folder.
        const std::string file =
            !path.empty() && path[0] == '/' ? path : Application::assetPath() + "/" + path;
        GLint most = 0;
        // Checked before the upload, because glTexImage2D would refuse a larger picture and still
        // leave a texture with a valid id. The SDL_SetError below gives the log its reason.
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
        if (SDL_Surface* s = IMG_Load(file.c_str())) {
            if (s->w <= most && s->h <= most)
                t = UploadSurface(s);
            else
                SDL_SetError("%d x %d pixels, more than the %d the driver takes", s->w, s->h, most);
            SDL_FreeSurface(s);
        }
        // Once per path: a missing picture draws as its colour alone.
        if (!t.id)
            Debug::LogError(
                fmt::format("Texture not found or unreadable: {} ({})", path, SDL_GetError()));
        // Stored even with id 0; that entry is what stops a second attempt and a second log line.
        it = textures.emplace(path, t).first;
    }
    return it->second.id ? &it->second : nullptr;
}

// One open font per size and kind, kept until the renderer goes. Null comes back when SDL_ttf did
// not start, no file was found or the file does not open.
TTF_Font* Renderer::Impl::Font(int size, bool fallback) {
    // Clamped before the lookup, so sizes 600 and 512 share one entry.
    size = std::clamp(size, 1, 512);
    auto it = fonts.find({size, fallback});
    if (it != fonts.end()) return it->second;
    const FontFiles& files = FontFiles::Find();
    const std::string& file = fallback ? files.fallback : files.main;
    TTF_Font* f = ttf && !file.empty() ? TTF_OpenFont(file.c_str(), size) : nullptr;
    // Logged once for all sizes, and only for the main font; a missing fallback is passed over in
    // silence.
    if (!f && !fallback && !fontMissingLogged) {
        fontMissingLogged = true;
        Debug::LogError(fmt::format("Renderer: cannot open the font \"{}\": {}",
                                    file.empty() ? "DejaVu Sans (fontconfig finds none)" : file,
                                    file.empty() ? "install fonts-dejavu-core" : TTF_GetError()));
    }
    if (f) TTF_SetFontWrappedAlign(f, TTF_WRAPPED_ALIGN_CENTER);
    // Null is stored as well, so a font that fails is not opened again on each text.
    fonts[{size, fallback}] = f;
    return f;
}

namespace {

// The next character of UTF-8 `s` from `at`, which moves past it; U+FFFD for a broken one.
uint32_t NextCodepoint(const std::string& s, size_t& at) {
    // `at` must be below the size on entry. At least this one byte is consumed, so a loop over
    // broken text still ends.
    const auto c = static_cast<unsigned char>(s[at++]);
    // The lead byte tells how many bytes follow, and its low bits start the value. The euro sign
    // E2 82 AC has two more: 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, which is U+20AC.
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t cp = more == 3 ? c & 0x07u : more == 2 ? c & 0x0Fu : more == 1 ? c & 0x1Fu : c;
    // A continuation byte with no lead before it.
    if (c >= 0x80 && more == 0) return 0xFFFD;
    for (; more > 0; --more) {
        // The byte that does not fit is not consumed, so the next call starts with it and a good
        // character after a cut one is kept.
        if (at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[at++]) & 0x3Fu);
    }
    return cp;
}

// True for empty text. Control characters such as a line break are passed over, as they need no
// glyph.
bool HasAll(TTF_Font* f, const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const uint32_t cp = NextCodepoint(text, at);
        if (cp >= 0x20 && !TTF_GlyphIsProvided32(f, cp)) return false;
    }
    return true;
}

}  // namespace

// One font serves the whole text; the two are not mixed. The fallback is opened only when the main
// font lacks something, and wins only if it covers everything. If neither does, the main font is
// used with its gaps.
TTF_Font* Renderer::Impl::FontFor(const std::string& text, int size) {
    TTF_Font* main = Font(size);
    if (main && HasAll(main, text)) return main;
    TTF_Font* other = Font(size, true);
    return other && HasAll(other, text) ? other : (main ? main : other);
}

// The result points into the cache, and a later call may empty that cache, so use it before asking
// for another text. Null means nothing could be rendered. `wrap` is a width in pixels; 0 breaks
// only at line breaks.
const Texture* Renderer::Impl::TextTexture(const std::string& text, int size, int wrap) {
    TextKey key{text, size, wrap};
    if (auto it = texts.find(key); it != texts.end()) return it->second.id ? &it->second : nullptr;
    // Texts that change every frame (timers) would otherwise pile up.
    if (texts.size() > 512) {
        // Everything goes, also texts still on screen, which are rendered again when next asked
        // for. This runs before the new entry is added, so the cache holds at most 513. Failed
        // entries have id 0, which GL ignores.
        for (auto& [k, t] : texts) glDeleteTextures(1, &t.id);
        texts.clear();
    }
    Texture t;
    if (TTF_Font* f = FontFor(text, size)) {
        // White, so the colour of the draw alone decides how the text looks.
        const SDL_Color ink{255, 255, 255, 255};
        if (SDL_Surface* s =
                TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), ink, static_cast<Uint32>(wrap))) {
            t = UploadSurface(s);
            SDL_FreeSurface(s);
        }
    }
    // Kept even without a texture, so a text that fails is not tried again until the cache is
    // emptied.
    auto it = texts.emplace(std::move(key), t).first;
    return t.id ? &it->second : nullptr;
}

}  // namespace engine
