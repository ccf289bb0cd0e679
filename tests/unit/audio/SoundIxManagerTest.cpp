/*
 * Checks which clips an Ix_SoundManager starts and when, and separately that the SFX_Clip values
 * and their names match in both directions. The fixture writes three short sounds, starts an
 * engine on that folder with a null audio device and counts the starts the device records, so no
 * sound hardware is involved. Make builds a manager in code, and the tests then call its methods
 * and advance engine time. The clip cache is shared between tests, so it is cleared before and
 * after each engine.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TestSupport.h"
#include "audio/Ix_SoundManager.h"
#include "audio/SFX_Clip.h"
#include "platform/audio/AudioClips.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"

using namespace KEZO;
namespace kp = kezo::platform;

namespace {

// Three clips ("cue", "idle", "tune") in a scratch assets folder and an Ix_SoundManager whose
// three sources sit on their own objects.
class SoundIxManager : public ::testing::Test {
  protected:
    SoundIxManager() {
        for (const char* name : {"cue", "idle", "tune"})
            assets_.Write(std::string("sounds/") + name + ".sound.json",
                          R"({"voices": [{"wave": "sine", "frequency": 440, "duration": 0.2}]})");
        // Cleared before anything loads, so that a clip cached from another assets folder cannot
        // answer to one of these names.
        kp::AudioClips::Clear();
        engine_ = std::make_unique<kezo::testing::TestEngine>(assets_.str());
        kp::AudioSystem::Install(*engine_->engine, kp::AudioDeviceOptions{"null", "", 44100});
    }
    ~SoundIxManager() override {
        // The engine goes first, because its audio sources still refer to clips from the cache.
        engine_.reset();
        kp::AudioClips::Clear();
    }
    kp::AudioSource* Source(const char* name, bool playOnAwake = false) {
        auto* s = kp::GameObject::Create(name)->AddComponent<kp::AudioSource>();
        s->playOnAwake = playOnAwake;
        return s;
    }
    Ix_SoundManager* Make(bool musicPlaysOnStart = true) {
        kp::GameObject* g = kp::GameObject::Create("Ix_SoundManager");
        // The object stays inactive while the fields are filled in, so the manager wakes at
        // SetActive(true) with its sources and clips in place.
        g->SetActive(false);
        auto* m = g->AddComponent<Ix_SoundManager>();
        m->AuSource = Source("Au");
        m->MusicSource = Source("Music", musicPlaysOnStart);
        m->LoopSource = Source("Loop");
        m->LoopSource->loop = true;
        // Two entries on purpose: indices 0 and 1 can be played, and index 2 is the missing one in
        // the effects test.
        m->audioClips = {kp::AudioClips::Load("cue"), kp::AudioClips::Load("idle")};
        m->musicClips = {kp::AudioClips::Load("tune")};
        m->Ghost_Start = {kp::AudioClips::Load("cue")};
        m->Ghost_Idle = {kp::AudioClips::Load("idle")};
        g->SetActive(true);
        // One step lets the manager's start code run, which is where it picks its music clip.
        engine_->engine->Step();
        return m;
    }
    // Counts all starts since the device was installed, whether or not the clip still plays, so
    // the numbers a test expects add up over its course.
    int Starts(const std::string& clip) {
        int n = 0;
        for (const auto& s : kp::AudioSystem::Get()->device().starts())
            n += s.clip == clip;
        return n;
    }

    kezo::testing::TempDir assets_;
    std::unique_ptr<kezo::testing::TestEngine> engine_;
};

TEST_F(SoundIxManager, StartPicksAMusicClipAndPlaysItOnlyWhenTheSourcePlaysOnStart) {
    for (bool playsOnStart : {true, false}) {
        Ix_SoundManager* m = Make(playsOnStart);
        // The second round makes another manager without destroying the first, and the instance
        // must then be the newer one.
        EXPECT_EQ(Ix_SoundManager::instance.get(), m);
        ASSERT_TRUE(m->MusicSource->clip);
        // musicClips holds a single entry, so the pick is known whatever way it is made.
        EXPECT_EQ(m->MusicSource->clip->name(), "tune");
        EXPECT_EQ(m->MusicSource->isPlaying(), playsOnStart);
    }
}

TEST_F(SoundIxManager, TheAmbientCueComesBackEveryTenSecondsUntilItIsStopped) {
    Ix_SoundManager* m = Make();
    m->soundGhost(true);
    EXPECT_EQ(m->LoopSource->clip->name(), "idle");
    EXPECT_TRUE(m->LoopSource->isPlaying());
    EXPECT_EQ(Starts("cue"), 1);
    // The cue sounds at 0, 10 and 20 seconds. The checks fall at 9.9, 10.1 and 20.1, just before
    // the second cue and just after the second and third.
    engine_->engine->RunFor(9.9f);
    EXPECT_EQ(Starts("cue"), 1);
    engine_->engine->RunFor(0.2f);
    EXPECT_EQ(Starts("cue"), 2);
    engine_->engine->RunFor(10.0f);
    EXPECT_EQ(Starts("cue"), 3);

    m->soundGhost(false);
    EXPECT_FALSE(m->LoopSource->isPlaying());
    EXPECT_FALSE(m->AuSource->isPlaying());
    // The next cue would be due at 30 seconds and this run ends at 30.6, so a timer left running
    // would show as a fourth start.
    engine_->engine->RunFor(10.5f);
    EXPECT_EQ(Starts("cue"), 3);
}

TEST_F(SoundIxManager, DisablingTheManagerStopsTheAmbience) {
    Ix_SoundManager* m = Make();
    m->soundGhost(true);
    m->SetEnabled(false);
    EXPECT_FALSE(m->LoopSource->isPlaying());
    // Longer than one period, to show that disabling the component ends the repeating cue as well
    // as the loop.
    engine_->engine->RunFor(10.5f);
    EXPECT_EQ(Starts("cue"), 1);
}

TEST_F(SoundIxManager, EffectsPlayByIndexAndAMissingIndexIsLogged) {
    Ix_SoundManager* m = Make();
    // Between them these two calls play both entries of audioClips, one start each.
    m->soundMerge();
    m->soundCheering();
    EXPECT_EQ(Starts("cue"), 1);
    EXPECT_EQ(Starts("idle"), 1);
    kp::LogCapture log;
    // Asks for index 2, one past the last clip, which must give a log line and leave the manager
    // usable.
    m->soundClick();
    EXPECT_EQ(log.Count("Ix_SoundManager: no clip at index 2 of audioClips"), 1);
    m->music_Enable(false);
    EXPECT_FALSE(m->MusicSource->enabled());
}

// A record with an effect field, as enemy templates carry one.
struct EffectField {
    SFX_Clip sfx = SFX_Clip::DefaultHit;
    static void Reflect(kp::RecordBuilder<EffectField>& r) { r.Field("sfx", &EffectField::sfx); }
};

TEST(SoundEffectNames, EveryValueHasItsOwnNameAndFieldsReadThem) {
    // A set drops duplicates, so its size equals SFX_Clip_Count only if no two values share a
    // name.
    std::set<std::string> names;
    for (int i = 0; i < SFX_Clip_Count; ++i)
        names.insert(ToString(static_cast<SFX_Clip>(i)));
    EXPECT_EQ(static_cast<int>(names.size()), SFX_Clip_Count);
    EXPECT_FALSE(names.contains(std::to_string(SFX_Clip_Count - 1)));  // every value is named

    const struct {
        SFX_Clip value;
        const char* name;
    } cases[] = {{SFX_Clip::DefaultHit, "DefaultHit"},
                 {SFX_Clip::Whoosh, "Whoosh"},
                 {SFX_Clip::Player_Ahh_F, "Player_Ahh_F"},
                 {SFX_Clip::EnemyDeath_Zombie, "EnemyDeath_Zombie"},
                 {SFX_Clip::BaseballBatBreak, "BaseballBatBreak"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ToString(c.value), c.name);
        kp::JsonDocument doc;
        ASSERT_TRUE(doc.Parse(std::string(R"({"sfx": ")") + c.name + "\"}", nullptr));
        // The field starts as DefaultHit, so the other four cases show that the name was really
        // read back into its value.
        EffectField field;
        kp::LoadContext ctx;
        ASSERT_TRUE(kp::ReadRecord(field, doc.root(), ctx)) << ctx.error();
        EXPECT_EQ(field.sfx, c.value);
    }
    // Pins two numbers, so that a value inserted or removed ahead of them in the enum is noticed.
    EXPECT_EQ(static_cast<int>(SFX_Clip::BaseballBatBreak), 42);
    EXPECT_EQ(static_cast<int>(SFX_Clip::Player_Ahh_F), 24);
}

}  // namespace
