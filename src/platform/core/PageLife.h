#pragma once
// Web only: the page's life as the phone app's life. Hiding the page (another tab, the phone
// locked, the browser sent away) sends the app to the background as a phone does: the game gets
// no frames, its sound stops, the ad layer hears "background", and the store is saved to the
// browser at once. Showing it again brings all of that back ("foreground"). The browser also
// needs a first touch, click or key before it lets a page make sound: sound starts then.
namespace kezo::platform {

// Starts watching the page. Call once, after the engine's systems exist.
void WatchPageLife();
// True while the page is hidden.
bool PageHidden();
// How often the page has come back from hidden; a runner restarts its frame clock when it changes,
// so the time away is no frame time.
int PageReturns();

}  // namespace kezo::platform
