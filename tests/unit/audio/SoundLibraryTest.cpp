/*
 * Holds the shipped sounds to measurable limits of loudness, length, attack, pitch movement and
 * channel count. The suite loads the AudioPlayer template once and indexes its AudioList by item
 * name; effects are looked up there, while music and interface sounds are loaded by their path.
 * The helpers work on the samples of the first channel, which turns a sharp hit or a rising whoosh
 * into a number to compare. The tests read the clips and play none of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "audio/AudioPlayer.h"
#include "audio/SFX_Clip.h"
#include "platform/audio/AudioClips.h"
#include "platform/core/GameObject.h"
#include "platform/core/Resources.h"

using namespace KEZO;
namespace kp = kezo::platform;

namespace {

// The shipped sound library: the "AudioPlayer" template that levels create and the sound files
// under assets/sounds, judged by what the player would hear.
// One engine for the suite: the library renders once.
class SoundLibrary : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        kp::AudioClips::Clear();
        engine_ = new kezo::testing::TestEngine();
        kp::GameObject* root = kp::Resources::LoadTemplate("AudioPlayer");
        // A missing template leaves the player null and the index empty; SetUp then stops each
        // test with a message before it uses either.
        player_ = root ? root->GetComponent<AudioPlayer>() : nullptr;
        // Items may share a name, so each name keeps a list. The entries point into the player's
        // own AudioList and are valid only as long as the template is loaded.
        if (player_)
            for (const AudioItem& item : player_->AudioList)
                items_[item.name].push_back(&item);
    }
    static void TearDownTestSuite() {
        // The pointers are dropped before the engine that keeps the template alive is deleted.
        items_.clear();
        player_ = nullptr;
        delete engine_;
        kp::AudioClips::Clear();
    }
    void SetUp() override { ASSERT_NE(player_, nullptr) << "the AudioPlayer template did not load"; }

    // Gives the first item of that name. An unknown name gives a shared default item, so callers
    // get a valid reference either way.
    static const AudioItem& Only(const std::string& name) {
        static const AudioItem none;
        auto it = items_.find(name);
        return it == items_.end() ? none : *it->second.front();
    }

    // The share of the clip's peak reached within the first `seconds`. At 48000 Hz, 0.005 seconds
    // are 240 frames; a shorter clip is read to its end. A silent clip divides 0 by 0, and the
    // resulting NaN fails the comparison in the test.
    static float EarlyPeakRatio(const kp::AudioClip& clip, double seconds) {
        float early = 0;
        const int64_t frames =
            std::min<int64_t>(clip.frameCount(), std::llround(seconds * clip.sampleRate()));
        for (int64_t f = 0; f < frames; ++f)
            early = std::max(early, std::abs(clip.Sample(f, 0)));
        return early / clip.Peak();
    }
    // Finds the first frame at which the first channel reaches the clip's peak. If it never does,
    // the result is 0, which fails the whoosh test's lower limit.
    static double SecondsToPeak(const kp::AudioClip& clip) {
        const float peak = clip.Peak();
        for (int64_t f = 0; f < clip.frameCount(); ++f)
            if (std::abs(clip.Sample(f, 0)) >= peak) return static_cast<double>(f) / clip.sampleRate();
        return 0;
    }
    // Zero crossings per second between two fractions of the clip: a rough centre of its spectrum.
    static double CrossingRate(const kp::AudioClip& clip, double from, double to) {
        const int64_t a = static_cast<int64_t>(from * clip.frameCount());
        const int64_t b = static_cast<int64_t>(to * clip.frameCount());
        int crossings = 0;
        // Starts at a + 1 because each frame is compared with the one before it. A change of sign
        // counts as one crossing, so a tone crosses twice per cycle.
        for (int64_t f = a + 1; f < b; ++f)
            crossings += (clip.Sample(f - 1, 0) < 0) != (clip.Sample(f, 0) < 0);
        // Scales the count to one second: 88 crossings in 4410 frames at 44100 Hz give 880, the
        // rate of a 440 Hz sine. The range must hold at least one frame, or this divides by zero.
        return crossings * clip.sampleRate() / static_cast<double>(b - a);
    }

    // Static because the test framework makes a new fixture object for each test, while the
    // rendered library has to last for the whole suite.
    static inline kezo::testing::TestEngine* engine_ = nullptr;
    static inline AudioPlayer* player_ = nullptr;
    static inline std::map<std::string, std::vector<const AudioItem*>> items_;
};

TEST_F(SoundLibrary, EveryEffectNameHasClipsThatSoundWithoutClipping) {
    std::vector<std::string> names;
    for (int i = 0; i < SFX_Clip_Count; ++i)
        names.push_back(ToString(static_cast<SFX_Clip>(i)));
    // The loop over the enum does not reach names given as plain text, so a new one is covered
    // only when it is added here.
    for (const char* freeText : {"PunchHit", "KickHit", "Diamond", "HealthPickup", "WeaponPickup",
                                 "CrateBreak", "BarrelBreak", "Door", "Victory"})
        names.push_back(freeText);
    for (const std::string& name : names) {
        // Must come before items_[name], which would otherwise insert an empty list into the index
        // that the whole suite shares.
        ASSERT_TRUE(items_.contains(name)) << name;
        for (const AudioItem* item : items_[name]) {
            ASSERT_FALSE(item->clip.empty()) << name;
            for (const kp::AudioClipPtr& clip : item->clip) {
                ASSERT_TRUE(clip && !clip->empty()) << name;
                // The lower limit rejects clips that are nearly silent, and the upper one keeps a
                // margin below full scale at 1.
                EXPECT_GT(clip->Peak(), 0.3f) << clip->name();
                EXPECT_LE(clip->Peak(), 0.9f) << clip->name();
                EXPECT_GT(item->volume, 0.0f) << name;
                EXPECT_LE(item->volume, 1.0f) << name;
            }
        }
    }
    EXPECT_TRUE(Only("FireLoop").loop);
    EXPECT_TRUE(Only("Music").loop);
    EXPECT_FALSE(Only("PunchHit").loop);
}

TEST_F(SoundLibrary, HitsAreShortWithASharpAttack) {
    for (const char* name :
         {"DefaultHit", "PunchHit", "KickHit", "HeavyHit", "GroundPunchHit", "DefendHit", "KnifeHit",
          "BaseballBatHit", "BaseballBatBreak", "BulletHit", "CrateHit", "DrumBarrelHit", "GunShot"}) {
        for (const kp::AudioClipPtr& clip : Only(name).clip) {
            EXPECT_LE(clip->length(), 0.6) << clip->name();
            // At least a quarter of the peak has to be there within 5 milliseconds; a sound that
            // fades in would fail.
            EXPECT_GE(EarlyPeakRatio(*clip, 0.005), 0.25f) << clip->name();
        }
    }
    // Plain punches are the shortest of all.
    for (const kp::AudioClipPtr& clip : Only("PunchHit").clip)
        EXPECT_LE(clip->length(), 0.15) << clip->name();
}

TEST_F(SoundLibrary, WhooshesAreNoiseSweptUpwardThatSwellsIn) {
    for (const kp::AudioClipPtr& clip : Only("Whoosh").clip) {
        EXPECT_GE(clip->length(), 0.15) << clip->name();
        EXPECT_LE(clip->length(), 0.5) << clip->name();
        // The opposite of the hits: the loudest point may not come before 40 milliseconds.
        EXPECT_GE(SecondsToPeak(*clip), 0.04) << clip->name();
        // In a whoosh of 0.3 seconds these windows cover 0.03 to 0.09 and 0.12 to 0.18 seconds.
        // With 2000 crossings per second in the first, the second needs more than 3000.
        const double early = CrossingRate(*clip, 0.1, 0.3);
        const double middle = CrossingRate(*clip, 0.4, 0.6);
        EXPECT_GT(early, 1000) << clip->name();  // noise, not a tone
        EXPECT_GT(middle, 1.5 * early) << clip->name();
    }
}

TEST_F(SoundLibrary, MenuAndLevelMusicAreDistinctStereoLoops) {
    std::set<long> lengths;
    for (const char* name : {"music/menu", "music/street", "music/yard", "music/dock", "music/boss"}) {
        kp::AudioClipPtr clip = kp::AudioClips::Load(name);
        ASSERT_TRUE(clip && !clip->empty()) << name;
        EXPECT_EQ(clip->channels(), 2) << name;
        EXPECT_GE(clip->length(), 8.0) << name;
        EXPECT_LE(clip->Peak(), 0.9f) << name;
        // A single loud sample would satisfy a peak check, so the average level is tested as well.
        EXPECT_GE(clip->Rms(), 0.05f) << name;
        // Lengths are kept in whole milliseconds. Two tracks of equal length would fall together
        // in the set and leave fewer than five.
        lengths.insert(std::lround(clip->length() * 1000));
    }
    EXPECT_EQ(lengths.size(), 5u);  // eight bars each at a tempo of its own
}

TEST_F(SoundLibrary, TheInterfaceSlotSoundsExist) {
    const char* slots[] = {"ui/button_start",  "ui/button", "ui/squish",   "ui/not_enough_coin",
                           "ui/char_select",   "ui/tab",    "ui/purchase", "ui/double_click",
                           "weapon/gun_empty", "prop/door", "ui/victory"};
    for (const char* name : slots) {
        std::string error;
        // TryLoad hands back the reason for a failure, which the ASSERT then prints with the test
        // result.
        kp::AudioClipPtr clip = kp::AudioClips::TryLoad(name, &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_LE(clip->length(), 3.0) << name;
        EXPECT_LE(clip->Peak(), 0.9f) << name;
    }
}

TEST_F(SoundLibrary, EverySoundFileIsValid) {
    // Covers the files that no other test names. Comparing with an empty list makes a failure
    // print the problems found.
    EXPECT_EQ(kp::AudioClips::Validate(kp::Resources::AssetPath("sounds")), std::vector<std::string>{});
}

}  // namespace
