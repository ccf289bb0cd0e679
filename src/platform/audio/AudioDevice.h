#pragma once
// The audio output behind one interface, with three backends:
//   "openal"  the default OpenAL Soft device (real sound);
//   "null"    no output: voices advance by the time the engine gives and report playing
//             until their clip has run out;
//   "wave"    software mixing into a 16-bit stereo WAVE file, for tests and captures.
// Every backend keeps the same voice bookkeeping, driven by Advance(), so a run behaves the
// same whether or not sound comes out. Times are seconds, distances world units.
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Math.h"

namespace kezo::platform {

using VoiceId = uint32_t;  // 0 is "no voice"

// How a voice plays. Defaults are those of a plain 2D one-shot.
struct VoiceSettings {
    AudioClipPtr clip;
    float volume = 1.0f;  // linear gain, clamped to [0, 1]
    bool loop = false;
    float spatialBlend = 0.0f;   // 0 = flat 2D, 1 = fully 3D; clamped to [0, 1]
    float minDistance = 1.0f;    // world units within which a 3D voice is at full volume
    float maxDistance = 500.0f;  // world units beyond which it gets no quieter
    Vec3 position{0.0f};         // world position (used as far as spatialBlend says)
    std::string group;           // output group; the group's volume scales the voice
};

// A started voice, as recorded for tests.
struct VoiceStart {
    VoiceId id = 0;
    std::string clip;
    float volume = 1;
    bool loop = false;
    float spatialBlend = 0;
    float minDistance = 1;
    std::string group;
    Vec3 position{0.0f};
    double time = 0;  // device time at the start, seconds
};

// Gain and balance the output gives a voice right now.
struct VoiceOutput {
    float gain = 0;        // volume x group x master x distance attenuation
    float pan = 0;         // -1 left .. 1 right
    Vec3 direction{0.0f};  // unit vector to the voice in listener space (x right, y up, z forward)
};

// Distance attenuation and balance for a voice heard by a listener: inverse-distance rolloff
// beyond minDistance (clamped at maxDistance), blended with flat 2D by spatialBlend.
VoiceOutput ComputeSpatial(const VoiceSettings& voice, const Vec3& listenerPosition,
                           const Quat& listenerRotation);

class AudioDevice {
  public:
    virtual ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // "openal", "null" or "wave".
    virtual const char* backend() const = 0;
    // True while sound really reaches an output (false for null, or after a device loss).
    virtual bool audible() const { return false; }

    // Starts a voice from the beginning of its clip; returns its id, or 0 (nothing started)
    // when the clip is missing or empty.
    VoiceId Play(const VoiceSettings& settings);
    // Stops a voice at once; unknown or ended ids are ignored.
    void Stop(VoiceId id);
    // Stops every voice.
    void StopAll();
    // True from Play until Stop or, for a one-shot, until its clip length has elapsed.
    bool IsPlaying(VoiceId id) const;
    // Changes a playing voice's volume in [0, 1].
    void SetVolume(VoiceId id, float volume);
    // Turns looping on or off; a voice that stops looping ends at its clip's end.
    void SetLoop(VoiceId id, bool loop);
    // Changes the 3D blend (0..1) and minimum distance (world units) of a voice.
    void SetSpatial(VoiceId id, float spatialBlend, float minDistance);
    // Moves a voice to another output group.
    void SetGroup(VoiceId id, const std::string& group);
    // Moves a voice (world position).
    void SetPosition(VoiceId id, const Vec3& position);
    // Places the ear: world position and rotation (forward = local +Z).
    void SetListener(const Vec3& position, const Quat& rotation);
    // Volume in [0, 1] of an output group (default 1 for every group).
    void SetGroupVolume(const std::string& group, float volume);
    float groupVolume(const std::string& group) const;
    // Volume in [0, 1] of everything.
    void SetMasterVolume(float volume);
    float masterVolume() const { return master_; }
    // Holds every voice where it is (the app went to the background); time still passes for
    // the wave file, which records silence.
    void SetPaused(bool paused);
    bool paused() const { return paused_; }
    // Advances every voice by `seconds` of unscaled time and ends one-shots whose clip has
    // run out. Called once a frame by the audio system.
    void Advance(double seconds);
    // Seconds advanced so far.
    double time() const { return time_; }

    // Observation, for the audio system and tests.
    // The settings of a playing voice, or nullptr once it has ended.
    const VoiceSettings* settings(VoiceId id) const;
    // Seconds into its clip of a playing voice (0 when ended).
    double cursor(VoiceId id) const;
    // What the output applies to a playing voice now.
    VoiceOutput output(VoiceId id) const;
    // Number of voices playing.
    int playingCount() const { return static_cast<int>(voices_.size()); }
    // Every voice started since creation or ClearStarts, in order.
    const std::vector<VoiceStart>& starts() const { return starts_; }
    void ClearStarts() { starts_.clear(); }

  protected:
    AudioDevice() = default;

    struct Voice {
        VoiceSettings settings;
        double cursor = 0;  // seconds into the clip
    };
    const std::map<VoiceId, Voice>& voices() const { return voices_; }
    const Vec3& listenerPosition() const { return listenerPosition_; }
    const Quat& listenerRotation() const { return listenerRotation_; }

    // Backend hooks. OnStart and OnStop run inside Play/Stop and when a voice ends by itself;
    // Output runs in Advance before the cursors move, with the voices as they were.
    virtual void OnStart(VoiceId, const Voice&) {}
    virtual void OnStop(VoiceId) {}
    virtual void OnPaused(bool) {}
    virtual void Output(double) {}

  private:
    std::map<VoiceId, Voice> voices_;
    std::map<std::string, float, std::less<>> groups_;
    std::vector<VoiceStart> starts_;
    Vec3 listenerPosition_{0.0f};
    Quat listenerRotation_{1, 0, 0, 0};
    float master_ = 1;
    bool paused_ = false;
    double time_ = 0;
    VoiceId nextId_ = 1;
};

// The silent backend.
class NullAudioDevice final : public AudioDevice {
  public:
    NullAudioDevice() = default;
    const char* backend() const override { return "null"; }
};

// Mixes every voice into a 16-bit stereo WAVE file. The file is valid after every Advance.
class WaveAudioDevice final : public AudioDevice {
  public:
    // Writes to `path` at `sampleRate` frames per second. When the file cannot be created it
    // logs a warning and runs as the null backend (opened() is false).
    WaveAudioDevice(const std::string& path, int sampleRate = 44100);
    ~WaveAudioDevice() override;
    const char* backend() const override { return "wave"; }
    bool audible() const override { return file_ != nullptr; }
    bool opened() const { return file_ != nullptr; }
    // Frames written so far.
    int64_t framesWritten() const { return written_; }
    int sampleRate() const { return sampleRate_; }
    // Writes the header and closes the file; later output is dropped.
    void Close();

  private:
    void Output(double seconds) override;
    void OnStop(VoiceId id) override;

    std::string path_;
    int sampleRate_;
    std::FILE* file_ = nullptr;
    int64_t written_ = 0;
    double exactTime_ = 0;
    std::map<VoiceId, std::pair<float, float>> lastGains_;
    std::vector<float> mix_;
    std::vector<int16_t> pcm_;
};

// How to open the output.
struct AudioDeviceOptions {
    std::string backend = "openal";  // "openal", "null" or "wave"
    std::string wavePath;            // output file of the wave backend
    int sampleRate = 44100;          // output rate of the wave backend
};

// Reads a command-line backend choice: "openal", "null" or "wave:PATH". False with `error`
// on anything else.
bool ParseAudioBackend(std::string_view text, AudioDeviceOptions* options, std::string* error);

// Opens the OpenAL default device; nullptr with `error` when there is none.
std::unique_ptr<AudioDevice> OpenOpenALDevice(std::string* error);

// Opens the chosen backend. Never fails: when the output cannot be opened it logs a warning
// and returns the null backend, so the game runs on silent.
std::unique_ptr<AudioDevice> CreateAudioDevice(const AudioDeviceOptions& options);

}  // namespace kezo::platform
