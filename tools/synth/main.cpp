// Writes the game's sound effects and music loop as WAV files (16-bit mono PCM, 22050 Hz):
//
//   synth <folder>        e.g.  build/tools/synth assets/sounds
//
// Every sound is made from sine tones, noise and envelopes with a fixed seed, so running it
// again gives the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kTau = 2 * std::numbers::pi;

// A linear congruential generator whose state wraps modulo 2^32. Each instance starts from the
// same seed, so a sound with its own source stays the same when other sounds are added or
// reordered.
struct Noise {
    uint32_t state = 0x9E3779B9u;
    double operator()() {  // in [-1, 1]
        state = state * 1664525u + 1013904223u;
        // The top 24 bits are kept, since the low bits of such a generator repeat after short
        // periods. They span 0 to 2^24 - 1, so the result runs from -1 to just under 1.
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
    }
};

using Sound = std::vector<double>;

// Calls f once per sample in rising time order. Noise and Rumble captured by f rely on this,
// because each call moves their state on.
Sound Make(double seconds, const std::function<double(double)>& f) {
    Sound s(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = f(static_cast<double>(i) / kRate);
    return s;
}

// Falls to about 37% after 1/rate seconds, so rate 60 takes about 17 ms.
double Decay(double t, double rate) {
    return std::exp(-t * rate);
}

// Attack of a few milliseconds so nothing clicks at the start.
double Attack(double t) {
    return std::min(1.0, t / 0.004);
}

// The phase is freq * t, so a freq that itself changes with t is heard as the slope of that
// product, not as freq.
double Tone(double t, double freq) {
    return std::sin(kTau * freq * t);
}

// A low-passed noise source: thumps and crackles.
struct Rumble {
    Noise n;
    double y = 0;
    // Moves y by a fraction of its distance to the next noise value. A smaller fraction gives a
    // duller and quieter sound, so y must persist between samples.
    double operator()(double smoothing) { return y += (n() - y) * smoothing; }
};

// Note k starts at k * each and rings on under the later ones; the extra 0.3 s lets the last fade.
// Four notes 0.18 s apart last 1.02 s.
Sound Notes(const std::vector<double>& freqs, double each, double decay) {
    return Make(each * static_cast<double>(freqs.size()) + 0.3, [&](double t) {
        double v = 0;
        for (size_t k = 0; k < freqs.size(); ++k) {
            const double local = t - each * static_cast<double>(k);
            // Before a note starts, Decay would exceed 1 and Attack would be negative.
            if (local < 0) continue;
            v += 0.5 * Attack(local) * Decay(local, decay) *
                 (Tone(local, freqs[k]) + 0.3 * Tone(local, 2 * freqs[k]));
        }
        return v;
    });
}

bool Write(const std::string& folder, const std::string& name, const Sound& s) {
    const std::string path = folder + "/" + name + ".wav";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "synth: cannot write %s\n", path.c_str());
        return false;
    }
    // The tiny floor keeps the division below finite for a silent or empty sound.
    double peak = 1e-9;
    for (double v : s) peak = std::max(peak, std::abs(v));
    // Brings the loudest sample to 0.8 of full scale, so factors inside a sound set only the
    // balance of its parts, not its final loudness.
    const double gain = 0.8 / peak;
    const uint32_t bytes = static_cast<uint32_t>(s.size() * 2);
    // WAV fields are little-endian; writing byte by byte gives the same file on any host.
    auto u32 = [&](uint32_t v) {
        const unsigned char b[4] = {
            static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [&](uint16_t v) {
        const unsigned char b[2] = {static_cast<unsigned char>(v),
                                    static_cast<unsigned char>(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    std::fwrite("RIFF", 1, 4, f);
    // Counts all that follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for the
    // data header, then the samples.
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    for (double v : s) {
        const long q = std::lround(std::clamp(v * gain, -1.0, 1.0) * 32767.0);
        // Going through int16_t keeps the two's complement pattern: -1 is stored as FF FF.
        u16(static_cast<uint16_t>(static_cast<int16_t>(q)));
    }
    // Closing flushes the buffer, so a full disk may show up only here.
    const bool ok = std::fclose(f) == 0;
    if (ok) std::printf("%s (%.2f s)\n", path.c_str(), static_cast<double>(s.size()) / kRate);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: synth <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    // Write stands before && so that one failure does not stop the later sounds from being
    // written.
    auto put = [&](const char* name, const Sound& s) { ok = Write(dir, name, s) && ok; };

    put("button", Make(0.06, [](double t) { return Attack(t) * Decay(t, 60) * Tone(t, 1800); }));
    {
        Rumble r;
        put("punch", Make(0.18, [&](double t) {
                // The phase 90t - 150t² gives a pitch of 90 - 300t, which drops from 90 Hz to 36
                // Hz over 0.18 s.
                return Attack(t) * Decay(t, 25) * (Tone(t, 90 - 150 * t) + 0.6 * r(0.3));
            }));
    }
    {
        Rumble r;
        put("kick", Make(0.25, [&](double t) {
                return Attack(t) * Decay(t, 18) * (Tone(t, 70 - 80 * t) + 0.8 * r(0.2));
            }));
    }
    {
        Noise n;
        put("hit", Make(0.2, [&](double t) {
                return Attack(t) * Decay(t, 30) * (0.7 * n() + 0.5 * Tone(t, 220));
            }));
    }
    {
        Noise n;
        put("gunhit", Make(0.25, [&](double t) {
                return Attack(t) * Decay(t, 22) * (n() + 0.4 * Tone(t, 160));
            }));
    }
    {
        Noise n;
        put("gunshot", Make(0.3, [&](double t) {
                return Attack(t) * Decay(t, 16) * (n() * 0.9 + 0.5 * Tone(t, 120 - 100 * t));
            }));
    }
    {
        Rumble r;
        put("explosion", Make(1.2, [&](double t) {
                return Attack(t) * Decay(t, 3.5) * (r(0.08) * 3 + 0.3 * Tone(t, 45));
            }));
    }
    {
        Rumble r;
        Noise pops;
        put("fire", Make(1.0, [&](double t) {
                // Draws are spread over a width of 2, so 0.005 / 2 = 0.25% of samples pop, about
                // 55 a second.
                const double pop = pops() > 0.995 ? 1.0 : 0.0;
                // Loops: the envelope is flat and the start meets the end.
                const double edge = std::min(1.0, std::min(t, 1.0 - t) / 0.02);
                return edge * (r(0.05) * 2 + pop * 0.8);
            }));
    }
    {
        Rumble r;
        put("footstep", Make(0.1, [&](double t) { return Attack(t) * Decay(t, 45) * r(0.15); }));
    }
    put("laser", Make(0.4, [](double t) {
            return Attack(t) * Decay(t, 6) * Tone(t, 1400 - 1800 * t) * (0.7 + 0.3 * Tone(t, 30));
        }));
    {
        Rumble r;
        put("whoosh", Make(0.5, [&](double t) {
                // Half a sine wave: silent at both ends and loudest at 0.25 s, so no Attack is
                // needed.
                const double swell = std::sin(std::numbers::pi * t / 0.5);
                return swell * r(0.02 + 0.1 * t);
            }));
    }
    put("transform", Make(1.5, [](double t) {
            const double f = 110 * std::pow(4.0, t / 1.5);
            return Attack(t) * (1 - t / 1.5) * (Tone(t, f) + 0.5 * Tone(t, f * 1.5));
        }));
    put("death", Make(0.6, [](double t) {
            return Attack(t) * Decay(t, 4) * (Tone(t, 300 - 300 * t) + 0.3 * Tone(t, 150));
        }));
    put("success", Notes({523.25, 659.25, 783.99, 1046.5}, 0.18, 4));
    put("fail", Notes({392.0, 349.23, 311.13, 261.63}, 0.22, 3));
    // A four-bar loop for the level music: bass on the beat and a short arpeggio.
    put("music", Make(3.2, [](double t) {
            const double beat = std::fmod(t, 0.4);
            // Each bar lasts 0.8 s: two bass beats and eight arpeggio steps of 0.1 s.
            const int bar = static_cast<int>(t / 0.8) % 4;
            const double roots[4] = {110.0, 98.0, 87.31, 98.0};
            const double root = roots[bar];
            const int step = static_cast<int>(t / 0.1) % 8;
            const double arp[8] = {1, 1.5, 2, 3, 2, 1.5, 2, 2.5};
            const double note = std::fmod(t, 0.1);
            const double edge = std::min(1.0, std::min(t, 3.2 - t) / 0.01);
            // The tones run on t rather than on beat or note, so their phase can jump when the
            // pitch changes; Attack is zero at that moment and hides it.
            return edge * (0.6 * Attack(beat) * Decay(beat, 8) * Tone(t, root) +
                           0.25 * Attack(note) * Decay(note, 25) * Tone(t, root * arp[step] * 2));
        }));
    return ok ? 0 : 1;
}
