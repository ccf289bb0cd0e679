#pragma once
// The one gateway to the consent service: one consent sequence at a time (refresh, the form when
// required, then every waiting caller is told once whether ads may be requested). Survives scene
// changes; a second copy destroys itself.
#include <functional>
#include <string>
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"

class ConsentManager : public kp::Component {
    KEZO_COMPONENT(ConsentManager)
  public:
    static constexpr float UpdateTimeoutSeconds = 15.0f;

    bool testMode = false;
    std::vector<std::string> testDeviceIds;
    bool running = false;
    bool consentHandled = false;
    std::vector<std::function<void(bool)>> waiting;

    // The live manager, made on an object "ConsentManager" kept across scenes when there is none.
    static ConsentManager* Instance();
    // Queues `onCompleted` (may be empty) and starts a sequence unless one is running.
    void RequestConsentInfoUpdate(std::function<void(bool)> onCompleted = {});
    // The consent service's current answer.
    bool CanRequestAds() const;
    bool HasHandledConsent() const { return consentHandled; }
    bool IsPrivacyOptionsRequired() const;
    // Shows the privacy-options form; `onDone` (main thread) runs when it is dismissed.
    void ShowPrivacyOptions(std::function<void()> onDone = {});
    void ResetConsent();

    void Awake() override;
    void OnDestroy() override;

  private:
    kp::Sequence ConsentSequence();
};
