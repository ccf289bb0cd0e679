/*
 * Runs the consent flow on the ad host's timers and keeps its outcome under three persistent-store
 * keys. Update settles the region, waits out the latency, then writes the status and the privacy
 * requirement. The two show methods go by those stored values, so a refresh must have succeeded,
 * in this run or an earlier one, before a form can open. ShowForm records the answer that
 * CanRequestAds checks, and results go back to callers through Answer.
 */
#include "platform/ads/ConsentSdk.h"

#include "platform/ads/AdsSystem.h"
#include "platform/store/PersistentStore.h"

namespace kezo::platform {
namespace {

// Store keys of the service's own answers (kept apart from the game's keys by the prefix).
constexpr const char* kStatusKey = "ConsentSdk.status";
constexpr const char* kAnswerKey = "ConsentSdk.answer";  // 1 accepted, 2 denied
constexpr const char* kPrivacyKey = "ConsentSdk.privacyOptions";

// Lives in the ad host, so the count and parameters start afresh with a new engine, while the
// answers in the store stay.
struct ConsentState {
    int updates = 0;
    ConsentRequestParameters last;
};

// Get() gives nullptr without an engine, so code that comes through here needs a current one.
AdsSystem& Host() {
    return *AdsSystem::Get();
}

void Answer(const ConsentSdk::Callback& callback, std::optional<ConsentError> error) {
    Host().Raise([callback, error] {
        if (callback) callback(error);
    });
}

// Puts the form up; the profile answers it after its latency unless a click must.
void ShowForm(ConsentSdk::Callback onDismissed) {
    AdsSystem& host = Host();
    ConsentFormSpec showing;
    // Answer and status are stored before the callback is raised, so a caller that checks
    // CanRequestAds() in it sees the new choice.
    showing.onAnswer = [onDismissed](bool accepted) {
        Prefs::SetInt(kAnswerKey, accepted ? 1 : 2);
        Prefs::SetInt(kStatusKey, static_cast<int>(ConsentStatus::Obtained));
        Answer(onDismissed, std::nullopt);
    };
    if (!host.ShowConsentForm(std::move(showing))) {
        Answer(onDismissed, ConsentError{"A consent form is already showing."});
        return;
    }
    const ConsentProfile& p = host.profile().consent;
    if (p.form == "wait") return;
    // A form setting other than "wait" and "accept" counts as a denial.
    bool accept = p.form == "accept";
    host.After(p.formLatency, [accept] { Host().AnswerConsentForm(accept); });
}

}  // namespace

void ConsentSdk::Update(const ConsentRequestParameters& parameters, Callback onDone) {
    AdsSystem& host = Host();
    ConsentState& st = host.State<ConsentState>();
    st.updates += 1;
    st.last = parameters;
    const ConsentProfile& p = host.profile().consent;
    // The request is already counted and its parameters kept, so tests can observe a refresh that
    // gets no answer.
    if (p.updateNeverAnswers) return;
    bool eea = p.region == "EEA";
    // A debug geography of EEA or NotEEA overrides the profile's region; Disabled leaves it alone.
    // The region is fixed now, while the error and privacy settings are read when the timer fires.
    if (parameters.debugSettings) {
        if (parameters.debugSettings->geography == ConsentDebugSettings::Geography::EEA) eea = true;
        if (parameters.debugSettings->geography == ConsentDebugSettings::Geography::NotEEA) eea = false;
    }
    host.After(p.updateLatency, [onDone, eea] {
        const ConsentProfile& profile = Host().profile().consent;
        // A failed refresh leaves the stored status untouched, so an acceptance from an earlier
        // run still counts.
        if (!profile.updateError.empty()) {
            Answer(onDone, ConsentError{profile.updateError});
            return;
        }
        // A stored denial counts as an answer too: in the EEA a 2 gives Obtained, so no form is
        // required again, yet CanRequestAds() stays false.
        ConsentStatus status = !eea                        ? ConsentStatus::NotRequired
                               : Prefs::HasKey(kAnswerKey) ? ConsentStatus::Obtained
                                                           : ConsentStatus::Required;
        Prefs::SetInt(kStatusKey, static_cast<int>(status));
        bool privacy = eea || profile.privacyOptions;
        Prefs::SetInt(kPrivacyKey, static_cast<int>(privacy ? PrivacyOptionsRequirement::Required
                                                            : PrivacyOptionsRequirement::NotRequired));
        Answer(onDone, std::nullopt);
    });
}

void ConsentSdk::LoadAndShowConsentFormIfRequired(Callback onDismissed) {
    const ConsentProfile& p = Host().profile().consent;
    // Unknown also ends here, without form or error, as when no refresh has succeeded yet.
    if (status() != ConsentStatus::Required) {
        Answer(onDismissed, std::nullopt);
        return;
    }
    if (!p.formError.empty()) {
        // Copied because the timer fires later, when the profile may have been replaced.
        std::string message = p.formError;
        Host().After(0.1, [onDismissed, message] { Answer(onDismissed, ConsentError{message}); });
        return;
    }
    ShowForm(onDismissed);
}

ConsentStatus ConsentSdk::status() {
    int value = Prefs::GetInt(kStatusKey, 0);
    // A missing key reads as 0, and a number outside the enum's range also becomes Unknown instead
    // of being cast.
    return value >= 0 && value <= 3 ? static_cast<ConsentStatus>(value) : ConsentStatus::Unknown;
}

bool ConsentSdk::CanRequestAds() {
    ConsentStatus s = status();
    return s == ConsentStatus::NotRequired ||
           (s == ConsentStatus::Obtained && Prefs::GetInt(kAnswerKey, 0) == 1);
}

PrivacyOptionsRequirement ConsentSdk::privacyOptionsRequirement() {
    int value = Prefs::GetInt(kPrivacyKey, 0);
    return value >= 0 && value <= 2 ? static_cast<PrivacyOptionsRequirement>(value)
                                    : PrivacyOptionsRequirement::Unknown;
}

// A new answer overwrites the old one: accepting here after a denial turns the stored 2 into 1,
// and CanRequestAds() becomes true.
void ConsentSdk::ShowPrivacyOptionsForm(Callback onDismissed) {
    const ConsentProfile& p = Host().profile().consent;
    if (privacyOptionsRequirement() != PrivacyOptionsRequirement::Required) {
        Answer(onDismissed, ConsentError{"The privacy options form is not required."});
        return;
    }
    if (!p.formError.empty()) {
        Answer(onDismissed, ConsentError{p.formError});
        return;
    }
    ShowForm(onDismissed);
}

// The update count and last parameters stay. With the keys gone, both status() and
// privacyOptionsRequirement() read Unknown.
void ConsentSdk::Reset() {
    Prefs::DeleteKey(kStatusKey);
    Prefs::DeleteKey(kAnswerKey);
    Prefs::DeleteKey(kPrivacyKey);
}

int ConsentSdk::updateCount() {
    return Host().State<ConsentState>().updates;
}
ConsentRequestParameters ConsentSdk::lastParameters() {
    return Host().State<ConsentState>().last;
}

}  // namespace kezo::platform
