#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include <nlohmann/json.hpp>

#include "platform/audio/SynthVoice.h"

namespace kezo::platform {

using nlohmann::json;
using namespace synth;

namespace {

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

std::string RangeText(double min, double max) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[%g, %g]", min, max);
    return buf;
}

// FNV-1a: a stable hash, unlike std::hash, so renders do not depend on the standard library.
uint64_t StableHash(std::string_view text) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text)
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// Parses JSON text; a syntax error becomes a RecipeError with nlohmann's position text.
json ParseText(std::string_view text) {
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        std::string what = e.what();
        auto bracket = what.find("] ");
        if (what.rfind("[json.exception", 0) == 0 && bracket != std::string::npos)
            what = what.substr(bracket + 2);
        throw RecipeError("", "invalid JSON: " + what);
    }
}

std::string StemOf(const std::string& fileName) {
    std::string name = fileName;
    auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    for (const char* suffix : {".sound.json", ".music.json", ".json"}) {
        std::string s = suffix;
        if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
            name.resize(name.size() - s.size());
            break;
        }
    }
    return name;
}

struct CommonHeader {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;
    SampleFormat format = SampleFormat::Int16;
    uint64_t seed = 1;
    double gain = 1;
    double normalizePeak = 0.89;
};

CommonHeader ReadHeader(ObjectReader& r, const std::string& fileName, int defaultChannels) {
    CommonHeader h;
    r.String("comment", "");
    h.name = r.String("name", StemOf(fileName));
    h.sampleRate = static_cast<int>(r.Integer("sampleRate", 44100, 8000, 96000));
    h.channels = static_cast<int>(r.Integer("channels", defaultChannels, 1, 2));
    h.format = r.Choice("format", 0, {"int16", "float"}) == 0 ? SampleFormat::Int16 : SampleFormat::Float32;
    h.seed = static_cast<uint64_t>(r.Integer("seed", 1, INT32_MIN, INT32_MAX));
    h.gain = r.Number("gain", 1, 0, 16);
    h.normalizePeak = ReadNormalize(r);
    return h;
}

template <class Fn>
std::shared_ptr<AudioClip> Guarded(const std::string& fileName, std::string* error, Fn&& fn) {
    try {
        return fn();
    } catch (const RecipeError& e) {
        if (error) *error = fileName + ": " + e.what();
    } catch (const std::bad_alloc&) {
        if (error) *error = fileName + ": out of memory while rendering";
    } catch (const json::exception& e) {
        if (error) *error = fileName + ": " + e.what();
    }
    return nullptr;
}

// Normalises a finished mix and stores it in the clip's format.
AudioClip::Samples Finish(std::vector<float> mix, const CommonHeader& h) {
    AudioClip::Samples out;
    if (h.format == SampleFormat::Float32) {
        Normalize(mix, h.normalizePeak, h.gain);
        out.float32 = std::move(mix);
        return out;
    }
    // Normalize's scaling and clamping, fused with the conversion to 16-bit.
    double scale = h.gain;
    if (h.normalizePeak > 0) {
        float current = 0;
        for (float v : mix)
            current = std::max(current, std::abs(v));
        if (current > 0) scale *= h.normalizePeak / current;
    }
    out.int16.resize(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        out.int16[i] = FloatToInt16(static_cast<float>(mix[i] * scale));
    return out;
}

struct Step {
    std::vector<double> notes;  // frequencies; empty for a rest; 0 for a drum hit
    double beats = 1;
    double velocity = 1;
};

Step ReadStep(const json& value, const std::string& field, bool pitched) {
    if (!value.is_string())
        throw RecipeError(
            field, "must be a step text such as \"C4:1\", \"r:0.5\" or \"x:0.25\", got " + value.dump());
    std::string text = value.get<std::string>();
    Step step;
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (parts.size() > 3)
        throw RecipeError(field, "too many ':' in " + Quoted(text) + " (note:beats:velocity)");
    auto number = [&](const std::string& s, const char* what, double min, double max) {
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        if (s.empty() || end != s.c_str() + s.size() || !(d >= min && d <= max))
            throw RecipeError(field, std::string(what) + " in " + Quoted(text) + " must be a number in " +
                                         RangeText(min, max));
        return d;
    };
    if (parts.size() >= 2) step.beats = number(parts[1], "beats", 0.001, 1024);
    if (parts.size() == 3) step.velocity = number(parts[2], "velocity", 0, 1);
    const std::string& head = parts[0];
    if (head == "r" || head == "rest" || head == "-") return step;
    if (head == "x") {
        if (pitched) throw RecipeError(field, "\"x\" is a drum hit; a pitched instrument needs a note name");
        step.notes.push_back(0);
        return step;
    }
    if (!pitched) throw RecipeError(field, "a drum instrument plays \"x\" hits, got " + Quoted(head));
    size_t s = 0;
    while (true) {
        size_t plus = head.find('+', s);
        std::string note = head.substr(s, plus - s);
        double hz = 0;
        if (!NoteFrequency(note, &hz))
            throw RecipeError(field, Quoted(note) + " is not a note name (like C4, F#3, Bb2)");
        step.notes.push_back(hz);
        if (plus == std::string::npos) break;
        s = plus + 1;
    }
    return step;
}

struct Instrument {
    bool pitched = true;
    double gain = 1;
    double gate = 1;
    std::vector<VoiceDesc> voices;
};

}  // namespace

bool IsMusicScoreFile(std::string_view fileName) {
    constexpr std::string_view suffix = ".music.json";
    return fileName.size() >= suffix.size() && fileName.substr(fileName.size() - suffix.size()) == suffix;
}

bool NoteFrequency(std::string_view note, double* hertz) {
    if (note.size() < 2) return false;
    static const int kSemis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    char letter = note[0];
    if (letter < 'A' || letter > 'G') return false;
    int semi = kSemis[letter - 'A'];
    size_t i = 1;
    if (note[i] == '#')
        ++semi, ++i;
    else if (note[i] == 'b')
        --semi, ++i;
    if (i >= note.size()) return false;
    bool negative = note[i] == '-';
    if (negative) ++i;
    if (i + 1 != note.size() || note[i] < '0' || note[i] > '9') return false;
    int octave = (note[i] - '0') * (negative ? -1 : 1);
    if (octave > 9 || octave < -1) return false;
    int midi = 12 * (octave + 1) + semi;
    *hertz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

std::shared_ptr<AudioClip> RenderSoundRecipe(std::string_view text, const std::string& fileName,
                                             std::string* error) {
    std::shared_ptr<AudioClip> clip = PlanSoundRecipe(text, fileName, error);
    if (clip) clip->MakeSamples();
    return clip;
}

std::shared_ptr<AudioClip> RenderMusicScore(std::string_view text, const std::string& fileName,
                                            std::string* error) {
    std::shared_ptr<AudioClip> clip = PlanMusicScore(text, fileName, error);
    if (clip) clip->MakeSamples();
    return clip;
}

std::shared_ptr<AudioClip> PlanSoundRecipe(std::string_view text, const std::string& fileName,
                                           std::string* error) {
    return Guarded(fileName, error, [&]() {
        json doc = ParseText(text);
        ObjectReader r(doc, "");
        CommonHeader h = ReadHeader(r, fileName, 1);
        const json* voicesJson = r.Get("voices");
        if (!voicesJson) throw RecipeError("voices", "is required");
        if (!voicesJson->is_array() || voicesJson->empty())
            throw RecipeError("voices", "must be a non-empty array of voices");
        std::vector<VoiceDesc> voices;
        double end = 0;
        for (size_t i = 0; i < voicesJson->size(); ++i) {
            voices.push_back(ReadVoice((*voicesJson)[i], r.FieldIndex("voices", i), VoiceContext::Recipe));
            const VoiceDesc& v = voices.back();
            end = std::max(end, v.offset + v.duration + v.envelope.release);
        }
        double length = r.Number("length", end, 0.001, kMaxSoundSeconds);
        if (!r.Has("length") && end > kMaxSoundSeconds)
            throw RecipeError("voices", "the sound would last " + std::to_string(end) + " s, more than the " +
                                            std::to_string(static_cast<int>(kMaxSoundSeconds)) +
                                            " s allowed");
        r.Finish();

        const int64_t frames = std::max<int64_t>(1, std::llround(length * h.sampleRate));
        auto make = [voices = std::move(voices), h, frames]() {
            std::vector<float> mix(static_cast<size_t>(frames * h.channels), 0.0f);
            std::vector<float> rendered;
            for (size_t i = 0; i < voices.size(); ++i) {
                const VoiceDesc& v = voices[i];
                RenderVoice(v, h.sampleRate, v.duration, 0, MixSeed(h.seed, i), rendered);
                MixVoice(rendered, 1.0, v.pan, h.channels, std::llround(v.offset * h.sampleRate), false, mix);
            }
            return Finish(std::move(mix), h);
        };
        return std::make_shared<AudioClip>(h.name, h.sampleRate, h.channels, frames, h.format,
                                           std::move(make));
    });
}

std::shared_ptr<AudioClip> PlanMusicScore(std::string_view text, const std::string& fileName,
                                          std::string* error) {
    return Guarded(fileName, error, [&]() {
        json doc = ParseText(text);
        ObjectReader r(doc, "");
        CommonHeader h = ReadHeader(r, fileName, 2);
        const double tempo = r.RequiredNumber("tempo", 20, 400);
        const double secondsPerBeat = 60.0 / tempo;
        const double beatsPerBar = r.Number("beatsPerBar", 4, 1, 32);
        if (r.Has("bars") && r.Has("beats"))
            throw RecipeError("beats", "give either bars or beats, not both");
        double loopBeats = -1;
        if (r.Has("bars")) loopBeats = r.Number("bars", 1, 0.25, 4096) * beatsPerBar;
        if (r.Has("beats")) loopBeats = r.Number("beats", 1, 0.25, 16384);

        std::map<std::string, Instrument> instruments;
        const json* instrumentsJson = r.Get("instruments");
        if (!instrumentsJson) throw RecipeError("instruments", "is required");
        if (!instrumentsJson->is_object() || instrumentsJson->empty())
            throw RecipeError("instruments", "must be an object of named instruments");
        for (auto it = instrumentsJson->begin(); it != instrumentsJson->end(); ++it) {
            ObjectReader ir(it.value(), "instruments." + it.key());
            Instrument inst;
            ir.String("comment", "");
            inst.pitched = ir.Bool("pitched", true);
            inst.gain = ir.Number("gain", 1, 0, 16);
            inst.gate = ir.Number("gate", 1, 0.01, 1);
            const json* vj = ir.Get("voices");
            if (!vj || !vj->is_array() || vj->empty())
                throw RecipeError(ir.Field("voices"), "must be a non-empty array of voices");
            for (size_t i = 0; i < vj->size(); ++i)
                inst.voices.push_back(
                    ReadVoice((*vj)[i], ir.FieldIndex("voices", i),
                              inst.pitched ? VoiceContext::PitchedInstrument : VoiceContext::DrumInstrument));
            ir.Finish();
            instruments[it.key()] = std::move(inst);
        }

        const json* patternsJson = r.Get("patterns");
        if (!patternsJson) throw RecipeError("patterns", "is required");
        if (!patternsJson->is_object()) throw RecipeError("patterns", "must be an object of named patterns");

        struct Note {
            const Instrument* instrument;
            std::string instrumentName;
            double beat;
            double beats;
            double frequency;
            double gain;
            double pan;
        };
        std::vector<Note> notes;
        const json* tracksJson = r.Get("tracks");
        if (!tracksJson) throw RecipeError("tracks", "is required");
        if (!tracksJson->is_array() || tracksJson->empty())
            throw RecipeError("tracks", "must be a non-empty array");
        double songBeats = 0;
        for (size_t t = 0; t < tracksJson->size(); ++t) {
            ObjectReader tr((*tracksJson)[t], r.FieldIndex("tracks", t));
            tr.String("comment", "");
            std::string instName = tr.String("instrument", "");
            if (!tr.Has("instrument")) throw RecipeError(tr.Field("instrument"), "is required");
            auto inst = instruments.find(instName);
            if (inst == instruments.end())
                throw RecipeError(tr.Field("instrument"), "no instrument named " + Quoted(instName));
            const json* list = tr.Get("patterns");
            if (!list || !list->is_array() || list->empty())
                throw RecipeError(tr.Field("patterns"), "must be a non-empty array of pattern names");
            const int64_t repeat = tr.Integer("repeat", 1, 1, 4096);
            const double offset = tr.Number("offset", 0, 0, 16384);
            const double gain = tr.Number("gain", 1, 0, 16);
            const double pan = tr.Number("pan", 0, -1, 1);
            tr.Finish();
            double beat = offset;
            for (int64_t rep = 0; rep < repeat; ++rep) {
                for (size_t p = 0; p < list->size(); ++p) {
                    std::string field = tr.FieldIndex("patterns", p);
                    if (!(*list)[p].is_string()) throw RecipeError(field, "must be a pattern name");
                    std::string patternName = (*list)[p].get<std::string>();
                    auto pat = patternsJson->find(patternName);
                    if (pat == patternsJson->end())
                        throw RecipeError(field, "no pattern named " + Quoted(patternName));
                    std::string patField = "patterns." + patternName;
                    if (!pat->is_array() || pat->empty())
                        throw RecipeError(patField, "must be a non-empty array of steps");
                    for (size_t s = 0; s < pat->size(); ++s) {
                        Step step = ReadStep((*pat)[s], patField + "[" + std::to_string(s) + "]",
                                             inst->second.pitched);
                        for (double f : step.notes)
                            notes.push_back(
                                {&inst->second, instName, beat, step.beats, f, gain * step.velocity, pan});
                        beat += step.beats;
                    }
                }
            }
            songBeats = std::max(songBeats, beat);
        }
        // Patterns no track plays are still checked, so a typo does not hide until it is used.
        for (auto it = patternsJson->begin(); it != patternsJson->end(); ++it) {
            if (!it->is_array() || it->empty())
                throw RecipeError("patterns." + it.key(), "must be a non-empty array of steps");
        }
        if (loopBeats < 0) loopBeats = songBeats;
        for (const Note& n : notes)
            if (n.beat >= loopBeats - 1e-9)
                throw RecipeError("tracks", "a note of instrument " + Quoted(n.instrumentName) +
                                                " starts at beat " + std::to_string(n.beat) +
                                                ", past the loop end at beat " + std::to_string(loopBeats));
        if (loopBeats * secondsPerBeat > kMaxMusicSeconds)
            throw RecipeError("tracks", "the loop would last more than " +
                                            std::to_string(static_cast<int>(kMaxMusicSeconds)) + " s");
        r.Finish();

        const int64_t frames = std::max<int64_t>(1, std::llround(loopBeats * secondsPerBeat * h.sampleRate));
        auto kept = std::make_shared<std::map<std::string, Instrument>>(std::move(instruments));
        auto make = [kept, notes = std::move(notes), h, frames, secondsPerBeat]() {
            std::vector<float> mix(static_cast<size_t>(frames * h.channels), 0.0f);
            // Identical notes render once: a drum pattern hits the same samples many times.
            std::map<std::tuple<const VoiceDesc*, double, int64_t>, std::vector<float>> rendered;
            for (const Note& n : notes) {
                const double noteSeconds = n.beats * secondsPerBeat * n.instrument->gate;
                for (size_t v = 0; v < n.instrument->voices.size(); ++v) {
                    const VoiceDesc& voice = n.instrument->voices[v];
                    const double gate = voice.duration > 0 ? voice.duration : noteSeconds;
                    auto key = std::make_tuple(&voice, n.frequency, std::llround(gate * h.sampleRate));
                    auto found = rendered.find(key);
                    if (found == rendered.end()) {
                        uint64_t seed = MixSeed(h.seed, StableHash(n.instrumentName) + v);
                        found = rendered.emplace(key, std::vector<float>()).first;
                        RenderVoice(voice, h.sampleRate, gate, n.frequency, seed, found->second);
                    }
                    const int64_t start =
                        std::llround((n.beat * secondsPerBeat + voice.offset) * h.sampleRate);
                    MixVoice(found->second, n.gain * n.instrument->gain,
                             std::clamp(voice.pan + n.pan, -1.0, 1.0), h.channels, start, true, mix);
                }
            }
            return Finish(std::move(mix), h);
        };
        return std::make_shared<AudioClip>(h.name, h.sampleRate, h.channels, frames, h.format,
                                           std::move(make));
    });
}

}  // namespace kezo::platform
