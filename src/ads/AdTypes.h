#pragma once
// Ad kinds and the façade's small enumerations, shared by the ad service, the façade and the boot.
#include <cstdint>

#include "platform/core/TypeInfo.h"

// The values matter: the settings' `banAds` is compared with them.
enum class AdKind : int32_t {
    Banner = 1,
    Interstitial = 2,
    Rewarded = 3,
    AppOpen = 4,
    Native = 5,
    RewardedInterstitial = 6
};

enum class UserConsent : int32_t { Unset = 0, Accept = 1, Deny = 2 };

enum class BannerPosition : int32_t { TOP = 0, BOTTOM = 1 };

// Any value but Banner asks for an adaptive banner.
enum class BannerType : int32_t { Banner = 0, SmartBanner = 1, Adaptive = 2 };

KEZO_ENUM_NAMES(AdKind, {"Banner", 1}, {"Interstitial", 2}, {"Rewarded", 3}, {"AppOpen", 4}, {"Native", 5},
                {"RewardedInterstitial", 6})
KEZO_ENUM_NAMES(BannerPosition, {"TOP", 0}, {"BOTTOM", 1})
KEZO_ENUM_NAMES(BannerType, {"Banner", 0}, {"SmartBanner", 1}, {"Adaptive", 2})
