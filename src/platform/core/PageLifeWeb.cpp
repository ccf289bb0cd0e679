/*
 * Turns the browser's visibility changes into background and foreground for sound, ads and the
 * store. The visibility callback and the check at start both go through SetBackground, which
 * updates the hidden flag and the count of returns that PageHidden and PageReturns report. Two
 * exported functions let page script start the audio contexts and flush the store.
 */
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "platform/ads/AdsSystem.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/core/PageLife.h"
#include "platform/store/WebStore.h"

// PageLifeWeb.js
extern "C" {
void kezo_audio_contexts(int run);
void kezo_watch_page();
}

namespace kezo::platform {

namespace {

bool g_hidden = false;
int g_returns = 0;

void SetBackground(bool hidden) {
    // A repeated report of the same state stops here, so one return is counted once and sound and
    // ads hear real changes only.
    if (hidden == g_hidden) return;
    g_hidden = hidden;
    if (hidden) {
        Log::Info("Page hidden: the game pauses");
        FlushWebStore();
    } else {
        ++g_returns;
        Log::Info("Page shown: the game goes on");
    }
    if (AudioSystem* audio = AudioSystem::Find()) audio->SetPaused(hidden);
    kezo_audio_contexts(hidden ? 0 : 1);
    if (AdsSystem* ads = AdsSystem::Find())
        ads->NotifyAppState(hidden ? AppState::Background : AppState::Foreground);
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    SetBackground(e->hidden != 0);
    return EM_FALSE;
}

}  // namespace

void WatchPageLife() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    kezo_watch_page();
    EmscriptenVisibilityChangeEvent now;
    // The callback fires on changes, so a page that was already hidden at start has to be found by
    // asking.
    if (emscripten_get_visibility_status(&now) == EMSCRIPTEN_RESULT_SUCCESS && now.hidden)
        SetBackground(true);
}

bool PageHidden() {
    return g_hidden;
}

int PageReturns() {
    return g_returns;
}

}  // namespace kezo::platform

// The attribute keeps the function in the build and exported, although no C++ here calls it.
extern "C" EMSCRIPTEN_KEEPALIVE void kezo_audio_gesture() {
    kezo_audio_contexts(1);
}

extern "C" EMSCRIPTEN_KEEPALIVE void kezo_page_leaving() {
    kezo::platform::FlushWebStore();
}
