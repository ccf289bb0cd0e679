/*
 * Drives the level audio player and its static front on a headless engine, then checks what the
 * audio device recorded. A test builds a player from items, asks for sounds by name, and steps the
 * engine so that sources start, throttles expire and finished objects go. Results are read from
 * three places: the device's list of starts, the AudioSource components in the scene, and the
 * captured log. The published player pointer, the clip store and the GLOBAL_VALUE volumes are
 * static, so a test sets the volumes it depends on before it creates its player.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "audio/AudioPlayer.h"
#include "audio/GlobalAudioPlayer.h"
#include "audio/PlaySFXOnStart.h"
#include "data/GLOBAL_VALUE.h"
#include "platform/audio/AudioClips.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "world/TimeToLive.h"

using namespace KEZO;
namespace kp = kezo::platform;

namespace {

// A scratch assets folder with two tones ("short" 0.25 s, "long" 0.5 s) and the settings asset,
// a headless engine on the null audio backend, and a level audio player built from items.
class SoundPlayer : public ::testing::Test {
  protected:
    // The assets are on disk before the engine opens their folder, and the engine exists before
    // the audio system is installed on it.
    SoundPlayer() {
        // The length of a tone is its duration plus its release: 0.24 + 0.01 = 0.25 s here and
        // 0.49 + 0.01 = 0.5 s for the other. The lifetime and looping tests count on these sums.
        assets_.Write(
            "sounds/short.sound.json",
            R"({"voices": [{"wave": "sine", "frequency": 660, "duration": 0.24, "envelope": {"release": 0.01}}]})");
        assets_.Write(
            "sounds/long.sound.json",
            R"({"voices": [{"wave": "sine", "frequency": 330, "duration": 0.49, "envelope": {"release": 0.01}}]})");
        assets_.Write("data/GameSettings.json", R"({"MusicVolume": 0.7, "SFXVolume": 0.9})");
        // The clip store is static, so it is emptied here and again in the destructor to keep
        // clips from passing between tests.
        kp::AudioClips::Clear();
        engine_ = std::make_unique<kezo::testing::TestEngine>(assets_.str());
        kp::AudioSystem::Install(*engine_->engine, kp::AudioDeviceOptions{"null", "", 44100});
    }
    // The engine goes down first, while its assets folder still exists. The static player pointer
    // is then nulled by hand, because the test of the front without a player needs to start with
    // none.
    ~SoundPlayer() override {
        engine_.reset();
        GlobalAudioPlayer::audioPlayer = nullptr;
        kp::AudioClips::Clear();
    }

    // Clips are given by bare name and loaded at once, so this works only after the fixture has
    // written the sound files and built the engine. The default minTime of 0 leaves repeated calls
    // unthrottled.
    static AudioItem Item(std::string name, std::vector<std::string> clips, float volume = 1.0f,
                          bool loop = false, float minTime = 0.0f) {
        AudioItem item;
        item.name = std::move(name);
        item.volume = volume;
        item.loop = loop;
        item.MinTimeBetweenCall = minTime;
        for (const auto& c : clips)
            item.clip.push_back(kp::AudioClips::Load(c));
        return item;
    }
    // The level's audio player, awake and started.
    AudioPlayer* MakePlayer(std::vector<AudioItem> items, kp::Transform* parent = nullptr) {
        // The AudioSource is added before the AudioPlayer, which ends up holding it as its own
        // source. AudioList is filled before the Step, so the player has its items by the time the
        // first frame has run.
        kp::GameObject* g = kp::GameObject::Create("AudioPlayer");
        if (parent) g->transform()->SetParent(parent);
        auto* source = g->AddComponent<kp::AudioSource>();
        // Keeps the source from starting by itself, which would add to the starts that tests
        // count.
        source->playOnAwake = false;
        source->outputGroup = "SFX";
        auto* player = g->AddComponent<AudioPlayer>();
        player->AudioList = std::move(items);
        engine_->engine->Step();
        return player;
    }
    // Looked up on every call instead of being kept, because the distance test installs a new
    // device for each case.
    kp::AudioDevice& Device() { return kp::AudioSystem::Get()->device(); }
    // Keeps the order in which the device recorded the starts, so a test can compare the sequence
    // as well as the set.
    std::vector<std::string> StartedClips() {
        std::vector<std::string> names;
        for (const auto& s : Device().starts())
            names.push_back(s.clip);
        return names;
    }
    // An object already asked to be destroyed no longer counts, even if the engine still lists it.
    int CountObjects(const std::string& name) {
        int n = 0;
        for (kp::GameObject* g : kp::AllGameObjects(true))
            if (g->name() == name && !g->destroyRequested()) ++n;
        return n;
    }

    // Declared before engine_, so the folder is destroyed after the engine.
    kezo::testing::TempDir assets_;
    std::unique_ptr<kezo::testing::TestEngine> engine_;
};

TEST_F(SoundPlayer, CreationPublishesThePlayerAndTakesTheSettingsVolumes) {
    // Set before the player is created, since creation copies it to the source. The source gets
    // the plain 0.6, not 0.6 * 0.9: the effects volume comes in only when an effect is played.
    GLOBAL_VALUE::Volume_Voice(0.6f);
    AudioPlayer* player = MakePlayer({});
    EXPECT_EQ(GlobalAudioPlayer::audioPlayer.get(), player);
    EXPECT_EQ(player->source.get(), player->GetComponent<kp::AudioSource>());
    EXPECT_FLOAT_EQ(player->musicVolume, 0.7f);
    EXPECT_FLOAT_EQ(player->sfxVolume, 0.9f);
    EXPECT_FLOAT_EQ(player->source->volume, 0.6f);
}

TEST_F(SoundPlayer, WithoutTheSettingsAssetTheBaseVolumesStayFull) {
    // The settings are read when the player is created, so deleting the file after the engine is
    // up is early enough.
    std::filesystem::remove(assets_.path() / "data/GameSettings.json");
    // Echo is a global switch, so it is off only around the creation and is turned on again before
    // the checks.
    kp::Log::SetEcho(false);
    AudioPlayer* player = MakePlayer({});
    kp::Log::SetEcho(true);
    EXPECT_FLOAT_EQ(player->musicVolume, 1.0f);
    EXPECT_FLOAT_EQ(player->sfxVolume, 1.0f);
}

TEST_F(SoundPlayer, TwoItemsWithOneNameBothPlayAndTheLastKeepsItsVolumeAndLoop) {
    GLOBAL_VALUE::Volume_Voice(0.5f);
    AudioPlayer* player = MakePlayer(
        {Item("Hit", {"short"}, 0.4f, false), Item("Other", {"long"}), Item("Hit", {"long"}, 0.8f, true)});
    Device().ClearStarts();
    // Both matching items start on the player's one source, in list order. Each match sets the
    // source's volume and loop, so the last one stands: 0.8 * 0.9 * 0.5 = 0.36 and looping, with
    // the 0.4 of the first item overwritten.
    player->playSFX("Hit");
    EXPECT_EQ(StartedClips(), (std::vector<std::string>{"short", "long"}));
    EXPECT_FLOAT_EQ(player->source->volume, 0.8f * 0.9f * 0.5f);
    EXPECT_TRUE(player->source->loop);
    EXPECT_EQ(player->source->voices().size(), 2u);
}

TEST_F(SoundPlayer, MinTimeBetweenCallSilencesASecondPositionalRequestWithoutALog) {
    MakePlayer({Item("Step", {"short"}, 1.0f, false, 0.2f)});
    Device().ClearStarts();
    kp::LogCapture log;
    GlobalAudioPlayer::PlaySFXAtPosition("Step", kp::Vec3(1, 0, 0));
    // The second request comes 0.1 s after the first, inside the 0.2 s limit, and is dropped. The
    // third comes 0.15 s after the dropped one and still plays, so the time is counted from the
    // last sound that played, not from the last request.
    engine_->engine->RunFor(0.1f);
    GlobalAudioPlayer::PlaySFXAtPosition("Step", kp::Vec3(2, 0, 0));
    EXPECT_EQ(Device().starts().size(), 1u);
    EXPECT_TRUE(log.Lines().empty());
    engine_->engine->RunFor(0.15f);  // 0.25 s after the first: allowed again
    GlobalAudioPlayer::PlaySFXAtPosition("Step", kp::Vec3(3, 0, 0));
    EXPECT_EQ(Device().starts().size(), 2u);
}

TEST_F(SoundPlayer, APositionalSoundIsA3DObjectAtThePlaceUnderTheRootOfThePlayer) {
    kp::GameObject* level = kp::GameObject::Create("Level");
    MakePlayer({Item("Crash", {"short"})}, level->transform());
    kp::GameObject* unit = kp::GameObject::Create("Unit");
    // Without a parent the sound goes under the root above the player, here Level; a given parent
    // takes its place. Looking under the expected parent keeps the second case from finding the
    // first case's object.
    const struct {
        kp::Transform* parent;
        kp::Transform* expected;
    } cases[] = {{nullptr, level->transform()}, {unit->transform(), unit->transform()}};
    for (const auto& c : cases) {
        const kp::Vec3 at(4, 1, -2);
        if (c.parent)
            GlobalAudioPlayer::PlaySFXAtPosition("Crash", at, c.parent);
        else
            GlobalAudioPlayer::PlaySFXAtPosition("Crash", at);
        kp::Transform* sound = c.expected->Find("Crash");
        ASSERT_NE(sound, nullptr);
        auto* voice = sound->GetComponent<kp::AudioSource>();
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(sound->position(), at);
        EXPECT_FLOAT_EQ(voice->spatialBlend, 1.0f);
        // Up to this distance the effect is heard at full strength, which the listener test below
        // checks by ear.
        EXPECT_FLOAT_EQ(voice->minDistance, 4.0f);
        EXPECT_EQ(voice->outputGroup, "SFX");
        EXPECT_TRUE(voice->isPlaying());
        EXPECT_EQ(Device().starts().back().position, at);
    }
}

TEST_F(SoundPlayer, AOneShotObjectGoesAfterItsClipAndALoopingOneStaysWithItsParent) {
    kp::GameObject* parent = kp::GameObject::Create("Barrel");
    MakePlayer({Item("Bang", {"short"}, 1.0f, false), Item("Fire", {"short"}, 1.0f, true)});
    const struct {
        const char* name;
        int afterClip;  // objects left once the 0.25 s clip has run twice over
    } cases[] = {{"Bang", 0}, {"Fire", 1}};
    for (const auto& c : cases) {
        GlobalAudioPlayer::PlaySFXAtPosition(c.name, kp::Vec3(0), parent->transform());
        // Only a sound that does not loop gets a TimeToLive, set to the clip's length.
        auto* lifetime = parent->transform()->Find(c.name)->GetComponent<TimeToLive>();
        EXPECT_EQ(lifetime != nullptr, c.afterClip == 0) << c.name;
        if (lifetime) {
            EXPECT_NEAR(lifetime->LifeTime, 0.25f, 1e-4f);
        }
        // The checks fall at 0.2 s, before the 0.25 s clip ends, and at 0.5 s, well after it. The
        // one-shot object is there for the first and gone for the second, while the looping one
        // passes both.
        engine_->engine->RunFor(0.2f);
        EXPECT_EQ(CountObjects(c.name), 1) << c.name;
        engine_->engine->RunFor(0.3f);
        EXPECT_EQ(CountObjects(c.name), c.afterClip) << c.name;
    }
    kp::Transform* fire = parent->transform()->Find("Fire");
    ASSERT_NE(fire, nullptr);
    EXPECT_TRUE(fire->GetComponent<kp::AudioSource>()->isPlaying());
    // A looping sound has no lifetime of its own, so it ends with its parent: one frame later both
    // the object and its voice are gone.
    kp::Destroy(parent);
    engine_->engine->Step();
    EXPECT_EQ(CountObjects("Fire"), 0);
    EXPECT_EQ(Device().playingCount(), 0);
}

TEST_F(SoundPlayer, EffectsPlayAtItemVolumeTimesSfxVolumeTimesTheStoredVoiceVolume) {
    GLOBAL_VALUE::Volume_Voice(0.5f);
    // The expected level on both paths is 1.0 * 0.9 * 0.5 = 0.45. The 0.5 s clip is used so that
    // the voice is still sounding when its settings are read a frame later.
    AudioPlayer* player = MakePlayer({Item("Punch", {"long"}, 1.0f)});
    const struct {
        const char* path;
        bool positional;
    } cases[] = {{"flat", false}, {"positional", true}};
    for (const auto& c : cases) {
        if (c.positional)
            GlobalAudioPlayer::PlaySFXAtPosition("Punch", kp::Vec3(0));
        else
            GlobalAudioPlayer::PlaySFX("Punch");
        engine_->engine->Step();  // the sources push their volume to the voices every frame
        const kp::VoiceId id = Device().starts().back().id;
        ASSERT_NE(Device().settings(id), nullptr) << c.path;
        EXPECT_NEAR(Device().settings(id)->volume, 0.45f, 1e-6f) << c.path;
    }
    // The positional sound has its own source, so the player's source keeps the level the flat
    // call gave it.
    EXPECT_NEAR(player->source->volume, 0.45f, 1e-6f);
}

TEST_F(SoundPlayer, AMissingNameIsLoggedAndNothingPlays) {
    AudioPlayer* player = MakePlayer({Item("Hit", {"short"})});
    Device().ClearStarts();
    kp::LogCapture log;
    // The flat and the positional path each report the unknown name, hence two lines.
    player->playSFX("Nope");
    player->playSFXAtPosition("Nope", kp::Vec3(0));
    EXPECT_EQ(log.Count("no sfx found with name: Nope"), 2);
    EXPECT_TRUE(Device().starts().empty());
}

TEST_F(SoundPlayer, TheStaticFrontPlaysNothingWithoutAPlayerOrWithAnEmptyName) {
    kp::LogCapture log;
    // No player has been published yet, so these three calls find a null pointer and return
    // without a sound or a log line.
    GlobalAudioPlayer::PlaySFX("Hit");
    GlobalAudioPlayer::PlaySFXAtPosition("Hit", kp::Vec3(0));
    GlobalAudioPlayer::PlayMusic("Hit");
    MakePlayer({Item("Hit", {"short"})});
    Device().ClearStarts();
    // An empty name is dropped silently even with a player present, unlike an unknown name, which
    // is logged.
    GlobalAudioPlayer::PlaySFX("");
    GlobalAudioPlayer::PlaySFXAtPosition("", kp::Vec3(0));
    GlobalAudioPlayer::PlaySFXAtPosition("", kp::Vec3(0), nullptr);
    GlobalAudioPlayer::PlayMusic("");
    EXPECT_TRUE(Device().starts().empty());
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(CountObjects("Music"), 0);
}

TEST_F(SoundPlayer, EachMusicCallLoopsTheFirstClipInANewMusicObject) {
    GLOBAL_VALUE::Volume_Music(0.5f);
    AudioPlayer* player = MakePlayer({Item("Theme", {"long", "short"}, 0.8f)});
    // The second call does not replace or reuse the first: each makes its own object. The level is
    // 0.8 * 0.7 * 0.5 = 0.28, using the music volume where effects use sfxVolume.
    player->playMusic("Theme");
    player->playMusic("Theme");
    std::vector<kp::AudioSource*> music;
    for (kp::GameObject* g : kp::AllGameObjects())
        if (g->name() == "Music") music.push_back(g->GetComponent<kp::AudioSource>());
    ASSERT_EQ(music.size(), 2u);
    for (kp::AudioSource* m : music) {
        EXPECT_EQ(m->clip->name(), "long");
        EXPECT_TRUE(m->loop);
        EXPECT_FLOAT_EQ(m->volume, 0.8f * 0.7f * 0.5f);
        EXPECT_TRUE(m->isPlaying());
    }
    engine_->engine->RunFor(1.2f);  // past two lengths of the clip: still sounding
    EXPECT_TRUE(music[0]->isPlaying());
}

TEST_F(SoundPlayer, APositionalEffectIsHeardFullWithinFourUnitsAndFaintFarAway) {
    kp::GameObject* ear = kp::GameObject::Create("Main Camera");
    ear->AddComponent<kp::AudioListener>();
    MakePlayer({Item("Punch", {"short"})});
    // The two peak ranges do not overlap, so the test tells near from far without fixing the exact
    // falloff curve.
    const struct {
        float distance;
        float minPeak, maxPeak;
    } cases[] = {{3.0f, 0.5f, 0.9f}, {40.0f, 0.02f, 0.15f}};
    for (const auto& c : cases) {
        const std::string wav = (assets_.path() / ("heard-" + std::to_string(c.distance) + ".wav")).string();
        // Replaces the null device with one that records to a file, a separate one for each
        // distance. The player stays as it is and sounds through the new device.
        kp::AudioSystem::Install(*engine_->engine, kp::AudioDeviceOptions{"wave", wav, 44100});
        GlobalAudioPlayer::PlaySFXAtPosition("Punch", kp::Vec3(0, 0, c.distance));
        engine_->engine->RunFor(0.4f);
        // The recording is closed before it is read back, so the file is complete. The cast to a
        // reference throws if another kind of device is installed.
        dynamic_cast<kp::WaveAudioDevice&>(Device()).Close();
        std::string error;
        auto heard = kp::ReadWavFile(wav, &error);
        ASSERT_TRUE(heard) << error;
        EXPECT_GE(heard->Peak(), c.minPeak) << c.distance;
        EXPECT_LE(heard->Peak(), c.maxPeak) << c.distance;
    }
}

TEST_F(SoundPlayer, PlaySFXOnStartPlaysAtTheObjectsPositionWhenFirstActive) {
    MakePlayer({Item("Boom", {"short"})});
    Device().ClearStarts();
    kp::GameObject* g = kp::GameObject::Create("Explosion");
    // Kept inactive while its position and sfx are filled in, so the component cannot start with
    // an empty name. The first Step shows that an inactive object plays nothing.
    g->SetActive(false);
    g->transform()->SetPosition(kp::Vec3(3, 0, 1));
    g->AddComponent<PlaySFXOnStart>()->sfx = "Boom";
    engine_->engine->Step();
    EXPECT_TRUE(Device().starts().empty());
    g->SetActive(true);
    engine_->engine->Step();
    ASSERT_EQ(Device().starts().size(), 1u);
    EXPECT_EQ(Device().starts()[0].position, kp::Vec3(3, 0, 1));
    EXPECT_FLOAT_EQ(Device().starts()[0].spatialBlend, 1.0f);
}

}  // namespace
