#pragma once
// Sound: clips loaded from WAV files, sources on objects, one-shots and clips played at a point.
//
// Every world keeps an AudioMixer that tracks what sounds and records what was asked to play
// (clip, source object, position, game time), whether or not a device is open: headless runs
// and tests are silent and read the record. Once audio::OpenDevice() has opened an output
// device, the same plays also go to SDL2_mixer. A clip sounds for its length in game time (a
// looping one until stopped); at time scale 0 nothing ends.

#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/reflect.h"
#include "platform/core/world.h"

struct Mix_Chunk;

namespace engine {

class AudioClip {
  public:
    std::string name;
    std::string path;
    float length = 0;  // seconds
    int frequency = 0;
    int channels = 0;
    int samples = 0;  // per channel
    float peak = 1;   // the largest sample, as a share of full scale

    // A name is <assets>/sounds/<name>.wav; text with a '/' or ending in ".wav" is a path.
    // Loaded once; null when the file is missing or is not a WAV file, with one log line for the
    // first try.
    static std::shared_ptr<AudioClip> Load(std::string_view nameOrPath);
    // The same without the log line; `error` says what went wrong.
    static std::shared_ptr<AudioClip> Load(std::string_view nameOrPath, std::string& error);

  private:
    friend struct AudioDevice;
    Mix_Chunk* chunk_ = nullptr;  // while a device is open
};
using AudioClipRef = std::shared_ptr<AudioClip>;

// What was asked to play.
struct AudioPlay {
    enum class Kind { Play, OneShot, AtPoint };
    Kind kind = Kind::Play;
    std::string clip;
    std::string source;  // the source object's path; empty for clips played at a point
    glm::vec3 position{0.f};
    double time = 0;  // game time
    float volume = 1;
    bool loop = false;
};

class AudioSource;

// The newest `N` of a record, oldest first. Once full, a new one takes the place of the oldest,
// so a long game's sounds allocate nothing for the record.
template <class T, size_t N>
class RecentRecords {
  public:
    class Iterator {
      public:
        Iterator(const RecentRecords* r, size_t i) : r_(r), i_(i) {}
        const T& operator*() const { return (*r_)[i_]; }
        const T* operator->() const { return &(*r_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const Iterator& o) const { return i_ == o.i_; }

      private:
        const RecentRecords* r_;
        size_t i_;
    };
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const T& operator[](size_t i) const { return items_[(first_ + i) % items_.size()]; }
    const T& back() const { return (*this)[items_.size() - 1]; }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, items_.size()}; }
    void push_back(T v) {
        if (items_.empty()) items_.reserve(N);  // one request for the record's whole life
        if (items_.size() < N) {
            items_.push_back(std::move(v));
            return;
        }
        items_[first_] = std::move(v);
        first_ = (first_ + 1) % N;
    }
    void clear() {
        items_.clear();
        first_ = 0;
    }

  private:
    std::vector<T> items_;
    size_t first_ = 0;  // the oldest, once full
};

class AudioMixer : public WorldExtension {
  public:
    static constexpr size_t kMaxRecords = 4096;  // the oldest go first

    explicit AudioMixer(World& w);
    ~AudioMixer() override;
    static AudioMixer* Of(World& w) { return w.Extension<AudioMixer>(); }

    const RecentRecords<AudioPlay, kMaxRecords>& played() const { return played_; }
    // The source path of every Stop asked for, sounding or not (the newest kMaxRecords).
    const RecentRecords<std::string, kMaxRecords>& stopped() const { return stopped_; }
    void ClearPlayed() {
        played_.clear();
        stopped_.clear();
    }
    // Sounds playing now (one-shots and clips at a point included).
    size_t voiceCount() const;
    // The share of full scale the source's own clip (Play) goes out at now: its volume × the
    // volume of its kind (audio::musicVolume or soundVolume) × the mix gain; 0 when it is silent.
    float OutputVolume(const AudioSource& source) const;
    // Gives every sounding channel its volume again (after a volume setting changed).
    void ApplyVolumes() { Rebalance(); }

  private:
    friend class AudioSource;
    struct Voice {
        uint64_t id;
        AudioClipRef clip;
        const AudioSource* source;  // null for clips at a point
        double end;                 // game time; infinite when looping
        int channel;                // SDL2_mixer channel, -1 when silent
        float volume;
        bool music;  // a looping clip of a source's own
    };
    float Level(const Voice& v) const;
    float Gain() const;
    // Sets every device channel's volume so that the peaks of all that sound add up to less
    // than full scale: SDL2_mixer adds channels and clips the sum.
    void Rebalance();
    uint64_t Start(AudioPlay::Kind kind, const AudioClipRef& clip, const AudioSource* source,
                   glm::vec3 position, float volume, bool loop);
    bool Sounding(uint64_t id) const;
    void StopVoice(uint64_t id);
    void StopAll(const AudioSource* source);
    void Retire();

    World& world_;
    RecentRecords<AudioPlay, kMaxRecords> played_;
    RecentRecords<std::string, kMaxRecords> stopped_;
    std::vector<Voice> voices_;
    uint64_t nextId_ = 1;
};

class AudioSource : public Behaviour {
  public:
    ~AudioSource() override;

    AudioClipRef clip;
    bool loop = false;
    float volume = 1.f;  // 0 to 1
    bool playOnAwake = true;

    // The source's own clip, from the start; a second Play restarts it.
    void Play();
    // Ends the clip and every one-shot of this source.
    void Stop();
    // Whether the clip started by Play still sounds (one-shots do not count).
    bool isPlaying() const;
    // Plays a clip over whatever the source plays, at volume × volumeScale.
    void PlayOneShot(const AudioClipRef& clip, float volumeScale = 1.f);
    // A clip at a point of the world, with no source.
    static void PlayClipAtPoint(const AudioClipRef& clip, glm::vec3 position, float volume = 1.f);

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class AudioMixer;
    bool CanPlay(const char* what);
    AudioMixer* mixer_ = nullptr;
    uint64_t voice_ = 0;
    bool warned_ = false;
};

namespace audio {
// Opens the default output device (SDL2_mixer); false and a log line when there is none. The
// windowed player calls it once at start and CloseDevice at exit; headless runs never do.
[[nodiscard]] bool OpenDevice();
void CloseDevice();
bool deviceOpen();
// Device channels sounding now (0 without a device).
int channelsPlaying();
// Holds every device channel where it is (the app is paused) and lets them go on; nothing
// without a device.
void SetPaused(bool paused);
bool paused();
// The gain every channel gets before mixing, so that music and a few effects stay under full
// scale; when more sounds at once the channels are turned down further.
inline constexpr float kMasterGain = 0.5f;
// The player's volumes, 0 … 1 (1 at start), by kind: music is a looping clip a source plays as
// its own (Play with loop on); sound is everything else (one-shots, clips at a point, clips
// played once). Process-wide like the device; a change reaches what sounds now. NaN is ignored.
void SetMusicVolume(float v);
void SetSoundVolume(float v);
float musicVolume();
float soundVolume();
}  // namespace audio

// Clip fields in scene files: the clip's name, or null. A file's name stays inside the asset
// folder's sounds/ (copies carry the clip's path).
template <>
struct FieldCodec<AudioClipRef> {
    static constexpr const char* kName = "audio clip";
    [[nodiscard]] static bool Read(AudioClipRef& v, const json& j, LoadContext& ctx,
                                   std::string& err) {
        if (j.is_null()) return v = nullptr, true;
        if (!j.is_string()) return err = "expected clip name, got " + JsonKind(j), false;
        std::string file = j.get<std::string>();
        if (!ctx.copying &&
            !AssetFile("sounds", j.get_ref<const std::string&>(), ".wav", file, err))
            return false;
        v = AudioClip::Load(file, err);
        return v != nullptr;
    }
    static json Write(const AudioClipRef& v, const SaveContext&) {
        return v ? json(v->path) : json(nullptr);
    }
};

}  // namespace engine
