#pragma once
// Internal to the synthesiser and sequencer: the voice description, its JSON reader and its
// renderer. Included only by the audio .cpp files.
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kezo::platform::synth {

// A recipe problem at a field; the caller adds the file name.
struct RecipeError : std::runtime_error {
    RecipeError(const std::string& field, const std::string& problem)
        : std::runtime_error(field.empty() ? problem : field + ": " + problem) {}
};

// Reads one JSON object's members with range checks and remembers which were read, so that
// unknown members are reported by Finish(). Every error names the member's full path.
class ObjectReader {
  public:
    ObjectReader(const nlohmann::json& value, std::string path);

    bool Has(const char* key) const;
    const nlohmann::json* Get(const char* key);
    std::string Field(const char* key) const;
    std::string FieldIndex(const char* key, size_t index) const;

    double Number(const char* key, double fallback, double min, double max);
    double RequiredNumber(const char* key, double min, double max);
    int64_t Integer(const char* key, int64_t fallback, int64_t min, int64_t max);
    bool Bool(const char* key, bool fallback);
    std::string String(const char* key, const std::string& fallback);
    // A string that must be one of `choices` (listed in the error).
    int Choice(const char* key, int fallback, const std::vector<const char*>& choices);
    // Reports the first member that was never read.
    void Finish() const;

    const std::string& path() const { return path_; }

  private:
    const nlohmann::json& value_;
    std::string path_;
    std::set<std::string> read_;
};

// Checks a number at a path (for array elements and sweep members).
double CheckNumber(const nlohmann::json& value, const std::string& field, double min, double max);

enum class Curve { Linear, Exponential, EaseIn, EaseOut };

// A value that is constant or slides from `start` to `end` over `time` seconds.
struct Sweep {
    double start = 0;
    double end = 0;
    Curve curve = Curve::Linear;
    double time = -1;  // < 0: over the whole voice
    double At(double t, double voiceLength) const;
    bool constant() const { return start == end; }
};

// Reads a number or {"start", "end", "curve", "time"}, each value in [min, max].
Sweep ReadSweep(const nlohmann::json& value, const std::string& field, double min, double max);

enum class Wave { Sine, Square, Saw, Triangle, Noise };
enum class NoiseColor { White, Pink, Brown };
enum class FilterType { LowPass, HighPass, BandPass };

struct Envelope {
    double attack = 0.002;
    double decay = 0.0;
    double sustain = 1.0;
    double release = 0.01;
    bool exponential = true;
    // Level at time t (seconds since the voice began) for a key held `gate` seconds.
    double At(double t, double gate) const;
};

struct FilterDesc {
    FilterType type = FilterType::LowPass;
    bool onePole = false;
    Sweep cutoff;
    double q = 0.7071;
};

struct VowelSweep {
    int start = -1;  // -1: no formant filter
    int end = -1;
    Curve curve = Curve::Linear;
    double time = -1;
};

struct VoiceDesc {
    Wave wave = Wave::Sine;
    NoiseColor noise = NoiseColor::White;
    bool hasFrequency = false;
    Sweep frequency;
    double offset = 0;
    double duration = -1;  // gate length in seconds; < 0 in a score: the note's length
    double gain = 1;
    double pan = 0;
    double phase = 0;
    double duty = 0.5;
    double vibratoRate = 0;
    double vibratoDepth = 0;  // semitones
    Envelope envelope;
    std::vector<FilterDesc> filters;
    VowelSweep vowel;
    double vowelShift = 1;
    double drive = 0;
    int crushBits = 0;
    int crushDownsample = 1;
    int64_t seed = 0;
    double transpose = 0;  // semitones, pitched score voices only
    double detune = 0;     // cents, pitched score voices only
};

enum class VoiceContext { Recipe, PitchedInstrument, DrumInstrument };

// Reads one voice object; `context` decides which members are required or allowed.
VoiceDesc ReadVoice(const nlohmann::json& value, const std::string& path, VoiceContext context);

// Renders one voice, mono, starting at its own time 0 (offset not applied). `gate` is the key
// length in seconds; `baseFrequency` > 0 overrides the voice's frequency (score notes). The
// samples go into `out`, which is resized to them.
void RenderVoice(const VoiceDesc& voice, int sampleRate, double gate, double baseFrequency, uint64_t seed,
                 std::vector<float>& out);

// Adds a mono voice into an interleaved buffer at `startFrame` with gain and constant-power
// pan. With `wrap`, samples past the end continue at the start (seamless loops).
void MixVoice(const std::vector<float>& voice, double gain, double pan, int channels, int64_t startFrame,
              bool wrap, std::vector<float>& out);

// Scales a buffer so its peak is `peak` (silence stays silence), then multiplies by `gain`.
void Normalize(std::vector<float>& samples, double peak, double gain);

// Reads the shared top-level members "normalize" (true, false or a peak in (0, 1]); returns
// the peak or 0 for none.
double ReadNormalize(ObjectReader& reader);

// The deterministic seed mixer used for every voice's noise.
uint64_t MixSeed(uint64_t a, uint64_t b);

}  // namespace kezo::platform::synth
