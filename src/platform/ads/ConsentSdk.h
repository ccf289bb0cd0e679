#pragma once
// Desktop stand-in of the user-consent service that comes with the primary ad network: a consent
// information refresh with request parameters, the consent form when one is required, the
// can-request-ads answer, the privacy-options requirement and form, and a reset. The user's answer
// and the consent status are kept in the persistent store, so a later run can request ads before
// its own refresh has answered. Callbacks arrive on a worker thread.
//
// The profile decides the region (outside: no form; EEA: a form until the user answers), the
// refresh latency or failure, and how the form is answered (accept, deny, or a click). A denial is
// kept and makes CanRequestAds false.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kezo::platform {

struct ConsentError {
    std::string message;
};

struct ConsentDebugSettings {
    enum class Geography { Disabled, EEA, NotEEA };
    Geography geography = Geography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    std::optional<ConsentDebugSettings> debugSettings;
};

enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };
enum class PrivacyOptionsRequirement { Unknown = 0, NotRequired = 1, Required = 2 };

class ConsentSdk {
  public:
    using Callback = std::function<void(std::optional<ConsentError>)>;
    // Refreshes the consent information; `onDone` gets none or the error.
    static void Update(const ConsentRequestParameters& parameters, Callback onDone);
    // Shows the consent form when the status requires one; `onDismissed` runs when it closes (at once
    // when no form is needed).
    static void LoadAndShowConsentFormIfRequired(Callback onDismissed);
    // Ads may be requested: no consent needed, or the user accepted.
    static bool CanRequestAds();
    static ConsentStatus status();
    static PrivacyOptionsRequirement privacyOptionsRequirement();
    // Shows the privacy-options form; the user may change the answer.
    static void ShowPrivacyOptionsForm(Callback onDismissed);
    // Forgets the stored status and answer.
    static void Reset();
    // Number of refreshes requested in this run (for tests).
    static int updateCount();
    // Parameters of the last refresh (for tests).
    static ConsentRequestParameters lastParameters();
};

}  // namespace kezo::platform
