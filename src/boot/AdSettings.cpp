/*
 * Binds the ad records to their named data fields, loads the settings asset, and reads the remote
 * JSON into its own record. The Reflect functions supply the field tables: the asset loader fills
 * AdSettings from them, and Ix_DATA::FromJson walks its table to test each remote member before
 * the real read. Constants holds process-wide copies of a few settings; Get_Data refreshes them
 * from the asset and then picks the active cooldown, so the review flag has to be set before that
 * call.
 */
#include "boot/AdSettings.h"

#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"

namespace PelkMobileAds {

using kezo::platform::RecordBuilder;

// The member's name doubles as its field name in the data, so renaming a member also changes what
// the files must contain. The macro expects a builder called r in scope.
#define KEZO_F(Type, name) r.Field(#name, &Type::name)

// The eight identifiers of one Admob account on one platform, admob_<platform>_<id><suffix>; the
// open-ad identifier is named differently in the settings asset and in the remote file.
#define KEZO_ACCOUNT_FIELDS(Type, platform, openAdId, suffix) \
    KEZO_F(Type, admob_##platform##_gameName##suffix);        \
    KEZO_F(Type, admob_##platform##_gameID##suffix);          \
    KEZO_F(Type, admob_##platform##_bannerID##suffix);        \
    KEZO_F(Type, admob_##platform##_interID##suffix);         \
    KEZO_F(Type, admob_##platform##_rewardID##suffix);        \
    KEZO_F(Type, admob_##platform##_##openAdId##suffix);      \
    KEZO_F(Type, admob_##platform##_nativeID##suffix);        \
    KEZO_F(Type, admob_##platform##_interRewardID##suffix)

std::string PlatformName(SupportedPlatforms platform) {
    switch (platform) {
        case SupportedPlatforms::Android:
            return "Android";
        case SupportedPlatforms::iOS:
            return "iOS";
        case SupportedPlatforms::Windows:
            return "Windows";
    }
    // Reached only by a value outside the enumeration, which is then treated as Android.
    return "Android";
}

void AdvertiserId::Reflect(RecordBuilder<AdvertiserId>& r) {
    KEZO_F(AdvertiserId, id);
    KEZO_F(AdvertiserId, displayName);
    KEZO_F(AdvertiserId, notRequired);
}

void PlatformSettings::Reflect(RecordBuilder<PlatformSettings>& r) {
    using T = PlatformSettings;
    KEZO_F(T, platform);
    KEZO_F(T, enabled);
    KEZO_F(T, gameName);
    KEZO_F(T, appId);
    KEZO_F(T, idBanner);
    KEZO_F(T, idInterstitial);
    KEZO_F(T, idRewarded);
    KEZO_F(T, idOpenAd);
    KEZO_F(T, idNativeAd);
    KEZO_F(T, idIntReward);
    KEZO_F(T, hasBanner);
    KEZO_F(T, hasInterstitial);
    KEZO_F(T, hasRewarded);
    KEZO_F(T, directedForChildren);
}

void AdvertiserSettings::Reflect(RecordBuilder<AdvertiserSettings>& r) {
    using T = AdvertiserSettings;
    KEZO_F(T, advertiser);
    KEZO_F(T, useSDK);
    KEZO_F(T, preprocessorDirective);
    KEZO_F(T, sdkLink);
    KEZO_F(T, platformSettings);
}

void AdTypeSettings::Reflect(RecordBuilder<AdTypeSettings>& r) {
    using T = AdTypeSettings;
    KEZO_F(T, adType);
    KEZO_F(T, orderAndroid);
    KEZO_F(T, orderiOS);
    KEZO_F(T, orderWindows);
    KEZO_F(T, weightAndroid);
    KEZO_F(T, weightiOS);
    KEZO_F(T, weightWindows);
    KEZO_F(T, percentAndroid);
    KEZO_F(T, percentiOS);
    KEZO_F(T, percentWindows);
}

void MediationSettings::Reflect(RecordBuilder<MediationSettings>& r) {
    using T = MediationSettings;
    KEZO_F(T, advertiser);
    KEZO_F(T, advertiserName);
    KEZO_F(T, bannerSettings);
    KEZO_F(T, interstitialSettings);
    KEZO_F(T, rewardedSettings);
}

void AdSettings::Reflect(RecordBuilder<AdSettings>& r) {
    using T = AdSettings;
    KEZO_F(T, mediationSettings);
    KEZO_F(T, advertiserSettings);
    KEZO_F(T, isReview);
    KEZO_F(T, testType);
    KEZO_F(T, banAds);
    KEZO_F(T, TimeShowAds_Change);
    KEZO_F(T, timeShowAds);
    KEZO_F(T, sceneLoad);
    KEZO_F(T, homeScene);
    KEZO_F(T, timeShowAds_review);
    KEZO_F(T, sceneLoad_review);
    KEZO_F(T, homeScene_review);
    KEZO_F(T, urlName);
    KEZO_F(T, url_Data);
    KEZO_F(T, Version);
    KEZO_F(T, isShowAdmob1);
    // The empty last argument adds no suffix, so this pastes admob_Android_OpenAd; the later call
    // with 2 pastes admob_Android_OpenAd2.
    KEZO_ACCOUNT_FIELDS(T, Android, OpenAd, );
    KEZO_ACCOUNT_FIELDS(T, ios, OpenAd, );
    KEZO_F(T, admod_android2_enable);
    KEZO_F(T, percentCall);
    KEZO_ACCOUNT_FIELDS(T, Android, OpenAd, 2);
    KEZO_F(T, admod_ios2_enable);
    KEZO_ACCOUNT_FIELDS(T, ios, OpenAd, 2);
    KEZO_F(T, debugMode);
    KEZO_F(T, enableVisualScripting);
    KEZO_F(T, enableFlowGraphs);
    KEZO_F(T, enableNodeEvents);
    KEZO_F(T, enableATT);
    KEZO_F(T, nativePopupText);
    KEZO_F(T, bannerMediation);
    KEZO_F(T, interstitialMediation);
    KEZO_F(T, rewardedMediation);
    KEZO_F(T, externalFileUrl);
}

std::shared_ptr<AdSettings> AdSettings::Load() {
    return kezo::platform::Resources::LoadAsset<AdSettings>("AdSettingsData");
}

void Constants::Get_Data() {
    adSettings = AdSettings::Load();
    // When the asset can't be loaded, the copies keep their earlier values; in a new run those are
    // the defaults, 10 and 50 seconds with empty scene names.
    if (adSettings) {
        sceneLoad = adSettings->sceneLoad;
        timeShowAds = adSettings->timeShowAds;
        timeShowAds_review = adSettings->timeShowAds_review;
        sceneLoadReview = adSettings->sceneLoad_review;
    }
    // Worked out once per call, not followed live: a change of isReview or of either cooldown
    // takes effect here at the next Get_Data. With the defaults, review mode gives 50 and normal
    // mode 10.
    Time2ShowAds = isReview ? timeShowAds_review : timeShowAds;
}

void Constants::Reset() {
    // Drops only this reference; other holders of the shared asset keep it.
    adSettings.reset();
    TimeLast_Ads = 0;
    isReview = false;
    timeShowAds = 10.0f;
    timeShowAds_review = 50.0f;
    sceneLoad.clear();
    sceneLoadReview.clear();
    isShowDebug = true;
    // Stays 0 until Get_Data picks a cooldown again.
    Time2ShowAds = 0;
}

void Ix_DATA::Reflect(RecordBuilder<Ix_DATA>& r) {
    using T = Ix_DATA;
    KEZO_F(T, isReview_GG);
    KEZO_F(T, isReview_IOS);
    KEZO_F(T, banAds);
    KEZO_F(T, TimeShowAds_Change);
    KEZO_ACCOUNT_FIELDS(T, Android, openAdID, );
    KEZO_ACCOUNT_FIELDS(T, ios, openAdID, );
    KEZO_F(T, admod_android2_enable);
    KEZO_F(T, percentCall);
    KEZO_ACCOUNT_FIELDS(T, Android, openAdID, 2);
    KEZO_F(T, admod_ios2_enable);
    KEZO_ACCOUNT_FIELDS(T, ios, openAdID, 2);
    KEZO_F(T, orla_android_Name);
    KEZO_F(T, orla_android_ID);
    KEZO_F(T, orla_ios_Name);
    KEZO_F(T, orla_ios_ID);
    KEZO_F(T, Version);
}

#undef KEZO_ACCOUNT_FIELDS
#undef KEZO_F

// Works in two passes. The first tries each member alone and collects the names that can't be
// used; the second reads the whole object into a fresh record while passing over those names.
bool Ix_DATA::FromJson(const std::string& json, Ix_DATA& out, std::string* error,
                       std::vector<std::string>* skipped) {
    using namespace kezo::platform;
    JsonDocument doc;
    std::string message;
    if (!doc.Parse(json, &message)) {
        if (error) *error = message;
        return false;
    }
    JsonRef root = doc.root();
    // An array or a bare number can be valid JSON but has no members to read.
    if (!root.isObject()) {
        if (error) *error = "JSON must represent an object type.";
        return false;
    }
    // Members are looked at one by one, so that one of the wrong type costs only itself: the
    // review switch and the ad ban of the same file still apply.
    const auto& fields = kezo::platform::RecordFields<Ix_DATA>();
    std::vector<std::string> ignored;
    for (const std::string& key : root.keys()) {
        const FieldInfo* field = nullptr;
        for (const auto& f : fields)
            if (f.name == key) field = &f;
        // An unknown member is ignored without a line in skipped, so newer data files can carry
        // extra members.
        if (!field) {
            ignored.push_back(key);
            continue;
        }
        // A new probe and context for each member keep a failed read from touching the final
        // record or the next member's error text.
        Ix_DATA probe;
        LoadContext ctx;
        ctx.file = "remote data";
        ctx.Push(key);
        JsonRef value = root.find(key);
        // Null is caught before the reader is asked, which is why it needs its own message below.
        // For {"banAds": null, "percentCall": 30}, banAds joins the ignored names and stays 0,
        // while percentCall is read as 30.
        if (!value.isNull() && field->read(&probe, value, ctx)) continue;
        ignored.push_back(key);
        if (skipped)
            skipped->push_back(value.isNull() ? "remote data: " + key + ": found null" : ctx.error());
    }
    Ix_DATA record;
    LoadContext ctx;
    ctx.file = "remote data";
    // The ignored list now holds both unknown and unreadable names, so neither kind should fail
    // this read.
    if (!ReadFields(&record, fields, root, ctx, ignored)) {
        if (error) *error = ctx.error();
        return false;
    }
    // The caller's record is replaced only here, so each return of false leaves it unchanged.
    out = std::move(record);
    return true;
}

}  // namespace PelkMobileAds
