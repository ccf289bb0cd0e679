/*
 * Turns JSON ad profiles into AdProfile records and holds the ad options taken from the command
 * line. LoadAdProfile resolves a name to a file, parses it, fills the record through the Reflect
 * tables, then checks the consent form value. The options live in one shared static behind
 * Options(): SetAdsOptions overwrites it, and RemoteDataUrl reads it on each call, so an override
 * counts from the next call on.
 */
#include "platform/ads/AdProfile.h"

#include <cctype>
#include <filesystem>

#include "platform/core/Json.h"
#include "platform/core/Resources.h"

namespace kezo::platform {

// The strings are the member names looked up in the JSON, so renaming one here changes the profile
// format.
void AdFormatProfile::Reflect(RecordBuilder<AdFormatProfile>& r) {
    r.Field("fill", &AdFormatProfile::fill)
        .Field("latency", &AdFormatProfile::latency)
        .Field("failFirst", &AdFormatProfile::failFirst)
        .Field("error", &AdFormatProfile::error)
        .Field("length", &AdFormatProfile::length)
        .Field("showFails", &AdFormatProfile::showFails)
        .Field("showError", &AdFormatProfile::showError)
        .Field("expiry", &AdFormatProfile::expiry);
}

void PrimaryNetworkProfile::Reflect(RecordBuilder<PrimaryNetworkProfile>& r) {
    r.Field("initLatency", &PrimaryNetworkProfile::initLatency)
        .Field("initFails", &PrimaryNetworkProfile::initFails)
        .Field("interstitial", &PrimaryNetworkProfile::interstitial)
        .Field("rewarded", &PrimaryNetworkProfile::rewarded)
        .Field("rewardedInterstitial", &PrimaryNetworkProfile::rewardedInterstitial)
        .Field("appOpen", &PrimaryNetworkProfile::appOpen)
        .Field("banner", &PrimaryNetworkProfile::banner)
        .Field("native", &PrimaryNetworkProfile::native);
}

void FallbackNetworkProfile::Reflect(RecordBuilder<FallbackNetworkProfile>& r) {
    r.Field("initLatency", &FallbackNetworkProfile::initLatency)
        .Field("initFails", &FallbackNetworkProfile::initFails)
        .Field("initError", &FallbackNetworkProfile::initError)
        .Field("interstitial", &FallbackNetworkProfile::interstitial)
        .Field("rewarded", &FallbackNetworkProfile::rewarded);
}

void ConsentProfile::Reflect(RecordBuilder<ConsentProfile>& r) {
    r.Field("region", &ConsentProfile::region)
        .Field("updateLatency", &ConsentProfile::updateLatency)
        .Field("updateError", &ConsentProfile::updateError)
        .Field("updateNeverAnswers", &ConsentProfile::updateNeverAnswers)
        .Field("form", &ConsentProfile::form)
        .Field("formLatency", &ConsentProfile::formLatency)
        .Field("formError", &ConsentProfile::formError)
        .Field("privacyOptions", &ConsentProfile::privacyOptions);
}

// The last three fields are records themselves and are described by their own Reflect tables
// above.
void AdProfile::Reflect(RecordBuilder<AdProfile>& r) {
    r.Field("description", &AdProfile::description)
        .Field("waitForClick", &AdProfile::waitForClick)
        .Field("primary", &AdProfile::primary)
        .Field("fallback", &AdProfile::fallback)
        .Field("consent", &AdProfile::consent);
}

bool LoadAdProfile(const std::string& nameOrPath, AdProfile& out, std::string* error) {
    // With "slow" the file is ads/slow.json among the assets; "slow.json" or "tmp/slow" is used as
    // given. The length test makes a bare ".json" count as a name.
    bool isPath =
        nameOrPath.find('/') != std::string::npos || (nameOrPath.size() > 5 && nameOrPath.ends_with(".json"));
    std::string file = isPath ? nameOrPath : Resources::AssetPath("ads/" + nameOrPath + ".json");
    std::string message;
    JsonDocument doc;
    // AdsSystem::profile() searches this message for "not found" to tell a missing default profile
    // from a broken one, so keep those words.
    if (!std::filesystem::exists(file)) {
        message = "Ad profile '" + nameOrPath + "' not found (" + file + ")";
    } else if (doc.ParseFile(file, &message)) {
        // Filled apart from `out`, which is assigned only after all checks pass; on failure the
        // caller's profile keeps its values.
        AdProfile profile;
        LoadContext ctx;
        ctx.file = file;
        if (ReadRecord(profile, doc.root(), ctx)) {
            for (const char* form : {"accept", "deny", "wait"})
                if (profile.consent.form == form) {
                    out = std::move(profile);
                    return true;
                }
            message = file + ": consent.form: expected \"accept\", \"deny\" or \"wait\", found \"" +
                      profile.consent.form + "\"";
        } else {
            message = ctx.error();
        }
    }
    // Callers may pass a null `error` when the text is of no interest.
    if (error) *error = message;
    return false;
}

namespace {
// A function-local static is built on first use, so the options can be read before anyone has set
// them.
AdsOptions& Options() {
    static AdsOptions options;
    return options;
}

// Percent-encodes byte by byte, keeping letters, digits and - _ . ~ as they are: '/' is 0x2F, so
// hex[2] and hex[15] give "%2F".
std::string EscapeQueryValue(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would make the shift index outside `hex` and is not valid
    // input for isalnum.
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
}  // namespace

void SetAdsOptions(const AdsOptions& options) {
    Options() = options;
}
const AdsOptions& GetAdsOptions() {
    return Options();
}

std::string RemoteDataUrl(const std::string& fileId) {
    std::string base = Options().remoteUrl.empty() ? "https://drive.google.com/uc" : Options().remoteUrl;
    // An override that already carries a query is extended with '&': "data?v=2" with the
    // identifier "a/b" becomes "data?v=2&export=download&id=a%2Fb".
    char joiner = base.find('?') == std::string::npos ? '?' : '&';
    return base + joiner + "export=download&id=" + EscapeQueryValue(fileId);
}

}  // namespace kezo::platform
