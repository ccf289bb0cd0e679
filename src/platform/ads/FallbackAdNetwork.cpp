/*
 * Plays the fallback network's init, load and show steps on the ad host's timers and reports each
 * outcome to a listener through the host's callback batch. Initialize must have succeeded before
 * Load can fill a placement, and Show uses up one that Load has marked as loaded. Listeners are
 * raw pointers, so each callback also carries a token that Forget switches off. All state sits in
 * the ad host and goes with its engine.
 */
#include "platform/ads/FallbackAdNetwork.h"

#include <map>
#include <memory>
#include <set>

#include "platform/ads/AdsSystem.h"

namespace kezo::platform {
namespace {

struct FallbackState {
    bool initialized = false;
    bool testMode = false;
    std::set<std::string> loaded;
    // Counted by kind, under "rewarded" or "interstitial", so placements of one kind share the
    // failFirst allowance.
    std::map<std::string, int> loads;
    // Pending callbacks hold a token per listener; Forget switches it off.
    std::map<const void*, std::shared_ptr<bool>> alive;
};

AdsSystem& Host() {
    return *AdsSystem::Get();
}
FallbackState& State() {
    return Host().State<FallbackState>();
}

// Calls with the same listener share one token until Forget drops it; a later call from the same
// address then gets a new, live one. A null listener gets a token as well, which is why callbacks
// test both.
std::shared_ptr<bool> Token(const void* listener) {
    auto& token = State().alive[listener];
    if (!token) token = std::make_shared<bool>(true);
    return token;
}

// Leaving out the first letter matches both "Rewarded" and "rewarded".
bool IsRewardedPlacement(const std::string& placementId) {
    return placementId.find("ewarded") != std::string::npos;
}

const AdFormatProfile& PlacementProfile(const std::string& placementId) {
    const FallbackNetworkProfile& p = Host().profile().fallback;
    return IsRewardedPlacement(placementId) ? p.rewarded : p.interstitial;
}

}  // namespace

const char* FallbackErrorName(FallbackInitError e) {
    switch (e) {
        case FallbackInitError::Unknown:
            return "UNKNOWN";
        case FallbackInitError::InternalError:
            return "INTERNAL_ERROR";
        case FallbackInitError::InvalidArgument:
            return "INVALID_ARGUMENT";
    }
    // Reached just for a number cast to the enum that matches no enumerator.
    return "UNKNOWN";
}

const char* FallbackErrorName(FallbackLoadError e) {
    switch (e) {
        case FallbackLoadError::Unknown:
            return "UNKNOWN";
        case FallbackLoadError::Initialization:
            return "INITIALIZE_FAILED";
        case FallbackLoadError::InternalError:
            return "INTERNAL_ERROR";
        case FallbackLoadError::InvalidArgument:
            return "INVALID_ARGUMENT";
        case FallbackLoadError::NoFill:
            return "NO_FILL";
        case FallbackLoadError::Timeout:
            return "TIMEOUT";
    }
    return "UNKNOWN";
}

const char* FallbackErrorName(FallbackShowError e) {
    switch (e) {
        case FallbackShowError::Unknown:
            return "UNKNOWN";
        case FallbackShowError::NotInitialized:
            return "NOT_INITIALIZED";
        case FallbackShowError::NotReady:
            return "NOT_READY";
        case FallbackShowError::VideoPlayerError:
            return "VIDEO_PLAYER_ERROR";
        case FallbackShowError::NoConnection:
            return "NO_CONNECTION";
        case FallbackShowError::AlreadyShowing:
            return "ALREADY_SHOWING";
        case FallbackShowError::InternalError:
            return "INTERNAL_ERROR";
    }
    return "UNKNOWN";
}

bool FallbackAdNetwork::IsInitialized() {
    return State().initialized;
}
bool FallbackAdNetwork::testMode() {
    return State().testMode;
}

// Uses Find(), so a listener destroyed after the engine does not need a host. Timers keep running:
// a load under way still marks its placement as loaded, and just the callback is dropped.
void FallbackAdNetwork::Forget(const void* listener) {
    AdsSystem* host = AdsSystem::Find();
    if (!host) return;
    auto& alive = host->State<FallbackState>().alive;
    // Pending callbacks share this flag, so it must be cleared before the entry is erased; erasing
    // alone would leave them live.
    if (auto it = alive.find(listener); it != alive.end()) {
        *it->second = false;
        alive.erase(it);
    }
}

void FallbackAdNetwork::Initialize(const std::string& gameId, bool testMode, FallbackInitListener* listener) {
    auto token = Token(listener);
    auto fail = [listener, token](FallbackInitError error, std::string message) {
        Host().Raise([listener, token, error, message] {
            if (*token && listener) listener->OnInitializationFailed(error, message);
        });
    };
    // Checked before the game id, so once initialised a repeat call succeeds even with an empty
    // id, and the test mode stays as first set.
    if (State().initialized) {
        Host().Raise([listener, token] {
            if (*token && listener) listener->OnInitializationComplete();
        });
        return;
    }
    if (gameId.empty()) {
        fail(FallbackInitError::InvalidArgument, "The game id is empty.");
        return;
    }
    State().testMode = testMode;
    Host().After(Host().profile().fallback.initLatency, [listener, token, fail] {
        const FallbackNetworkProfile& p = Host().profile().fallback;
        // Read when the timer fires, so a profile replaced during the latency decides the outcome.
        if (p.initFails) {
            fail(FallbackInitError::InternalError, p.initError);
            return;
        }
        State().initialized = true;
        Host().Raise([listener, token] {
            if (*token && listener) listener->OnInitializationComplete();
        });
    });
}

void FallbackAdNetwork::Load(const std::string& placementId, FallbackLoadListener* listener) {
    auto token = Token(listener);
    auto fail = [placementId, listener, token](FallbackLoadError error, std::string message) {
        Host().Raise([placementId, listener, token, error, message] {
            if (*token && listener) listener->OnAdFailedToLoad(placementId, error, message);
        });
    };
    // Returns before the attempt is counted, so loads made too early do not use up failFirst.
    if (!State().initialized) {
        fail(FallbackLoadError::Initialization, "The SDK is not initialized.");
        return;
    }
    const AdFormatProfile& p = PlacementProfile(placementId);
    int attempt = State().loads[IsRewardedPlacement(placementId) ? "rewarded" : "interstitial"]++;
    // The outcome is settled at the call and reported after the latency. With failFirst 2,
    // attempts 0 and 1 fail without a draw; attempt 2 draws and fills when the draw is below fill,
    // so 1 fills every time and 0 not at all.
    bool filled = !placementId.empty() && attempt >= p.failFirst && Host().Draw() < p.fill;
    std::string error = placementId.empty() ? std::string("The placement id is empty.") : p.error;
    Host().After(p.latency, [placementId, listener, token, filled, error, fail] {
        if (!filled) {
            fail(FallbackLoadError::NoFill, error);
            return;
        }
        // Marked before the callback is raised, so Show accepts the placement by the time the
        // listener hears of it. It is a set: two loads of one placement still allow one show.
        State().loaded.insert(placementId);
        Host().Raise([placementId, listener, token] {
            if (*token && listener) listener->OnAdLoaded(placementId);
        });
    });
}

void FallbackAdNetwork::Show(const std::string& placementId, FallbackShowListener* listener) {
    auto token = Token(listener);
    auto fail = [placementId, listener, token](FallbackShowError error, std::string message) {
        Host().Raise([placementId, listener, token, error, message] {
            if (*token && listener) listener->OnShowFailure(placementId, error, message);
        });
    };
    FallbackState& st = State();
    if (!st.initialized) return fail(FallbackShowError::NotInitialized, "The SDK is not initialized.");
    if (!st.loaded.count(placementId))
        return fail(FallbackShowError::NotReady, "The placement is not ready.");
    // The load is spent before the remaining checks, so a show that fails below also needs a new
    // Load.
    st.loaded.erase(placementId);
    const AdFormatProfile& p = PlacementProfile(placementId);
    if (p.showFails) return fail(FallbackShowError::VideoPlayerError, p.showError);
    bool rewarded = IsRewardedPlacement(placementId);
    FullScreenSpec showing;
    showing.label = rewarded ? "fallback rewarded" : "fallback interstitial";
    showing.color = {0.45f, 0.25f, 0.1f, 1};
    showing.length = p.length;
    showing.closeableEarly = rewarded;
    // Closing a rewarded ad early reports Skipped; one that played to its end reports Completed,
    // which is what a reward should depend on.
    showing.onClosed = [placementId, listener, token](FullScreenEnd end) {
        auto state = end == FullScreenEnd::Completed ? FallbackShowCompletion::Completed
                                                     : FallbackShowCompletion::Skipped;
        Host().Raise([placementId, listener, token, state] {
            if (*token && listener) listener->OnShowComplete(placementId, state);
        });
    };
    if (!Host().BeginFullScreen(std::move(showing)))
        return fail(FallbackShowError::AlreadyShowing, "Another full-screen ad is showing.");
    // Raised once the overlay is accepted, so a refused show reports OnShowFailure without a
    // start.
    Host().Raise([placementId, listener, token] {
        if (*token && listener) listener->OnShowStart(placementId);
    });
}

}  // namespace kezo::platform
