#pragma once
// A clip of PCM sound held in memory: mono or stereo, 16-bit or float samples, any rate.
// Clips are immutable once made and shared by every voice that plays them.
#include <cstdint>
#include <memory>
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
    const std::vector<int16_t>& int16Samples() const { return int16_; }
    const std::vector<float>& floatSamples() const { return float_; }

  private:
    std::string name_;
    int sampleRate_ = 44100;
    int channels_ = 1;
    SampleFormat format_ = SampleFormat::Float32;
    int64_t frames_ = 0;
    std::vector<int16_t> int16_;
    std::vector<float> float_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// Converts a float sample in [-1, 1] to 16-bit, clamping and rounding to nearest.
int16_t FloatToInt16(float v);

// Writes a clip as a RIFF/WAVE file (16-bit PCM or 32-bit float, as the clip is stored).
// Returns false and sets `error` (naming the file) when it cannot be written.
bool WriteWavFile(const std::string& path, const AudioClip& clip, std::string* error);
// Reads a 16-bit PCM or 32-bit float mono/stereo WAVE file. Returns nullptr and sets `error`
// (naming the file and what is wrong) when it cannot be read or is not such a file.
std::shared_ptr<AudioClip> ReadWavFile(const std::string& path, std::string* error);

}  // namespace kezo::platform
