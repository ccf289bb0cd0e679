/*
 * Renders sound recipes written as JSON and checks the samples by measurement instead of against
 * stored audio. Small helpers turn a clip into numbers: zero crossings for pitch, RMS for loudness
 * and first differences for brightness. Most tests compare such numbers between two stretches of a
 * clip or between two recipes, so they hold without fixing exact sample values. Others check clip
 * length and format, the wording of errors and the sounds that ship with the demo.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/audio/AudioCache.h"
#include "platform/audio/AudioClips.h"
#include "platform/audio/Synth.h"

namespace kezo::platform {
namespace {

// With an error pointer the caller expects a possible failure and inspects it; without one, a
// failed render is recorded here with its message. The result can be null either way, so callers
// assert it before use.
std::shared_ptr<AudioClip> Render(const std::string& text, std::string* error = nullptr) {
    std::string local;
    auto clip = RenderSoundRecipe(text, "sounds/test.sound.json", error ? error : &local);
    if (!error) {
        EXPECT_TRUE(clip) << local;
    }
    return clip;
}

// Zero crossings per second of channel 0 between two times: twice the frequency of a tone.
double CrossingRate(const AudioClip& clip, double from, double to) {
    // Seconds become frame indexes, rounded down. The range must lie inside the clip and not be
    // empty, since the count is divided by its length.
    int64_t a = static_cast<int64_t>(from * clip.sampleRate()),
            b = static_cast<int64_t>(to * clip.sampleRate());
    int crossings = 0;
    // Starts one past the first frame because each sample is compared with the one before it. A
    // sample of exactly zero counts as positive, so touching zero from above is not a crossing.
    for (int64_t i = a + 1; i < b; ++i)
        if ((clip.Sample(i - 1, 0) < 0) != (clip.Sample(i, 0) < 0)) ++crossings;
    return crossings / (to - from);
}

double Rms(const AudioClip& clip, double from, double to) {
    int64_t a = static_cast<int64_t>(from * clip.sampleRate()),
            b = static_cast<int64_t>(to * clip.sampleRate());
    // Squares are summed over the frames from a up to but not including b, then averaged. The
    // range needs at least one frame, or the division is by zero.
    double sum = 0;
    for (int64_t i = a; i < b; ++i)
        sum += clip.Sample(i, 0) * clip.Sample(i, 0);
    return std::sqrt(sum / static_cast<double>(b - a));
}

// Energy of the first difference relative to the signal: large for bright sounds.
double Brightness(const AudioClip& clip) {
    // Both sums grow with the square of the level, so the ratio does not depend on loudness:
    // doubling every sample multiplies each by four. That lets normalised clips be compared
    // directly. A silent clip has no meaningful result.
    double diff = 0, sig = 0;
    for (int64_t i = 1; i < clip.frameCount(); ++i) {
        double d = clip.Sample(i, 0) - clip.Sample(i - 1, 0);
        diff += d * d;
        sig += clip.Sample(i, 0) * clip.Sample(i, 0);
    }
    return diff / sig;
}

// Goes through many stages at once (noise, a moving filter, a pitch slide, a vowel, drive and bit
// crushing), so a difference between two renders in any of them shows up in the comparison.
constexpr const char* kNoisyRecipe = R"({
  "seed": 7,
  "voices": [
    {"wave": "noise", "duration": 0.2, "filters": [{"type": "bandpass", "cutoff": {"start": 300, "end": 3000}, "q": 2}]},
    {"wave": "saw", "frequency": {"start": 400, "end": 80, "curve": "exponential"}, "duration": 0.1,
     "offset": 0.05, "vowel": {"start": "a", "end": "o"}, "drive": 3, "crushBits": 8}
  ]
})";

TEST(AudioSynthRecipe, SameRecipeGivesSameSamplesBitForBit) {
    auto a = Render(kNoisyRecipe), b = Render(kNoisyRecipe);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->int16Samples(), b->int16Samples());
    EXPECT_GT(a->Peak(), 0.5f);

    std::string reseeded = kNoisyRecipe;
    // The 9 characters replaced are the quoted key, the colon, the space and the digit. Only the
    // seed changes, so any difference in the samples comes from the noise.
    reseeded.replace(reseeded.find("\"seed\": 7"), 9, "\"seed\": 8");
    auto c = Render(reseeded);
    ASSERT_TRUE(c);
    EXPECT_NE(a->int16Samples(), c->int16Samples());
}

TEST(AudioSynthRecipe, ClipShapeFollowsTheRecipe) {
    struct Case {
        const char* recipe;
        int channels;
        SampleFormat format;
        double seconds;
    };
    // The second recipe cuts a 1 s voice at its stated length of 0.25 s. The third sets no
    // envelope and still lasts 0.21 s, as 0.01 s of release is added to its 0.2 s duration.
    const Case cases[] = {
        // Length: offset + duration + release of the last voice to end.
        {R"({"voices": [{"wave": "sine", "frequency": 440, "duration": 0.3, "offset": 0.1,
             "envelope": {"release": 0.1}}]})",
         1, SampleFormat::Int16, 0.5},
        {R"({"length": 0.25, "voices": [{"wave": "square", "frequency": 220, "duration": 1}]})", 1,
         SampleFormat::Int16, 0.25},
        {R"({"channels": 2, "format": "float", "voices": [{"wave": "triangle", "frequency": 330, "duration": 0.2,
             "pan": -1}]})",
         2, SampleFormat::Float32, 0.21},
    };
    for (const Case& c : cases) {
        auto clip = Render(c.recipe);
        ASSERT_TRUE(clip) << c.recipe;
        EXPECT_EQ(clip->channels(), c.channels) << c.recipe;
        EXPECT_EQ(clip->format(), c.format) << c.recipe;
        // The tolerance is one sample frame at 44100 Hz.
        EXPECT_NEAR(clip->length(), c.seconds, 1.0 / 44100) << c.recipe;
        // -1 dBFS is 10^(-1/20), about 0.891 of full scale.
        EXPECT_NEAR(clip->Peak(), 0.89f, 0.01f) << c.recipe;  // normalised to -1 dBFS
        // The name is taken from the path given to the renderer, without its folder and
        // extensions.
        EXPECT_EQ(clip->name(), "test");
    }
}

TEST(AudioSynthRecipe, PanPutsTheVoiceInOneChannel) {
    auto clip = Render(
        R"({"channels": 2, "voices": [{"wave": "sine", "frequency": 440, "duration": 0.1, "pan": -1}]})");
    ASSERT_TRUE(clip);
    float right = 0;
    for (int64_t i = 0; i < clip->frameCount(); ++i)
        right = std::max(right, std::abs(clip->Sample(i, 1)));
    EXPECT_LT(right, 1e-4f);
}

TEST(AudioSynthRecipe, EveryWaveSoundsAtItsPitch) {
    for (const char* wave : {"sine", "square", "saw", "triangle"}) {
        auto clip = Render(std::string(R"({"voices": [{"wave": ")") + wave +
                           R"(", "frequency": 200, "duration": 0.5}]})");
        ASSERT_TRUE(clip) << wave;
        // A 200 Hz tone crosses zero 400 times a second, about 120 times in this 0.3 s window. One
        // crossing more or less shifts the rate by about 3.3, so 12 allows for three. The window
        // stays clear of the start and the end, where the envelope acts.
        EXPECT_NEAR(CrossingRate(*clip, 0.1, 0.4), 400, 12) << wave;
    }
}

TEST(AudioSynthRecipe, PitchSlideAndEnvelopeShapeTheSound) {
    auto clip = Render(R"({"voices": [{"wave": "sine", "frequency": {"start": 800, "end": 100}, "duration": 1,
        "envelope": {"attack": 0.01, "decay": 0.3, "sustain": 0.2, "release": 0.2, "curve": "linear"}}]})");
    ASSERT_TRUE(clip);
    // A pitch stuck at its start or end value would give equal rates in both windows and fail
    // here.
    EXPECT_GT(CrossingRate(*clip, 0.05, 0.15), 2 * CrossingRate(*clip, 0.9, 1.0));
    // Decayed to the sustain level, then released to silence.
    EXPECT_GT(Rms(*clip, 0.02, 0.05), 3 * Rms(*clip, 0.5, 0.9));
    // Attack and decay are over after 0.31 s, so the window from 0.5 to 0.9 s above holds the
    // steady 0.2 level. The release runs from 1.0 to 1.2 s; in its last 10 ms the level falls from
    // 0.2 x 0.05 = 0.01 to zero.
    EXPECT_LT(Rms(*clip, 1.19, 1.2), 0.01);
}

TEST(AudioSynthRecipe, FiltersChangeTheTone) {
    // Left open inside the voice so that each variant can add its filters and close the JSON. The
    // shared seed gives all four the same noise, so only the filters can make them differ.
    const std::string base = R"({"seed": 3, "voices": [{"wave": "noise", "duration": 0.5)";
    auto plain = Render(base + "}]}");
    auto low = Render(base + R"(, "filters": [{"type": "lowpass", "cutoff": 400}]}]})");
    auto lowOnePole =
        Render(base + R"(, "filters": [{"type": "lowpass", "shape": "onepole", "cutoff": 400}]}]})");
    auto high = Render(base + R"(, "filters": [{"type": "highpass", "cutoff": 6000, "q": 1.5}]}]})");
    ASSERT_TRUE(plain && low && lowOnePole && high);
    // The one-pole filter has the gentler slope, so at the same 400 Hz cutoff it must leave more
    // of the highs than the default shape, yet less than no filter at all.
    EXPECT_LT(Brightness(*low), Brightness(*lowOnePole));
    EXPECT_LT(Brightness(*lowOnePole), Brightness(*plain));
    EXPECT_GT(Brightness(*high), Brightness(*plain));
}

TEST(AudioSynthRecipe, ErrorsNameTheFileAndTheField) {
    struct Case {
        const char* recipe;
        const char* expected;
    };
    // Limits apply to the whole sound as well as to single fields: a duration of 40 is within the
    // voice's range of up to 600, yet the recipe is refused for its total length.
    const Case cases[] = {
        {R"({"voices": [{"wave": "sine", "frequency": 440, "duration": 0.1, "atack": 1}]})",
         "sounds/test.sound.json: voices[0].atack: unknown member"},
        {R"({"voices": [{"wave": "sinus", "frequency": 440, "duration": 0.1}]})",
         "sounds/test.sound.json: voices[0].wave: unknown value 'sinus' (one of: sine, square, saw, "
         "triangle, "
         "noise)"},
        {R"({"voices": [{"wave": "sine", "frequency": "high", "duration": 0.1}]})",
         "voices[0].frequency: expected a number or {\"start\", \"end\", \"curve\", \"time\"}, found string"},
        {R"({"voices": [{"wave": "sine", "frequency": 440, "duration": -1}]})",
         "voices[0].duration: expected a number in [0.0001, 600], found -1"},
        {R"({"voices": [{"wave": "sine", "duration": 0.1}]})", "voices[0].frequency: missing"},
        {R"({"voices": [{"wave": "noise", "duration": 0.1, "envelope": {"sustain": 2}}]})",
         "voices[0].envelope.sustain: expected a number in [0, 1], found 2"},
        {R"({"voices": [{"wave": "noise", "duration": 0.1, "filters": [{"type": "bandpass", "shape": "onepole",
             "cutoff": 100}]}]})",
         "voices[0].filters[0].shape: a band-pass filter must be biquad"},
        {R"({"voices": [{"wave": "noise", "duration": 0.1, "filters": [{"type": "lowpass",
             "cutoff": {"start": 100, "end": 200, "curve": "wobbly"}}]}]})",
         "voices[0].filters[0].cutoff.curve: unknown value 'wobbly' (one of: linear"},
        {R"({"voices": [{"wave": "saw", "frequency": 100, "duration": 0.1, "vowel": "y"}]})",
         "voices[0].vowel: unknown value 'y' (one of: a, e, i, o, u)"},
        {R"({"voices": [{"wave": "sine", "frequency": 100, "duration": 0.1, "duty": 0.3}]})",
         "voices[0].duty: only applies to wave square"},
        {R"({"voices": [{"wave": "sine", "frequency": 100, "duration": 40}]})",
         "voices: the sound would last"},
        {R"({"channels": 3, "voices": []})",
         "sounds/test.sound.json: channels: expected a whole number in [1, 2], found 3"},
        {R"({"voices": []})", "voices: expected a list of at least one voice, found an empty list"},
        {R"({"normalize": "yes", "voices": [{"wave": "noise", "duration": 0.1}]})",
         "normalize: expected true, false or a peak in [0.001, 1], found string"},
        {R"({"voices": [{"wave": "noise", "duration": 0.1}],})",
         "sounds/test.sound.json: invalid JSON: parse error"},
        {R"([1, 2])", "sounds/test.sound.json: expected an object, found array"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(RenderSoundRecipe(c.recipe, "sounds/test.sound.json", &error)) << c.recipe;
        // Searched for as a fragment, because some entries leave out the file name or the tail of
        // a long message.
        EXPECT_NE(error.find(c.expected), std::string::npos)
            << "error: " << error << "\nexpected: " << c.expected;
    }
}

TEST(AudioSynthRecipe, NormalizeOffKeepsTheRawLevel) {
    auto clip = Render(R"({"normalize": false, "voices": [{"wave": "sine", "frequency": 300, "duration": 0.2,
        "gain": 0.25}]})");
    ASSERT_TRUE(clip);
    // With normalising on, the peak would be near 0.89; here the voice's gain of 0.25 must come
    // through unchanged.
    EXPECT_NEAR(clip->Peak(), 0.25f, 0.01f);
}

}  // namespace
}  // namespace kezo::platform

namespace kezo::platform {
namespace {

TEST(AudioDemoSounds, ShippedSoundsRenderWithTheirCharacter) {
    const std::string dir = std::string(KEZO_SOURCE_DIR) + "/assets/sounds";
    std::vector<std::string> problems = AudioClips::Validate(dir);
    // The message is evaluated only when the check fails, and then the list has a first entry to
    // print.
    EXPECT_TRUE(problems.empty()) << problems.front();

    std::string error;
    auto punch = LoadSoundFile(dir + "/demo/punch.sound.json", nullptr, &error);
    auto thud = LoadSoundFile(dir + "/demo/heavy_hit.sound.json", nullptr, &error);
    auto loop = LoadSoundFile(dir + "/demo/groove.music.json", nullptr, &error);
    ASSERT_TRUE(punch && thud && loop) << error;
    // A punch is short and front-loaded; a heavy hit lasts longer and stays low.
    EXPECT_LT(punch->length(), 0.15);
    EXPECT_GT(Rms(*punch, 0, 0.03), 3 * Rms(*punch, 0.06, 0.09));
    EXPECT_GT(thud->length(), 2 * punch->length());
    // 200 crossings a second correspond to a tone of 100 Hz.
    EXPECT_LT(CrossingRate(*thud, 0.1, 0.3), 200);
    // 16 beats at 128 a minute last 7.5 s, which is 330750 frames. The match is exact because a
    // loop even a few frames off would drift from the beat with each repeat.
    EXPECT_EQ(loop->frameCount(), std::llround(16 * 60.0 / 128 * 44100));
}

}  // namespace
}  // namespace kezo::platform
