/*
 * Turns each play request into a voice that lives in game time, and mirrors it onto an SDL_mixer
 * channel when a device is open. Sources go through their world's AudioMixer, whose Start writes
 * the record, claims a channel and rebalances the volumes of everything sounding. Clips are cached
 * by path for the whole process, and their device chunks are decoded on first play and dropped in
 * CloseDevice. The device and the two kind volumes are process-wide, while voices belong to one
 * world. Voices past their end stay listed until Retire runs, so queries compare the clock
 * themselves.
 */
#include "platform/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace engine {

REFLECT(AudioSource, fields(clip, loop, volume, playOnAwake), methods(Play, Stop))

namespace {

// Exists for its side effect: the registration runs during static initialisation, and the factory
// builds a mixer for the world it is handed.
const bool registered =
    World::RegisterExtension<AudioMixer>([](World& w) { return std::make_unique<AudioMixer>(w); });

constexpr int kChannels = 32;

// Allocated once and not deleted, so clips can still be looked up while other statics are being
// destroyed. A null value marks a path that failed to load.
std::map<std::string, AudioClipRef, std::less<>>& Clips() {
    static auto* clips = new std::map<std::string, AudioClipRef, std::less<>>;
    return *clips;
}

// "jump" becomes <assets>/sounds/jump.wav, while "music/theme" and "jump.wav" come back unchanged.
// The result is the cache key, so two spellings of one file make two entries.
std::string PathOf(std::string_view n) {
    if (n.find('/') != std::string_view::npos || n.ends_with(".wav")) return std::string(n);
    return Application::assetPath() + "/sounds/" + std::string(n) + ".wav";
}

std::string BaseName(const std::string& path) {
    // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // string.
    std::string n = path.substr(path.find_last_of('/') + 1);
    if (n.ends_with(".wav")) n.resize(n.size() - 4);
    return n;
}

// The largest sample as a share of full scale; 1 for formats not looked into.
float PeakOf(SDL_AudioFormat format, const Uint8* data, Uint32 bytes) {
    if (format != AUDIO_S16LSB) return 1.f;
    int peak = 0;
    // The i + 1 test drops an odd trailing byte instead of reading past the buffer.
    for (Uint32 i = 0; i + 1 < bytes; i += 2) {
        // Joins the low and high byte, then reinterprets the sign: 0x00 0x80 gives -32768. It is
        // widened to int before abs because 32768 doesn't fit an int16_t.
        const auto v = static_cast<int16_t>(static_cast<uint16_t>(data[i] | (data[i + 1] << 8)));
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    // The cap matters for -32768, which would give slightly more than 1.
    return std::min(1.f, static_cast<float>(peak) / 32767.f);
}

// Below full scale by what SDL's resampler may overshoot on a sharp edge.
constexpr float kMixCeiling = 0.9f;

}  // namespace

// The output device, shared by every world.
struct AudioDevice {
    static bool& open() {
        static bool o = false;
        return o;
    }
    static bool& paused() {
        static bool p = false;
        return p;
    }
    // Decodes on first use, because Mix_LoadWAV converts to the format of the open device and so
    // needs one. A failure leaves chunk_ null, so the next play tries and logs again.
    static Mix_Chunk* Chunk(AudioClip& c) {
        if (!c.chunk_) {
            c.chunk_ = Mix_LoadWAV(c.path.c_str());
            if (!c.chunk_)
                Debug::LogError(
                    fmt::format("Audio clip '{}' couldn't be decoded: {}", c.path, Mix_GetError()));
        }
        return c.chunk_;
    }
    // Has to run before Mix_CloseAudio and after the channels are halted. The clips themselves
    // stay cached and are decoded again for the next device.
    static void FreeChunks() {
        for (auto& [p, c] : Clips())
            if (c && c->chunk_) Mix_FreeChunk(c->chunk_), c->chunk_ = nullptr;
    }
};

// ---- clips ----

AudioClipRef AudioClip::Load(std::string_view nameOrPath) {
    std::string error;
    // Must be asked before Load, which adds the path to the cache even on failure; afterwards the
    // answer would be true every time and nothing would be logged.
    const bool known = Clips().contains(PathOf(nameOrPath));
    AudioClipRef c = Load(nameOrPath, error);
    if (!c && !known) Debug::LogError(error);
    return c;
}

AudioClipRef AudioClip::Load(std::string_view nameOrPath, std::string& error) {
    const std::string path = PathOf(nameOrPath);
    if (auto it = Clips().find(path); it != Clips().end()) {
        // A remembered failure reports again without touching the disk, so it has no SDL reason to
        // give.
        if (!it->second) error = fmt::format("Audio clip '{}' couldn't be loaded", path);
        return it->second;
    }
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 bytes = 0;
    AudioClipRef clip;
    if (!SDL_LoadWAV(path.c_str(), &spec, &buffer, &bytes)) {
        error = fmt::format("Audio clip '{}' couldn't be loaded: {}", path, SDL_GetError());
    } else {
        // Bytes per frame, one sample for every channel: 16-bit stereo is 2 * 2 = 4, so 176400
        // bytes are 44100 samples, one second at 44100 Hz.
        const int frame = spec.channels * static_cast<int>(SDL_AUDIO_BITSIZE(spec.format) / 8);
        if (spec.freq <= 0 || frame <= 0) {
            error = fmt::format("Audio clip '{}' couldn't be loaded: no samples", path);
        } else {
            clip = std::make_shared<AudioClip>();
            clip->name = BaseName(path);
            clip->path = path;
            clip->frequency = spec.freq;
            clip->channels = spec.channels;
            clip->samples = static_cast<int>(bytes / static_cast<Uint32>(frame));
            clip->length = static_cast<float>(clip->samples) / static_cast<float>(spec.freq);
            clip->peak = PeakOf(spec.format, buffer, bytes);
        }
        // The buffer is released on both branches, as only the figures taken from it are kept.
        SDL_FreeWAV(buffer);
    }
    Clips()[path] = clip;  // failures too: one line per file, not one per use
    return clip;
}

// ---- device ----

namespace audio {

bool OpenDevice() {
    if (AudioDevice::open()) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Debug::LogWarning(fmt::format("No audio device, sound stays silent: {}", SDL_GetError()));
        return false;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Debug::LogWarning(fmt::format("No audio device, sound stays silent: {}", Mix_GetError()));
        // Undoes the subsystem init above, so a failed open leaves nothing held and can be tried
        // again.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannels);
    AudioDevice::open() = true;
    return true;
}

void CloseDevice() {
    if (!AudioDevice::open()) return;
    // Channels stop first because they read from the chunks freed below, and the chunks go before
    // the mixer that made them closes.
    Mix_HaltChannel(-1);
    AudioDevice::paused() = false;
    AudioDevice::FreeChunks();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    AudioDevice::open() = false;
}

bool deviceOpen() {
    return AudioDevice::open();
}

int channelsPlaying() {
    return AudioDevice::open() ? Mix_Playing(-1) : 0;
}

void SetPaused(bool p) {
    if (!AudioDevice::open() || AudioDevice::paused() == p) return;
    AudioDevice::paused() = p;
    p ? Mix_Pause(-1) : Mix_Resume(-1);
}

bool paused() {
    return AudioDevice::paused();
}

namespace {
float g_music = 1.f, g_sound = 1.f;

void SetKindVolume(float& kind, float v) {
    // std::clamp would let NaN through, and it would then spread into the volume of every voice of
    // this kind.
    if (std::isnan(v)) return;
    kind = std::clamp(v, 0.f, 1.f);
    if (World* w = World::currentOrNull())
        if (AudioMixer* m = AudioMixer::Of(*w)) m->ApplyVolumes();
}
}  // namespace

void SetMusicVolume(float v) {
    SetKindVolume(g_music, v);
}
void SetSoundVolume(float v) {
    SetKindVolume(g_sound, v);
}
float musicVolume() {
    return g_music;
}
float soundVolume() {
    return g_sound;
}

}  // namespace audio

// ---- mixer ----

AudioMixer::AudioMixer(World& w) : world_(w) {
    // Expired voices are swept at the start of a frame, not at the moment they end.
    Keep(w.AddFrameBeginHook([this] { Retire(); }));
}

AudioMixer::~AudioMixer() {
    // Channels belong to the process-wide device, so without this a looping sound would outlive
    // its world.
    for (const Voice& v : voices_)
        if (v.channel >= 0 && audio::deviceOpen()) Mix_HaltChannel(v.channel);
}

uint64_t AudioMixer::Start(AudioPlay::Kind kind, const AudioClipRef& clip,
                           const AudioSource* source, glm::vec3 position, float volume, bool loop) {
    // NaN and infinities become silence; other values are clamped, so 1.6 plays as 1.
    volume = std::clamp(std::isfinite(volume) ? volume : 0.f, 0.f, 1.f);
    // Recorded before the device is looked at, so the record is the same with or without sound.
    played_.push_back({kind, clip->name, source ? source->transform()->path() : std::string(),
                       position, world_.clock.time, volume, loop});
    int channel = -1;
    if (audio::deviceOpen()) {
        if (Mix_Chunk* chunk = AudioDevice::Chunk(*clip)) {
            // Silent until Rebalance gives it its share, so no sample goes out too loud.
            const int free = Mix_GroupAvailable(-1);
            if (free >= 0) {
                Mix_Volume(free, 0);
                channel = Mix_PlayChannel(free, chunk, loop ? -1 : 0);
            }
        }
    }
    const double end =
        loop ? std::numeric_limits<double>::infinity() : world_.clock.time + clip->length;
    // Only a source's own looping clip follows the music volume; looping one-shots would count as
    // sound.
    const bool music = loop && kind == AudioPlay::Kind::Play;
    voices_.push_back({nextId_, clip, source, end, channel, volume, music});
    // With a device open, a voice without a channel adds nothing to the load, so the others can
    // keep their volumes.
    if (channel >= 0) Rebalance();
    // Ids start at 1, which leaves 0 free to mean no voice in AudioSource::voice_.
    return nextId_++;
}

float AudioMixer::Level(const Voice& v) const {
    return v.volume * (v.music ? audio::musicVolume() : audio::soundVolume());
}

// What sounds on the device counts (everything that sounds, without a device).
float AudioMixer::Gain() const {
    const bool device = audio::deviceOpen();
    float load = 0.f;
    for (const Voice& v : voices_)
        if ((v.channel >= 0 || !device) && world_.clock.time < v.end)
            load += v.clip->peak * Level(v);
    // Three full-scale voices at volume 1 load 3, and 3 * 0.5 is over the ceiling, so each gets
    // 0.9 / 3 = 0.3. A single one stays at 0.5. The division can't meet a zero load, since zero
    // fails the test.
    return load * audio::kMasterGain > kMixCeiling ? kMixCeiling / load : audio::kMasterGain;
}

// Must follow every change to the voice list or to a kind volume, as the gain depends on all
// voices together. Rounding down keeps the sum under the ceiling: 0.3 * 128 = 38.4 becomes 38.
void AudioMixer::Rebalance() {
    if (!audio::deviceOpen()) return;
    const float gain = Gain();
    // Newest last: a channel the device reused gets the volume of the voice now on it.
    for (const Voice& v : voices_)
        if (v.channel >= 0)
            Mix_Volume(v.channel, static_cast<int>(std::floor(Level(v) * gain * MIX_MAX_VOLUME)));
}

float AudioMixer::OutputVolume(const AudioSource& source) const {
    // A source that has not played has voice_ 0, which matches no voice and falls through to 0.
    for (auto it = voices_.rbegin(); it != voices_.rend(); ++it)
        if (it->id == source.voice_) return world_.clock.time < it->end ? Level(*it) * Gain() : 0.f;
    return 0.f;
}

bool AudioMixer::Sounding(uint64_t id) const {
    for (const Voice& v : voices_)
        if (v.id == id) return world_.clock.time < v.end;
    return false;
}

size_t AudioMixer::voiceCount() const {
    return static_cast<size_t>(std::count_if(
        voices_.begin(), voices_.end(), [&](const Voice& v) { return world_.clock.time < v.end; }));
}

void AudioMixer::StopVoice(uint64_t id) {
    for (auto it = voices_.begin(); it != voices_.end(); ++it) {
        if (it->id != id) continue;
        if (it->channel >= 0 && audio::deviceOpen()) Mix_HaltChannel(it->channel);
        // The erase invalidates the iterator, so the loop must end here. Rebalance then lets the
        // remaining voices rise into the room left.
        voices_.erase(it);
        Rebalance();
        return;
    }
}

void AudioMixer::StopAll(const AudioSource* source) {
    // Matches by source pointer, so it takes the source's one-shots along with its own clip.
    std::erase_if(voices_, [&](const Voice& v) {
        if (v.source != source) return false;
        if (v.channel >= 0 && audio::deviceOpen()) Mix_HaltChannel(v.channel);
        return true;
    });
    Rebalance();
}

void AudioMixer::Retire() {
    // The device's own channel ends by itself with the clip; a channel it reuses is not halted.
    const size_t before = voices_.size();
    // Looping voices end at infinity and so are never swept here; they leave through StopVoice or
    // StopAll.
    std::erase_if(voices_, [&](const Voice& v) { return world_.clock.time >= v.end; });
    if (voices_.size() != before) Rebalance();
}

// ---- source ----

AudioSource::~AudioSource() {
    // Voices hold a raw pointer to their source, so they must be gone before it is.
    if (mixer_) mixer_->StopAll(this);
}

void AudioSource::OnEnable() {
    mixer_ = AudioMixer::Of(World::current());
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

bool AudioSource::CanPlay(const char* what) {
    if (isActiveAndEnabled() && mixer_) return true;
    if (!warned_)
        Debug::LogWarning(fmt::format("'{}': {} on a disabled audio source plays nothing",
                                      transform()->path(), what));
    // One warning per source for its whole life; it is not reset when the source is enabled again.
    warned_ = true;
    return false;
}

void AudioSource::Play() {
    if (!CanPlay("Play")) return;
    if (!clip) return;  // nothing to play, as with an empty clip slot
    // Ends only the previous Play; one-shots are not held in voice_ and go on sounding.
    if (voice_) mixer_->StopVoice(voice_);
    voice_ =
        mixer_->Start(AudioPlay::Kind::Play, clip, this, transform()->position(), volume, loop);
}

void AudioSource::Stop() {
    if (!mixer_) return;
    // Recorded even when nothing sounds. OnDisable comes through here too, so disabling a source
    // also leaves an entry.
    mixer_->stopped_.push_back(transform()->path());
    mixer_->StopAll(this);
    voice_ = 0;
}

bool AudioSource::isPlaying() const {
    // voice_ keeps its id after the clip runs out, so the mixer's clock decides, not the id alone.
    return voice_ && mixer_ && mixer_->Sounding(voice_);
}

void AudioSource::PlayOneShot(const AudioClipRef& c, float volumeScale) {
    if (!c) {
        Debug::LogWarning(fmt::format("'{}': PlayOneShot without a clip", transform()->path()));
        return;
    }
    if (!CanPlay("PlayOneShot")) return;
    // The product is clamped in Start, so a scale above 1 can lift a quiet source but not pass
    // full volume.
    mixer_->Start(AudioPlay::Kind::OneShot, c, this, transform()->position(), volume * volumeScale,
                  false);
}

void AudioSource::PlayClipAtPoint(const AudioClipRef& c, glm::vec3 position, float volume) {
    if (!c) {
        Debug::LogWarning("PlayClipAtPoint without a clip");
        return;
    }
    if (AudioMixer* m = AudioMixer::Of(World::current()))
        m->Start(AudioPlay::Kind::AtPoint, c, nullptr, position, volume, false);
}

}  // namespace engine
