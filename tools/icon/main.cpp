// Draws the game's menu icon as a PNG: an impact burst on a red rounded square.
//
//   icon <size> <out.png>        e.g.  build/tools/icon 256 brawler.png
//
// Pure geometry with 4 x 4 samples a pixel, so the same size always gives the same picture.

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Channels run from 0 to 1 and are not premultiplied by alpha, so code that blends or averages
// colours has to weight them by `a` itself.
struct Colour {
    float r, g, b, a;
};

// Source-over blending for straight alpha. With an opaque `below`, a `top` alpha of 0.45 keeps the
// result opaque: 0.45 + 1 * 0.55 = 1, and each channel is 45% top and 55% below.
Colour Over(Colour top, Colour below) {
    const float a = top.a + below.a * (1 - top.a);
    // Two fully transparent colours would otherwise divide by zero in `mix`.
    if (a <= 0) return {0, 0, 0, 0};
    auto mix = [&](float t, float b) { return (t * top.a + b * below.a * (1 - top.a)) / a; };
    return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), a};
}

Colour Lerp(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// Measures how far the point lies beyond the inner box whose corners are the centres of the
// rounding arcs. With margin 0.04 and radius 0.18 that box spans 0.22 to 0.78, so (0.05, 0.05)
// gives dx = dy = 0.17 and 0.0578 > 0.0324: cut off by the corner.
bool InRoundedSquare(float x, float y, float margin, float radius) {
    const float lo = margin + radius, hi = 1 - margin - radius;
    const float dx = x < lo ? lo - x : x > hi ? x - hi : 0;
    const float dy = y < lo ? lo - y : y > hi ? y - hi : 0;
    return x >= margin && x <= 1 - margin && y >= margin && y <= 1 - margin &&
           dx * dx + dy * dy <= radius * radius;
}

constexpr int kPoints = 10;
using Star = std::array<std::array<float, 2>, 2 * kPoints>;

// Vertices alternate between tip (even i) and notch (odd i), 18 degrees apart. The first points
// up, because y grows downwards. Tips at i = 0, 4, 8 and so on reach `outer`, those between them
// 0.82 of it.
Star MakeStar(float cx, float cy, float outer, float inner) {
    Star s{};
    for (int i = 0; i < 2 * kPoints; ++i) {
        const float angle = static_cast<float>(std::numbers::pi) * static_cast<float>(i) /
                                static_cast<float>(kPoints) -
                            static_cast<float>(std::numbers::pi) / 2;
        // Uneven spikes read as a hit rather than a badge.
        const float r = i % 2 ? inner : outer * (i % 4 == 0 ? 1.0f : 0.82f);
        s[static_cast<size_t>(i)] = {cx + r * std::cos(angle), cy + r * std::sin(angle)};
    }
    return s;
}

// Even-odd test: counts the edges crossed by a ray going right from the point; an odd count means
// inside.
bool InPolygon(const Star& p, float x, float y) {
    bool inside = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        const auto [xi, yi] = p[i];
        const auto [xj, yj] = p[j];
        // The first condition also rules out yi == yj, so the division is never by zero. Its
        // strict comparison on both ends makes a vertex shared by two edges count consistently.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

Colour Sample(float x, float y, const Star& star, const Star& shadow) {
    Colour c{0, 0, 0, 0};
    if (InRoundedSquare(x, y, 0.04f, 0.18f)) {
        c = Lerp({0.91f, 0.27f, 0.17f, 1}, {0.56f, 0.11f, 0.07f, 1}, y);
        // Darkens the rim. Margin plus radius is 0.22 for both squares, so their corner arcs share
        // centres and the rim keeps an even width of 0.03.
        if (!InRoundedSquare(x, y, 0.07f, 0.15f)) c = Lerp(c, {0.3f, 0.05f, 0.03f, 1}, 0.6f);
    }
    // The alpha check keeps the shadow from painting outside the square.
    if (c.a > 0 && InPolygon(shadow, x, y)) c = Over({0.2f, 0.03f, 0.02f, 0.45f}, c);
    if (InPolygon(star, x, y)) {
        const float dx = x - 0.5f, dy = y - 0.5f;
        const float d = std::sqrt(dx * dx + dy * dy);
        c = Over(d < 0.11f ? Colour{1, 0.98f, 0.9f, 1} : Colour{1, 0.82f, 0.25f, 1}, c);
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: icon <size> <out.png>\n");
        return 2;
    }
    // Text that is not a number gives 0, which the range check refuses.
    const int size = std::atoi(argv[1]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "icon: the size must be 16 to 1024 pixels, found %s\n", argv[1]);
        return 2;
    }
    const Star star = MakeStar(0.5f, 0.5f, 0.38f, 0.2f);
    const Star shadow = MakeStar(0.52f, 0.53f, 0.38f, 0.2f);
    constexpr int kSub = 4;
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    const float x =
                        (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSub) /
                        static_cast<float>(size);
                    const float y =
                        (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSub) /
                        static_cast<float>(size);
                    const Colour c = Sample(x, y, star, shadow);
                    // Summing weighted by alpha keeps transparent samples from darkening the
                    // edges. If 4 of 16 samples are opaque with red 0.91, r / a is still 0.91
                    // while the alpha becomes 4 / 16 = 0.25, stored as 64.
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            uint8_t* out = &pixels[(static_cast<size_t>(py) * static_cast<size_t>(size) +
                                    static_cast<size_t>(px)) *
                                   4];
            auto byte = [](float v) {
                return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0.f), 1.f) * 255));
            };
            out[0] = byte(a > 0 ? r / a : 0);
            out[1] = byte(a > 0 ? g / a : 0);
            out[2] = byte(a > 0 ? b / a : 0);
            out[3] = byte(a / (kSub * kSub));
        }
    // The surface borrows the buffer rather than copying it, so `pixels` must outlive it.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), size, size, 32,
                                                              size * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface || IMG_SavePNG(surface, argv[2]) != 0) {
        std::fprintf(stderr, "icon: cannot write %s: %s\n", argv[2], SDL_GetError());
        if (surface) SDL_FreeSurface(surface);
        return 1;
    }
    SDL_FreeSurface(surface);
    return 0;
}
