/*
 * Drives audio sources through an engine that runs on a private assets folder, and checks what
 * reaches the audio device. A test loads clips by name, sets fields on a source, plays it and
 * advances the engine by seconds or frames, then reads starts, settings and gains back from the
 * device. The clip library, the audio system and the time scale are reached through static calls,
 * so the fixture clears the library around each test, and tests that switch a global mode switch
 * it back. Voices are timed by clip length, so most checks need no sound output; the last test
 * records to a WAV file and reads it back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "platform/audio/AudioClips.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"

namespace kezo::platform {
namespace {

namespace fs = std::filesystem;

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// An engine on a throw-away assets folder holding two small recipes: "blip" (0.25 s) and
// "fx/long" (1 s).
class AudioSourceTest : public ::testing::Test {
  protected:
    AudioSourceTest() {
        static std::atomic<int> counter{0};
        // The process id keeps test processes running side by side apart, and the counter does the
        // same for tests within one process. An old folder can still carry the same name once the
        // system reuses an id, hence the removal below.
        root_ = fs::temp_directory_path() /
                ("kezo-audio-src-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(root_);
        fs::create_directories(root_ / "assets/sounds/fx");
        // A clip lasts duration plus release: 0.24 + 0.01 = 0.25 s here, and 0.99 + 0.01 = 1 s for
        // the next one. Each stream is a temporary, so its file is flushed and closed at the end
        // of the statement, before anything loads it.
        std::ofstream(root_ / "assets/sounds/blip.sound.json")
            << R"({"voices": [{"wave": "sine", "frequency": 880, "duration": 0.24, "envelope": {"release": 0.01}}]})";
        std::ofstream(root_ / "assets/sounds/fx/long.sound.json")
            << R"({"voices": [{"wave": "square", "frequency": 110, "duration": 0.99, "envelope": {"release": 0.01}}]})";
        // Clips are shared by name, so one loaded by an earlier test could otherwise answer for
        // the recipe just written here.
        AudioClips::Clear();
        EngineConfig config;
        config.assetsDir = (root_ / "assets").string();
        config.dataDir = (root_ / "data").string();
        config.openStore = false;
        engine_ = std::make_unique<Engine>(config);
    }
    ~AudioSourceTest() override {
        // Members are destroyed only after this body has run, so without the explicit reset the
        // folder would be deleted while the engine still uses it.
        engine_.reset();
        AudioClips::Clear();
        // With an error code, a failed removal is reported there instead of being thrown out of
        // the destructor, which would end the process.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The clip is assigned after the component has joined an active object, so a source from here
    // is silent until a test plays it. The engine must exist by then, and the object belongs to
    // its world, not to the caller.
    AudioSource* MakeSource(const std::string& clipName, const std::string& objectName = "Speaker") {
        GameObject* g = GameObject::Create(objectName);
        auto* source = g->AddComponent<AudioSource>();
        source->clip = AudioClips::Load(clipName);
        return source;
    }
    // Looked up on each call, so it follows a system installed in the middle of a test.
    AudioDevice& Device() { return AudioSystem::Get()->device(); }

    fs::path root_;
    std::unique_ptr<Engine> engine_;
};

TEST_F(AudioSourceTest, PlayReportsPlayingUntilTheClipEndsEvenWhenTimeStands) {
    AudioSource* source = MakeSource("blip");
    ASSERT_TRUE(source->clip);
    EXPECT_NEAR(source->clip->length(), 0.25, 1e-6);
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    // 0.2 s is inside the 0.25 s clip; the further 0.1 s below brings the total to 0.3 s, past its
    // end.
    engine_->RunFor(0.2f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.2f, 0.02f);
    engine_->RunFor(0.1f);
    EXPECT_FALSE(source->isPlaying());

    // Sound runs on unscaled time: a paused game still hears its clip end.
    Time::SetTimeScale(0);
    source->Play();
    engine_->RunFor(0.3f);
    EXPECT_FALSE(source->isPlaying());
    // Put back ahead of the ASSERT, which returns from the test when it fails and would skip this
    // line.
    Time::SetTimeScale(1);
    // The list of starts keeps voices that have already ended, so both plays are counted.
    ASSERT_EQ(Device().starts().size(), 2u);
    EXPECT_EQ(Device().starts()[0].clip, "blip");
}

// Without sound output nothing is ever synthesised, yet the voice is timed by the clip's length.
TEST_F(AudioSourceTest, SilentRunsTimeVoicesWithoutMakingSamples) {
    AudioSource* source = MakeSource("fx/long");
    // The length comes from the recipe alone, which is why it can be checked while the clip has no
    // samples yet.
    EXPECT_FALSE(source->clip->ready());
    EXPECT_NEAR(source->clip->length(), 1.0, 1e-6);
    source->Play();
    engine_->RunFor(0.9f);
    EXPECT_TRUE(source->isPlaying());
    engine_->RunFor(0.2f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->clip->ready());
}

// With background rendering on, a loaded clip gets its samples without anyone asking.
TEST_F(AudioSourceTest, BackgroundRenderingMakesLoadedClipsOnAWorker) {
    AudioClips::SetBackgroundRendering(true);
    AudioClipPtr clip = AudioClips::Load("fx/long");
    // Polls for at most 500 x 10 ms = 5 s, so a worker that makes nothing fails the test rather
    // than hanging it.
    for (int i = 0; i < 500 && !clip->ready(); ++i)
        usleep(10'000);
    // Switched off before the ASSERT so that a failure does not leave the mode on for the tests
    // that follow.
    AudioClips::SetBackgroundRendering(false);
    ASSERT_TRUE(clip->ready());
    EXPECT_GT(clip->Peak(), 0.5f);
    // Made once: what the worker made is what a reader on this thread sees.
    EXPECT_EQ(clip->int16Samples().size(), static_cast<size_t>(clip->frameCount()));
}

// Where a page has one thread, loaded clips are made after the frames in pieces, in the order
// they were loaded unless something waits for one; a clip nobody holds is left out.
TEST_F(AudioSourceTest, BetweenFramesClipsAreMadeInPiecesWaitedForFirst) {
    fs::create_directories(root_ / "assets/sounds/music");
    // Eight beats at 120 a minute make 4 s of music, enough work to be split into many pieces.
    std::ofstream(root_ / "assets/sounds/music/loop.music.json")
        << R"({"tempo": 120, "beats": 8, "instruments": {"b": {"voices": [{"wave": "saw"}]}},
              "patterns": {"p": ["C3:1", "E3:1", "G3:1", "C4:1"]}, "tracks": [{"instrument": "b", "patterns": ["p"], "repeat": 2}]})";
    AudioClips::SetBackgroundRendering(AudioClips::BackgroundRendering::BetweenFrames);
    EXPECT_TRUE(AudioClips::RendersBetweenFrames());
    AudioClipPtr blip = AudioClips::Load("blip");
    AudioClipPtr dropped = AudioClips::Load("fx/long");
    AudioClipPtr music = AudioClips::Load("music/loop");
    // Drops the library's own references. From here the three local pointers alone keep the clips
    // alive, so resetting one of them frees its clip although it was queued for rendering.
    AudioClips::Clear();
    std::weak_ptr<const AudioClip> droppedWeak = dropped;
    dropped.reset();
    ASSERT_TRUE(droppedWeak.expired());
    // Music was loaded after blip, so only this call can bring it to the front of the queue.
    AudioClips::MakeNext(music);
    // A budget of 0 still makes one piece and returns true, so each call moves the work forward.
    // Neither clip is complete after it.
    EXPECT_TRUE(AudioClips::MakeBetweenFrames(0));
    EXPECT_FALSE(music->ready());
    EXPECT_FALSE(blip->ready()) << "the clip waited for comes first";
    // Starts at 1 to count the call made above.
    int pieces = 1;
    while (AudioClips::MakeBetweenFrames(0))
        ++pieces;
    EXPECT_GT(pieces, 8);
    EXPECT_TRUE(music->ready());
    EXPECT_TRUE(blip->ready());
    EXPECT_FALSE(AudioClips::MakeBetweenFrames(1.0)) << "nothing is left";
    AudioClips::SetBackgroundRendering(false);
    EXPECT_FALSE(AudioClips::RendersBetweenFrames());
}

TEST_F(AudioSourceTest, LoopKeepsPlayingUntilStopAndPlayRestarts) {
    AudioSource* source = MakeSource("blip");
    source->loop = true;
    source->Play();
    // 1 s is four times the clip's length, so only looping can keep the voice alive this long.
    engine_->RunFor(1.0f);
    EXPECT_TRUE(source->isPlaying());
    source->Play();  // replaces, does not add
    engine_->RunFrames(1);
    EXPECT_EQ(source->voices().size(), 1u);
    EXPECT_EQ(Device().playingCount(), 1);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(Device().playingCount(), 0);
    EXPECT_TRUE(Device().starts()[0].loop);
}

TEST_F(AudioSourceTest, OneShotsOverlapAndFollowTheSourceVolume) {
    AudioSource* source = MakeSource("fx/long");
    source->volume = 0.5f;
    // The one-shot's clip is passed in and is independent of the source's own, which does not
    // sound in this test.
    source->PlayOneShot(AudioClips::Load("blip"), 0.9f);
    engine_->RunFor(0.1f);
    source->PlayOneShot(AudioClips::Load("blip"));
    std::vector<VoiceId> voices = source->voices();
    ASSERT_EQ(voices.size(), 2u);
    // A one-shot's volume is the source volume times its own scale: 0.5 x 0.9 = 0.45. The second
    // was given no scale and gets the full 0.5.
    EXPECT_NEAR(Device().settings(voices[0])->volume, 0.45f, 1e-6);
    EXPECT_NEAR(Device().settings(voices[1])->volume, 0.5f, 1e-6);

    source->volume = 1.0f;  // a volume set after the play still applies to the sounding one-shots
    // The new volume reaches the device when a frame runs, not when the field is set: 1.0 x 0.9 =
    // 0.9.
    engine_->RunFrames(1);
    EXPECT_NEAR(Device().settings(voices[0])->volume, 0.9f, 1e-6);
    // The first one-shot has now run for 0.1 s, one frame and 0.17 s, more than 0.25 s in all; the
    // second started 0.1 s later and still sounds.
    engine_->RunFor(0.17f);
    EXPECT_EQ(source->voices(), std::vector<VoiceId>{voices[1]});  // the first has ended
    EXPECT_TRUE(source->isPlaying());
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, EnablingPlaysOnAwakeAndDisablingOrDestroyingStops) {
    GameObject* g = GameObject::Create("Music");
    // Adding the component to an inactive object leaves time to set the clip and the loop flag
    // before activation triggers play on awake.
    g->SetActive(false);
    auto* source = g->AddComponent<AudioSource>();
    source->clip = AudioClips::Load("fx/long");
    source->loop = true;
    g->SetActive(true);
    EXPECT_TRUE(source->isPlaying());

    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    {
        LogCapture log;
        source->Play();
        EXPECT_FALSE(source->isPlaying());
        EXPECT_EQ(log.Count("AudioSource on Music: cannot play while disabled or inactive"), 1);
    }
    // Enabling starts the clip again by itself, since play on awake is still on; the refused Play
    // above is not what starts it.
    source->SetEnabled(true);
    EXPECT_TRUE(source->isPlaying());
    source->playOnAwake = false;
    g->SetActive(false);
    g->SetActive(true);
    EXPECT_FALSE(source->isPlaying());

    source->Play();
    Destroy(g);
    // Destroy takes full effect as the frame ends, so one frame has to run before the looping
    // voice is gone. The object and its source must not be touched after this.
    engine_->RunFrames(1);
    EXPECT_EQ(Device().playingCount(), 0);
}

TEST_F(AudioSourceTest, VoicesFollowTheirObjectAndAreHeardFromTheListener) {
    GameObject* camera = GameObject::Create("Main Camera");
    camera->AddComponent<AudioListener>();
    camera->transform()->SetPosition({0, 0, -10});
    AudioSource* source = MakeSource("fx/long");
    // A blend of 1 makes the voice fully positional, so distance decides its gain.
    source->spatialBlend = 1;
    source->minDistance = 4;
    source->outputGroup = "SFX";
    source->Play();
    source->transform()->SetPosition({0, 0, 10});
    // The source was moved after Play; the frame carries the new position to the device. The
    // listener at z -10 is then 20 away, and the gain is the minimum distance over that distance.
    engine_->RunFrames(1);
    VoiceId id = source->voices().at(0);
    EXPECT_EQ(Device().settings(id)->position, Vec3(0, 0, 10));
    EXPECT_NEAR(Device().output(id).gain, 0.2f, 1e-5);  // 4 / 20

    AudioSystem::Get()->SetGroupVolume("SFX", 0.5f);
    // From z 6 the listener is exactly 4 away, where distance takes nothing off, so the gain is 1
    // x 0.5.
    camera->transform()->SetPosition({0, 0, 6});
    engine_->RunFrames(1);
    EXPECT_NEAR(Device().output(id).gain, 0.5f, 1e-5);  // inside the minimum distance, half group volume
}

TEST_F(AudioSourceTest, SceneFilesCreateSourcesWithClipsByName) {
    const TypeInfo* info = TypeInfo::Find("AudioSource");
    ASSERT_TRUE(info);
    ASSERT_TRUE(TypeInfo::Find("AudioListener"));
    GameObject* g = GameObject::Create("FromScene");
    Component* c = g->AddComponent("AudioSource");
    ASSERT_TRUE(c);
    JsonDocument doc;
    std::string error;
    ASSERT_TRUE(doc.Parse(R"({"clip": "fx/long", "volume": 0.25, "loop": true, "spatialBlend": 1,
        "minDistance": 4, "playOnAwake": false, "outputGroup": "Music"})",
                          &error))
        << error;
    LoadContext ctx;
    ctx.file = "scenes/test.json";
    // Fills the component through its reflected fields, the way a scene does. The clip is given by
    // its path under the sounds folder, but its name is the last part only.
    ASSERT_TRUE(ReadFields(c, info->fields, doc.root(), ctx)) << ctx.error();
    auto* source = static_cast<AudioSource*>(c);
    ASSERT_TRUE(source->clip);
    EXPECT_EQ(source->clip->name(), "long");
    EXPECT_EQ(source->outputGroup, "Music");
    EXPECT_FALSE(source->playOnAwake);

    const MethodInfo* play = info->FindMethod("Play");
    ASSERT_TRUE(play);
    // Calls Play by name through reflection, with no arguments. The settings read below show that
    // the fields from the JSON reached the voice.
    play->invoke(c, {});
    EXPECT_TRUE(source->isPlaying());
    const VoiceSettings* s = Device().settings(source->voices().at(0));
    EXPECT_FLOAT_EQ(s->volume, 0.25f);
    EXPECT_TRUE(s->loop);
    EXPECT_FLOAT_EQ(s->minDistance, 4);
    // Lists of clips, as sound libraries hold them, read by name too.
    std::vector<AudioClipPtr> list;
    JsonDocument listDoc;
    ASSERT_TRUE(listDoc.Parse(R"(["blip", "fx/long"])", &error));
    ASSERT_TRUE(FieldTraits<std::vector<AudioClipPtr>>::Read(list, listDoc.root(), ctx)) << ctx.error();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->name(), "blip");
    EXPECT_EQ(list[1], source->clip);  // shared, not loaded twice
    // Nothing is rendered until a sound is needed; then it goes to the engine's disk cache.
    EXPECT_FALSE(fs::exists(root_ / "data/audio-cache"));
    source->clip->MakeSamples();
    EXPECT_FALSE(fs::is_empty(root_ / "data/audio-cache"));
}

TEST_F(AudioSourceTest, MissingOrBrokenSoundsWarnAndStaySilent) {
    std::ofstream(root_ / "assets/sounds/broken.sound.json")
        << R"({"voices": [{"wave": "sine", "duration": 1}]})";
    // Has to exist before the clips are loaded, since loading is what logs the warnings.
    LogCapture log;
    AudioSource* missing = MakeSource("nope");
    AudioSource* broken = MakeSource("broken");
    // A failed load still gives a clip, an empty one, so callers can play it without a null check.
    ASSERT_TRUE(missing->clip && broken->clip);
    EXPECT_TRUE(missing->clip->empty());
    EXPECT_EQ(
        log.Count("Audio: no sound named \"nope\" (looked for " + (root_ / "assets/sounds/nope").string() +
                  ".sound.json, .music.json and .wav); it stays silent"),
        1);
    EXPECT_EQ(log.Count("Audio: " + (root_ / "assets/sounds/broken.sound.json").string() +
                        ": voices[0].frequency: missing (a tonal wave needs one); it stays silent"),
              1);
    missing->Play();
    broken->PlayOneShot(broken->clip);
    EXPECT_FALSE(missing->isPlaying());
    EXPECT_FALSE(broken->isPlaying());
    AudioClips::Load("broken");  // reported once, not on every use
    EXPECT_EQ(log.CountContaining("broken.sound.json"), 1);

    // Checks the whole folder without playing anything. The two good recipes add nothing to the
    // list, so the one entry belongs to the broken file.
    std::vector<std::string> problems = AudioClips::Validate((root_ / "assets/sounds").string());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("broken.sound.json: voices[0].frequency"), std::string::npos);
    // Names that climb out of the sounds folder or start at the root are refused as names, before
    // any search for a file.
    for (const char* bad : {"../secret", "/etc/passwd", ""}) {
        std::string error;
        EXPECT_FALSE(AudioClips::TryLoad(bad, &error)) << bad;
        EXPECT_NE(error.find("is not a sound name"), std::string::npos) << error;
    }
}

TEST_F(AudioSourceTest, WaveBackendRecordsWhatTheGamePlays) {
    const std::string wav = (root_ / "out.wav").string();
    AudioSystem* system =
        AudioSystem::Install(*engine_, {.backend = "wave", .wavePath = wav, .sampleRate = 44100});
    EXPECT_STREQ(system->device().backend(), "wave");
    EXPECT_EQ(AudioSystem::Get(), system);
    AudioSource* source = MakeSource("blip");
    source->Play();
    // 60 frames are 1 s of output, so the 0.25 s clip is followed by 0.75 s of silence in the
    // recording.
    engine_->RunFrames(60);
    EXPECT_FALSE(source->isPlaying());
    // Replacing the system is what finishes the WAV file; it cannot be read back before this.
    AudioSystem::Install(*engine_, {.backend = "null"});  // closes the file
    std::string error;
    auto out = ReadWavFile(wav, &error);
    ASSERT_TRUE(out) << error;
    EXPECT_NEAR(out->length(), 1.0, 1.0 / 44100);
    // Peaks before and after frame 44100 / 4 = 11025, where the clip ends. Clips are normalised to
    // about 0.89, so the first part must exceed 0.8, while the rest must be exactly zero.
    float early = 0, late = 0;
    for (int64_t i = 0; i < out->frameCount(); ++i)
        (i < 44100 / 4 ? early : late) = std::max(i < 44100 / 4 ? early : late, std::abs(out->Sample(i, 0)));
    EXPECT_GT(early, 0.8f);
    EXPECT_EQ(late, 0.0f);
}

}  // namespace
}  // namespace kezo::platform
