#pragma once
// Desktop stand-in of the fallback ad network's SDK: initialisation with a game identifier and a
// test-mode flag, loading and showing placements, and listeners for each. Callbacks arrive on a
// worker thread. A shown placement is a real full-screen overlay that pauses the app; a show
// closed before its end completes as Skipped. State lives per engine (in its AdsSystem).
#include <string>

namespace kezo::platform {

enum class FallbackInitError { Unknown, InternalError, InvalidArgument };
enum class FallbackLoadError { Unknown, Initialization, InternalError, InvalidArgument, NoFill, Timeout };
enum class FallbackShowError {
    Unknown,
    NotInitialized,
    NotReady,
    VideoPlayerError,
    NoConnection,
    AlreadyShowing,
    InternalError
};
enum class FallbackShowCompletion { Completed, Skipped, Unknown };

const char* FallbackErrorName(FallbackInitError error);
const char* FallbackErrorName(FallbackLoadError error);
const char* FallbackErrorName(FallbackShowError error);

class FallbackInitListener {
  public:
    virtual ~FallbackInitListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(FallbackInitError error, const std::string& message) = 0;
};

class FallbackLoadListener {
  public:
    virtual ~FallbackLoadListener() = default;
    virtual void OnAdLoaded(const std::string& placementId) = 0;
    virtual void OnAdFailedToLoad(const std::string& placementId, FallbackLoadError error,
                                  const std::string& message) = 0;
};

class FallbackShowListener {
  public:
    virtual ~FallbackShowListener() = default;
    virtual void OnShowStart(const std::string& placementId) = 0;
    virtual void OnShowClick(const std::string& placementId) = 0;
    virtual void OnShowComplete(const std::string& placementId, FallbackShowCompletion state) = 0;
    virtual void OnShowFailure(const std::string& placementId, FallbackShowError error,
                               const std::string& message) = 0;
};

class FallbackAdNetwork {
  public:
    static bool IsInitialized();
    // Starts initialisation for `gameId`; the listener hears the outcome.
    static void Initialize(const std::string& gameId, bool testMode, FallbackInitListener* listener);
    // Loads a placement; a placement is "rewarded" when its id contains "ewarded", else interstitial.
    static void Load(const std::string& placementId, FallbackLoadListener* listener);
    // Shows a loaded placement full screen.
    static void Show(const std::string& placementId, FallbackShowListener* listener);
    // Drops every pending callback to `listener` (call before it is destroyed).
    static void Forget(const void* listener);
    // Whether initialisation ran in test mode (for tests).
    static bool testMode();
};

}  // namespace kezo::platform
