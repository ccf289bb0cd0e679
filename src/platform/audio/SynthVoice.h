#pragma once
// Internal to the synthesiser and sequencer: the voice description, its JSON reader and its
// renderer. Included only by the audio .cpp files.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/TypeInfo.h"

namespace kezo::platform::synth {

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

// Reads one voice object; `context` decides which members are required or allowed. On failure
// returns false with the error in `ctx`.
bool ReadVoice(VoiceDesc& out, JsonRef v, LoadContext& ctx, VoiceContext context);

// A voice list member whose voices are read in one context ("voices" of a recipe).
template <VoiceContext C>
struct VoiceList {
    std::vector<VoiceDesc> voices;
};

// The shared top-level member "normalize": true (the default peak), false (none) or a peak in
// [0.001, 1].
struct NormalizePeak {
    double peak = 0.89;  // -1 dBFS; 0 for none
};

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

// The deterministic seed mixer used for every voice's noise.
uint64_t MixSeed(uint64_t a, uint64_t b);

}  // namespace kezo::platform::synth

namespace kezo::platform {

// A number, or {"start", "end", "curve", "time"} sliding from start to end; with a range, the
// number (or start and end) must lie in it.
template <>
struct FieldTraits<synth::Sweep> {
    static bool Read(synth::Sweep& out, JsonRef v, LoadContext& ctx);
    static bool ReadInRange(synth::Sweep& out, JsonRef v, LoadContext& ctx, Range range);
    static void Remap(synth::Sweep&, const RefRemap&) {}
};

template <synth::VoiceContext C>
struct FieldTraits<synth::VoiceList<C>> {
    static bool Read(synth::VoiceList<C>& out, JsonRef v, LoadContext& ctx) {
        if (!v.isArray() || v.size() == 0)
            return ctx.Fail(std::string("expected a list of at least one voice, found ") +
                            (v.isArray() ? "an empty list" : v.typeName()));
        std::vector<synth::VoiceDesc> voices(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            LoadScope at(ctx, i);
            if (!synth::ReadVoice(voices[i], v[i], ctx, C)) return false;
        }
        out.voices = std::move(voices);
        return true;
    }
    static void Remap(synth::VoiceList<C>&, const RefRemap&) {}
};

template <>
struct FieldTraits<synth::NormalizePeak> {
    static bool Read(synth::NormalizePeak& out, JsonRef v, LoadContext& ctx);
    static void Remap(synth::NormalizePeak&, const RefRemap&) {}
};

}  // namespace kezo::platform
