#pragma once
// The sound synthesiser and the music sequencer: clips rendered from JSON text, so the game
// ships no binary sound files.
//
// A sound recipe ("*.sound.json") layers synth voices: each voice is an oscillator (sine,
// square, saw, triangle or seeded noise) with an optional pitch slide and vibrato, vowel
// formants, a chain of filters whose cutoff may sweep, an ADSR envelope, drive and bitcrush,
// placed at an offset with a gain and a pan. The mix is normalised to a peak.
// A music score ("*.music.json") names instruments built from the same voices, patterns of
// notes ("C4:1", "r:0.5", "C4+E4+G4:2", "x:0.25" for a drum hit) and tracks that play
// patterns in order; the clip is exactly the loop length and note tails wrap to its start so
// the loop is seamless.
// The same text always renders the same samples, bit for bit.
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/AudioClip.h"

namespace kezo::platform {

// Version of what the synthesiser and sequencer output. Part of every cache key: bump it with
// any change that alters rendered samples, so that stale cache files are not used.
constexpr int kAudioRendererVersion = 2;

// Longest clip a recipe may render, in seconds.
constexpr double kMaxSoundSeconds = 30.0;
// Longest loop a score may render, in seconds.
constexpr double kMaxMusicSeconds = 600.0;

// Renders a sound recipe. `fileName` is used in error texts and as the clip name when the
// recipe has none. On an error returns nullptr and sets `error` to "<file>: <field>: <problem>".
std::shared_ptr<AudioClip> RenderSoundRecipe(std::string_view text, const std::string& fileName,
                                             std::string* error);

// Renders a music score into one loop clip; errors as for RenderSoundRecipe.
std::shared_ptr<AudioClip> RenderMusicScore(std::string_view text, const std::string& fileName,
                                            std::string* error);

// The same, but the samples are synthesised when first read (or made with MakeSamples): the
// text is read and checked now, so every error shows here and the clip's length is known.
std::shared_ptr<AudioClip> PlanSoundRecipe(std::string_view text, const std::string& fileName,
                                           std::string* error);
std::shared_ptr<AudioClip> PlanMusicScore(std::string_view text, const std::string& fileName,
                                          std::string* error);

// True when a file name names a music score ("*.music.json"); other JSON files are recipes.
bool IsMusicScoreFile(std::string_view fileName);

// Frequency in hertz of a note name such as "A4" (440), "C#3" or "Eb5"; false when the name is
// not a note (letter A-G, optional # or b, octave -1..9).
bool NoteFrequency(std::string_view note, double* hertz);

}  // namespace kezo::platform
