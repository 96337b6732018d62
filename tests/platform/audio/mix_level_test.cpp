// What the device plays when music and clicks sound together: SDL's disk driver writes the
// mixed stream to a file, and no sample of it may reach full scale.

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "support/world_fixture.h"

namespace engine {
namespace {

class MixLevel : public testing_support::WorldTest {
  protected:
    MixLevel() {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    }
    ~MixLevel() override {
        audio::CloseDevice();
        for (const char* v : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE"}) unsetenv(v);
    }
    // Signed 16-bit stereo at 44100 Hz, the device's format.
    std::vector<int16_t> Written() {
        std::ifstream in(out, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<int16_t> s(bytes.size() / 2);
        std::memcpy(s.data(), bytes.data(), s.size() * 2);
        return s;
    }
    const std::string out = tempDir + "/out.raw";
};

TEST_F(MixLevel, MusicUnderABurstOfClicksStaysBelowFullScale) {
    ASSERT_TRUE(audio::OpenDevice());
    LoadSceneJson("S", R"({"name": "S", "objects": [
        {"name": "Camera", "components": [
          {"type": "AudioSource", "clip": "music", "loop": true, "volume": 0.6}]},
        {"name": "Dialogs", "components": [{"type": "AudioSource", "playOnAwake": false}]}]})");
    auto* dialogs = Obj("/Dialogs")->GetComponent<AudioSource>();
    // A player hammering buttons over a fight: clicks, kicks and punches at once.
    for (const char* clip : {"button", "button", "button", "kick", "punch", "explosion"})
        dialogs->PlayOneShot(AudioClip::Load(clip));
    ASSERT_GE(audio::channelsPlaying(), 7);
    // The device thread writes in real time: wait for half a second of sound.
    const size_t wanted = 44100 / 2 * 2 * 2;
    for (int i = 0; i < 500 && std::filesystem::file_size(out) < wanted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    audio::CloseDevice();
    const std::vector<int16_t> s = Written();
    ASSERT_GE(s.size() * 2, wanted);
    int peak = 0, atFullScale = 0;
    for (int16_t v : s) {
        peak = std::max(peak, std::abs(static_cast<int>(v)));
        atFullScale += v >= 32767 || v <= -32767;
    }
    EXPECT_EQ(atFullScale, 0) << "peak " << peak;
    EXPECT_LT(peak, 32767 * 0.95);
    EXPECT_GT(peak, 32767 / 8) << "still audible";
}

}  // namespace
}  // namespace engine
