#pragma once
// A headless engine with its own data directory and a small assets directory (the shipped ad
// settings plus tiny scenes), the ad host on a chosen profile, and helpers to step time.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "ads/Advertisements.h"
#include "ads/ConsentManager.h"
#include "ads/IxAds.h"
#include "boot/AdSettings.h"
#include "platform/ads/AdProfile.h"
#include "platform/ads/AdsSystem.h"
#include "platform/ads/DeviceServices.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/render/RenderSystem.h"

namespace kezo::testing {

inline std::string ShippedAsset(const std::string& relative) {
    std::string text;
    platform::ReadTextFile(std::string(KEZO_SOURCE_DIR) + "/assets/" + relative, text);
    return text;
}

class AdsTest : public ::testing::Test {
  protected:
    TempDir assets;
    TempDir data;
    std::unique_ptr<platform::Engine> engine;
    platform::AdsSystem* host = nullptr;

    void SetUp() override {
        assets.Write("data/AdSettingsData.json", ShippedAsset("data/AdSettingsData.json"));
        assets.Write("scenes/NoBanner.json", R"({"objects": [{"name": "Nothing"}]})");
        assets.Write("scenes/WithBanner.json",
                     R"({"objects": [{"name": "Rules", "components": [{"type": "Init_Pelk", "isBanner": true,
                         "bannerPosition": "BOTTOM", "bannerType": "Banner"}]}]})");
        // No test reaches the real cloud drive: the endpoint is a closed loopback port unless set.
        platform::SetAdsOptions({"", "http://127.0.0.1:9/uc"});
        PelkMobileAds::Constants::Reset();
        Advertisements::initialized = false;
        Launch();
    }
    void TearDown() override {
        // Without a renderer the screen is process-wide: leave it as the next test expects it.
        platform::Screen::SetOrientation(platform::ScreenOrientation::LandscapeLeft);
        engine.reset();
        platform::SetAdsOptions({});
        PelkMobileAds::Constants::Reset();
    }

    // A new run on the same data directory (the persistent store survives).
    void Launch(const platform::AdProfile& profile = platform::AdProfile{}) {
        engine.reset();
        platform::EngineConfig config;
        config.assetsDir = assets.str();
        config.dataDir = data.str();
        config.headless = true;
        engine = std::make_unique<platform::Engine>(config);
        host = platform::AdsSystem::Get();
        host->SetProfile(profile);
    }

    void Run(float seconds) { engine->RunFor(seconds); }
    void Frames(int n) { engine->RunFrames(n); }
    // Runs until `done` or `limit` seconds of unscaled time; true when done.
    template <class F>
    bool RunUntil(F done, float limit = 30) {
        double end = platform::Time::unscaledTime() + limit;
        while (!done() && platform::Time::unscaledTime() < end)
            engine->Step();
        return done();
    }

    // The ad service on its own object; with no boot driver it gathers consent and starts itself.
    IxAds* StartService(bool waitReady = true) {
        platform::GameObject* g = platform::GameObject::Create("IxAds");
        IxAds* ads = g->AddComponent<IxAds>();
        if (waitReady)
            RunUntil(
                [ads] { return ads->adMobReady() && ads->IsInterstitialReady() && ads->IsRewardedReady(); });
        return ads;
    }
};

}  // namespace kezo::testing
