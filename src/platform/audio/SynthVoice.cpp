/*
 * Turns one voice description into mono samples and mixes such voices into a clip. The reading
 * half fills the voice, sweep, envelope, filter and vowel descriptions from JSON, checking ranges
 * and rejecting members that do not suit the voice's wave or context. RenderVoice then runs
 * oscillator, formants, filters, envelope, drive, crush and gain for each sample, asking the
 * sweeps and the envelope for their values by time. MixVoice adds the result to an interleaved
 * buffer, and Normalize scales a finished buffer, so it belongs after the last mix. Noise comes
 * from a generator local to each render, so equal inputs draw equal noise whatever was rendered
 * before.
 */
#include "platform/audio/SynthVoice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kezo::platform::synth {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Maps progress u, which callers clamp to 0..1, to a value between a and b. From 100 to 400 at u =
// 0.5, Linear gives 250 and Exponential gives 200, equal ratios in equal times. A ratio needs two
// positive ends, so Exponential falls back to a straight line otherwise.
double ApplyCurve(Curve curve, double a, double b, double u) {
    switch (curve) {
        case Curve::Linear:
            return a + (b - a) * u;
        case Curve::Exponential:
            if (a > 0 && b > 0) return a * std::pow(b / a, u);
            return a + (b - a) * u;
        case Curve::EaseIn:
            return a + (b - a) * u * u;
        case Curve::EaseOut:
            return a + (b - a) * (1 - (1 - u) * (1 - u));
    }
    return a;
}

// Formants of sung vowels: frequency (Hz), level (dB) and bandwidth (Hz) of three peaks.
struct Vowel {
    const char* name;
    double freq[3];
    double levelDb[3];
    double bandwidth[3];
};
// Rows are addressed by index: VowelNames pairs each name with its row and RenderVoice looks the
// row up again. A new row also needs the loop bound in VowelNames raised.
constexpr Vowel kVowels[] = {
    {"a", {650, 1080, 2650}, {0, -6, -7}, {80, 90, 120}},
    {"e", {400, 1700, 2600}, {0, -14, -12}, {70, 80, 100}},
    {"i", {290, 1870, 2800}, {0, -15, -18}, {40, 90, 100}},
    {"o", {400, 800, 2600}, {0, -10, -12}, {40, 80, 100}},
    {"u", {350, 600, 2700}, {0, -20, -17}, {40, 60, 100}},
};

// SplitMix64: the state moves by a fixed odd step and the output is a scrambled copy of it, so
// every seed works, zero included. It uses only unsigned 64-bit arithmetic, whose overflow is
// defined to wrap.
struct Rng {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [-1, 1).
    double Bipolar() { return static_cast<double>(Next() >> 11) * (2.0 / 9007199254740992.0) - 1.0; }
};

// Transposed direct form II biquad with cookbook coefficients.
struct Biquad {
    // These defaults pass the input through unchanged until Set is called.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    // The filter's memory. Set leaves it alone, so a swept cutoff can change the coefficients
    // mid-sound without restarting the filter and causing a click.
    double z1 = 0, z2 = 0;
    void Set(FilterType type, double freq, double q, int sampleRate) {
        // Keeps the cutoff below half the sample rate, where the formulas stop making sense. At
        // 44100 Hz the ceiling is 19845 Hz, so a recipe's 22000 is lowered to that.
        freq = std::clamp(freq, 10.0, sampleRate * 0.45);
        // q is a divisor in alpha below, so it must stay above zero.
        q = std::max(q, 0.05);
        double w0 = kTwoPi * freq / sampleRate;
        double c = std::cos(w0), alpha = std::sin(w0) / (2 * q);
        double a0 = 1 + alpha;
        switch (type) {
            case FilterType::LowPass:
                b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
                break;
            case FilterType::HighPass:
                b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
                break;
            case FilterType::BandPass:
                // This form has gain 1 at the centre frequency whatever q is, so narrowing a band
                // does not make its peak louder.
                b0 = alpha, b1 = 0, b2 = -alpha;
                break;
        }
        // Dividing by a0 here lets Process work without it; a1 and a2 are stored already divided.
        b0 /= a0, b1 /= a0, b2 /= a0;
        a1 = -2 * c / a0;
        a2 = (1 - alpha) / a0;
    }
    double Process(double x) {
        double y = b0 * x + z1;
        // z1 needs the previous z2, so it has to be updated before z2 is overwritten.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// First-order low-pass whose y is both the last output and the only state. RenderVoice makes the
// high-pass from it by subtracting Low from the input.
struct OnePole {
    double a = 1, y = 0;
    void Set(double freq, int sampleRate) {
        freq = std::clamp(freq, 1.0, sampleRate * 0.45);
        // The share of the remaining distance to the input covered in one sample. It lies between
        // 0 and 1, so the output approaches its input without overshooting; at the highest cutoff
        // it is about 0.94.
        a = 1 - std::exp(-kTwoPi * freq / sampleRate);
    }
    double Low(double x) { return y += a * (x - y); }
};

// Correction that rounds off an upward jump from -1 to 1 at phase 0, reducing aliasing. It acts
// only within one phase step dt of the jump: with dt = 0.1 and t = 0.05 it returns -0.25, so a
// square's 1 becomes 0.75. With dt = 0 neither branch is taken for t in [0, 1), so there is no
// division by zero.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// Coefficients of swept filters are refreshed this often, in samples.
constexpr int kControlInterval = 16;

}  // namespace

// Without a positive time the slide spans the whole voice, release included, as RenderVoice passes
// the full length. Once the span is over the end value holds: 200 to 100, linear over 0.5 s, gives
// 150 at 0.25 s and 100 from 0.5 s on.
double Sweep::At(double t, double voiceLength) const {
    if (start == end) return start;
    double span = time > 0 ? time : voiceLength;
    double u = span > 0 ? std::clamp(t / span, 0.0, 1.0) : 1.0;
    return ApplyCurve(curve, start, end, u);
}

// Level at time t of a note let go at time gate. Attack rises linearly in both shapes; the
// exponential flag bends only decay and release, as a cube that leaves 0.125 of the way at half
// time.
double Envelope::At(double t, double gate) const {
    auto held = [&](double time) {
        if (time < attack) return attack > 0 ? time / attack : 1.0;
        double d = time - attack;
        // A zero decay never gets in here, so the division below cannot be by zero.
        if (d < decay) {
            double u = d / decay;
            double shape = exponential ? (1 - u) * (1 - u) * (1 - u) : 1 - u;
            return sustain + (1 - sustain) * shape;
        }
        return sustain;
    };
    if (t < gate) return held(t);
    // Release starts from the level reached at the gate, not from sustain, so a note cut during
    // its attack does not jump. With attack 0.1, gate 0.05 and a linear release of 0.2, the level
    // at the gate is 0.5 and at t = 0.15 it is 0.25.
    double level = held(gate);
    double r = t - gate;
    // Also catches a zero release before it is used as a divisor.
    if (r >= release) return 0.0;
    double u = r / release;
    return level * (exponential ? (1 - u) * (1 - u) * (1 - u) : 1 - u);
}

// ---- Reading ------------------------------------------------------------------------------

namespace {

const std::vector<std::pair<std::string, Curve>>& CurveNames() {
    static const std::vector<std::pair<std::string, Curve>> names = {{"linear", Curve::Linear},
                                                                     {"exponential", Curve::Exponential},
                                                                     {"easeIn", Curve::EaseIn},
                                                                     {"easeOut", Curve::EaseOut}};
    return names;
}

const std::vector<std::pair<std::string, int>>& VowelNames() {
    static const std::vector<std::pair<std::string, int>> names = [] {
        std::vector<std::pair<std::string, int>> list;
        for (int i = 0; i < 5; ++i)
            list.emplace_back(kVowels[i].name, i);
        return list;
    }();
    return names;
}

// The object form of a sweep; its start and end are checked against the field's range after.
const RecordInfo& SweepRecord() {
    static const RecordInfo info = DescribeRecord<Sweep>([](RecordBuilder<Sweep>& r) {
        r.Field("start", &Sweep::start)
            .Required()
            .Field("end", &Sweep::end)
            .Required()
            .Field("time", &Sweep::time, Range{0.0001, 600})
            .Choice("curve", &Sweep::curve, CurveNames());
    });
    return info;
}

const RecordInfo& EnvelopeRecord() {
    static const RecordInfo info = DescribeRecord<Envelope>([](RecordBuilder<Envelope>& r) {
        r.Field("attack", &Envelope::attack, Range{0, 60})
            .Field("decay", &Envelope::decay, Range{0, 60})
            .Field("sustain", &Envelope::sustain, Range{0, 1})
            .Field("release", &Envelope::release, Range{0, 60})
            .Choice("curve", &Envelope::exponential, {{"linear", false}, {"exponential", true}});
    });
    return info;
}

const RecordInfo& FilterRecord() {
    static const RecordInfo info = DescribeRecord<FilterDesc>([](RecordBuilder<FilterDesc>& r) {
        r.Choice("type", &FilterDesc::type,
                 {{"lowpass", FilterType::LowPass},
                  {"highpass", FilterType::HighPass},
                  {"bandpass", FilterType::BandPass}})
            .Required()
            .Choice("shape", &FilterDesc::onePole, {{"onepole", true}, {"biquad", false}})
            .Field("cutoff", &FilterDesc::cutoff, Range{10, 22000})
            .Required()
            .Field("q", &FilterDesc::q, Range{0.1, 40})
            .Check([](FilterDesc& f, JsonRef v, LoadContext& ctx) {
                // RenderVoice has only low-pass and high-pass forms of the one-pole filter and
                // treats every type but LowPass as high-pass, so a band-pass must be stopped here.
                if (f.onePole && f.type == FilterType::BandPass)
                    return ctx.FailAt("shape", "a band-pass filter must be biquad");
                // Looks at the JSON, not at f.q, because the field holds a value whether or not
                // the author wrote one.
                if (f.onePole && v.has("q")) return ctx.FailAt("q", "only applies to biquad filters");
                return true;
            });
    });
    return info;
}

// The object form of a vowel: {"start", "end", "curve", "time"}.
const RecordInfo& VowelRecord() {
    static const RecordInfo info = DescribeRecord<VowelSweep>([](RecordBuilder<VowelSweep>& r) {
        r.Choice("start", &VowelSweep::start, VowelNames())
            .Required()
            .Choice("end", &VowelSweep::end, VowelNames())
            .Required()
            .Choice("curve", &VowelSweep::curve, CurveNames())
            .Field("time", &VowelSweep::time, Range{0.0001, 600});
    });
    return info;
}

}  // namespace

}  // namespace kezo::platform::synth

namespace kezo::platform {

// These specialisations must be declared before VoiceRecord below, whose envelope, filters and
// vowel fields depend on them.
template <>
struct FieldTraits<synth::Envelope> : RecordTraits<synth::Envelope, &synth::EnvelopeRecord> {};
template <>
struct FieldTraits<synth::FilterDesc> : RecordTraits<synth::FilterDesc, &synth::FilterRecord> {};

// A vowel name, or {"start", "end", "curve", "time"} sliding between two.
template <>
struct FieldTraits<synth::VowelSweep> {
    static bool Read(synth::VowelSweep& out, JsonRef v, LoadContext& ctx) {
        // Filled locally and copied out only on success, so a failed read leaves the caller's
        // value untouched.
        synth::VowelSweep vowel;
        if (v.isObject()) {
            if (!ReadRecordFields(&vowel, synth::VowelRecord(), v, ctx)) return false;
        } else {
            std::vector<std::string> names;
            // The names go in row order, so the position of the chosen name is also its row in
            // kVowels.
            for (const auto& [name, index] : synth::VowelNames())
                names.push_back(name);
            size_t index = 0;
            if (!ReadChoice(index, v, ctx, names)) return false;
            // Equal ends mark a steady vowel, for which RenderVoice computes the formants only
            // once.
            vowel.start = vowel.end = static_cast<int>(index);
        }
        out = vowel;
        return true;
    }
    static void Remap(synth::VowelSweep&, const RefRemap&) {}
};

bool FieldTraits<synth::Sweep>::Read(synth::Sweep& out, JsonRef v, LoadContext& ctx) {
    return ReadInRange(out, v, ctx,
                       Range{-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()});
}

// Reads a sweep for a field with its own limits. A plain number becomes a sweep with equal ends,
// which At returns directly; an object has both ends checked against the same range, each under
// its own name so that an error points to it.
bool FieldTraits<synth::Sweep>::ReadInRange(synth::Sweep& out, JsonRef v, LoadContext& ctx, Range range) {
    synth::Sweep sweep;
    if (v.isNumber()) {
        if (!FieldTraits<double>::Read(sweep.start, v, ctx) || !CheckRange(v, ctx, range, false))
            return false;
        sweep.end = sweep.start;
    } else if (v.isObject()) {
        if (!ReadRecordFields(&sweep, synth::SweepRecord(), v, ctx)) return false;
        for (const char* end : {"start", "end"}) {
            LoadScope at(ctx, end);
            if (!CheckRange(v.find(end), ctx, range, false)) return false;
        }
    } else {
        return ctx.Fail(
            std::string("expected a number or {\"start\", \"end\", \"curve\", \"time\"}, found ") +
            v.typeName());
    }
    out = sweep;
    return true;
}

bool FieldTraits<synth::NormalizePeak>::Read(synth::NormalizePeak& out, JsonRef v, LoadContext& ctx) {
    if (v.isBool()) {
        // False stores 0, which Normalize takes as no levelling to a peak. A written number cannot
        // be 0, since the range below starts at 0.001.
        out.peak = v.asBool() ? synth::NormalizePeak{}.peak : 0.0;
        return true;
    }
    if (v.isNumber()) return detail::ReadInRange(out.peak, v, ctx, Range{0.001, 1});
    return ctx.Fail(std::string("expected true, false or a peak in [0.001, 1], found ") + v.typeName());
}

}  // namespace kezo::platform

namespace kezo::platform::synth {

namespace {

const RecordInfo& VoiceRecord() {
    static const RecordInfo info = DescribeRecord<VoiceDesc>([](RecordBuilder<VoiceDesc>& r) {
        r.Ignore("comment")
            .Choice("wave", &VoiceDesc::wave,
                    {{"sine", Wave::Sine},
                     {"square", Wave::Square},
                     {"saw", Wave::Saw},
                     {"triangle", Wave::Triangle},
                     {"noise", Wave::Noise}})
            .Required()
            .Field("frequency", &VoiceDesc::frequency, Range{0.01, 20000})
            .Choice("noise", &VoiceDesc::noise,
                    {{"white", NoiseColor::White}, {"pink", NoiseColor::Pink}, {"brown", NoiseColor::Brown}})
            .Field("offset", &VoiceDesc::offset, Range{0, 600})
            .Field("duration", &VoiceDesc::duration, Range{0.0001, 600})
            .Field("gain", &VoiceDesc::gain, Range{0, 16})
            .Field("pan", &VoiceDesc::pan, Range{-1, 1})
            .Field("phase", &VoiceDesc::phase, Range{0, 1})
            .Field("duty", &VoiceDesc::duty, Range{0.01, 0.99})
            .Group("vibrato",
                   [](RecordBuilder<VoiceDesc>& g) {
                       g.Field("rate", &VoiceDesc::vibratoRate, Range{0, 100})
                           .Required()
                           .Field("depth", &VoiceDesc::vibratoDepth, Range{0, 24})
                           .Required();
                   })
            .Field("envelope", &VoiceDesc::envelope)
            .Field("filters", &VoiceDesc::filters)
            .Field("vowel", &VoiceDesc::vowel)
            .Field("vowelShift", &VoiceDesc::vowelShift, Range{0.5, 2})
            .Field("drive", &VoiceDesc::drive, Range{0, 100})
            .Field("crushBits", &VoiceDesc::crushBits, Range{1, 16})
            .Field("crushDownsample", &VoiceDesc::crushDownsample, Range{1, 64})
            .Field("seed", &VoiceDesc::seed, Range{INT32_MIN, INT32_MAX})
            .Field("transpose", &VoiceDesc::transpose, Range{-48, 48})
            .Field("detune", &VoiceDesc::detune, Range{-100, 100})
            .Check([](VoiceDesc& voice, JsonRef v, LoadContext& ctx) {
                // Kept as a flag because the sweep alone cannot show whether it was written.
                // RenderVoice also uses it to choose between stepped noise and fresh noise on each
                // sample.
                voice.hasFrequency = v.has("frequency");
                if (v.has("noise") && voice.wave != Wave::Noise)
                    return ctx.FailAt("noise", "only applies to wave noise");
                if (v.has("duty") && voice.wave != Wave::Square)
                    return ctx.FailAt("duty", "only applies to wave square");
                return true;
            });
    });
    return info;
}

}  // namespace

// Adds the rules that depend on where the voice stands, after the record's own checks. In a
// pitched instrument the note gives the pitch, so a frequency is refused; elsewhere every wave but
// noise must have one. `out` changes only when all checks pass.
bool ReadVoice(VoiceDesc& out, JsonRef v, LoadContext& ctx, VoiceContext context) {
    VoiceDesc voice;
    if (!ReadRecordFields(&voice, VoiceRecord(), v, ctx)) return false;
    const bool pitched = context == VoiceContext::PitchedInstrument;
    if (pitched && voice.hasFrequency)
        return ctx.FailAt("frequency", "not allowed in a pitched instrument (the note sets the pitch)");
    if (!pitched && !voice.hasFrequency && voice.wave != Wave::Noise)
        return ctx.FailAt("frequency", "missing (a tonal wave needs one)");
    if (context == VoiceContext::Recipe && !v.has("duration")) return ctx.FailAt("duration", "missing");
    // Transposing follows the note a pitched instrument plays; nothing else has one.
    for (const char* member : {"transpose", "detune"})
        if (!pitched && v.has(member)) return ctx.FailAt(member, "unknown member");
    out = std::move(voice);
    return true;
}

// The two arguments are treated differently before being combined, so swapping them gives another
// state; a plain xor would give (1, 2) and (2, 1) the same noise.
uint64_t MixSeed(uint64_t a, uint64_t b) {
    Rng rng{a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull)};
    return rng.Next();
}

namespace {

// One period of a sine, sampled: with linear interpolation between entries the error stays
// under 4e-7, far below a 16-bit step.
constexpr int kSineTableSize = 4096;
const float* SineTable() {
    static const auto* table = [] {
        // The extra entry repeats the start of the period so that interpolation can read i + 1:
        // phase 0.9999 gives i = 4095 and reads entry 4096. The table is built on first use and
        // kept until the program ends.
        auto* t = new float[kSineTableSize + 1];
        for (int i = 0; i <= kSineTableSize; ++i)
            t[i] = static_cast<float>(std::sin(kTwoPi * i / kSineTableSize));
        return t;
    }();
    return table;
}

// sin(2 pi phase) for phase in [0, 1).
inline double TableSine(const float* table, double phase) {
    const double x = phase * kSineTableSize;
    const int i = static_cast<int>(x);
    const double f = x - i;
    return table[i] + (table[i + 1] - table[i]) * f;
}

}  // namespace

// Replaces `out` with the voice in mono; pan is left to MixVoice. A positive baseFrequency
// overrides the voice's own frequency. The release is added after the gate: gate 0.5 and release
// 0.25 at 48000 Hz give 36000 frames.
void RenderVoice(const VoiceDesc& voice, int sampleRate, double gate, double baseFrequency, uint64_t seed,
                 std::vector<float>& out) {
    const double length = gate + voice.envelope.release;
    const int64_t frames = std::max<int64_t>(static_cast<int64_t>(std::ceil(length * sampleRate)), 0);
    out.assign(static_cast<size_t>(frames), 0.0f);
    Rng rng{MixSeed(seed, static_cast<uint64_t>(voice.seed))};
    const float* sine = SineTable();

    std::vector<Biquad> biquads(voice.filters.size());
    std::vector<OnePole> onePoles(voice.filters.size());
    Biquad formants[3];
    double formantGain[3] = {0, 0, 0};
    // A negative start means the voice has no vowel.
    const bool useFormants = voice.vowel.start >= 0;

    double phase = voice.phase;
    double pink[3] = {0, 0, 0};
    double brown = 0;
    double held = 0;  // sample-and-hold noise value
    double crushHeld = 0;
    const double sr = sampleRate;
    // Semitones plus hundredths of a semitone as a frequency ratio: transpose 12 with detune 50
    // gives about 2.059. It is applied only to baseFrequency.
    const double transposeRatio = std::pow(2.0, (voice.transpose + voice.detune / 100.0) / 12.0);
    // Dividing by this keeps an input of 1 at 1, so drive lifts the quieter parts instead: at
    // drive 2, 0.25 becomes about 0.48.
    const double driveNorm = voice.drive > 0 ? std::tanh(voice.drive) : 1;
    // Steps on each side of zero: 4 bits give 8, so 0.3 is rounded to 0.25.
    const double crushLevels = voice.crushBits > 0 ? std::pow(2.0, voice.crushBits - 1) : 0;

    // The pitch (slide and vibrato) is worked out at control points and followed in straight
    // lines between them; the oscillator is a phase accumulator.
    auto frequencyAt = [&](double t) {
        double f = baseFrequency > 0 ? baseFrequency * transposeRatio
                                     : (voice.hasFrequency ? voice.frequency.At(t, length) : 0);
        // Depth is in semitones either way, so depth 1 swings the pitch by a factor of about 1.059
        // up and down.
        if (voice.vibratoDepth > 0)
            f *= std::pow(2.0, voice.vibratoDepth / 12.0 * std::sin(kTwoPi * voice.vibratoRate * t));
        return f;
    };
    double freq = frequencyAt(0);
    double freqStep = 0;

    for (int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sr;
        if (i % kControlInterval == 0) {
            for (size_t k = 0; k < voice.filters.size(); ++k) {
                const FilterDesc& f = voice.filters[k];
                // A fixed cutoff needs its coefficients only once, but the first sample must set
                // them, as the filters start as pass-throughs.
                if (i != 0 && f.cutoff.constant()) continue;
                double cutoff = f.cutoff.At(t, length);
                if (f.onePole)
                    onePoles[k].Set(cutoff, sampleRate);
                else
                    biquads[k].Set(f.type, cutoff, f.q, sampleRate);
            }
            if (useFormants && (i == 0 || voice.vowel.start != voice.vowel.end)) {
                double span = voice.vowel.time > 0 ? voice.vowel.time : length;
                double u = span > 0 ? std::clamp(t / span, 0.0, 1.0) : 1.0;
                const Vowel& a = kVowels[voice.vowel.start];
                const Vowel& b = kVowels[voice.vowel.end];
                for (int k = 0; k < 3; ++k) {
                    double ff = ApplyCurve(voice.vowel.curve, a.freq[k], b.freq[k], u) * voice.vowelShift;
                    double bw =
                        ApplyCurve(voice.vowel.curve, a.bandwidth[k], b.bandwidth[k], u) * voice.vowelShift;
                    // The levels in the table are zero or negative, so even an exponential vowel
                    // slide moves them in a straight line in decibels.
                    double db = ApplyCurve(voice.vowel.curve, a.levelDb[k], b.levelDb[k], u);
                    // The shift scales centre and bandwidth alike, so q keeps its value: 650 / 80
                    // and, shifted by 1.2, 780 / 96 are both 8.125.
                    formants[k].Set(FilterType::BandPass, ff, ff / bw, sampleRate);
                    formantGain[k] = std::pow(10.0, db / 20.0);
                }
            }
            const double next = frequencyAt(static_cast<double>(i + kControlInterval) / sr);
            // Restarts from the exact pitch, so rounding in the repeated additions never builds up
            // beyond one interval. A rise from 440 to 448 Hz is a step of 0.5 per sample.
            freq = frequencyAt(t);
            freqStep = (next - freq) / kControlInterval;
        } else {
            freq += freqStep;
        }
        // Half a period per sample is the highest frequency the sample rate can hold.
        const double dt = std::min(freq / sr, 0.5);

        double x = 0;
        switch (voice.wave) {
            case Wave::Sine:
                x = TableSine(sine, phase);
                break;
            case Wave::Square: {
                x = phase < voice.duty ? 1.0 : -1.0;
                x += PolyBlep(phase, dt);
                // Moves the falling edge at duty to phase 0, where PolyBlep expects its jump; with
                // duty 0.25, phase 0.25 becomes 0. The edge goes down, so the correction is
                // subtracted.
                double shifted = phase + 1 - voice.duty;
                if (shifted >= 1) shifted -= 1;
                x -= PolyBlep(shifted, dt);
                break;
            }
            case Wave::Saw:
                // The saw drops from 1 to -1 at the wrap, the reverse of PolyBlep's upward jump,
                // hence the minus sign.
                x = 2 * phase - 1 - PolyBlep(phase, dt);
                break;
            case Wave::Triangle:
                // Runs from -1 at phase 0 to 1 at 0.5 and back. It has corners but no jumps, so it
                // takes no PolyBlep.
                x = 1 - 4 * std::abs(phase - 0.5);
                break;
            case Wave::Noise: {
                double w;
                if (voice.hasFrequency) {
                    // Draws a new value once per period, on the sample whose advance will wrap the
                    // phase: 1000 Hz at 48000 Hz holds each value for 48 samples.
                    if (i == 0 || phase + dt >= 1) held = rng.Bipolar();
                    w = held;
                } else {
                    w = rng.Bipolar();
                }
                switch (voice.noise) {
                    case NoiseColor::White:
                        x = w;
                        break;
                    case NoiseColor::Pink:
                        // Three leaky sums with different decay rates plus some raw noise, which
                        // together tilt the spectrum towards the low end.
                        pink[0] = 0.99765 * pink[0] + w * 0.0990460;
                        pink[1] = 0.96300 * pink[1] + w * 0.2965164;
                        pink[2] = 0.57000 * pink[2] + w * 1.0526913;
                        x = (pink[0] + pink[1] + pink[2] + w * 0.1848) * 0.25;
                        break;
                    case NoiseColor::Brown:
                        // A running sum with a leak. As w stays within -1..1, so does brown: (1 +
                        // 0.02) / 1.02 is 1.
                        brown = (brown + 0.02 * w) / 1.02;
                        x = brown * 3.5;
                        break;
                }
                break;
            }
        }
        phase += dt;
        if (phase >= 1) phase -= std::floor(phase);

        if (useFormants) {
            double y = 0;
            // Formants run side by side on the same input and are added up, while the filters
            // after them run in series in their listed order.
            for (int k = 0; k < 3; ++k)
                y += formants[k].Process(x) * formantGain[k];
            x = y;
        }
        for (size_t k = 0; k < voice.filters.size(); ++k) {
            const FilterDesc& f = voice.filters[k];
            if (f.onePole) {
                double low = onePoles[k].Low(x);
                x = f.type == FilterType::LowPass ? low : x - low;
            } else {
                x = biquads[k].Process(x);
            }
        }
        // The envelope comes before drive, so the distortion eases off as the note fades. The
        // voice's gain comes last and changes loudness without altering the drive or the crush
        // steps.
        x *= voice.envelope.At(t, gate);
        if (voice.drive > 0) x = std::tanh(x * voice.drive) / driveNorm;
        if (voice.crushDownsample > 1) {
            // Frame 0 always takes a value, so crushHeld is set before its first use.
            if (i % voice.crushDownsample == 0) crushHeld = x;
            x = crushHeld;
        }
        if (crushLevels > 0) x = std::round(x * crushLevels) / crushLevels;
        out[static_cast<size_t>(i)] = static_cast<float>(x * voice.gain);
    }
}

// Adds a mono voice to an interleaved buffer without clearing or clipping it. Pan matters only
// with two channels. A voice longer than a wrapping clip goes round as often as needed.
void MixVoice(const std::vector<float>& voice, double gain, double pan, int channels, int64_t startFrame,
              bool wrap, std::vector<float>& out) {
    const int64_t frames = static_cast<int64_t>(out.size()) / channels;
    // An empty clip must be left here, as the frame count is a divisor below.
    if (frames == 0 || voice.empty()) return;
    float left = static_cast<float>(gain), right = static_cast<float>(gain);
    if (channels == 2) {
        // Equal-power panning: pan -1 gives angle 0 and the left side only, while pan 0 gives both
        // sides about 0.707 of the gain, so the total power stays the same across the range.
        double angle = (pan + 1) * 0.25 * 3.141592653589793;
        left = static_cast<float>(gain * std::cos(angle));
        right = static_cast<float>(gain * std::sin(angle));
    }
    // The voice in runs that do not cross the clip's end: the first from its start frame, then
    // (wrapping) from the clip's start again.
    const float* in = voice.data();
    int64_t remaining = static_cast<int64_t>(voice.size());
    int64_t frame = startFrame % frames;
    if (!wrap && startFrame >= frames) return;
    // The remainder keeps the sign of startFrame: in a clip of 1000 frames, -100 becomes 900.
    if (frame < 0) frame += frames;
    while (remaining > 0) {
        // With 1000 frames, a voice of 300 starting at 900 is written as 100 frames at the end
        // and, if wrapping, 200 from the start; otherwise the rest is dropped.
        const int64_t run = std::min(remaining, frames - frame);
        float* o = out.data() + frame * channels;
        if (channels == 2) {
            for (int64_t i = 0; i < run; ++i) {
                o[2 * i] += in[i] * left;
                o[2 * i + 1] += in[i] * right;
            }
        } else {
            for (int64_t i = 0; i < run; ++i)
                o[i] += in[i] * left;
        }
        in += run;
        remaining -= run;
        frame = 0;
        if (!wrap) break;
    }
}

// Scales the loudest sample to peak and then applies gain; a peak of 0 applies the gain alone. A
// loudest sample of 0.5 with peak 0.9 and gain 1 gives a scale of 1.8.
void Normalize(std::vector<float>& samples, double peak, double gain) {
    double scale = gain;
    if (peak > 0) {
        float current = 0;
        for (float s : samples)
            current = std::max(current, std::abs(s));
        // Silence has no peak to scale from and would divide by zero.
        if (current > 0) scale *= peak / current;
    }
    // A gain above 1 can lift samples past full scale, so they are cut off at -1 and 1.
    for (float& s : samples)
        s = std::clamp(static_cast<float>(s * scale), -1.0f, 1.0f);
}

}  // namespace kezo::platform::synth
