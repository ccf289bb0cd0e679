/*
 * Tests the disk cache that keeps rendered sounds, keyed by recipe text and file name.
 * LoadSoundFile reads a recipe and returns a clip whose samples are not made yet; asking for them,
 * through MakeSamples, MakeSlice or a sample accessor, renders them or reads them from the cache.
 * A freshly rendered clip is stored once its samples are complete, so the tests count cache files
 * before and after that moment. Damaged entries, broken recipes and a cache that cannot be written
 * are covered too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/audio/AudioCache.h"
#include "platform/audio/Synth.h"
#include "platform/core/Log.h"

namespace kezo::platform {
namespace {

namespace fs = std::filesystem;

// Gives each test its own directory, with a short noise recipe in it and a cache path that does
// not exist until something is stored.
class AudioCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kezo-audio-cache-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The directory name can come up again in a later run, so files left by an interrupted one
        // are removed first. An old cache entry would upset the file counts.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "sounds");
        recipePath_ = (dir_ / "sounds" / "thud.sound.json").string();
        WriteRecipe(R"({"seed": 5, "voices": [{"wave": "noise", "duration": 0.1,
                        "filters": [{"type": "lowpass", "cutoff": 300}]}]})");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // the file closed before the caller loads it. Earlier content is replaced.
    void WriteRecipe(const std::string& text) { std::ofstream(recipePath_) << text; }
    std::string ReadText() const {
        std::ifstream in(recipePath_);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string CacheDir() const { return (dir_ / "audio-cache").string(); }

    fs::path dir_;
    std::string recipePath_;
};

// Gives 0 for a directory that does not exist: the error code is set instead of an exception being
// thrown. Tests rely on this before the first store.
size_t CountFiles(const std::string& dir) {
    std::error_code ec;
    size_t n = 0;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); ++it)
        ++n;
    return n;
}

TEST_F(AudioCacheTest, CachedClipIsIdenticalToTheRenderedOne) {
    AudioCache cache(CacheDir());
    std::string error;
    auto rendered = LoadSoundFile(recipePath_, &cache, &error);
    ASSERT_TRUE(rendered) << error;
    // Loading reads the recipe and knows the length; the samples wait until something needs them.
    EXPECT_FALSE(rendered->ready());
    // The length is compared with that of a separate render made without the cache, so this check
    // neither makes the samples of the clip under test nor writes a file.
    EXPECT_EQ(rendered->frameCount(), RenderSoundRecipe(ReadText(), "thud.sound.json", &error)->frameCount());
    EXPECT_EQ(CountFiles(CacheDir()), 0u);
    rendered->MakeSamples();
    EXPECT_TRUE(rendered->ready());
    EXPECT_EQ(CountFiles(CacheDir()), 1u);

    std::ifstream in(recipePath_);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Asks the cache directly, so a result can only come from what MakeSamples stored above, not
    // from a new render.
    auto cached = cache.Load(text, "thud.sound.json");
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->int16Samples(), rendered->int16Samples());
    EXPECT_EQ(cached->name(), "thud");
    EXPECT_EQ(cached->sampleRate(), rendered->sampleRate());

    // A changed recipe is a different entry, not a stale hit.
    WriteRecipe(R"({"seed": 6, "voices": [{"wave": "noise", "duration": 0.1}]})");
    auto changed = LoadSoundFile(recipePath_, &cache, &error);
    ASSERT_TRUE(changed) << error;
    // Reading int16Samples() makes the changed clip's samples and so stores them. The count of 2
    // below depends on this line coming first.
    EXPECT_NE(changed->int16Samples(), rendered->int16Samples());
    EXPECT_EQ(CountFiles(CacheDir()), 2u);
}

TEST_F(AudioCacheTest, FloatClipsRoundTrip) {
    AudioCache cache(CacheDir());
    // Four interleaved samples over two channels, that is two frames. Stereo, float format and a
    // rate other than 44100 show that these properties are stored with the entry and not assumed.
    AudioClip clip("f", 22050, 2, std::vector<float>{0.5f, -0.25f, 0.125f, 1.0f}, SampleFormat::Float32);
    ASSERT_TRUE(cache.Store("text", "f.sound.json", clip));
    auto back = cache.Load("text", "f.sound.json");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->format(), SampleFormat::Float32);
    EXPECT_EQ(back->floatSamples(), clip.floatSamples());
    EXPECT_EQ(back->channels(), 2);
    EXPECT_EQ(back->sampleRate(), 22050);
    // Same name but different text must miss, since the recipe text is part of the key.
    EXPECT_FALSE(cache.Load("other text", "f.sound.json"));
}

TEST_F(AudioCacheTest, DamagedFileIsReportedAndRenderedAgain) {
    AudioCache cache(CacheDir());
    std::string error;
    auto first = LoadSoundFile(recipePath_, &cache, &error);
    ASSERT_TRUE(first) << error;
    // Without this there would be no cache file to damage. The samples also serve as the reference
    // for each later render.
    first->MakeSamples();
    std::ifstream in(recipePath_);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cacheFile = cache.PathFor(text, "thud.sound.json");
    ASSERT_TRUE(fs::exists(cacheFile));

    // Pairs a way of spoiling the file with the reason the warning is expected to give for it.
    struct Damage {
        const char* what;
        std::function<void()> apply;
    };
    // Each entry breaks one property and leaves alone what is needed to reach that check. Changing
    // one byte near the end keeps the length and the header intact; cutting 7 bytes keeps the
    // header but not the length; cutting to 10 bytes leaves too little to be an entry. Opening
    // with both in and out matters, as out alone would truncate the file.
    const Damage damages[] = {
        {"checksum mismatch",
         [&] {
             std::fstream f(cacheFile, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(-3, std::ios::end);
             f.put('\x7f');
         }},
        {"wrong size", [&] { fs::resize_file(cacheFile, fs::file_size(cacheFile) - 7); }},
        {"too short", [&] { fs::resize_file(cacheFile, 10); }},
        {"wrong header",
         [&] {
             std::fstream f(cacheFile, std::ios::in | std::ios::out | std::ios::binary);
             f.write("JUNK", 4);
         }},
    };
    // The damages are applied in turn to the same file. This works because each round ends with a
    // good entry stored again, which the last check of the loop confirms.
    for (const Damage& d : damages) {
        d.apply();
        LogCapture log;
        auto again = LoadSoundFile(recipePath_, &cache, &error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(again->int16Samples(), first->int16Samples()) << d.what;
        // Counted after int16Samples() has been called, so the warning is seen whether it comes
        // while loading or while the samples are made. Exactly one is expected per damage.
        EXPECT_EQ(log.Count("Audio cache file " + cacheFile + " is damaged (" + d.what +
                            "); rendering thud.sound.json again"),
                  1)
            << d.what;
        // Rendered again and stored afresh: the next load is a clean hit.
        LogCapture quiet;
        ASSERT_TRUE(cache.Load(text, "thud.sound.json")) << d.what;
        EXPECT_TRUE(quiet.Lines().empty()) << d.what;
    }
}

TEST_F(AudioCacheTest, BrokenRecipeOrMissingFileIsAnErrorAndCachesNothing) {
    AudioCache cache(CacheDir());
    WriteRecipe(R"({"voices": [{"wave": "noise", "duration": "long"}]})");
    std::string error;
    // A wrong type in the recipe fails at load, before samples are asked for, and the message
    // gives the full path and the field inside the recipe.
    EXPECT_FALSE(LoadSoundFile(recipePath_, &cache, &error));
    EXPECT_EQ(error, recipePath_ + ": voices[0].duration: expected a number, found string");
    EXPECT_EQ(CountFiles(CacheDir()), 0u);

    EXPECT_FALSE(LoadSoundFile((dir_ / "nope.sound.json").string(), &cache, &error));
    EXPECT_EQ(error, (dir_ / "nope.sound.json").string() + ": cannot be read");
}

TEST_F(AudioCacheTest, UnwritableCacheWarnsAndStillReturnsTheClip) {
    // A regular file in the middle of the path stops the directory from being created even for a
    // user whom permission bits would not stop.
    std::ofstream(dir_ / "blocker") << "a file where the cache directory should be";
    AudioCache cache((dir_ / "blocker" / "audio-cache").string());
    LogCapture log;
    std::string error;
    auto clip = LoadSoundFile(recipePath_, &cache, &error);
    ASSERT_TRUE(clip) << error;
    // Peak() needs the samples, so it brings on the render and the failed store. The warning can
    // only be checked after it.
    EXPECT_GT(clip->Peak(), 0.0f);
    EXPECT_TRUE(log.Contains("Audio cache: cannot write "));
}

// Made in pieces (a page does it between frames), a score is stored like one made at once, and
// the next start takes it from the cache in one piece.
TEST_F(AudioCacheTest, PiecesOfAScoreAreCachedAndTheCopyIsOnePiece) {
    const std::string scorePath = (dir_ / "sounds" / "loop.music.json").string();
    std::ofstream(scorePath)
        << R"({"tempo": 120, "beats": 4, "instruments": {"b": {"voices": [{"wave": "saw"}]}},
        "patterns": {"p": ["C3:1", "E3:1", "G3:1", "C4:1"]}, "tracks": [{"instrument": "b", "patterns": ["p"]}]})";
    AudioCache cache(CacheDir());
    std::string error;
    auto first = LoadSoundFile(scorePath, &cache, &error);
    ASSERT_TRUE(first) << error;
    // Starts at 1 because the loop counts only the calls that return false; the last call, which
    // returns true, is a piece as well. Four notes must take more than four pieces.
    int slices = 1;
    while (!first->MakeSlice())
        ++slices;
    EXPECT_GT(slices, 4);
    EXPECT_EQ(CountFiles(CacheDir()), 1u);

    auto again = LoadSoundFile(scorePath, &cache, &error);
    ASSERT_TRUE(again) << error;
    EXPECT_FALSE(again->ready());
    EXPECT_TRUE(again->MakeSlice()) << "the cached copy is read in one piece";
    EXPECT_EQ(again->int16Samples(), first->int16Samples());
    // Guards against the comparison above passing on two silent clips.
    EXPECT_GT(again->Peak(), 0.1f);
}

}  // namespace
}  // namespace kezo::platform
