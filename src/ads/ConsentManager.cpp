/*
 * Runs the consent flow as one coroutine and hands its result to the callers waiting for it. A
 * request queues its callback and starts the sequence if none is running; the sequence refreshes
 * the consent info, lets the service show a form if that worked, then asks whether ads may be
 * requested. Service callbacks report through shared atomic flags that the coroutine polls once
 * per frame. A failed or timed-out refresh still ends in an answer, so the queue is served either
 * way.
 */
#include "ads/ConsentManager.h"

#include <atomic>
#include <memory>

#include "platform/ads/ConsentSdk.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

using namespace kezo::platform;

namespace {
kezo::platform::Ref<ConsentManager> gInstance;

// Written by the consent service's thread, read by the sequence on the main thread.
struct SequenceFlags {
    std::atomic<bool> updateDone{false};
    std::atomic<bool> updateSucceeded{false};
    std::atomic<bool> formDone{false};
};
}  // namespace

KEZO_REGISTER(ConsentManager) {
    t.Field("testMode", &ConsentManager::testMode);
    t.Field("testDeviceIds", &ConsentManager::testDeviceIds);
}

ConsentManager* ConsentManager::Instance() {
    if (ConsentManager* live = gInstance.get()) return live;
    GameObject* object = GameObject::Create("ConsentManager");
    DontDestroyOnLoad(object);
    ConsentManager* manager = object->AddComponent<ConsentManager>();
    gInstance = manager;
    return manager;
}

void ConsentManager::Awake() {
    ConsentManager* live = gInstance.get();
    if (!live || live == this) {
        gInstance = this;
        DontDestroyOnLoad(gameObject());
    } else {
        Destroy(gameObject());
    }
}

void ConsentManager::OnDestroy() {
    // A duplicate that Awake destroys also gets here; the check stops it from clearing the pointer
    // to the live manager.
    if (gInstance.get() == this) gInstance = nullptr;
}

void ConsentManager::RequestConsentInfoUpdate(std::function<void(bool)> onCompleted) {
    if (onCompleted) waiting.push_back(std::move(onCompleted));
    if (running) return;
    running = true;
    StartSequence(ConsentSequence());
}

Sequence ConsentManager::ConsentSequence() {
    ConsentRequestParameters parameters;
    parameters.tagForUnderAgeOfConsent = false;
    if (testMode && !testDeviceIds.empty()) {
        ConsentDebugSettings debug;
        debug.geography = ConsentDebugSettings::Geography::EEA;
        debug.testDeviceHashedIds = testDeviceIds;
        parameters.debugSettings = debug;
    }

    // Shared ownership, because the wait below can time out: a service callback that comes after
    // the sequence has ended still writes to live memory.
    auto flags = std::make_shared<SequenceFlags>();
    ConsentSdk::Update(parameters, [flags](std::optional<ConsentError> error) {
        if (!error)
            flags->updateSucceeded = true;
        else
            Log::Warning("[Consent] Update failed: " + error->message);
        // Set last, so that once the loop sees updateDone, updateSucceeded already holds the
        // outcome.
        flags->updateDone = true;
    });

    // Unscaled, so that a paused game still times out.
    float elapsed = 0;
    while (!flags->updateDone && elapsed < UpdateTimeoutSeconds) {
        elapsed += Time::unscaledDeltaTime();
        co_await NextFrame();
    }

    if (flags->updateSucceeded) {
        ConsentSdk::LoadAndShowConsentFormIfRequired([flags](std::optional<ConsentError> error) {
            if (error) Log::Warning("[Consent] Form error: " + error->message);
            flags->formDone = true;
        });
        // No limit: the user may take as long as they like on the form.
        while (!flags->formDone)
            co_await NextFrame();
    }

    consentHandled = true;
    bool can = ConsentSdk::CanRequestAds();
    Log::Info(std::string("[Consent] CanRequestAds = ") + (can ? "True" : "False"));
    // Cleared, and the queue swapped out, before the callbacks run: one of them may call
    // RequestConsentInfoUpdate again, which then starts a new sequence and adds to the emptied
    // `waiting`, not to the list being walked.
    running = false;
    std::vector<std::function<void(bool)>> callbacks;
    callbacks.swap(waiting);
    for (auto& callback : callbacks)
        callback(can);
}

bool ConsentManager::CanRequestAds() const {
    return ConsentSdk::CanRequestAds();
}

bool ConsentManager::IsPrivacyOptionsRequired() const {
    return ConsentSdk::privacyOptionsRequirement() == PrivacyOptionsRequirement::Required;
}

void ConsentManager::ShowPrivacyOptions(std::function<void()> onDone) {
    ConsentSdk::ShowPrivacyOptionsForm([onDone](std::optional<ConsentError> error) {
        if (error) Log::Warning("[Consent] Privacy options: " + error->message);
        // onDone goes through the engine's queue instead of running inside the service's callback;
        // with no current engine it is not called.
        if (onDone)
            if (Engine* engine = Engine::Current()) engine->Post(onDone);
    });
}

void ConsentManager::ResetConsent() {
    ConsentSdk::Reset();
    consentHandled = false;
}
