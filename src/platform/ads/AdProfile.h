#pragma once
// How the desktop stand-ins of the ad networks and the consent service behave: fill rates,
// latencies, failures, ad lengths and the consent form. A profile is a JSON file (`--ads PROFILE`:
// a path, or a name under assets/ads/); members left out keep the defaults below, which describe a
// healthy network serving test ads to a user outside the consent region.
//
//   { "description": "interstitials never fill",
//     "primary": { "interstitial": { "fill": 0, "error": "No fill." } },
//     "consent": { "region": "EEA", "form": "wait" } }
#include <string>

#include "platform/core/TypeInfo.h"

namespace kezo::platform {

// One ad format of one network.
struct AdFormatProfile {
    float fill = 1.0f;               // chance (0..1) that a load brings an ad
    float latency = 1.0f;            // seconds from a load to its answer
    int failFirst = 0;               // this many loads fail first, whatever the fill
    std::string error = "No fill.";  // error text of a failed load
    float length = 5.0f;             // seconds an ad plays (rewarded: until the reward)
    bool showFails = false;          // every show fails with `showError`
    std::string showError = "The ad could not be shown.";
    float expiry = 3600.0f;  // seconds a loaded ad stays showable

    static void Reflect(RecordBuilder<AdFormatProfile>& r);
};

struct PrimaryNetworkProfile {
    float initLatency = 0.5f;  // seconds until initialisation completes
    bool initFails = false;    // initialisation completes without a status
    AdFormatProfile interstitial, rewarded, rewardedInterstitial, appOpen, banner, native;

    static void Reflect(RecordBuilder<PrimaryNetworkProfile>& r);
};

struct FallbackNetworkProfile {
    float initLatency = 0.3f;
    bool initFails = false;
    std::string initError = "Initialization failed.";
    AdFormatProfile interstitial, rewarded;

    static void Reflect(RecordBuilder<FallbackNetworkProfile>& r);
};

struct ConsentProfile {
    std::string region = "outside";   // "outside" (no form needed) or "EEA" (a form is required)
    float updateLatency = 0.2f;       // seconds until the information refresh answers
    std::string updateError;          // non-empty: the refresh answers with this error
    bool updateNeverAnswers = false;  // the refresh never calls back
    std::string form = "accept";  // "accept", "deny" (answered after formLatency) or "wait" (a click answers)
    float formLatency = 1.0f;
    std::string formError;        // non-empty: showing the form fails with this error
    bool privacyOptions = false;  // a privacy-options entry point is required outside the EEA too

    static void Reflect(RecordBuilder<ConsentProfile>& r);
};

struct AdProfile {
    std::string description;
    // Headless runs: full-screen ads wait for a scripted click on the close button instead of
    // closing by themselves when they have played.
    bool waitForClick = false;
    PrimaryNetworkProfile primary;
    FallbackNetworkProfile fallback;
    ConsentProfile consent;

    static void Reflect(RecordBuilder<AdProfile>& r);
};

// Reads a profile: `nameOrPath` is a file path (it contains '/' or ends in ".json") or a name
// under assets/ads/. False with `error` naming the file and member on a bad file.
bool LoadAdProfile(const std::string& nameOrPath, AdProfile& out, std::string* error);

// What the program passes to the ad layer from its command line.
struct AdsOptions {
    std::string profile;    // --ads: empty uses the "default" profile (built-in defaults without one)
    std::string remoteUrl;  // --remote-url: replaces the cloud drive endpoint of the remote data file
};

// Sets the options for every engine started afterwards (and the current one, from its next frame).
void SetAdsOptions(const AdsOptions& options);
const AdsOptions& GetAdsOptions();

// The download address of the remote data file with this file identifier: the cloud drive's direct
// download endpoint (or the --remote-url override) with "export=download&id=<id>" appended.
std::string RemoteDataUrl(const std::string& fileId);

}  // namespace kezo::platform
