#pragma once
// A clip of PCM sound held in memory: mono or stereo, 16-bit or float samples, any rate.
// Clips are immutable once made and shared by every voice that plays them. A clip may be made
// before its samples: its name, rate, channels and length are known at once, and the samples
// are made the first time anything reads them (or earlier, on a worker, see Prefetch).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kezo::platform {

enum class SampleFormat { Int16, Float32 };

class AudioClip {
  public:
    // Makes a clip from interleaved float samples in [-1, 1], stored as `format` (values outside
    // the range are clamped when stored as 16-bit). `channels` is 1 or 2; other values become 1.
    AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples,
              SampleFormat format = SampleFormat::Float32);
    // Makes a 16-bit clip from interleaved samples.
    AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples);

    // The samples of a clip made later: interleaved, exactly one list filled as the format says.
    struct Samples {
        std::vector<int16_t> int16;
        std::vector<float> float32;
    };
    // Makes a clip of `frames` frames whose samples `make` answers when first needed (it runs
    // once, on whichever thread needs them first; what it answers is cut or padded to `frames`).
    AudioClip(std::string name, int sampleRate, int channels, int64_t frames, SampleFormat format,
              std::function<Samples()> make);
    // The same, for samples made in pieces: each call of `slice` makes one short piece and answers
    // true once none is left; `make` then answers the samples, making whatever pieces are still
    // to make (so it works however many slices ran before it).
    AudioClip(std::string name, int sampleRate, int channels, int64_t frames, SampleFormat format,
              std::function<Samples()> make, std::function<bool()> slice);
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // True once the samples exist (a clip made with its samples always is).
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    // Makes the samples now, on the calling thread, unless they exist or are being made (then it
    // waits for them).
    void MakeSamples() const;
    // Makes one piece of the samples on the calling thread (all of them at once for a clip whose
    // making has no pieces); true once the samples exist. Where a page has one thread, this lets
    // the samples of a long clip be made between frames without holding up any one of them.
    bool MakeSlice() const;
    // Hands the samples over, leaving the clip empty of them (for whoever made a clip only to
    // take its samples).
    Samples TakeSamples();

    // The clip's name (the recipe's name or its file name), used in logs and tests.
    const std::string& name() const { return name_; }
    // Frames per second.
    int sampleRate() const { return sampleRate_; }
    // 1 (mono) or 2 (stereo, interleaved left then right).
    int channels() const { return channels_; }
    SampleFormat format() const { return format_; }
    // Number of frames (one sample per channel each).
    int64_t frameCount() const { return frames_; }
    // Length in seconds.
    double length() const { return sampleRate_ > 0 ? static_cast<double>(frames_) / sampleRate_ : 0.0; }
    bool empty() const { return frames_ == 0; }

    // Sample of one channel at a frame, in [-1, 1]; 0 outside the clip. A mono clip answers
    // every channel with its one sample.
    float Sample(int64_t frame, int channel) const;
    // Largest absolute sample value, in [0, 1].
    float Peak() const;
    // Root mean square of all samples, in [0, 1].
    float Rms() const;

    // Raw interleaved samples: exactly one of these is non-empty, as `format()` says.
    const std::vector<int16_t>& int16Samples() const {
        MakeSamples();
        return int16_;
    }
    const std::vector<float>& floatSamples() const {
        MakeSamples();
        return float_;
    }

  private:
    void Store(std::vector<float> samples);

    std::string name_;
    int sampleRate_ = 44100;
    int channels_ = 1;
    SampleFormat format_ = SampleFormat::Float32;
    int64_t frames_ = 0;
    // Written once, by MakeSamples under the lock, before `ready_` turns true.
    mutable std::vector<int16_t> int16_;
    mutable std::vector<float> float_;
    mutable std::function<Samples()> make_;
    mutable std::function<bool()> slice_;
    mutable std::mutex makeMutex_;
    mutable std::atomic<bool> ready_{true};
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// Converts a float sample in [-1, 1] to 16-bit, clamping and rounding to nearest (halves away
// from zero).
inline int16_t FloatToInt16(float v) {
    if (!(v == v)) return 0;  // NaN
    const float clamped = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    // Exact in double at these sizes, so this rounds as lround would, without its call.
    const double scaled = static_cast<double>(clamped * 32767.0f);
    return static_cast<int16_t>(scaled >= 0 ? scaled + 0.5 : scaled - 0.5);
}

// Writes a clip as a RIFF/WAVE file (16-bit PCM or 32-bit float, as the clip is stored).
// Returns false and sets `error` (naming the file) when it cannot be written.
bool WriteWavFile(const std::string& path, const AudioClip& clip, std::string* error);
// Reads a 16-bit PCM or 32-bit float mono/stereo WAVE file. Returns nullptr and sets `error`
// (naming the file and what is wrong) when it cannot be read or is not such a file.
std::shared_ptr<AudioClip> ReadWavFile(const std::string& path, std::string* error);

}  // namespace kezo::platform
