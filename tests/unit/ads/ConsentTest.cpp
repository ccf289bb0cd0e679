// The consent gate: one refresh per sequence, every caller answered once and in order, a refresh
// that never answers is given up after 15 s of unscaled time, and an open form holds everyone.
#include <vector>

#include "platform/ads/ConsentSdk.h"
#include "platform/input/Input.h"
#include "unit/ads/AdsFixture.h"

namespace kezo::testing {
namespace {

using namespace platform;

// Each test scripts a simulated consent service through an AdProfile, or leaves the fixture's own
// setup, then calls the shared ConsentManager and steps frames until its callbacks have run.
// Callbacks only count or record, so the checks are on how often, in what order and with which
// value callers were answered. Where a profile is used, Launch must come before the request it is
// meant to shape.
class ConsentTest : public AdsTest {};

TEST_F(ConsentTest, ConsentTwoCallersShareOneRefreshAndAnswerInOrder) {
    LogCapture log;
    // Each entry holds both the caller and its answer, so one comparison checks order and value
    // together.
    std::vector<std::string> answers;
    ConsentManager* manager = ConsentManager::Instance();
    manager->RequestConsentInfoUpdate(
        [&](bool can) { answers.push_back(std::string("first:") + (can ? "yes" : "no")); });
    Frames(3);
    manager->RequestConsentInfoUpdate(
        [&](bool can) { answers.push_back(std::string("second:") + (can ? "yes" : "no")); });
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 2; }, 5));
    EXPECT_EQ(answers, (std::vector<std::string>{"first:yes", "second:yes"}));
    EXPECT_EQ(ConsentSdk::updateCount(), 1);
    EXPECT_EQ(log.Count("[Consent] CanRequestAds = True"), 1);
    EXPECT_TRUE(manager->HasHandledConsent());
    EXPECT_FALSE(manager->running);

    // A request with no callback still starts a sequence; a reset asks the service again.
    manager->ResetConsent();
    // The flag drops at once on reset, so the wait below cannot pass on what the first sequence
    // left behind.
    EXPECT_FALSE(manager->HasHandledConsent());
    manager->RequestConsentInfoUpdate();
    EXPECT_TRUE(RunUntil([&] { return manager->HasHandledConsent(); }, 5));
    EXPECT_EQ(ConsentSdk::updateCount(), 2);
}

TEST_F(ConsentTest, ConsentRefreshThatNeverAnswersTimesOutInUnscaledTime) {
    // At time scale 0 scaled time stands still, so a limit counted in scaled time would never run
    // out.
    for (float timeScale : {1.0f, 0.0f}) {
        SCOPED_TRACE("time scale " + std::to_string(timeScale));
        AdProfile profile;
        profile.consent.updateNeverAnswers = true;
        Launch(profile);
        Time::SetTimeScale(timeScale);
        LogCapture log;
        int answered = 0;
        ConsentManager::Instance()->RequestConsentInfoUpdate([&](bool) { ++answered; });
        // The two runs bracket the 15 s limit: 14.8 s is still short of it, and 14.8 + 0.4 = 15.2
        // s is past it.
        Run(14.8f);
        EXPECT_EQ(answered, 0);
        Run(0.4f);
        EXPECT_EQ(answered, 1);
        EXPECT_FALSE(host->consentFormShowing());
        EXPECT_FALSE(log.Contains("[Consent] Update failed"));
    }
}

TEST_F(ConsentTest, ConsentOpenFormHoldsCallersUntilAnswered) {
    struct Case {
        bool accept;
        bool can;
    };
    for (Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.accept ? "accept" : "deny");
        AdProfile profile;
        profile.consent.region = "EEA";
        profile.consent.form = "wait";
        Launch(profile);
        // A kept answer outlives a Launch, as the end of this test shows, so the acceptance of the
        // first pass must be dropped before the second.
        ConsentSdk::Reset();
        std::vector<bool> answers;
        ConsentManager::Instance()->RequestConsentInfoUpdate([&](bool can) { answers.push_back(can); });
        // Four times the 15 s limit: the time-out covers the refresh, not a form that is already
        // open.
        Run(60);
        EXPECT_TRUE(host->consentFormShowing());
        EXPECT_TRUE(answers.empty()) << "a form left open answers nobody";
        // An input script's press on the button answers it, as a player's tap would.
        InputSystem* input = InputSystem::Install(*engine);
        input->Queue(InputEvent::MouseButton(0, host->consentButton(c.accept)->center(), 0, true));
        Frames(3);
        EXPECT_FALSE(host->consentFormShowing());
        EXPECT_EQ(answers, std::vector<bool>{c.can});
        EXPECT_EQ(ConsentManager::Instance()->IsPrivacyOptionsRequired(), true);
    }
    // The answer is kept: a later run can request ads before its own refresh answers.
    AdProfile eea;
    eea.consent.region = "EEA";
    Launch(eea);
    // The deny case has to stay last in the loop, and no reset may follow it, for this to read its
    // answer.
    EXPECT_FALSE(ConsentSdk::CanRequestAds()) << "the denial of the last run";
}

TEST_F(ConsentTest, ConsentRefreshErrorIsLoggedAndStillAnswers) {
    AdProfile profile;
    profile.consent.updateError = "Network unreachable.";
    Launch(profile);
    LogCapture log;
    int answered = 0;
    ConsentManager::Instance()->RequestConsentInfoUpdate([&](bool) { ++answered; });
    ASSERT_TRUE(RunUntil([&] { return answered == 1; }, 5));
    EXPECT_EQ(log.Count("[Consent] Update failed: Network unreachable."), 1);
}

TEST_F(ConsentTest, ConsentSecondManagerDestroysItselfAndTheFirstKeepsItsQueue) {
    ConsentManager* first = ConsentManager::Instance();
    int answered = 0;
    // Asked before the second manager exists, so a caller is already waiting when the duplicate
    // appears.
    first->RequestConsentInfoUpdate([&](bool) { ++answered; });
    GameObject* extra = GameObject::Create("Second");
    extra->AddComponent<ConsentManager>();
    Frames(2);
    EXPECT_EQ(FindObject("Second"), nullptr);
    EXPECT_EQ(ConsentManager::Instance(), first);
    EXPECT_TRUE(RunUntil([&] { return answered == 1; }, 5));
}

}  // namespace
}  // namespace kezo::testing
