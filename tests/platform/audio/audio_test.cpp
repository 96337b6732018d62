/*
 * Checks clip loading, which plays the mixer records, when voices end, and how volumes and a real
 * output device come into it. The tests build a small scene from JSON, act through its audio
 * sources and read the outcome from the world's mixer: played() for what was started, voiceCount()
 * for what still sounds. Voices run on game time, so a test moves them on with Seconds() and no
 * real waiting. The device and the two volume settings are reached through free functions and not
 * through the world, so the tests that change them put them back at their end.
 */
#include "platform/audio/audio.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/world_fixture.h"

using namespace engine;
using testing::HasSubstr;

namespace audio_test {

// A behaviour with hit sounds, as the health components have.
class Sounds : public Behaviour {
  public:
    std::vector<AudioClipRef> clips;
};
// ClipFieldsSurviveCopies names this type and its clips field in scene JSON and then copies the
// component, so the field has to be listed here.
REFLECT(Sounds, fields(clips))

class Audio : public testing_support::WorldTest {
  protected:
    // A camera with the level music and a dialog manager with a button sound.
    void Load(bool playOnAwake = true) {
        // The volumes 0.5 and 0.8 are the base of the levels expected further down. Only the
        // camera's playOnAwake varies; the dialogs' source has no clip, so it starts nothing on
        // load either way.
        LoadSceneJson("S", fmt::format(R"({{"name": "S", "objects": [
            {{"name": "Camera", "position": [1, 2, 3], "components": [
              {{"type": "AudioSource", "clip": "music", "loop": true, "volume": 0.5,
                "playOnAwake": {}}}]}},
            {{"name": "Dialogs", "components": [
              {{"type": "AudioSource", "volume": 0.8, "playOnAwake": true}}]}}]}})",
                                       playOnAwake));
    }
    AudioSource* Src(const char* path) { return Obj(path)->GetComponent<AudioSource>(); }
    // A record of plays, not of live sounds: entries stay after a sound has ended or been stopped.
    const auto& Played() { return AudioMixer::Of(world)->played(); }
};

TEST_F(Audio, ShippedClipsLoadWithTheirLengths) {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(Application::assetPath() + "/sounds")) {
        if (e.path().extension() != ".wav") continue;
        SCOPED_TRACE(e.path().string());
        // Loaded by bare name, without folder or extension; the next test passes whole paths
        // instead.
        AudioClipRef c = AudioClip::Load(e.path().stem().string());
        ASSERT_NE(c, nullptr);
        EXPECT_GT(c->length, 0.05f);
        EXPECT_LT(c->length, 4.f);
        EXPECT_EQ(c->frequency, 22050);
        ++n;
    }
    // Without a count, a folder with no wave files would let the loop above pass without checking
    // anything.
    EXPECT_GE(n, 10);
    EXPECT_NEAR(AudioClip::Load("punch")->length, 0.18f, 1e-3);
    EXPECT_EQ(AudioClip::Load("punch"), AudioClip::Load("punch")) << "loaded once";
}

TEST_F(Audio, MissingOrBrokenFilesGiveNoClipAndOneLine) {
    // The first path exists but holds no wave data, the second is never created; both must fail in
    // the same way.
    std::ofstream(tempDir + "/junk.wav") << "not a wave file";
    for (const std::string& path : {tempDir + "/junk.wav", tempDir + "/absent.wav"}) {
        Log::Clear();
        EXPECT_EQ(AudioClip::Load(path), nullptr);
        // The second try fails again but adds no line, so the size of 1 below covers both calls.
        // Clearing the log in each round keeps the other path's line out of that count.
        EXPECT_EQ(AudioClip::Load(path), nullptr);
        ASSERT_EQ(LogTexts().size(), 1u);
        EXPECT_THAT(LogTexts()[0], HasSubstr("Audio clip '" + path + "' couldn't be loaded"));
    }
    // In a scene file the field says which.
    Log::Clear();
    LoadSceneJson("S", R"({"name": "S", "objects": [{"name": "A", "components": [
        {"type": "AudioSource", "clip": "no_such_sound"}]}]})");
    EXPECT_TRUE(LogHas("clip"));
    EXPECT_TRUE(LogHas("no_such_sound.wav' couldn't be loaded"));
    // A clip that can't be loaded leaves the field null; the component itself is still created.
    EXPECT_EQ(Src("/A")->clip, nullptr);
}

TEST_F(Audio, TheSilentMixerRecordsLoopsOneShotsAndClipsAtAPoint) {
    ASSERT_FALSE(audio::deviceOpen());
    Load();
    AudioSource* music = Src("/Camera");
    AudioSource* dialogs = Src("/Dialogs");
    ASSERT_EQ(Played().size(), 1u) << "the music plays on awake; the dialogs have no clip";
    EXPECT_EQ(Played()[0].kind, AudioPlay::Kind::Play);
    EXPECT_EQ(Played()[0].clip, "music");
    EXPECT_EQ(Played()[0].source, "/Camera");
    // The position is that of the source's object, as set in Load().
    EXPECT_EQ(Played()[0].position, glm::vec3(1, 2, 3));
    EXPECT_TRUE(Played()[0].loop);
    EXPECT_FLOAT_EQ(Played()[0].volume, 0.5f);
    EXPECT_FALSE(dialogs->isPlaying());

    Seconds(1.f);
    dialogs->PlayOneShot(AudioClip::Load("punch"), 0.5f);
    AudioSource::PlayClipAtPoint(AudioClip::Load("hit"), {4, 5, 6});
    ASSERT_EQ(Played().size(), 3u);
    EXPECT_EQ(Played()[1].kind, AudioPlay::Kind::OneShot);
    EXPECT_EQ(Played()[1].clip, "punch");
    EXPECT_EQ(Played()[1].source, "/Dialogs");
    // The source's volume times the one passed in: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(Played()[1].volume, 0.4f);
    EXPECT_NEAR(Played()[1].time, 1.0, 0.02);
    EXPECT_EQ(Played()[2].kind, AudioPlay::Kind::AtPoint);
    EXPECT_EQ(Played()[2].source, "");
    EXPECT_EQ(Played()[2].position, glm::vec3(4, 5, 6));
    // The looping music, the punch and the hit: a one-shot and a clip at a point each take a voice
    // of their own.
    EXPECT_EQ(AudioMixer::Of(world)->voiceCount(), 3u);
    EXPECT_FALSE(dialogs->isPlaying()) << "one-shots are not the source's own clip";

    Seconds(0.22f);  // punch (0.18 s) and hit (0.2 s) are over, the music loops on
    EXPECT_EQ(AudioMixer::Of(world)->voiceCount(), 1u);
    Seconds(30.f);
    EXPECT_TRUE(music->isPlaying());
    music->Stop();
    EXPECT_FALSE(music->isPlaying());
    // Stop frees the voice at once; no frame runs before the count.
    EXPECT_EQ(AudioMixer::Of(world)->voiceCount(), 0u);
}

TEST_F(Audio, AClipEndsAfterItsLengthInGameTime) {
    // With playOnAwake off the music stays silent, so the voice count at the end is about the
    // dialogs' source alone.
    Load(false);
    AudioSource* s = Src("/Dialogs");
    s->clip = AudioClip::Load("success");  // 1.02 s
    s->Play();
    Seconds(0.9f);
    world.SetTimeScale(0);
    Seconds(5.f);
    EXPECT_TRUE(s->isPlaying()) << "no game time passes at time scale 0";
    world.SetTimeScale(1);
    // 0.9 + 0.1 = 1.0 s of game time, just short of 1.02 s; the 5 s at scale 0 add nothing. The
    // 0.05 s that follow make 1.05 s and end the clip.
    Seconds(0.1f);
    EXPECT_TRUE(s->isPlaying());
    Seconds(0.05f);
    EXPECT_FALSE(s->isPlaying());
    s->Play();
    s->Play();  // a restart, not a second voice
    EXPECT_EQ(AudioMixer::Of(world)->voiceCount(), 1u);
}

TEST_F(Audio, DisabledSourcesStopAndPlayNothing) {
    Load(false);
    AudioSource* music = Src("/Camera");
    EXPECT_TRUE(Played().empty()) << "playOnAwake off";
    music->Play();
    EXPECT_TRUE(music->isPlaying());
    music->SetEnabled(false);
    EXPECT_FALSE(music->isPlaying());
    music->Play();
    music->PlayOneShot(AudioClip::Load("punch"));
    // Only the Play from before the disabling is recorded. The two refused calls, Play and
    // PlayOneShot, leave a single log line between them.
    EXPECT_EQ(Played().size(), 1u);
    EXPECT_EQ(LogTexts(),
              std::vector<std::string>{"'/Camera': Play on a disabled audio source plays nothing"});
    music->SetEnabled(true);
    music->Play();
    // Deactivating the object has to silence an enabled source just as disabling the component
    // does.
    Obj("/Camera")->SetActive(false);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(AudioMixer::Of(world)->voiceCount(), 0u);
}

TEST_F(Audio, ClipFieldsSurviveCopies) {
    LoadSceneJson("S", R"({"name": "S", "objects": [{"name": "Enemy", "components": [
        {"type": "Sounds", "clips": ["punch", "kick"]},
        {"type": "AudioSource", "clip": "hit", "playOnAwake": false}]}]})");
    GameObject* copy = Instantiate(Obj("/Enemy"));
    ASSERT_NE(copy, nullptr);
    const auto& clips = copy->GetComponent<Sounds>()->clips;
    ASSERT_EQ(clips.size(), 2u);
    // Clips are shared, so the copy must refer to the very clip that Load returns, not to a
    // duplicate of it.
    EXPECT_EQ(clips[0], AudioClip::Load("punch"));
    EXPECT_EQ(clips[1], AudioClip::Load("kick"));
    EXPECT_EQ(copy->GetComponent<AudioSource>()->clip, AudioClip::Load("hit"));
}

// The player's music and sound volumes: a looping clip of a source's own is music, the rest
// sound; a change reaches what sounds now.
TEST_F(Audio, MusicAndSoundVolumesScaleTheirKindOnly) {
    Load();
    AudioSource* music = Src("/Camera");
    AudioSource* dialogs = Src("/Dialogs");
    dialogs->clip = AudioClip::Load("success");
    // This is the source's own clip but it doesn't loop, so it follows the sound setting, not the
    // music one.
    dialogs->Play();
    const AudioMixer& mixer = *AudioMixer::Of(world);
    const float gain = audio::kMasterGain;  // two quiet clips: no turning down
    // Each output is the source's volume times its setting, before the master gain: a music
    // setting of 0.2 gives 0.5 * 0.2 = 0.1.
    const struct {
        float musicSetting, soundSetting;
        float music, sound;  // what the two go out at
    } cases[] = {
        {1.f, 1.f, 0.5f, 0.8f},  {0.2f, 1.f, 0.1f, 0.8f},
        {0.2f, 0.f, 0.1f, 0.f},  {std::nanf(""), 2.f, 0.1f, 0.8f},  // NaN ignored, 2 kept to 1
        {-1.f, 0.5f, 0.f, 0.4f},
    };
    // The cases run in order on the same settings. The NaN case depends on that: music stays at
    // the 0.2 set before it and still goes out at 0.1.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.musicSetting << " / " << c.soundSetting);
        audio::SetMusicVolume(c.musicSetting);
        audio::SetSoundVolume(c.soundSetting);
        EXPECT_FLOAT_EQ(mixer.OutputVolume(*music), c.music * gain);
        EXPECT_FLOAT_EQ(mixer.OutputVolume(*dialogs), c.sound * gain);
    }
    // The getters return the setting as kept, so the -1 of the last case reads back as 0.
    EXPECT_FLOAT_EQ(audio::musicVolume(), 0.f);
    EXPECT_FLOAT_EQ(audio::soundVolume(), 0.5f);
    music->Stop();
    EXPECT_FLOAT_EQ(mixer.OutputVolume(*music), 0.f) << "silent once stopped";
    // The last case leaves 0 and 0.5 behind; a later test expects full volume.
    audio::SetMusicVolume(1.f);
    audio::SetSoundVolume(1.f);
}

// SDL's dummy driver: a real device opened through SDL2_mixer without sound hardware.
TEST_F(Audio, AnOpenDeviceSoundsThePlaysToo) {
    // SDL reads the driver's name when it opens audio, so this has to come before OpenDevice.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(audio::OpenDevice());
    Load();
    EXPECT_EQ(audio::channelsPlaying(), 1);
    Src("/Dialogs")->PlayOneShot(AudioClip::Load("kick"));
    EXPECT_EQ(audio::channelsPlaying(), 2);
    Src("/Camera")->Stop();
    EXPECT_EQ(audio::channelsPlaying(), 1);
    // Stopping a source ends its one-shots too: the kick was never this source's own clip.
    Src("/Dialogs")->Stop();
    EXPECT_EQ(audio::channelsPlaying(), 0);
    EXPECT_EQ(Played().size(), 2u) << "recorded as when silent";
    // The silent mixer's test asserts that no device is open, so this one must not leave its own
    // behind.
    audio::CloseDevice();
    EXPECT_FALSE(audio::deviceOpen());
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace audio_test
