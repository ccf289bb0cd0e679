#include "platform/audio/SynthVoice.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace kezo::platform::synth {

using nlohmann::json;

namespace {

constexpr double kTwoPi = 6.283185307179586;

std::string Describe(const json& v) {
    std::string text = v.dump();
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

std::string RangeText(double min, double max) {
    auto fmt = [](double x) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", x);
        return std::string(buf);
    };
    return "[" + fmt(min) + ", " + fmt(max) + "]";
}

Curve ReadCurve(const json& value, const std::string& field) {
    if (value.is_string()) {
        std::string s = value.get<std::string>();
        if (s == "linear") return Curve::Linear;
        if (s == "exponential") return Curve::Exponential;
        if (s == "easeIn") return Curve::EaseIn;
        if (s == "easeOut") return Curve::EaseOut;
    }
    throw RecipeError(field, "must be one of linear, exponential, easeIn, easeOut, got " + Describe(value));
}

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
constexpr Vowel kVowels[] = {
    {"a", {650, 1080, 2650}, {0, -6, -7}, {80, 90, 120}},
    {"e", {400, 1700, 2600}, {0, -14, -12}, {70, 80, 100}},
    {"i", {290, 1870, 2800}, {0, -15, -18}, {40, 90, 100}},
    {"o", {400, 800, 2600}, {0, -10, -12}, {40, 80, 100}},
    {"u", {350, 600, 2700}, {0, -20, -17}, {40, 60, 100}},
};

int ReadVowelName(const json& value, const std::string& field) {
    if (value.is_string()) {
        std::string s = value.get<std::string>();
        for (int i = 0; i < 5; ++i)
            if (s == kVowels[i].name) return i;
    }
    throw RecipeError(field, "must be one of a, e, i, o, u, got " + Describe(value));
}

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
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    void Set(FilterType type, double freq, double q, int sampleRate) {
        freq = std::clamp(freq, 10.0, sampleRate * 0.45);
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
                b0 = alpha, b1 = 0, b2 = -alpha;
                break;
        }
        b0 /= a0, b1 /= a0, b2 /= a0;
        a1 = -2 * c / a0;
        a2 = (1 - alpha) / a0;
    }
    double Process(double x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

struct OnePole {
    double a = 1, y = 0;
    void Set(double freq, int sampleRate) {
        freq = std::clamp(freq, 1.0, sampleRate * 0.45);
        a = 1 - std::exp(-kTwoPi * freq / sampleRate);
    }
    double Low(double x) { return y += a * (x - y); }
};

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

ObjectReader::ObjectReader(const json& value, std::string path) : value_(value), path_(std::move(path)) {
    if (!value.is_object()) throw RecipeError(path_, "must be an object, got " + Describe(value));
}

std::string ObjectReader::Field(const char* key) const {
    return path_.empty() ? key : path_ + "." + key;
}

std::string ObjectReader::FieldIndex(const char* key, size_t index) const {
    return Field(key) + "[" + std::to_string(index) + "]";
}

bool ObjectReader::Has(const char* key) const {
    return value_.contains(key);
}

const json* ObjectReader::Get(const char* key) {
    read_.insert(key);
    auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
}

double CheckNumber(const json& v, const std::string& field, double min, double max) {
    if (!v.is_number()) throw RecipeError(field, "must be a number, got " + Describe(v));
    double d = v.get<double>();
    if (!(d >= min && d <= max))
        throw RecipeError(field, "must be in " + RangeText(min, max) + ", got " + Describe(v));
    return d;
}

double ObjectReader::Number(const char* key, double fallback, double min, double max) {
    const json* v = Get(key);
    return v ? CheckNumber(*v, Field(key), min, max) : fallback;
}

double ObjectReader::RequiredNumber(const char* key, double min, double max) {
    if (!Has(key)) throw RecipeError(Field(key), "is required");
    return Number(key, 0, min, max);
}

int64_t ObjectReader::Integer(const char* key, int64_t fallback, int64_t min, int64_t max) {
    const json* v = Get(key);
    if (!v) return fallback;
    if (!v->is_number_integer()) throw RecipeError(Field(key), "must be an integer, got " + Describe(*v));
    int64_t i = v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)
                    ? INT64_MAX
                    : v->get<int64_t>();
    if (i < min || i > max)
        throw RecipeError(Field(key), "must be in " +
                                          RangeText(static_cast<double>(min), static_cast<double>(max)) +
                                          ", got " + Describe(*v));
    return i;
}

bool ObjectReader::Bool(const char* key, bool fallback) {
    const json* v = Get(key);
    if (!v) return fallback;
    if (!v->is_boolean()) throw RecipeError(Field(key), "must be true or false, got " + Describe(*v));
    return v->get<bool>();
}

std::string ObjectReader::String(const char* key, const std::string& fallback) {
    const json* v = Get(key);
    if (!v) return fallback;
    if (!v->is_string()) throw RecipeError(Field(key), "must be a string, got " + Describe(*v));
    return v->get<std::string>();
}

int ObjectReader::Choice(const char* key, int fallback, const std::vector<const char*>& choices) {
    const json* v = Get(key);
    if (!v) return fallback;
    if (v->is_string()) {
        std::string s = v->get<std::string>();
        for (size_t i = 0; i < choices.size(); ++i)
            if (s == choices[i]) return static_cast<int>(i);
    }
    std::string list;
    for (size_t i = 0; i < choices.size(); ++i)
        list += (i ? ", " : "") + std::string(choices[i]);
    throw RecipeError(Field(key), "must be one of " + list + ", got " + Describe(*v));
}

void ObjectReader::Finish() const {
    for (auto it = value_.begin(); it != value_.end(); ++it)
        if (!read_.count(it.key())) throw RecipeError(Field(it.key().c_str()), "unknown field");
}

double Sweep::At(double t, double voiceLength) const {
    if (start == end) return start;
    double span = time > 0 ? time : voiceLength;
    double u = span > 0 ? std::clamp(t / span, 0.0, 1.0) : 1.0;
    return ApplyCurve(curve, start, end, u);
}

Sweep ReadSweep(const json& value, const std::string& field, double min, double max) {
    Sweep sweep;
    if (value.is_number()) {
        sweep.start = sweep.end = CheckNumber(value, field, min, max);
        return sweep;
    }
    if (!value.is_object())
        throw RecipeError(
            field, "must be a number or {\"start\", \"end\", \"curve\", \"time\"}, got " + Describe(value));
    ObjectReader r(value, field);
    sweep.start = r.RequiredNumber("start", min, max);
    sweep.end = r.RequiredNumber("end", min, max);
    sweep.time = r.Number("time", -1, 0.0001, 600);
    if (const json* c = r.Get("curve")) sweep.curve = ReadCurve(*c, r.Field("curve"));
    r.Finish();
    return sweep;
}

double Envelope::At(double t, double gate) const {
    auto held = [&](double time) {
        if (time < attack) return attack > 0 ? time / attack : 1.0;
        double d = time - attack;
        if (d < decay) {
            double u = d / decay;
            double shape = exponential ? (1 - u) * (1 - u) * (1 - u) : 1 - u;
            return sustain + (1 - sustain) * shape;
        }
        return sustain;
    };
    if (t < gate) return held(t);
    double level = held(gate);
    double r = t - gate;
    if (r >= release) return 0.0;
    double u = r / release;
    return level * (exponential ? (1 - u) * (1 - u) * (1 - u) : 1 - u);
}

VoiceDesc ReadVoice(const json& value, const std::string& path, VoiceContext context) {
    ObjectReader r(value, path);
    VoiceDesc v;
    r.String("comment", "");
    v.wave = static_cast<Wave>(r.Choice("wave", -1, {"sine", "square", "saw", "triangle", "noise"}));
    if (!r.Has("wave")) throw RecipeError(r.Field("wave"), "is required");
    if (const json* f = r.Get("frequency")) {
        if (context == VoiceContext::PitchedInstrument)
            throw RecipeError(r.Field("frequency"),
                              "not allowed in a pitched instrument (the note sets the pitch)");
        v.frequency = ReadSweep(*f, r.Field("frequency"), 0.01, 20000);
        v.hasFrequency = true;
    } else if (context != VoiceContext::PitchedInstrument && v.wave != Wave::Noise) {
        throw RecipeError(r.Field("frequency"), "is required for a tonal wave");
    }
    if (r.Has("noise") && v.wave != Wave::Noise)
        throw RecipeError(r.Field("noise"), "only applies to wave noise");
    v.noise = static_cast<NoiseColor>(r.Choice("noise", 0, {"white", "pink", "brown"}));
    v.offset = r.Number("offset", 0, 0, 600);
    if (context == VoiceContext::Recipe)
        v.duration = r.RequiredNumber("duration", 0.0001, 600);
    else
        v.duration = r.Number("duration", -1, 0.0001, 600);
    v.gain = r.Number("gain", 1, 0, 16);
    v.pan = r.Number("pan", 0, -1, 1);
    v.phase = r.Number("phase", 0, 0, 1);
    if (r.Has("duty") && v.wave != Wave::Square)
        throw RecipeError(r.Field("duty"), "only applies to wave square");
    v.duty = r.Number("duty", 0.5, 0.01, 0.99);
    if (const json* vib = r.Get("vibrato")) {
        ObjectReader vr(*vib, r.Field("vibrato"));
        v.vibratoRate = vr.RequiredNumber("rate", 0, 100);
        v.vibratoDepth = vr.RequiredNumber("depth", 0, 24);
        vr.Finish();
    }
    if (const json* env = r.Get("envelope")) {
        ObjectReader er(*env, r.Field("envelope"));
        v.envelope.attack = er.Number("attack", v.envelope.attack, 0, 60);
        v.envelope.decay = er.Number("decay", v.envelope.decay, 0, 60);
        v.envelope.sustain = er.Number("sustain", v.envelope.sustain, 0, 1);
        v.envelope.release = er.Number("release", v.envelope.release, 0, 60);
        v.envelope.exponential = er.Choice("curve", 1, {"linear", "exponential"}) == 1;
        er.Finish();
    }
    if (const json* filters = r.Get("filters")) {
        if (!filters->is_array())
            throw RecipeError(r.Field("filters"), "must be an array, got " + Describe(*filters));
        for (size_t i = 0; i < filters->size(); ++i) {
            ObjectReader fr((*filters)[i], r.FieldIndex("filters", i));
            FilterDesc f;
            f.type = static_cast<FilterType>(fr.Choice("type", -1, {"lowpass", "highpass", "bandpass"}));
            if (!fr.Has("type")) throw RecipeError(fr.Field("type"), "is required");
            f.onePole = fr.Choice("shape", 1, {"onepole", "biquad"}) == 0;
            if (f.onePole && f.type == FilterType::BandPass)
                throw RecipeError(fr.Field("shape"), "a band-pass filter must be biquad");
            if (!fr.Has("cutoff")) throw RecipeError(fr.Field("cutoff"), "is required");
            f.cutoff = ReadSweep(*fr.Get("cutoff"), fr.Field("cutoff"), 10, 22000);
            if (fr.Has("q") && f.onePole) throw RecipeError(fr.Field("q"), "only applies to biquad filters");
            f.q = fr.Number("q", f.q, 0.1, 40);
            fr.Finish();
            v.filters.push_back(f);
        }
    }
    if (const json* vowel = r.Get("vowel")) {
        std::string field = r.Field("vowel");
        if (vowel->is_object()) {
            ObjectReader vr(*vowel, field);
            if (!vr.Has("start")) throw RecipeError(vr.Field("start"), "is required");
            if (!vr.Has("end")) throw RecipeError(vr.Field("end"), "is required");
            v.vowel.start = ReadVowelName(*vr.Get("start"), vr.Field("start"));
            v.vowel.end = ReadVowelName(*vr.Get("end"), vr.Field("end"));
            if (const json* c = vr.Get("curve")) v.vowel.curve = ReadCurve(*c, vr.Field("curve"));
            v.vowel.time = vr.Number("time", -1, 0.0001, 600);
            vr.Finish();
        } else {
            v.vowel.start = v.vowel.end = ReadVowelName(*vowel, field);
        }
    }
    v.vowelShift = r.Number("vowelShift", 1, 0.5, 2);
    v.drive = r.Number("drive", 0, 0, 100);
    v.crushBits = static_cast<int>(r.Integer("crushBits", 0, 1, 16));
    v.crushDownsample = static_cast<int>(r.Integer("crushDownsample", 1, 1, 64));
    v.seed = r.Integer("seed", 0, INT32_MIN, INT32_MAX);
    if (context == VoiceContext::PitchedInstrument) {
        v.transpose = r.Number("transpose", 0, -48, 48);
        v.detune = r.Number("detune", 0, -100, 100);
    }
    r.Finish();
    return v;
}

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
    const bool useFormants = voice.vowel.start >= 0;

    double phase = voice.phase;
    double pink[3] = {0, 0, 0};
    double brown = 0;
    double held = 0;  // sample-and-hold noise value
    double crushHeld = 0;
    const double sr = sampleRate;
    const double transposeRatio = std::pow(2.0, (voice.transpose + voice.detune / 100.0) / 12.0);
    const double driveNorm = voice.drive > 0 ? std::tanh(voice.drive) : 1;
    const double crushLevels = voice.crushBits > 0 ? std::pow(2.0, voice.crushBits - 1) : 0;

    // The pitch (slide and vibrato) is worked out at control points and followed in straight
    // lines between them; the oscillator is a phase accumulator.
    auto frequencyAt = [&](double t) {
        double f = baseFrequency > 0 ? baseFrequency * transposeRatio
                                     : (voice.hasFrequency ? voice.frequency.At(t, length) : 0);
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
                    double db = ApplyCurve(voice.vowel.curve, a.levelDb[k], b.levelDb[k], u);
                    formants[k].Set(FilterType::BandPass, ff, ff / bw, sampleRate);
                    formantGain[k] = std::pow(10.0, db / 20.0);
                }
            }
            const double next = frequencyAt(static_cast<double>(i + kControlInterval) / sr);
            freq = frequencyAt(t);
            freqStep = (next - freq) / kControlInterval;
        } else {
            freq += freqStep;
        }
        const double dt = std::min(freq / sr, 0.5);

        double x = 0;
        switch (voice.wave) {
            case Wave::Sine:
                x = TableSine(sine, phase);
                break;
            case Wave::Square: {
                x = phase < voice.duty ? 1.0 : -1.0;
                x += PolyBlep(phase, dt);
                double shifted = phase + 1 - voice.duty;
                if (shifted >= 1) shifted -= 1;
                x -= PolyBlep(shifted, dt);
                break;
            }
            case Wave::Saw:
                x = 2 * phase - 1 - PolyBlep(phase, dt);
                break;
            case Wave::Triangle:
                x = 1 - 4 * std::abs(phase - 0.5);
                break;
            case Wave::Noise: {
                double w;
                if (voice.hasFrequency) {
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
                        pink[0] = 0.99765 * pink[0] + w * 0.0990460;
                        pink[1] = 0.96300 * pink[1] + w * 0.2965164;
                        pink[2] = 0.57000 * pink[2] + w * 1.0526913;
                        x = (pink[0] + pink[1] + pink[2] + w * 0.1848) * 0.25;
                        break;
                    case NoiseColor::Brown:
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
        x *= voice.envelope.At(t, gate);
        if (voice.drive > 0) x = std::tanh(x * voice.drive) / driveNorm;
        if (voice.crushDownsample > 1) {
            if (i % voice.crushDownsample == 0) crushHeld = x;
            x = crushHeld;
        }
        if (crushLevels > 0) x = std::round(x * crushLevels) / crushLevels;
        out[static_cast<size_t>(i)] = static_cast<float>(x * voice.gain);
    }
}

void MixVoice(const std::vector<float>& voice, double gain, double pan, int channels, int64_t startFrame,
              bool wrap, std::vector<float>& out) {
    const int64_t frames = static_cast<int64_t>(out.size()) / channels;
    if (frames == 0 || voice.empty()) return;
    float left = static_cast<float>(gain), right = static_cast<float>(gain);
    if (channels == 2) {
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
    if (frame < 0) frame += frames;
    while (remaining > 0) {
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

void Normalize(std::vector<float>& samples, double peak, double gain) {
    double scale = gain;
    if (peak > 0) {
        float current = 0;
        for (float s : samples)
            current = std::max(current, std::abs(s));
        if (current > 0) scale *= peak / current;
    }
    for (float& s : samples)
        s = std::clamp(static_cast<float>(s * scale), -1.0f, 1.0f);
}

double ReadNormalize(ObjectReader& reader) {
    const json* v = reader.Get("normalize");
    if (!v) return 0.89;  // -1 dBFS
    if (v->is_boolean()) return v->get<bool>() ? 0.89 : 0.0;
    if (v->is_number()) return CheckNumber(*v, reader.Field("normalize"), 0.001, 1);
    throw RecipeError(reader.Field("normalize"),
                      "must be true, false or a peak in (0, 1], got " + Describe(*v));
}

}  // namespace kezo::platform::synth
