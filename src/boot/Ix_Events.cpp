/*
 * Lets UI and other components trigger authored action lists by name, and bundles scene, time and
 * ad shortcuts beside them. Awake claims the one live instance and indexes the entries by name;
 * Start then fires the entries that belong to scene start. A request enters through
 * StartEventByName, which splits off an optional delay, and goes on to TimedRun, which waits,
 * looks the name up and invokes the entry, with a rewarded ad in between where the name asks for
 * one. Scene loads by name wait 0.3 seconds, while loads by build index go out at once.
 */
#include "boot/Ix_Events.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "ads/Advertisements.h"
#include "boot/LoadData_ATT.h"
#include "platform/ads/DeviceServices.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/net/SystemBrowser.h"

using namespace kezo::platform;

namespace KEZO {

namespace {
Ref<Ix_Events> gInstance;

// Text of nothing but white space comes back empty, since b reaches e in the first loop. The casts
// are needed because isspace is undefined for negative char values, which UTF-8 bytes can produce.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// A decimal number with a point, an optional sign and exponent; nothing else.
bool ParseDecimal(const std::string& text, float& out) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    const char* b = t.data();
    const char* e = b + t.size();
    // from_chars takes a minus but no plus, so the sign is removed by hand. The next character
    // must then be a digit or a point, which turns away a second sign as in "+-5" and the words
    // "inf" and "nan" that from_chars would otherwise read.
    bool negative = *b == '-';
    if (*b == '+' || *b == '-') ++b;
    if (b == e || !(std::isdigit(static_cast<unsigned char>(*b)) || *b == '.')) return false;
    float value = 0;
    auto [ptr, ec] = std::from_chars(b, e, value, std::chars_format::general);
    // Leftover text fails the whole number: "2.5s" stops at the s, so ptr differs from e. On
    // failure out keeps its old value.
    if (ec != std::errc() || ptr != e || !std::isfinite(value)) return false;
    out = negative ? -value : value;
    return true;
}

// Shortest text that reads back as the same float ("2.5", "0", "3").
std::string FormatFloat(float value) {
    char buffer[32];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::to_string(value);
}

// Empty parts are kept, so the count is the number of separators plus one: "Intro, 2.5" gives
// "Intro" and " 2.5", while "Intro," gives "Intro" and an empty part that ParseDecimal refuses.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}
}  // namespace

void EventEntry::Reflect(RecordBuilder<EventEntry>& r) {
    r.Field("eventName", &EventEntry::eventName)
        .Field("GhiChú", &EventEntry::GhiChú)
        .Field("orlaEvent", &EventEntry::orlaEvent);
}

KEZO_REGISTER(Ix_Events) {
    t.Field("GhiChú", &Ix_Events::GhiChú);
    t.Field("eventGameEntries", &Ix_Events::eventGameEntries);
    t.Method("StartEventByName", &Ix_Events::StartEventByName);
    t.Method("GhiChu", &Ix_Events::GhiChu);
    // The action name loadTheScene is bound to the text form, which then chooses between the two
    // overloads of that name.
    t.Method("loadTheScene", &Ix_Events::loadTheSceneArg);
    t.Method("Go_Home", &Ix_Events::Go_Home);
    t.Method("OnClick_ResetScene", &Ix_Events::OnClick_ResetScene);
    t.Method("OnClick_NextScene", &Ix_Events::OnClick_NextScene);
    t.Method("Set_timeScale", &Ix_Events::Set_timeScale);
    t.Method("DestroyObj", &Ix_Events::DestroyObj);
    t.Method("ShowAds", &Ix_Events::ShowAds);
    t.Method("btnRate", &Ix_Events::btnRate);
    t.Method("OnClick_ShowPopup", &Ix_Events::OnClick_ShowPopup);
    t.Method("PlaySound_Button", &Ix_Events::PlaySound_Button);
}

Ix_Events* Ix_Events::instance() {
    return gInstance.get();
}

void Ix_Events::Awake() {
    // A second runner destroys its own object and leaves live_ false, which keeps its Start from
    // firing the entries again.
    if (Ix_Events* live = gInstance.get(); live && live != this) {
        Destroy(gameObject());
        return;
    }
    gInstance = this;
    live_ = true;
    namedEvents.clear();
    for (size_t i = 0; i < eventGameEntries.size(); ++i) {
        const std::string& name = eventGameEntries[i].eventName;
        if (name.empty()) {
            Log::Warning("Ix_Events: An event entry has no name. It will be ignored.");
            continue;
        }
        if (namedEvents.count(name)) {
            Log::Warning("Ix_Events: Duplicate event name found: '" + name +
                         "'. Only the first one will be used. Please ensure event names are unique.");
            continue;
        }
        // The position is stored, not a pointer. It stays right while the entries keep their
        // order, so none may be removed or inserted ahead of others after this.
        namedEvents[name] = i;
    }
}

void Ix_Events::Start() {
    if (!live_) return;
    if (const auto* boot = PelkMobileAds::LoadData_ATT::instance()) adSetting = boot->adSettings;
    if (!adSetting) adSetting = PelkMobileAds::Constants::adSettings;
    bool review = isReview();
    for (const EventEntry& entry : eventGameEntries) {
        const std::string& n = entry.eventName;
        if (n == "Start" || (review && n == "ReviewOn") || (!review && n == "ReviewOff")) StartEventByName(n);
    }
}

void Ix_Events::OnDestroy() {
    // A rejected duplicate is destroyed too and must not clear the handle of the runner that is
    // still live.
    if (gInstance.get() == this) gInstance = nullptr;
}

bool Ix_Events::isReview() const {
    return PelkMobileAds::Constants::isReview;
}

void Ix_Events::GhiChu(const std::string& _ghichu) {
    Log::Info("Ix_Events GhiChu: " + _ghichu);
}

void Ix_Events::StartEventByName(const std::string& eventName) {
    float d = 0;
    std::string n = eventName;
    if (eventName.find(',') != std::string::npos) {
        std::vector<std::string> parts = Split(eventName, ',');
        // Exactly one comma is accepted. "Intro, 2.5" becomes the name "Intro" with 2.5 seconds;
        // "A,B,C" keeps its full text as the name and gets no delay.
        if (parts.size() == 2) {
            n = Trim(parts[0]);
            if (!ParseDecimal(parts[1], d)) {
                Log::Warning("Ix_Event: Không thể phân tích thời gian chờ '" + parts[1] + "' cho sự kiện '" +
                             n + "'. Bắt đầu ngay lập tức.");
                d = 0;
            }
        } else {
            Log::Warning("Ix_Event: Định dạng eventName '" + eventName +
                         "' không hợp lệ. Sử dụng tên sự kiện mặc định.");
        }
    }
    Log::Info("StartEventWithName_Delay " + n + " ,delay = " + FormatFloat(d));
    StartSequence(TimedRun(n, d));
}

// The name is taken by value because the sequence goes on after the caller's string may be gone. A
// zero or negative delay still waits one frame, so an entry does not run inside the call that
// asked for it.
Sequence Ix_Events::TimedRun(std::string n, float d) {
    if (d > 0)
        co_await Seconds(d);
    else
        co_await NextFrame();
    auto it = namedEvents.find(n);
    if (it == namedEvents.end()) {
        Log::Warning("Ix_Events: Event with name '" + n + "' not found in namedEvents dictionary!");
        co_return;
    }
    size_t index = it->second;
    if (n.find("RewardAds") != std::string::npos) {
        Log::Info("Ix_Events: Attempting to show rewarded ad for event: " + n);
        // The answer can arrive after this component was destroyed with its scene, so the callback
        // holds a Ref and tests it instead of using this directly.
        Advertisements::Instance().ShowRewardedVideo([self = Ref<Ix_Events>(this), n, index](bool ok) {
            Ix_Events* runner = self.get();
            if (!runner) return;
            if (ok) {
                runner->eventGameEntries[index].orlaEvent.Invoke();
                Log::Info("Ix_Events: Rewarded Ad for '" + n + "' completed successfully. Event invoked.");
            } else {
                Log::Info("Ix_Events: Rewarded Ad for '" + n + "' was not completed or reward not granted.");
            }
        });
        co_return;
    }
    eventGameEntries[index].orlaEvent.Invoke();
    Log::Info("Ix_Events: Invoked event: " + n);
}

void Ix_Events::StartEvent_Delay(const std::string& eventName, float _timer) {
    StartSequence(DelayedStart(eventName, _timer));
}

Sequence Ix_Events::DelayedStart(std::string name, float delay) {
    // Delays add up: a _timer of 1 with the request "Intro, 2.5" runs the entry about 3.5 seconds
    // later.
    co_await Seconds(delay);
    StartEventByName(name);
}

// ---- Scene operations ------------------------------------------------------------------------

void Ix_Events::loadTheSceneArg(const std::string& scene) {
    // Authored actions pass a build index as a number and a scene as its name.
    bool digits = !scene.empty();
    for (char c : scene)
        digits = digits && std::isdigit(static_cast<unsigned char>(c));
    // A number past int's range names no build index; it is looked for as a scene name instead.
    int index = 0;
    // "3" loads build index 3 and "Level3" loads by name. "99999999999" is all digits but
    // overflows int, so from_chars reports an error and the text is used as a name.
    if (digits && std::from_chars(scene.data(), scene.data() + scene.size(), index).ec == std::errc())
        loadTheScene(index);
    else
        loadTheScene(scene);
}

void Ix_Events::loadTheScene(const std::string& _scene) {
    Time::SetTimeScale(1);
    StartSequence(LoadAfter(_scene, 0.3f));
}

void Ix_Events::loadTheScene(int _scene) {
    Time::SetTimeScale(1);
    SceneManager::LoadScene(_scene);
}

Sequence Ix_Events::LoadAfter(std::string scene, float delay) {
    co_await Seconds(delay);
    SceneManager::LoadScene(scene);
}

// The home scene is preferred and the first-load scene stands in when it is empty, each in its
// review form if the boot driver's flag is set. With homeScene empty and sceneLoad "Menu", "Menu"
// is loaded. Without settings, or with both names empty, build index 0 is loaded. Without a boot
// driver the normal names apply.
void Ix_Events::Go_Home() {
    Time::SetTimeScale(1);
    auto settings = adSetting ? adSetting : PelkMobileAds::AdSettings::Load();
    const auto* boot = PelkMobileAds::LoadData_ATT::instance();
    bool review = boot ? boot->isReview : false;
    std::string name;
    if (settings) {
        if (review)
            name =
                !settings->homeScene_review.empty() ? settings->homeScene_review : settings->sceneLoad_review;
        else
            name = !settings->homeScene.empty() ? settings->homeScene : settings->sceneLoad;
    }
    if (!name.empty())
        loadTheScene(name);
    else
        SceneManager::LoadScene(0);
}

void Ix_Events::OnClick_ResetScene() {
    Time::SetTimeScale(1);
    StartSequence(LoadAfter(SceneManager::GetActiveScene().name, 0.3f));
}

void Ix_Events::OnClick_NextScene() {
    SceneManager::LoadScene(SceneManager::GetActiveScene().buildIndex + 1);
}

void Ix_Events::Set_timeScale(float _T) {
    Time::SetTimeScale(_T);
}

void Ix_Events::DestroyObj(const std::string& _name) {
    if (GameObject* target = FindObject(_name))
        Destroy(target);
    else
        Log::Warning("Ix_Events: DestroyObj could not find an object named '" + _name + "'.");
}

void Ix_Events::ShowAds() {
    Advertisements::Instance().ShowInterstitial();
}

void Ix_Events::ShowInterDelay(float _time, float _percent) {
    StartSequence(InterAfter(_time, _percent));
}

Sequence Ix_Events::InterAfter(float time, float percent) {
    co_await Seconds(time);
    // The draw is made after the wait. A percent of 30 shows the ad in about three runs of ten,
    // and 0 shows none, as no draw lies below 0.
    if (Random::Range(0.0f, 100.0f) < percent) Advertisements::Instance().ShowInterstitial();
}

void Ix_Events::btnRate() {
    OpenExternalUrl("https://play.google.com/store/apps/details?id=" + ApplicationIdentifier());
}

void Ix_Events::OnClick_ShowPopup() {
    Log::Info("Ix_Events: OnClick_ShowPopup triggered.");
}

// "Assets/Scenes/Level.1.unity" gives "Level.1": the last slash and then the last dot decide, and
// the dot is looked for after the folder is cut so that a dot in a folder name does no harm.
std::string Ix_Events::sceneNameFromIndex(int BuildIndex) {
    std::string path = SceneManager::GetScenePathByBuildIndex(BuildIndex);
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The comparison is exact, including case. Scenes of the same name in different folders can't be
// told apart here; the lower index is returned.
int Ix_Events::sceneIndexFromName(const std::string& sceneName) {
    for (int i = 0; i < SceneManager::sceneCountInBuildSettings(); ++i)
        if (sceneNameFromIndex(i) == sceneName) return i;
    return -1;
}

}  // namespace KEZO
