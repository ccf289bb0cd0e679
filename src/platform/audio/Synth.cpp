/*
 * Turns JSON sound recipes and music scores into audio clips. The Plan functions read and check
 * the text, settle the length in frames and give the clip a callback that makes its samples later;
 * the Render functions plan the same clip and make the samples at once. A recipe mixes its voices
 * at their offsets. A score is first flattened into notes placed by beat, which ScoreRender then
 * mixes note by note, in pieces or in one go. Text that cannot be read yields a null clip and a
 * message.
 */
#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <tuple>

#include "platform/audio/SynthVoice.h"

namespace kezo::platform {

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
    // The multiplication is meant to overflow: unsigned arithmetic wraps modulo 2^64. Reading the
    // text as unsigned char keeps bytes above 127 the same on platforms where char is signed.
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text)
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// Gives the default clip name: "sounds/door.sound.json" becomes "door". The longer suffixes are
// tried first, because ".json" alone would leave "door.sound". A suffix is cut when something
// remains in front of it.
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

// The members recipes and scores share.
struct CommonHeader {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;
    SampleFormat format = SampleFormat::Int16;
    int64_t seed = 1;
    double gain = 1;
    NormalizePeak normalize;
};

// A template, because the members have to be registered on the builder of the derived record,
// RecipeFile or ScoreFile, though they live in the shared base.
template <class T>
void HeaderMembers(RecordBuilder<T>& r) {
    r.Ignore("comment")
        .Field("name", &T::name)
        .Field("sampleRate", &T::sampleRate, Range{8000, 96000})
        .Field("channels", &T::channels, Range{1, 2})
        .Choice("format", &T::format, {{"int16", SampleFormat::Int16}, {"float", SampleFormat::Float32}})
        .Field("seed", &T::seed, Range{INT32_MIN, INT32_MAX})
        .Field("gain", &T::gain, Range{0, 16})
        .Field("normalize", &T::normalize);
}

// A sound recipe as written.
struct RecipeFile : CommonHeader {
    VoiceList<VoiceContext::Recipe> voices;
    // When absent, the sound lasts until the last voice has ended its release.
    std::optional<double> length;

    static void Reflect(RecordBuilder<RecipeFile>& r) {
        HeaderMembers(r);
        r.Field("voices", &RecipeFile::voices)
            .Required()
            .Field("length", &RecipeFile::length, Range{0.001, kMaxSoundSeconds});
    }
};

// Turns a failed allocation inside fn into a null clip and a message, so the caller handles it
// like unreadable text. Other exceptions pass through.
template <class Fn>
std::shared_ptr<AudioClip> Guarded(const std::string& fileName, std::string* error, Fn&& fn) {
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        if (error) *error = fileName + ": out of memory while rendering";
    }
    return nullptr;
}

// Normalises a finished mix and stores it in the clip's format.
AudioClip::Samples Finish(std::vector<float> mix, const CommonHeader& h) {
    // ScoreRender repeats this arithmetic in its Peak and Convert stages, so a change to the
    // scaling belongs in both places.
    AudioClip::Samples out;
    if (h.format == SampleFormat::Float32) {
        Normalize(mix, h.normalize.peak, h.gain);
        out.float32 = std::move(mix);
        return out;
    }
    // Normalize's scaling and clamping, fused with the conversion to 16-bit.
    double scale = h.gain;
    // With a target peak of 0.9, a loudest sample of -0.45 and a gain of 1, the scale is 0.9 /
    // 0.45 = 2. The gain multiplies on top, so it still changes the level of a normalised sound. A
    // silent mix keeps the plain gain, which avoids a division by zero.
    if (h.normalize.peak > 0) {
        float current = 0;
        for (float v : mix)
            current = std::max(current, std::abs(v));
        if (current > 0) scale *= h.normalize.peak / current;
    }
    out.int16.resize(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        out.int16[i] = FloatToInt16(static_cast<float>(mix[i] * scale));
    return out;
}

// One step of a pattern: "C4+E4+G4:2:0.8" gives three frequencies, 2 beats and velocity 0.8. A
// rest has a length but no notes, so it just moves the time on.
struct Step {
    std::vector<double> notes;  // frequencies; empty for a rest; 0 for a drum hit
    double beats = 1;
    double velocity = 1;
};

// Reads a step text ("C4:1", "r:0.5", "C4+E4+G4:2:0.8", "x:0.25") at the context's path.
bool ReadStep(const std::string& text, bool pitched, Step& out, LoadContext& ctx) {
    // The result is built here and copied to out on success, so a failed read leaves out
    // untouched.
    Step step;
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t colon = text.find(':', start);
        // After the last colon the length runs past the end and substr clamps it. Empty parts are
        // kept, so "C4:" has an empty beats part, which number() refuses.
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (parts.size() > 3) return ctx.Fail("too many ':' in " + Quoted(text) + " (note:beats:velocity)");
    auto number = [&](const std::string& s, const char* what, double min, double max, double& value) {
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        // The whole part must be consumed, so "1.5x" fails. The range test is written as a
        // negation so that NaN, which strtod accepts and which fails both comparisons, is refused
        // too.
        if (s.empty() || end != s.c_str() + s.size() || !(d >= min && d <= max))
            return ctx.Fail(std::string(what) + " in " + Quoted(text) + " must be a number in " +
                            RangeText(min, max));
        value = d;
        return true;
    };
    // Parts left out keep the defaults of Step, so "C4" is one beat at full velocity.
    if (parts.size() >= 2 && !number(parts[1], "beats", 0.001, 1024, step.beats)) return false;
    if (parts.size() == 3 && !number(parts[2], "velocity", 0, 1, step.velocity)) return false;
    const std::string& head = parts[0];
    if (head == "r" || head == "rest" || head == "-") {
        out = step;
        return true;
    }
    if (head == "x") {
        // Whether a step is valid depends on the instrument that plays it: the same pattern text
        // can suit a drum track and be refused on a pitched one.
        if (pitched) return ctx.Fail("\"x\" is a drum hit; a pitched instrument needs a note name");
        step.notes.push_back(0);
        out = step;
        return true;
    }
    if (!pitched) return ctx.Fail("a drum instrument plays \"x\" hits, got " + Quoted(head));
    size_t s = 0;
    while (true) {
        // Splits a chord at its plus signs. "C4+" leaves an empty last name, which NoteFrequency
        // refuses, so a stray plus is an error and not a shorter chord.
        size_t plus = head.find('+', s);
        std::string note = head.substr(s, plus - s);
        double hz = 0;
        if (!NoteFrequency(note, &hz))
            return ctx.Fail(Quoted(note) + " is not a note name (like C4, F#3, Bb2)");
        step.notes.push_back(hz);
        if (plus == std::string::npos) break;
        s = plus + 1;
    }
    out = step;
    return true;
}

struct Instrument {
    bool pitched = true;
    double gain = 1;
    // The part of a note's length for which its voices are held: at 0.5, a note lasting 1 s is
    // held for 0.5 s. A voice with a duration of its own ignores it.
    double gate = 1;
    std::vector<VoiceDesc> voices;

    static void Reflect(RecordBuilder<Instrument>& r) {
        r.Ignore("comment")
            .Field("pitched", &Instrument::pitched)
            .Field("gain", &Instrument::gain, Range{0, 16})
            .Field("gate", &Instrument::gate, Range{0.01, 1})
            // Read by the check: whether the voices are pitched depends on "pitched".
            .Ignore("voices")
            .Required()
            .Check([](Instrument& inst, JsonRef v, LoadContext& ctx) {
                LoadScope at(ctx, "voices");
                JsonRef list = v.find("voices");
                // An instrument without voices would play silently, so an empty list is an error,
                // as is a value that is not a list.
                if (!list.isArray() || list.size() == 0)
                    return ctx.Fail(std::string("expected a list of at least one voice, found ") +
                                    (list.isArray() ? "an empty list" : list.typeName()));
                inst.voices.resize(list.size());
                for (size_t i = 0; i < list.size(); ++i) {
                    LoadScope voice(ctx, i);
                    if (!ReadVoice(
                            inst.voices[i], list[i], ctx,
                            inst.pitched ? VoiceContext::PitchedInstrument : VoiceContext::DrumInstrument))
                        return false;
                }
                return true;
            });
    }
};

// Plays its patterns one after another and repeats the whole sequence. With patterns A and B of 4
// beats, a repeat of 2 and an offset of 4, A starts at beats 4 and 12, B at 8 and 16, and the
// track ends at beat 20.
struct Track {
    std::string instrument;
    std::vector<std::string> patterns;
    int64_t repeat = 1;
    double offset = 0;
    double gain = 1;
    double pan = 0;

    static void Reflect(RecordBuilder<Track>& r) {
        r.Ignore("comment")
            .Field("instrument", &Track::instrument)
            .Required()
            .Field("patterns", &Track::patterns)
            .Required()
            .Field("repeat", &Track::repeat, Range{1, 4096})
            .Field("offset", &Track::offset, Range{0, 16384})
            .Field("gain", &Track::gain, Range{0, 16})
            .Field("pan", &Track::pan, Range{-1, 1})
            .Check([](Track& t, JsonRef, LoadContext& ctx) {
                return !t.patterns.empty() || ctx.FailAt("patterns", "expected at least one pattern name");
            });
    }
};

// A music score as written.
struct ScoreFile : CommonHeader {
    double tempo = 120;
    double beatsPerBar = 4;
    // The loop length comes from bars or from beats; 8 bars of 4 beats are 32 beats. With neither,
    // the loop ends where the longest track does.
    std::optional<double> bars;
    std::optional<double> beats;
    NamedList<Instrument> instruments;
    NamedList<std::vector<std::string>> patterns;
    std::vector<Track> tracks;

    static void Reflect(RecordBuilder<ScoreFile>& r) {
        HeaderMembers(r);
        r.Field("tempo", &ScoreFile::tempo, Range{20, 400})
            .Required()
            .Field("beatsPerBar", &ScoreFile::beatsPerBar, Range{1, 32})
            .Field("bars", &ScoreFile::bars, Range{0.25, 4096})
            .Field("beats", &ScoreFile::beats, Range{0.25, 16384})
            .Field("instruments", &ScoreFile::instruments)
            .Required()
            .Field("patterns", &ScoreFile::patterns)
            .Required()
            .Field("tracks", &ScoreFile::tracks)
            .Required()
            .Check([](ScoreFile& f, JsonRef, LoadContext& ctx) {
                if (f.bars && f.beats) return ctx.FailAt("beats", "give either bars or beats, not both");
                if (f.instruments.empty())
                    return ctx.FailAt("instruments", "expected at least one instrument");
                if (f.tracks.empty()) return ctx.FailAt("tracks", "expected at least one track");
                // Patterns no track plays are still checked, so a typo does not hide until it is used.
                LoadScope patterns(ctx, "patterns");
                for (const auto& [name, steps] : f.patterns)
                    if (steps.empty()) return ctx.FailAt(name, "expected at least one step");
                return true;
            });
    }
};

// One note of a score as the sequencer places it.
struct ScoreNote {
    const Instrument* instrument;
    std::string instrumentName;
    double beat;
    double beats;
    double frequency;
    // Track gain times step velocity. The instrument's own gain is applied in MixNote.
    double gain;
    double pan;
};

// Renders a score's loop in pieces (Step), or all at once (Take): the same samples either way.
class ScoreRender {
  public:
    // The notes must point into the given instruments, which this object keeps alive. A ScoreFile
    // passed as h is cut down to its shared header.
    ScoreRender(std::shared_ptr<NamedList<Instrument>> instruments, std::vector<ScoreNote> notes,
                const CommonHeader& h, int64_t frames, double secondsPerBeat)
        : instruments_(std::move(instruments)),
          notes_(std::move(notes)),
          h_(h),
          frames_(frames),
          secondsPerBeat_(secondsPerBeat) {}

    // Makes one piece: the empty mix, one note with all its voices, or a stretch of the final
    // scaling. True once none is left.
    bool Step() {
        // Float scores go from Start through Notes and Float to Done; 16-bit ones go through Peak
        // and Convert instead. Calls after Done change nothing and return true.
        switch (stage_) {
            case Stage::Start:
                mix_.assign(static_cast<size_t>(frames_ * h_.channels), 0.0f);
                stage_ = Stage::Notes;
                break;
            case Stage::Notes:
                // The end is tested after mixing, so the last note and the change of stage fall in
                // the same call. A score made of rests alone has no notes and moves straight on.
                if (next_ < notes_.size()) MixNote(notes_[next_++]);
                if (next_ >= notes_.size()) {
                    rendered_.clear();
                    stage_ = h_.format == SampleFormat::Float32 ? Stage::Float : Stage::Peak;
                    scale_ = h_.gain;
                    at_ = 0;
                }
                break;
            case Stage::Float:
                Normalize(mix_, h_.normalize.peak, h_.gain);
                out_.float32 = std::move(mix_);
                stage_ = Stage::Done;
                break;
            case Stage::Peak: {
                // Finish's scaling and conversion to 16-bit, a stretch at a time.
                const size_t end = std::min(mix_.size(), at_ + kStretch);
                for (; at_ < end; ++at_)
                    peak_ = std::max(peak_, std::abs(mix_[at_]));
                if (at_ == mix_.size()) {
                    // The same rule as in Finish: no target peak or a silent mix leaves the plain
                    // gain.
                    if (h_.normalize.peak > 0 && peak_ > 0) scale_ *= h_.normalize.peak / peak_;
                    out_.int16.resize(mix_.size());
                    at_ = 0;
                    stage_ = Stage::Convert;
                }
                break;
            }
            case Stage::Convert: {
                const size_t end = std::min(mix_.size(), at_ + kStretch);
                for (; at_ < end; ++at_)
                    out_.int16[at_] = FloatToInt16(static_cast<float>(mix_[at_] * scale_));
                if (at_ == mix_.size()) {
                    mix_ = {};
                    stage_ = Stage::Done;
                }
                break;
            }
            case Stage::Done:
                break;
        }
        return stage_ == Stage::Done;
    }

    // Goes on from wherever earlier Step calls stopped, so work done between frames is not
    // repeated. The samples are moved out, so they can be taken once.
    AudioClip::Samples Take() {
        while (!Step()) {
        }
        return std::move(out_);
    }

  private:
    enum class Stage { Start, Notes, Float, Peak, Convert, Done };
    // Samples scaled per piece: a few milliseconds' work on a phone.
    static constexpr size_t kStretch = 1 << 16;

    void MixNote(const ScoreNote& n) {
        // A note of 2 beats at 120 beats per minute lasts 1 s; with an instrument gate of 0.8 it
        // is held for 0.8 s.
        const double noteSeconds = n.beats * secondsPerBeat_ * n.instrument->gate;
        for (size_t v = 0; v < n.instrument->voices.size(); ++v) {
            const VoiceDesc& voice = n.instrument->voices[v];
            const double gate = voice.duration > 0 ? voice.duration : noteSeconds;
            // The key holds what changes the samples of a voice within a score: which voice, its
            // pitch and its gate in whole samples. Gain and pan are left out because they are
            // applied while mixing, so loud and soft hits share one render. The voice is known by
            // its address, so the instruments must not move during the render.
            auto key = std::make_tuple(&voice, n.frequency, std::llround(gate * h_.sampleRate));
            auto found = rendered_.find(key);
            if (found == rendered_.end()) {
                // The seed comes from the score's seed, the instrument's name and the voice's
                // index, not from the note's place in the score; otherwise the cached samples
                // would not fit later notes. Renaming an instrument or reordering its voices
                // changes the seed.
                uint64_t seed = MixSeed(static_cast<uint64_t>(h_.seed), StableHash(n.instrumentName) + v);
                found = rendered_.emplace(key, std::vector<float>()).first;
                RenderVoice(voice, h_.sampleRate, gate, n.frequency, seed, found->second);
            }
            // The start is computed from beat 0 for each note, so rounding does not add up over a
            // long loop. Beat 3 at 120 beats per minute with a voice offset of 0.01 s is 1.51 s,
            // or sample 66591 at 44100 Hz.
            const int64_t start = std::llround((n.beat * secondsPerBeat_ + voice.offset) * h_.sampleRate);
            // The pans of track and voice add up and are held to the valid range: 0.8 and 0.5 give
            // 1, fully to one side.
            MixVoice(found->second, n.gain * n.instrument->gain, std::clamp(voice.pan + n.pan, -1.0, 1.0),
                     h_.channels, start, true, mix_);
        }
    }

    // The notes point into the instruments.
    std::shared_ptr<NamedList<Instrument>> instruments_;
    std::vector<ScoreNote> notes_;
    CommonHeader h_;
    int64_t frames_;
    double secondsPerBeat_;
    Stage stage_ = Stage::Start;
    std::vector<float> mix_;
    // Identical notes render once: a drum pattern hits the same samples many times.
    std::map<std::tuple<const VoiceDesc*, double, int64_t>, std::vector<float>> rendered_;
    size_t next_ = 0;
    // Position within the Peak and Convert passes; it must be reset to 0 before each of them.
    size_t at_ = 0;
    float peak_ = 0;
    double scale_ = 1;
    AudioClip::Samples out_;
};

// A recipe or score that could not be read: no clip, and the reader's error.
std::shared_ptr<AudioClip> Failed(const LoadContext& ctx, std::string* error) {
    if (error) *error = ctx.error();
    return nullptr;
}

}  // namespace

// The comparison is case-sensitive, and a name that is just the suffix counts as a score.
bool IsMusicScoreFile(std::string_view fileName) {
    constexpr std::string_view suffix = ".music.json";
    return fileName.size() >= suffix.size() && fileName.substr(fileName.size() - suffix.size()) == suffix;
}

// Reads a capital letter, an optional # or b and an octave from -1 to 9, and writes hertz on
// success only. A4 gives 12 * 5 + 9 = 69, which is 440 Hz; C4 gives 60, about 261.63 Hz.
bool NoteFrequency(std::string_view note, double* hertz) {
    if (note.size() < 2) return false;
    // Semitones above C, indexed from the letter A. Octaves begin at C, which is why A stands at
    // 9. An accidental may cross that border: B#3 gives 12 * 4 + 12 = 60, the same pitch as C4.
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
    // Exactly one digit must be left, so "C10" is refused. The length is tested first, so that
    // "C-" is turned down before anything past its end is read.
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
    LoadContext ctx;
    ctx.file = fileName;
    JsonDocument doc;
    RecipeFile h;
    // Set before the file is read, so a "name" in the file replaces it.
    h.name = StemOf(fileName);
    if (!ParseDocument(doc, text, ctx) || !ReadRecord(h, doc.root(), ctx)) return Failed(ctx, error);
    std::vector<VoiceDesc> voices = std::move(h.voices.voices);
    double end = 0;
    // A voice with offset 0.5, duration 1 and release 0.25 ends at 1.75 s; the latest end gives
    // the length.
    for (const VoiceDesc& v : voices)
        end = std::max(end, v.offset + v.duration + v.envelope.release);
    // A length written in the file was already limited by its range when it was read, so the
    // computed one is what needs the check here.
    if (!h.length && end > kMaxSoundSeconds) {
        ctx.FailAt("voices", "the sound would last " + std::to_string(end) + " s, more than the " +
                                 std::to_string(static_cast<int>(kMaxSoundSeconds)) + " s allowed");
        return Failed(ctx, error);
    }
    const double length = h.length.value_or(end);

    return Guarded(fileName, error, [&]() {
        // At least one frame, so that a length rounding to zero does not make an empty clip.
        const int64_t frames = std::max<int64_t>(1, std::llround(length * h.sampleRate));
        // The callback runs after this function has returned, so it owns its data: the voices are
        // moved in, and the copy of h keeps just the shared header.
        auto make = [voices = std::move(voices), h = CommonHeader(h), frames]() {
            std::vector<float> mix(static_cast<size_t>(frames * h.channels), 0.0f);
            std::vector<float> rendered;
            const uint64_t seed = static_cast<uint64_t>(h.seed);
            for (size_t i = 0; i < voices.size(); ++i) {
                const VoiceDesc& v = voices[i];
                // The voice's index goes into its seed, so reordering the voices of a recipe
                // changes their seeds.
                RenderVoice(v, h.sampleRate, v.duration, 0, MixSeed(seed, i), rendered);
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
    LoadContext ctx;
    ctx.file = fileName;
    JsonDocument doc;
    ScoreFile h;
    h.name = StemOf(fileName);
    // Scores are stereo unless the file says otherwise; set before reading for that reason.
    h.channels = 2;
    if (!ParseDocument(doc, text, ctx) || !ReadRecord(h, doc.root(), ctx)) return Failed(ctx, error);
    const double secondsPerBeat = 60.0 / h.tempo;
    // A negative value means that the file gives no loop length; the end of the longest track
    // replaces it below.
    double loopBeats = -1;
    if (h.bars) loopBeats = *h.bars * h.beatsPerBar;
    if (h.beats) loopBeats = *h.beats;

    std::vector<ScoreNote> notes;
    double songBeats = 0;
    for (size_t t = 0; t < h.tracks.size(); ++t) {
        const Track& track = h.tracks[t];
        LoadScope tracks(ctx, "tracks");
        LoadScope at(ctx, t);
        const Instrument* inst = h.instruments.Find(track.instrument);
        if (!inst) {
            ctx.FailAt("instrument", "no instrument named " + Quoted(track.instrument));
            return Failed(ctx, error);
        }
        double beat = track.offset;
        for (int64_t rep = 0; rep < track.repeat; ++rep) {
            for (size_t p = 0; p < track.patterns.size(); ++p) {
                const std::string& patternName = track.patterns[p];
                const std::vector<std::string>* pat = h.patterns.Find(patternName);
                if (!pat) {
                    LoadScope patterns(ctx, "patterns");
                    ctx.FailAt("[" + std::to_string(p) + "]", "no pattern named " + Quoted(patternName));
                    return Failed(ctx, error);
                }
                for (size_t s = 0; s < pat->size(); ++s) {
                    // A step's problem is the pattern's, wherever a track plays it.
                    LoadContext stepCtx;
                    stepCtx.file = ctx.file;
                    LoadScope patterns(stepCtx, "patterns");
                    LoadScope named(stepCtx, patternName);
                    LoadScope step(stepCtx, s);
                    Step parsed;
                    if (!ReadStep((*pat)[s], inst->pitched, parsed, stepCtx)) return Failed(stepCtx, error);
                    // The notes of a chord share one start, and the beat moves on once per step. A
                    // rest adds no note but still takes its beats.
                    for (double f : parsed.notes)
                        notes.push_back({inst, track.instrument, beat, parsed.beats, f,
                                         track.gain * parsed.velocity, track.pan});
                    beat += parsed.beats;
                }
            }
        }
        songBeats = std::max(songBeats, beat);
    }
    if (loopBeats < 0) loopBeats = songBeats;
    // Beats are sums of fractions and may land a hair below the loop end, so a note within 1e-9 of
    // it counts as starting there and is refused. A loop length taken from the tracks passes,
    // because a step lasts at least 0.001 beats.
    for (const ScoreNote& n : notes)
        if (n.beat >= loopBeats - 1e-9) {
            ctx.FailAt("tracks", "a note of instrument " + Quoted(n.instrumentName) + " starts at beat " +
                                     std::to_string(n.beat) + ", past the loop end at beat " +
                                     std::to_string(loopBeats));
            return Failed(ctx, error);
        }
    // Checked before the frames are counted, so an overlong loop is refused with a message instead
    // of asking for a huge mix.
    if (loopBeats * secondsPerBeat > kMaxMusicSeconds) {
        ctx.FailAt("tracks", "the loop would last more than " +
                                 std::to_string(static_cast<int>(kMaxMusicSeconds)) + " s");
        return Failed(ctx, error);
    }

    return Guarded(fileName, error, [&]() {
        const int64_t frames = std::max<int64_t>(1, std::llround(loopBeats * secondsPerBeat * h.sampleRate));
        // The notes point into the instruments; moving the list keeps them where they are.
        auto kept = std::make_shared<NamedList<Instrument>>(std::move(h.instruments));
        auto render = std::make_shared<ScoreRender>(kept, std::move(notes), h, frames, secondsPerBeat);
        // Both callbacks hold the same render: pieces made by Step advance the state that Take
        // later finishes. The clip thereby keeps the render, its notes and its instruments alive.
        return std::make_shared<AudioClip>(
            h.name, h.sampleRate, h.channels, frames, h.format, [render] { return render->Take(); },
            [render] { return render->Step(); });
    });
}

}  // namespace kezo::platform
