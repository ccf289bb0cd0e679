/*
 * Tests turning a JSON music score into a loop: its exact length, the wrapping of note tails, note
 * names and error messages. Most tests start from one valid score and change a single piece of its
 * text, so a failure points at that change. RenderMusicScore gives a finished clip, while
 * PlanMusicScore gives one whose samples are made slice by slice or when first read. The last test
 * holds the two ways against each other and demands equal samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/audio/Synth.h"

namespace kezo::platform {
namespace {

// Two bars at 120 bpm: 4 seconds. The bass's last note is released past the loop end, so its
// tail must wrap to the start.
constexpr const char* kScore = R"({
  "tempo": 120,
  "bars": 2,
  "instruments": {
    "bass": {"voices": [{"wave": "saw", "envelope": {"release": 0.4},
                         "filters": [{"type": "lowpass", "cutoff": 900}]}]},
    "lead": {"gain": 0.5, "gate": 0.8, "voices": [{"wave": "square", "duty": 0.25}, {"wave": "sine", "transpose": 12}]},
    "kick": {"pitched": false, "voices": [{"wave": "sine", "frequency": {"start": 150, "end": 45}, "duration": 0.12}]}
  },
  "patterns": {
    "bassline": ["C2:1", "r:1", "G1:1", "C2:1"],
    "melody": ["E4+G4:2", "r:1", "C5:0.5:0.7", "B4:0.5"],
    "four": ["x:1", "x:1", "x:1", "x:1"]
  },
  "tracks": [
    {"instrument": "bass", "patterns": ["bassline"], "repeat": 2},
    {"instrument": "lead", "patterns": ["melody"], "offset": 4, "pan": 0.3},
    {"instrument": "kick", "patterns": ["four", "four"]}
  ]
})";

// Replaces only the first match, in its own copy of the text. A search string that is not found
// fails the test, because otherwise a case could go on quietly with the unchanged score.
std::string WithReplaced(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(AudioSequencer, LoopIsExactlyTheScoreLengthAndRepeatable) {
    std::string error;
    auto a = RenderMusicScore(kScore, "music/test.music.json", &error);
    ASSERT_TRUE(a) << error;
    // Two bars of four beats at 0.5 s each. The release of the last bass note must not lengthen
    // the clip.
    EXPECT_EQ(a->frameCount(), 4 * 44100);
    EXPECT_EQ(a->channels(), 2);
    EXPECT_EQ(a->name(), "test");
    EXPECT_NEAR(a->Peak(), 0.89f, 0.01f);
    // A second render of the same text must match in each sample, so noise or other state may not
    // vary between runs.
    auto b = RenderMusicScore(kScore, "music/test.music.json", &error);
    ASSERT_TRUE(b);
    EXPECT_EQ(a->int16Samples(), b->int16Samples());

    // Loop length from beats, and from the longest track when none is given.
    auto beats =
        RenderMusicScore(WithReplaced(kScore, "\"bars\": 2", "\"beats\": 10"), "m.music.json", &error);
    ASSERT_TRUE(beats) << error;
    // Ten beats at 0.5 s are 5 s, longer than the tracks, so the end of the loop is left without
    // new notes.
    EXPECT_EQ(beats->frameCount(), 5 * 44100);
    // With neither bars nor beats the longest track decides. Three repeats of the four-beat bass
    // make 12 beats, or 6 s; the lead (offset 4 plus 4) and the kick both end at beat 8.
    auto longest = RenderMusicScore(
        WithReplaced(WithReplaced(kScore, "\"bars\": 2,", ""), "\"repeat\": 2", "\"repeat\": 3"),
        "m.music.json", &error);
    ASSERT_TRUE(longest) << error;
    EXPECT_EQ(longest->frameCount(), 6 * 44100);
}

TEST(AudioSequencer, NoteTailsWrapToTheLoopStart) {
    // Only the bass, whose first note starts on beat 1: the first half beat is silent unless the
    // last note's release wraps around.
    std::string score = R"({"tempo": 120, "beats": 4, "normalize": false,
      "instruments": {"bass": {"voices": [{"wave": "saw", "gain": 0.5, "envelope": {"release": 0.4}}]}},
      "patterns": {"p": ["r:1", "C3:3"]},
      "tracks": [{"instrument": "bass", "patterns": ["p"]}]})";
    std::string error;
    auto clip = RenderMusicScore(score, "m.music.json", &error);
    ASSERT_TRUE(clip) << error;
    // Head is the first 0.1 s, where only a wrapped release can sound. Gap is 0.4 to 0.5 s: the
    // 0.4 s release is over by frame 17640 and the first note starts at frame 22050. The score
    // turns normalize off, so these limits apply to the levels as written.
    float head = 0, gap = 0;
    for (int64_t i = 0; i < 4410; ++i)
        head = std::max(head, std::abs(clip->Sample(i, 0)));
    for (int64_t i = 17640; i < 22050; ++i)
        gap = std::max(gap, std::abs(clip->Sample(i, 0)));
    EXPECT_GT(head, 0.05f);
    EXPECT_LT(gap, 1e-4f);
}

TEST(AudioSequencer, NoteNamesGiveEqualTemperament) {
    struct Case {
        const char* note;
        double hertz;
    };
    // Includes a sharp and a flat that name the same pitch, an octave below zero and a very high
    // note.
    const Case cases[] = {{"A4", 440.0}, {"C4", 261.6256},  {"C#4", 277.1826}, {"Db4", 277.1826},
                          {"A0", 27.5},  {"Bb-1", 14.5676}, {"G9", 12543.85}};
    for (const Case& c : cases) {
        double hz = 0;
        EXPECT_TRUE(NoteFrequency(c.note, &hz)) << c.note;
        // The tolerance is relative, as the frequencies span about three orders of magnitude:
        // 0.00015 Hz for the lowest note, 0.125 Hz for the highest.
        EXPECT_NEAR(hz, c.hertz, c.hertz * 1e-5) << c.note;
    }
    // In turn: a letter past G, no octave, an octave above 9, a lower-case letter, an accidental
    // without an octave, a trailing character and an empty name.
    for (const char* bad : {"H4", "C", "C10", "c4", "C#", "C4x", ""}) {
        double hz = 0;
        EXPECT_FALSE(NoteFrequency(bad, &hz)) << bad;
    }
}

TEST(AudioSequencer, ErrorsNameTheFileAndTheField) {
    // Replacing from with to in the valid score must make the render fail with a message that
    // contains expected.
    struct Case {
        std::string from, to, expected;
    };
    // Positions in the messages count from 0, so "tracks[1]" is the lead. In the one-bar case the
    // loop is four beats long and the second pass of the bass would start at beat 4, exactly its
    // end: a release may run past the end, but a note may not start there.
    const Case cases[] = {
        {"\"tempo\": 120", "\"tempo\": 0",
         "music/test.music.json: tempo: expected a number in [20, 400], found 0"},
        {"\"tempo\": 120,", "", "music/test.music.json: tempo: missing"},
        {"\"C2:1\", \"r:1\"", "\"C2:1\", \"H2:1\"", "patterns.bassline[1]: \"H2\" is not a note name"},
        {"\"C2:1\", \"r:1\"", "\"C2:1\", \"r:fast\"",
         "patterns.bassline[1]: beats in \"r:fast\" must be a number"},
        {"\"x:1\", \"x:1\", \"x:1\", \"x:1\"", "\"x:1\", \"C4:1\"",
         "patterns.four[1]: a drum instrument plays \"x\" hits"},
        {"\"patterns\": [\"melody\"]", "\"patterns\": [\"melodie\"]",
         "tracks[1].patterns[0]: no pattern named \"melodie\""},
        {"\"instrument\": \"kick\"", "\"instrument\": \"snare\"",
         "tracks[2].instrument: no instrument named \"snare\""},
        {"{\"wave\": \"saw\", \"envelope\"", "{\"wave\": \"saw\", \"frequency\": 100, \"envelope\"",
         "instruments.bass.voices[0].frequency: not allowed in a pitched instrument"},
        {"\"gate\": 0.8", "\"gate\": 0.8, \"volume\": 1", "instruments.lead.volume: unknown member"},
        {"\"bars\": 2", "\"bars\": 1", "tracks: a note of instrument \"bass\" starts at beat 4"},
        {"\"bars\": 2", "\"bars\": 2, \"beats\": 8", "beats: give either bars or beats, not both"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(RenderMusicScore(WithReplaced(kScore, c.from, c.to), "music/test.music.json", &error))
            << c.to;
        EXPECT_NE(error.find(c.expected), std::string::npos)
            << "error: " << error << "\nexpected: " << c.expected;
    }
}

// A page makes a score's samples a piece at a time between frames: whatever the pieces, the
// loop is the one made at once, bit for bit, in both sample formats.
TEST(AudioSequencer, MadeInPiecesTheLoopIsTheSameBitForBit) {
    // The format member is put in right after the tempo, so the rest of the score is the same in
    // both rounds.
    for (const char* format : {"\"format\": \"int16\", ", "\"format\": \"float\", "}) {
        const std::string score =
            WithReplaced(kScore, "\"tempo\": 120,", std::string("\"tempo\": 120, ") + format);
        std::string error;
        auto whole = RenderMusicScore(score, "m.music.json", &error);
        ASSERT_TRUE(whole) << error;
        auto pieces = PlanMusicScore(score, "m.music.json", &error);
        ASSERT_TRUE(pieces) << error;
        // Starts at 1 to include the final call, which returns true and so is not counted by the
        // loop.
        int slices = 1;
        while (!pieces->MakeSlice())
            ++slices;
        // The score has 17 entries that sound, with the chord taken as one: six bass, three lead
        // and eight kick. That leaves ample room above 10.
        EXPECT_GT(slices, 10) << format << "every note is a piece of its own";
        ASSERT_TRUE(pieces->ready());
        EXPECT_EQ(pieces->format(), whole->format()) << format;
        EXPECT_EQ(pieces->int16Samples(), whole->int16Samples()) << format;
        EXPECT_EQ(pieces->floatSamples(), whole->floatSamples()) << format;
        // Equal samples would prove little if both loops were silent.
        EXPECT_GT(pieces->Peak(), 0.5f) << format;

        // Samples asked for halfway through are made from where the pieces stopped.
        auto half = PlanMusicScore(score, "m.music.json", &error);
        // Half the calls can never finish the clip, so each must return false and leave a partly
        // made loop behind.
        for (int i = 0; i < slices / 2; ++i)
            EXPECT_FALSE(half->MakeSlice());
        // Reading the samples completes the remaining pieces. Starting over on top of the notes
        // already mixed in would show up as a difference here.
        EXPECT_EQ(half->int16Samples(), whole->int16Samples()) << format;
        EXPECT_EQ(half->floatSamples(), whole->floatSamples()) << format;
        // On a finished clip MakeSlice goes on returning true, so a loop that waits for it ends at
        // once.
        EXPECT_TRUE(half->MakeSlice());
    }
}

}  // namespace
}  // namespace kezo::platform
