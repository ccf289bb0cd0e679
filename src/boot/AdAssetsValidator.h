#pragma once
// The ad assets `kezo validate` checks: the ad settings asset and the ad network profiles.
#include <string>
#include <vector>

namespace PelkMobileAds {

// Appends one line per problem: "AdSettingsData" must read as a record, with the primary network at
// position 1 and the fallback at 4 (the remote data file writes by position) and a first scene
// named; every profile under `assetsDir`/ads must load.
void ValidateAdAssets(const std::string& assetsDir, std::vector<std::string>& problems);

}  // namespace PelkMobileAds
