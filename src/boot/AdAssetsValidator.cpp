/*
 * Test-loads the ad settings and then each JSON profile in the ads folder, using the same record
 * types as the game. Failures are collected in the caller's list instead of stopping the run, so
 * one pass can report several, and a broken settings file does not prevent the profile checks.
 */
#include "boot/AdAssetsValidator.h"

#include <filesystem>

#include "boot/AdSettings.h"
#include "platform/ads/AdProfile.h"
#include "platform/core/Json.h"

namespace PelkMobileAds {

using namespace kezo::platform;
namespace fs = std::filesystem;

void ValidateAdAssets(const std::string& assetsDir, std::vector<std::string>& problems) {
    std::string file = assetsDir + "/data/AdSettingsData.json";
    JsonDocument doc;
    std::string error;
    AdSettings settings;
    if (!doc.ParseFile(file, &error)) {
        problems.push_back(error);
    } else {
        LoadContext ctx;
        ctx.file = file;
        if (!ReadRecord(settings, doc.root(), ctx)) {
            problems.push_back(ctx.error());
        } else {
            // The remote data writes by position: the primary network at 1, the fallback at 4.
            auto expect = [&](size_t at, SupportedAdvertisers advertiser, const char* name) {
                const auto& list = settings.advertiserSettings;
                // The size test comes first so that list[at] exists when it is read; position 4
                // needs at least five entries.
                if (list.size() <= at || list[at].advertiser != advertiser ||
                    list[at].platformSettings.size() < 2)
                    problems.push_back(file + ": advertiserSettings[" + std::to_string(at) + "]: expected " +
                                       name + " with Android and iOS entries");
            };
            // Positions are not enumerator values: Admob has value 0 but must sit at position 1.
            expect(1, SupportedAdvertisers::Admob, "Admob");
            expect(4, SupportedAdvertisers::Orla, "Orla");
            if (settings.sceneLoad.empty())
                problems.push_back(file + ": sceneLoad: the first scene is not named");
        }
    }
    std::error_code ec;
    // With ec, a folder that can't be opened gives an empty loop rather than an exception.
    for (const auto& entry : fs::directory_iterator(assetsDir + "/ads", ec)) {
        if (entry.path().extension() != ".json") continue;
        AdProfile profile;
        if (!LoadAdProfile(entry.path().string(), profile, &error)) problems.push_back(error);
    }
}

}  // namespace PelkMobileAds
