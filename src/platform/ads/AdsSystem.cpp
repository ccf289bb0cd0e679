/*
 * Simulates the ad networks' screen side: timers, callbacks, full-screen ads, banner items and the
 * consent form. RunFrame either steps the game or, while the app counts as paused, runs
 * PausedFrame; that and BeginFrame both lead to Tick, which places items, reads presses, completes
 * the running ad, runs due timers and delivers callbacks, in that order. Callbacks collect in
 * batch_ through Raise and leave in FlushCallbacks, outside the web build on a worker thread.
 * Drawing goes from items to the full-screen ad to the consent form, and Click tests them in the
 * opposite order.
 */
#include "platform/ads/AdsSystem.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <thread>

#include "platform/ads/DeviceServices.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Font.h"

namespace kezo::platform {

AdsSystem::AdsSystem() {
    DeviceClock::Reset();
    Engine* engine = Engine::Current();
    // Seeded from the engine's configuration, or from 1 without an engine, so equal seeds give
    // equal sequences from Draw().
    rng_ = (engine ? engine->config().seed : 1) * 0x9E3779B97F4A7C15ull + 0x5AD5ull;
}

// A device destroyed before this system has told it so (OnRenderDeviceChanged).
AdsSystem::~AdsSystem() {
    if (overlayDevice_) overlayDevice_->RemoveOverlay(this);
}

// Creates the system on first request and hands it to the engine, which owns it. Null without a
// current engine.
AdsSystem* AdsSystem::Get() {
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    if (AdsSystem* ads = engine->GetSystem<AdsSystem>()) return ads;
    return engine->AddSystem(std::make_unique<AdsSystem>());
}

// Unlike Get(), never creates the system, so asking has no side effect.
AdsSystem* AdsSystem::Find() {
    Engine* engine = Engine::Current();
    return engine ? engine->GetSystem<AdsSystem>() : nullptr;
}

// Looks the system up without creating it: a game that has not used ads is simply stepped.
void AdsSystem::RunFrame(Engine& engine, float realDelta) {
    AdsSystem* ads = engine.GetSystem<AdsSystem>();
    if (!ads || !ads->appPaused()) {
        engine.Step(realDelta);
        return;
    }
    // Headless runs and negative deltas use the fixed frame time, which keeps paused frames
    // reproducible too.
    float dt = engine.config().headless || realDelta < 0 ? engine.config().fixedFrameTime : realDelta;
    // The game's frame count stands still; the program's goes on, so a script's presses keep their frames.
    engine.clock().runFrameCount += 1;
    // The clamp keeps a long stall from making an ad jump ahead by the whole stall.
    ads->PausedFrame(std::clamp(dt, 0.0f, engine.clock().maximumDeltaTime));
}

// Loads the profile on first use and keeps it, so later changes to the options do not replace a
// profile already loaded.
const AdProfile& AdsSystem::profile() {
    if (!profile_) {
        profile_.emplace();
        std::string name = GetAdsOptions().profile;
        std::string error;
        if (name.empty()) {
            // Without a choice the shipped default applies; without that file, the built-in one.
            AdProfile shipped;
            // A missing default file is normal and stays silent; a file that exists but cannot be
            // read is logged, and the built-in values from emplace() stay in force.
            if (LoadAdProfile("default", shipped, &error))
                profile_ = shipped;
            else if (error.find("not found") == std::string::npos)
                Log::Error("Ad profile: " + error);
        } else if (!LoadAdProfile(name, *profile_, &error)) {
            Log::Error("Ad profile: " + error + "; using the healthy default profile");
            profile_.emplace();
        }
    }
    return *profile_;
}

// Takes the place of a loaded profile, and if called before the first profile() no file is read at
// all.
void AdsSystem::SetProfile(const AdProfile& profile) {
    profile_ = profile;
}

// Paused frames skip engine.Step, so their time is gathered in pausedSeconds_ and added here.
// Timers and ad lengths therefore go on while the game stands still.
double AdsSystem::Now() const {
    return Time::clock().realtime + pausedSeconds_;
}

// Negative delays count as zero. The work runs from RunDue, never inside this call, and the
// returned id can be passed to Cancel.
uint64_t AdsSystem::After(double delay, std::function<void()> work) {
    uint64_t id = nextId_++;
    timers_.push_back({Now() + std::max(0.0, delay), id, std::move(work)});
    return id;
}

// Withdraws work still waiting in timers_; work that RunDue has already taken out for its current
// round is not reached. An unknown id does nothing.
void AdsSystem::Cancel(uint64_t id) {
    std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
}

// Main-thread callbacks are posted to the engine, and dropped if there is none. The others wait in
// batch_ for the next FlushCallbacks, so the code that raised them finishes its own state changes
// first.
void AdsSystem::Raise(std::function<void()> callback, bool onMainThread) {
    if (!callback) return;
    if (onMainThread) {
        if (Engine* engine = Engine::Current()) engine->Post(std::move(callback));
        return;
    }
    batch_.push_back(std::move(callback));
}

double AdsSystem::Draw() {
    // splitmix64: small, seeded, and independent of the game's random source.
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53: the result is
    // at least 0 and always below 1.
    return static_cast<double>(z >> 11) / 9007199254740992.0;
}

// No engine counts as headless.
bool AdsSystem::headless() const {
    Engine* engine = Engine::Current();
    return !engine || engine->config().headless;
}

void AdsSystem::BeginFrame() {
    Tick();
}

// Input is refreshed before Tick because ReadPresses looks at this frame's events, and rendering
// comes last so that it shows the state Tick leaves behind.
void AdsSystem::PausedFrame(float dt) {
    pausedSeconds_ += dt;
    // The game gets no frame, but the player must still reach the close button.
    if (InputSystem* input = InputSystem::Active()) input->BeginFrame();
    Tick();
    if (RenderSystem* rs = RenderSystem::Find()) rs->Render();
}

void AdsSystem::Tick() {
    AttachOverlay();
    // Rectangles are refreshed before presses are read, so a click is tested against the current
    // placement, for example after a resize.
    for (auto& [id, i] : items_)
        if (i.place) i.rect = i.place();
    // Presses come before the completion check: closing a closeable ad in the very frame in which
    // its length is reached still reports ClosedEarly.
    ReadPresses();
    if (fullScreen_ && !fullScreen_->completed &&
        Now() - fullScreen_->started >= fullScreen_->showing.length - 1e-9) {
        // Set before onCompleted so that the handler sees a finished ad and completion is reported
        // once per showing.
        fullScreen_->completed = true;
        if (fullScreen_->showing.onCompleted) fullScreen_->showing.onCompleted();
        // Nobody clicks in a headless run, so the ad closes itself unless the profile asks to wait
        // for a scripted click.
        if (headless() && !profile().waitForClick) EndFullScreen(FullScreenEnd::Completed);
    }
    // Timers run before the flush, so callbacks they raise are delivered in this same tick.
    RunDue();
    FlushCallbacks();
}

void AdsSystem::RunDue() {
    // Work done now may schedule more work due now; a bound keeps a faulty loop from hanging.
    for (int round = 0; round < 64; ++round) {
        double now = Now() + 1e-9;
        // Due timers are moved out before any of them runs, because their work may call After or
        // Cancel and change timers_ during the loop.
        std::vector<Timer> due;
        for (auto it = timers_.begin(); it != timers_.end();) {
            if (it->due <= now) {
                due.push_back(std::move(*it));
                it = timers_.erase(it);
            } else {
                ++it;
            }
        }
        if (due.empty()) return;
        // A long frame can make several timers due together. They run by due time, not by order of
        // creation: work set for 0.5 s runs before work set earlier for 1 s. Equal times fall back
        // to the id, the order of scheduling.
        std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
            return a.due < b.due || (a.due == b.due && a.id < b.id);
        });
        for (Timer& t : due)
            t.work();
    }
}

void AdsSystem::FlushCallbacks() {
    while (!batch_.empty()) {
        std::vector<std::function<void()>> batch;
        // The swap leaves batch_ empty for callbacks raised by the ones now running; the outer
        // loop delivers those in a further round.
        batch.swap(batch_);
#if defined(__EMSCRIPTEN__)
        // A page has one thread: the stand-ins call back on the main loop, which needs no
        // cross-origin isolation and so no special headers from the server.
        for (auto& callback : batch)
            callback();
#else
        // The SDKs call back on their own thread; the frame waits so that runs reproduce.
        std::thread worker([&batch] {
            for (auto& callback : batch)
                callback();
        });
        // Waiting here means that the main thread does not touch batch_ while the worker may be
        // adding to it.
        worker.join();
#endif
    }
}

// ---- Screen ----------------------------------------------------------------------------------

bool AdsSystem::BeginFullScreen(FullScreenSpec showing) {
    // One full-screen ad at a time: a second request is refused, and its handlers are not called.
    if (fullScreen_) return false;
    fullScreen_ = Showing{std::move(showing), Now(), false};
    NotifyAppState(AppState::Background);
    return true;
}

std::string AdsSystem::fullScreenLabel() const {
    return fullScreen_ ? fullScreen_->showing.label : std::string();
}

double AdsSystem::fullScreenElapsed() const {
    return fullScreen_ ? Now() - fullScreen_->started : 0.0;
}

void AdsSystem::EndFullScreen(FullScreenEnd end) {
    if (!fullScreen_) return;
    // The showing is moved out and cleared before onClosed runs, so the handler sees no ad on
    // screen and may begin another, and its own function object outlives the reset.
    FullScreenSpec showing = std::move(fullScreen_->showing);
    fullScreen_.reset();
    if (showing.onClosed) showing.onClosed(end);
    NotifyAppState(AppState::Foreground);
}

std::optional<ScreenRect> AdsSystem::closeButton() const {
    if (!fullScreen_ || !(fullScreen_->showing.closeableEarly || fullScreen_->completed)) return std::nullopt;
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    float s = std::max(24.0f, 0.08f * std::min(w, h));
    return ScreenRect{w - 1.5f * s, h - 1.5f * s, s, s};
}

bool AdsSystem::ClickClose() {
    if (!closeButton()) return false;
    // Completion is read while the ad still exists, since EndFullScreen clears it.
    EndFullScreen(fullScreen_->completed ? FullScreenEnd::Completed : FullScreenEnd::ClosedEarly);
    // Delivers the close callbacks before returning, so a caller sees their effects without
    // waiting for the next tick.
    FlushCallbacks();
    return true;
}

// Items are kept in order of addition: later ones are drawn over earlier ones and are the first to
// receive clicks.
int AdsSystem::AddItem(const ScreenItem& item) {
    int id = nextItem_++;
    items_.emplace_back(id, item);
    return id;
}

// Null for an id that was never given out or has been removed.
ScreenItem* AdsSystem::item(int id) {
    for (auto& [key, value] : items_)
        if (key == id) return &value;
    return nullptr;
}

void AdsSystem::RemoveItem(int id) {
    std::erase_if(items_, [id](const auto& entry) { return entry.first == id; });
}

bool AdsSystem::ShowConsentForm(ConsentFormSpec showing) {
    if (consentForm_) return false;
    consentForm_ = std::move(showing);
    return true;
}

std::optional<ScreenRect> AdsSystem::consentButton(bool accept) const {
    if (!consentForm_) return std::nullopt;
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // The same panel size is computed in DrawOverlay; change both together or the buttons leave
    // the panel. On 1080 x 1920 the panel is 720 x 420 at 180, 750, which puts the accept button
    // at x 223.2 and the other at x 568.8, both 288 wide.
    float pw = std::min(w * 0.8f, 720.0f), ph = std::min(h * 0.6f, 420.0f);
    float px = (w - pw) / 2, py = (h - ph) / 2;
    float bw = pw * 0.4f, bh = ph * 0.18f;
    float bx = accept ? px + pw * 0.06f : px + pw * 0.54f;
    return ScreenRect{bx, py + ph * 0.08f, bw, bh};
}

bool AdsSystem::AnswerConsentForm(bool accept) {
    if (!consentForm_) return false;
    // Taken out and cleared before the handler runs, so that onAnswer may show another form.
    ConsentFormSpec showing = std::move(*consentForm_);
    consentForm_.reset();
    if (showing.onAnswer) showing.onAnswer(accept);
    FlushCallbacks();
    return true;
}

// True means that the overlay consumed the press. An open consent form or full-screen ad consumes
// presses anywhere on the screen, even those that miss its buttons.
bool AdsSystem::Click(const Vec2& point) {
    if (consentForm_) {
        if (consentButton(true)->Contains(point))
            AnswerConsentForm(true);
        else if (consentButton(false)->Contains(point))
            AnswerConsentForm(false);
        return true;
    }
    if (fullScreen_) {
        if (auto close = closeButton(); close && close->Contains(point)) ClickClose();
        return true;
    }
    // Newest first, so that of two overlapping items the one drawn on top gets the click.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        ScreenItem& i = it->second;
        if (i.visible && i.rect.Contains(point)) {
            // Calls a copy of the handler, because the click may remove the item and destroy the
            // original while it runs.
            if (auto onClick = i.onClick) onClick();
            FlushCallbacks();
            return true;
        }
    }
    return false;
}

// The same hit test as Click without acting on it, for asking whether a point belongs to the
// overlay.
bool AdsSystem::Covers(const Vec2& point) const {
    if (blocksInput()) return true;
    for (const auto& [id, i] : items_)
        if (i.visible && i.rect.Contains(point)) return true;
    return false;
}

// ---- App lifecycle ---------------------------------------------------------------------------

int AdsSystem::AddAppStateListener(std::function<void(AppState)> listener) {
    int id = nextListener_++;
    appListeners_.emplace_back(id, std::move(listener));
    return id;
}

void AdsSystem::RemoveAppStateListener(int id) {
    std::erase_if(appListeners_, [id](const auto& entry) { return entry.first == id; });
}

void AdsSystem::NotifyAppState(AppState state) {
    for (auto& [id, listener] : appListeners_) {
        // The queued call holds its own copy, so it stays valid if the listener is removed before
        // delivery.
        auto copy = listener;
        Raise([copy, state] { copy(state); });
    }
}

// ---- Drawing ---------------------------------------------------------------------------------

namespace {

// A quad without a texture is drawn in plain colour.
void Fill(Canvas2D& c, const ScreenRect& r, const Color& color) {
    c.DrawQuad2D(r, ScreenRect{0, 0, 1, 1}, nullptr, color);
}

// The four strips lie inside `r`, so the frame does not enlarge the item.
void Frame(Canvas2D& c, const ScreenRect& r, float t, const Color& color) {
    Fill(c, {r.x, r.y, r.width, t}, color);
    Fill(c, {r.x, r.y + r.height - t, r.width, t}, color);
    Fill(c, {r.x, r.y, t, r.height}, color);
    Fill(c, {r.x + r.width - t, r.y, t, r.height}, color);
}

// Seven-segment digits for the countdown: big, sharp at any size, and independent of the font.
void DrawNumber(Canvas2D& c, int value, float x, float y, float h, const Color& color) {
    static const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    std::string digits = std::to_string(std::max(0, value));
    float w = h * 0.55f, t = w * 0.2f;
    for (char ch : digits) {
        uint8_t s = kSegments[ch - '0'];
        // Bit i of the mask lights seg[i]. The order is top, upper right, lower right, bottom,
        // lower left, upper left, middle, with y counted upwards.
        const ScreenRect seg[7] = {
            {x + t, y + h - t, w - 2 * t, t},
            {x + w - t, y + h / 2, t, h / 2 - t},
            {x + w - t, y + t, t, h / 2 - t},
            {x + t, y, w - 2 * t, t},
            {x, y + t, t, h / 2 - t},
            {x, y + h / 2, t, h / 2 - t},
            {x + t, y + h / 2 - t / 2, w - 2 * t, t},
        };
        for (int i = 0; i < 7; ++i)
            if (s & (1 << i)) Fill(c, seg[i], color);
        // A digit is 0.55 h wide and the step is 1.35 times that: at a height of 100, digits are
        // 55 wide and start 74.25 apart.
        x += w * 1.35f;
    }
}

// A rotated rectangle: `n` is `dir` turned by a quarter circle. `dir` must have length 1, or both
// half sizes are scaled with it.
void DrawBar(Canvas2D& c, const Vec2& center, const Vec2& dir, float halfLength, float halfThickness,
             const Color& color) {
    Vec2 n(-dir.y, dir.x);
    Vec2 a = center - dir * halfLength - n * halfThickness, b = center + dir * halfLength - n * halfThickness;
    Vec2 d = center - dir * halfLength + n * halfThickness, e = center + dir * halfLength + n * halfThickness;
    c.DrawQuad2D({a, b, e, d}, {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)}, nullptr, color);
}

// Text centred in `box` (wrapped to its width), in the UI toolkit's font.
void DrawLabel(Canvas2D& c, std::string_view text, const ScreenRect& box, float px, const Color& color,
               bool bold = false) {
    TextSettings settings;
    settings.style = bold ? FontStyle::Bold : FontStyle::Normal;
    settings.pixelSize = px;
    settings.alignment = TextAnchor::MiddleCenter;
    settings.wrap = true;
    // Text too long for the box spills over its edges and is not cut.
    settings.truncate = false;
    settings.box = Vec2(box.width, box.height);
    TextLayout layout = LayoutText(text, settings);
    const Texture* atlas = GlyphAtlas::Get().texture();
    for (const PlacedGlyph& g : layout.glyphs)
        c.DrawQuad2D(ScreenRect{box.x + g.x0, box.y + g.y0, g.x1 - g.x0, g.y1 - g.y0}, g.uv, atlas, color);
}

std::string Title(std::string label) {
    // toupper needs a value in the unsigned char range, hence the inner cast.
    if (!label.empty()) label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
    return label;
}

// Alpha is kept. A factor above 1 brightens instead, as the full-screen picture does with 1.6.
Color Darker(const Color& c, float f) {
    return {c.r * f, c.g * f, c.b * f, c.a};
}

const Color kWhite{1, 1, 1, 1}, kBadge{0.98f, 0.78f, 0.18f, 1}, kInk{0.2f, 0.22f, 0.26f, 1};
const Color kMedia{0.84f, 0.27f, 0.27f, 1}, kAction{0.16f, 0.45f, 0.85f, 1};

// A banner or native ad: an "Ad" badge, a picture, its line of text and an install button.
void DrawItem(Canvas2D& c, const ScreenItem& i) {
    const ScreenRect& r = i.rect;
    Fill(c, r, i.color);
    float t = std::max(1.0f, r.height * 0.04f);
    Frame(c, r, t, Darker(i.color, 0.6f));
    float b = std::min(r.height * 0.3f, 18.0f * AdPixelsPerPoint());
    ScreenRect tag{r.x + t, r.y + r.height - t - b, b * 2.2f, b};
    Fill(c, tag, kBadge);
    DrawLabel(c, "Ad", tag, b * 0.7f, kInk, true);
    std::string_view text = i.label.empty() ? std::string_view("Test Ad") : std::string_view(i.label);
    float textPx = std::min(r.height * 0.28f, 15.0f * AdPixelsPerPoint());
    // The shape picks the template: 300 x 250 is tall, 320 x 50 is a strip.
    if (r.height > r.width * 0.5f) {
        // A tall template: media on top, the text, the call to action along the bottom.
        ScreenRect media{r.x + r.width * 0.08f, r.y + r.height * 0.42f, r.width * 0.84f, r.height * 0.42f};
        ScreenRect cta{r.x + r.width * 0.08f, r.y + r.height * 0.06f, r.width * 0.84f, r.height * 0.14f};
        Fill(c, media, kMedia);
        Fill(c, cta, kAction);
        DrawLabel(c, "INSTALL", cta, cta.height * 0.45f, kWhite, true);
        DrawLabel(c, text, {r.x, cta.y + cta.height, r.width, media.y - cta.y - cta.height}, textPx, kInk);
        return;
    }
    // For a 320 x 50 strip at one pixel per point, the badge height is 15, the icon spans 39 to
    // 69, the button starts at 227.5 and the text gets the 149.5 from 78 up to it.
    float icon = r.height * 0.6f;
    ScreenRect iconRect{r.x + b * 2.6f, r.y + (r.height - icon) / 2, icon, icon};
    Fill(c, iconRect, kMedia);
    float ctaH = r.height * 0.5f, ctaW = std::min(ctaH * 3.2f, r.width * 0.25f);
    ScreenRect cta{r.x + r.width - ctaW - r.height * 0.25f, r.y + (r.height - ctaH) / 2, ctaW, ctaH};
    Fill(c, cta, kAction);
    DrawLabel(c, "INSTALL", cta, ctaH * 0.45f, kWhite, true);
    float textX = iconRect.x + icon * 1.3f;
    DrawLabel(c, text, {textX, r.y, cta.x - textX, r.height}, textPx, kInk);
}

}  // namespace

void AdsSystem::DrawOverlay(Canvas2D& canvas) {
    Vec2 size = canvas.size();
    for (auto& [id, i] : items_)
        if (i.visible) DrawItem(canvas, i);
    if (fullScreen_) {
        const Showing& s = *fullScreen_;
        Fill(canvas, {0, 0, size.x, size.y}, s.showing.color);
        float m = std::min(size.x, size.y) * 0.08f;
        ScreenRect creative{m, m * 1.5f, size.x - 2 * m, size.y - 3.5f * m};
        Fill(canvas, creative, Darker(s.showing.color, 1.6f));
        Frame(canvas, creative, 3, kWhite);
        DrawLabel(canvas, Title(s.showing.label), creative, std::min(creative.height * 0.12f, 72.0f), kWhite,
                  true);
        DrawLabel(canvas, "Test Ad", {0, size.y - 1.4f * m, size.x, m}, m * 0.45f, kBadge, true);
        double elapsed = Now() - s.started;
        // An ad of zero length counts as fully played, which also avoids dividing by zero.
        double fraction = s.showing.length > 0 ? std::clamp(elapsed / s.showing.length, 0.0, 1.0) : 1.0;
        Fill(canvas, {m, m * 0.5f, size.x - 2 * m, m * 0.4f}, Darker(s.showing.color, 0.5f));
        Fill(canvas, {m, m * 0.5f, static_cast<float>((size.x - 2 * m) * fraction), m * 0.4f},
             s.completed ? kBadge : kWhite);
        if (s.showing.closeableEarly)
            DrawLabel(canvas, s.completed ? "Reward earned" : "Watch to the end for the reward",
                      {m, creative.y + m * 0.2f, creative.width, m * 0.8f}, m * 0.35f, kWhite);
        if (!s.completed)
            DrawNumber(canvas, static_cast<int>(std::ceil(s.showing.length - elapsed)), m, size.y - 1.6f * m,
                       m * 1.1f, kWhite);
        if (auto close = closeButton()) {
            Fill(canvas, *close, Color{0, 0, 0, 0.75f});
            Vec2 c = close->center();
            float l = close->width * 0.32f, th = close->width * 0.06f;
            DrawBar(canvas, c, glm::normalize(Vec2(1, 1)), l, th, kWhite);
            DrawBar(canvas, c, glm::normalize(Vec2(1, -1)), l, th, kWhite);
        }
    }
    if (consentForm_) {
        Fill(canvas, {0, 0, size.x, size.y}, Color{0, 0, 0, 0.6f});
        // Both values exist here because consentForm_ is set.
        ScreenRect accept = *consentButton(true), deny = *consentButton(false);
        float pw = std::min(size.x * 0.8f, 720.0f), ph = std::min(size.y * 0.6f, 420.0f);
        ScreenRect panel{(size.x - pw) / 2, (size.y - ph) / 2, pw, ph};
        Fill(canvas, panel, Color{0.96f, 0.96f, 0.97f, 1});
        DrawLabel(canvas, "Your privacy", {panel.x, panel.y + ph * 0.78f, pw, ph * 0.16f}, ph * 0.08f, kInk,
                  true);
        DrawLabel(canvas,
                  "This app asks for your consent to use your personal data to show you personalised ads. "
                  "You can change your choice later in the privacy options.",
                  {panel.x + pw * 0.08f, panel.y + ph * 0.34f, pw * 0.84f, ph * 0.4f}, ph * 0.055f, kInk);
        Fill(canvas, accept, Color{0.16f, 0.55f, 0.3f, 1});
        Fill(canvas, deny, Color{0.55f, 0.56f, 0.6f, 1});
        DrawLabel(canvas, "Consent", accept, accept.height * 0.35f, kWhite, true);
        DrawLabel(canvas, "Do not consent", deny, deny.height * 0.35f, kWhite, true);
    }
}

void AdsSystem::AttachOverlay() {
    RenderSystem* rs = RenderSystem::Find();
    // Called on each tick, since the renderer may appear later or change its device; nothing
    // happens while the device is the one already attached.
    if (!rs || &rs->device() == overlayDevice_) return;
    overlayDevice_ = &rs->device();
    // Above the game's UI.
    overlayDevice_->AddOverlay(this, 1000);
}

void AdsSystem::ReadPresses() {
    InputSystem* input = InputSystem::Active();
    if (!input) return;
    // A mouse press may also arrive as a touch; one press a frame is all an overlay needs.
    for (const InputEvent& e : input->frameEvents()) {
        bool mouse = e.kind == InputEventKind::Mouse && e.hasButton && e.down && e.button == 0;
        bool touch = e.kind == InputEventKind::Touch && e.phase == TouchPhase::Began;
        if (mouse || touch) {
            Click(e.position);
            return;
        }
    }
}

// ---- Placement -------------------------------------------------------------------------------

float AdPixelsPerPoint() {
    float shortSide = static_cast<float>(std::min(Screen::width(), Screen::height()));
    return std::max(1.0f, shortSide / 360.0f);
}

// The origin is the bottom left corner, so Top has the larger y. An ad of 960 x 150 on 1080 x 1920
// lands at 60, 0 for Bottom and at 60, 1770 for Top. A size beyond the screen gives negative
// offsets when centred.
ScreenRect PlaceOnScreen(AdPosition position, const Vec2& size, const Vec2& screen) {
    float left = 0, centerX = (screen.x - size.x) / 2, right = screen.x - size.x;
    float bottom = 0, centerY = (screen.y - size.y) / 2, top = screen.y - size.y;
    switch (position) {
        case AdPosition::Top:
            return {centerX, top, size.x, size.y};
        case AdPosition::Bottom:
            return {centerX, bottom, size.x, size.y};
        case AdPosition::TopLeft:
            return {left, top, size.x, size.y};
        case AdPosition::TopRight:
            return {right, top, size.x, size.y};
        case AdPosition::BottomLeft:
            return {left, bottom, size.x, size.y};
        case AdPosition::BottomRight:
            return {right, bottom, size.x, size.y};
        case AdPosition::Center:
            // Leaves the switch for the centred return below, which also serves values not listed
            // here.
            break;
    }
    return {centerX, centerY, size.x, size.y};
}

}  // namespace kezo::platform
