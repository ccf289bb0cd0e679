/*
 * Tests how voices are started, advanced, mixed and stopped, on a silent device and on one that
 * writes a WAV file. Time moves only through Advance, so the tests step it by hand and can name
 * exact cursor positions. The silent device exposes its cursors, gains, pans and list of starts,
 * while the output of the wave device is read back and measured sample by sample. The last tests
 * cover choosing a backend by name and falling back to silence when the choice cannot be used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/audio/AudioDevice.h"
#include "platform/core/Log.h"

namespace kezo::platform {
namespace {

namespace fs = std::filesystem;

// Designated initialisers leave the other members at their defaults, which is the point.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

AudioClipPtr Tone(const std::string& name, double seconds, int rate = 44100, float level = 0.5f) {
    // Rounded, not truncated, so a product that lands just below a whole number does not lose a
    // frame.
    std::vector<float> s(static_cast<size_t>(std::llround(seconds * rate)));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = level * static_cast<float>(std::sin(6.283185 * 440.0 * i / rate));
    // The samples are handed over as floats and the clip is told to hold them as 16-bit, hence the
    // small tolerances when peaks are measured later.
    return std::make_shared<AudioClip>(name, rate, 1, std::move(s), SampleFormat::Int16);
}

// Advances in frames of 1/60 s and shortens the last one to land on the asked time: 0.31 s is 18
// full frames and one of 0.01 s. The 1e-9 keeps rounding errors in the sum from adding a tiny
// extra frame.
void Step(AudioDevice& device, double seconds, double frame = 1.0 / 60) {
    for (double t = 0; t < seconds - 1e-9; t += frame)
        device.Advance(std::min(frame, seconds - t));
}

TEST(AudioNullDevice, OneShotPlaysUntilItsClipEnds) {
    NullAudioDevice device;
    auto clip = Tone("hit", 0.5);
    VoiceId id = device.Play({.clip = clip, .volume = 0.8f});
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(device.IsPlaying(id));
    Step(device, 0.45);
    EXPECT_TRUE(device.IsPlaying(id));
    EXPECT_NEAR(device.cursor(id), 0.45, 1e-9);
    // Brings the total to 0.55 s, past the 0.5 s clip.
    Step(device, 0.1);
    EXPECT_FALSE(device.IsPlaying(id));
    EXPECT_EQ(device.playingCount(), 0);

    // The record of starts outlives the voice, so it can be read after the clip has ended.
    ASSERT_EQ(device.starts().size(), 1u);
    EXPECT_EQ(device.starts()[0].clip, "hit");
    EXPECT_FLOAT_EQ(device.starts()[0].volume, 0.8f);
    EXPECT_FALSE(device.starts()[0].loop);
}

TEST(AudioNullDevice, LoopKeepsPlayingAndStopEndsIt) {
    NullAudioDevice device;
    VoiceId id = device.Play({.clip = Tone("music", 0.5), .loop = true});
    Step(device, 2.2);
    EXPECT_TRUE(device.IsPlaying(id));
    // 2.2 s is four full passes of 0.5 s plus 0.2 s, so the cursor wraps instead of growing.
    EXPECT_NEAR(device.cursor(id), 0.2, 1e-6);
    // Ending the loop lets the current pass finish: 0.2 + 0.35 goes past 0.5, and the voice stops
    // there.
    device.SetLoop(id, false);
    Step(device, 0.35);
    EXPECT_FALSE(device.IsPlaying(id));

    VoiceId again = device.Play({.clip = Tone("music", 0.5), .loop = true});
    device.Stop(again);
    EXPECT_FALSE(device.IsPlaying(again));
    device.Stop(again);  // stopping twice is harmless
    device.Stop(12345);
}

TEST(AudioNullDevice, PauseHoldsVoicesAndNothingStartsWithoutAClip) {
    NullAudioDevice device;
    VoiceId id = device.Play({.clip = Tone("a", 0.3)});
    device.SetPaused(true);
    // More than three times the clip's length, so a voice that moved on while paused would have
    // ended by now.
    Step(device, 1.0);
    EXPECT_TRUE(device.IsPlaying(id));
    device.SetPaused(false);
    Step(device, 0.31);
    EXPECT_FALSE(device.IsPlaying(id));

    // Neither a missing clip nor one with no frames starts a voice. Both return id 0, and neither
    // is added to the list of starts.
    EXPECT_EQ(device.Play({}), 0u);
    EXPECT_EQ(device.Play({.clip = std::make_shared<AudioClip>("empty", 44100, 1, std::vector<float>{})}),
              0u);
    EXPECT_EQ(device.starts().size(), 1u);
}

TEST(AudioNullDevice, OutputGainCombinesVolumeGroupMasterAndDistance) {
    // The expected gain is volume * group * master * distance factor, where the factor goes from 1
    // at blend 0 to minDistance / distance at blend 1. In the half blend row the distance gives 4
    // / 16 = 0.25, and halfway between 1 and 0.25 is 0.625.
    struct Case {
        float volume, group, master, blend, minDistance;
        Vec3 position;
        float gain, pan;
    };
    // The listener stands at the origin looking along +Z; +X is its right.
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, 0.0f, 4, {40, 0, 0}, 1.0f, 0.0f},    // 2D ignores distance
        {0.5f, 0.5f, 0.5f, 0.0f, 4, {0, 0, 0}, 0.125f, 0.0f},   // volumes multiply
        {1.0f, 1.0f, 1.0f, 1.0f, 4, {3, 0, 0}, 1.0f, 1.0f},     // inside the minimum distance
        {1.0f, 1.0f, 1.0f, 1.0f, 4, {-8, 0, 0}, 0.5f, -1.0f},   // 1/distance beyond it, on the left
        {1.0f, 1.0f, 1.0f, 0.5f, 4, {0, 0, 16}, 0.625f, 0.0f},  // half blend, straight ahead
        {0.0f, 1.0f, 1.0f, 0.0f, 4, {0, 0, 0}, 0.0f, 0.0f},     // volume 0
    };
    for (const Case& c : cases) {
        // A new device for each case, so group and master volumes do not leak into the next one.
        NullAudioDevice device;
        device.SetGroupVolume("SFX", c.group);
        device.SetMasterVolume(c.master);
        VoiceId id = device.Play({.clip = Tone("a", 1),
                                  .volume = c.volume,
                                  .spatialBlend = c.blend,
                                  .minDistance = c.minDistance,
                                  .position = c.position,
                                  .group = "SFX"});
        VoiceOutput out = device.output(id);
        EXPECT_NEAR(out.gain, c.gain, 1e-5) << c.position.x << "," << c.position.z;
        EXPECT_NEAR(out.pan, c.pan, 1e-5) << c.position.x << "," << c.position.z;
    }
    // Turning the listener half round swaps left and right.
    NullAudioDevice device;
    // Half a turn about the up axis puts +X on the listener's left. Pan follows the listener's
    // orientation, not the world axes.
    device.SetListener({0, 0, 0}, glm::angleAxis(3.14159265f, Vec3(0, 1, 0)));
    VoiceId id = device.Play({.clip = Tone("a", 1), .spatialBlend = 1, .position = {10, 0, 0}});
    EXPECT_NEAR(device.output(id).pan, -1.0f, 1e-5);
}

// Each test writes to a file named after itself, which is removed afterwards. Removing a file that
// was never created is not an error, which matters to the test that cannot open its output.
class AudioWaveDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = (fs::temp_directory_path() /
                 ("kezo-audio-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".wav"))
                    .string();
    }
    void TearDown() override { fs::remove(path_); }
    // Returns null after a non-fatal failure, so callers must still assert on the result before
    // using it.
    std::shared_ptr<AudioClip> ReadBack() {
        std::string error;
        auto clip = ReadWavFile(path_, &error);
        EXPECT_TRUE(clip) << error;
        return clip;
    }
    std::string path_;
};

TEST_F(AudioWaveDevice, PlayedClipComesOutForItsLength) {
    {
        // The device lives in its own block so that it is destroyed, and the file finished, before
        // ReadBack opens it.
        WaveAudioDevice device(path_);
        ASSERT_TRUE(device.opened());
        device.Play({.clip = Tone("beep", 0.5, 22050)});  // resampled to the output rate
        Step(device, 1.0);
        EXPECT_EQ(device.framesWritten(), 44100);
    }
    auto out = ReadBack();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->channels(), 2);
    EXPECT_EQ(out->frameCount(), 44100);
    float soundPeak = 0, tailPeak = 0;
    int crossings = 0;
    for (int64_t i = 0; i < 44100; ++i) {
        // The conditional picks which peak to update: the first 22050 frames hold the half second
        // of sound, the rest must be silent.
        float s = std::abs(out->Sample(i, 0));
        (i < 22050 ? soundPeak : tailPeak) = std::max(i < 22050 ? soundPeak : tailPeak, s);
        // A sine crosses zero twice per period, so 440 Hz gives 440 crossings in half a second.
        // They are counted on channel 1 while the peaks use channel 0, so both sides are checked.
        if (i > 0 && i < 22050 && (out->Sample(i - 1, 1) < 0) != (out->Sample(i, 1) < 0)) ++crossings;
    }
    EXPECT_NEAR(soundPeak, 0.5f, 0.01f);
    EXPECT_EQ(tailPeak, 0.0f);
    EXPECT_NEAR(crossings, 440, 3);  // still 440 Hz after resampling
}

TEST_F(AudioWaveDevice, VolumeZeroAndDistanceQuietTheOutput) {
    {
        WaveAudioDevice device(path_);
        // Three stretches follow one another in the file: a muted voice from 0 to 0.5 s, a distant
        // one up to 1.0 s and a loop up to 1.5 s.
        device.Play({.clip = Tone("silent", 0.5), .volume = 0});
        Step(device, 0.5);
        VoiceId far = device.Play(
            {.clip = Tone("far", 0.5), .spatialBlend = 1, .minDistance = 4, .position = {-40, 0, 0}});
        Step(device, 0.5);
        EXPECT_FALSE(device.IsPlaying(far));
        VoiceId looped = device.Play({.clip = Tone("loop", 0.1), .loop = true, .group = "Music"});
        // Set after Play on purpose: a group change has to reach voices that are already playing.
        device.SetGroupVolume("Music", 0.5f);
        Step(device, 0.5);
        EXPECT_TRUE(device.IsPlaying(looped));
    }
    auto out = ReadBack();
    ASSERT_TRUE(out);
    // Largest absolute sample of one channel in [from, to) seconds. The later windows start 0.05
    // to 0.1 s into their stretch, clear of the change between voices.
    auto peak = [&](double from, double to, int ch) {
        float p = 0;
        for (auto i = static_cast<int64_t>(from * 44100); i < static_cast<int64_t>(to * 44100); ++i)
            p = std::max(p, std::abs(out->Sample(i, ch)));
        return p;
    };
    EXPECT_EQ(peak(0, 0.5, 0), 0.0f);
    EXPECT_NEAR(peak(0.55, 1.0, 0), 0.05f, 0.005f);  // 4/40 of 0.5, all in the left ear
    EXPECT_EQ(peak(0.55, 1.0, 1), 0.0f);
    EXPECT_NEAR(peak(1.1, 1.5, 0), 0.25f, 0.01f);  // the loop goes on at the group's half volume
}

TEST_F(AudioWaveDevice, UnwritablePathWarnsAndRunsSilent) {
    // The warning comes from the device's constructor, so the capture has to exist first.
    LogCapture log;
    WaveAudioDevice device("/nonexistent-dir/out.wav");
    EXPECT_FALSE(device.opened());
    EXPECT_EQ(log.Count("Audio: cannot create the wave output /nonexistent-dir/out.wav; running silent"), 1);
    // Without a file the device still keeps voices and their time, so callers need no special
    // case.
    VoiceId id = device.Play({.clip = Tone("a", 0.2)});
    Step(device, 0.1);
    EXPECT_TRUE(device.IsPlaying(id));
}

TEST(AudioDeviceChoice, BackendNamesParseAndBadChoicesFallBackToSilence) {
    struct Case {
        const char* text;
        bool ok;
        const char* backend;
        const char* path;
    };
    // "wave:" without a path is refused in the same way as an unknown name.
    const Case cases[] = {{"openal", true, "openal", ""},
                          {"null", true, "null", ""},
                          {"wave:/tmp/x.wav", true, "wave", "/tmp/x.wav"},
                          {"wave:", false, "", ""},
                          {"alsa", false, "", ""}};
    for (const Case& c : cases) {
        AudioDeviceOptions options;
        std::string error;
        EXPECT_EQ(ParseAudioBackend(c.text, &options, &error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(options.backend, c.backend);
            EXPECT_EQ(options.wavePath, c.path);
        } else {
            EXPECT_NE(error.find("unknown audio backend"), std::string::npos) << error;
        }
    }
    LogCapture log;
    // Goes past the parser, so creation itself has to cope with a bad name: it warns and returns a
    // silent device, never null.
    auto device = CreateAudioDevice({.backend = "alsa"});
    EXPECT_STREQ(device->backend(), "null");
    EXPECT_EQ(log.Count("Audio: unknown backend \"alsa\"; running silent"), 1);
    auto noPath = CreateAudioDevice({.backend = "wave"});
    EXPECT_STREQ(noPath->backend(), "null");
}

TEST(AudioDeviceChoice, OpenALOpensOrFallsBackWithAWarning) {
    LogCapture log;
    auto device = CreateAudioDevice({.backend = "openal"});
    ASSERT_TRUE(device);
    // Either outcome is valid, as a machine may have no sound output. A fallback must have been
    // logged, though.
    if (std::string(device->backend()) == "null") {
        EXPECT_TRUE(log.Contains("; running silent"));
    } else {
        // Volume 0 keeps the test inaudible. The clip lasts 0.05 s, half of the step that follows.
        VoiceId id = device->Play({.clip = Tone("a", 0.05), .volume = 0});
        device->Advance(0.1);
        EXPECT_FALSE(device->IsPlaying(id));
    }
}

}  // namespace
}  // namespace kezo::platform
