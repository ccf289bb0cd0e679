#pragma once
// Sound clips by resource name, as scene files and game code ask for them. The name "hit/punch"
// is found as assets/sounds/hit/punch.sound.json (a recipe), .music.json (a score) or .wav;
// rendered clips are shared and cached on disk in "<dataDir>/audio-cache". Scene and template
// fields of type AudioClipPtr load through here by name.
//
// Loading reads and checks the file and knows the clip's length at once; the samples are made
// (from the cache or the synthesiser) when something first reads them: on the frame that plays
// the sound, or earlier while background rendering is on (runs with real sound output): on a
// worker, or between frames where a page has one thread. A run without sound output never makes
// them at all, yet times its voices the same.
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace kezo::platform {

class AudioClips {
  public:
    // The clip of this name, loaded on first use. A missing or broken sound is logged as a
    // warning naming the file and the field, and answered with a silent (empty) clip so that
    // the game runs on; the same name is not retried until Clear().
    static AudioClipPtr Load(const std::string& name);
    // Like Load, but answers nullptr and sets `error` instead of logging.
    static AudioClipPtr TryLoad(const std::string& name, std::string* error);
    // Checks every sound file under `soundsDir` (recipes, scores and WAVE files, without
    // using the cache); returns one "<file>: <field>: <problem>" line per broken file.
    static std::vector<std::string> Validate(const std::string& soundsDir);
    // While on (`kezo validate`), a scene or template field naming a missing or broken sound
    // fails with the error, naming the file and the member, instead of taking a silent clip; a
    // player's game runs on in silence, a check of the assets must not pass.
    static void SetMissingSoundsFail(bool on);
    // Forgets every loaded clip (voices keep theirs alive until they end).
    static void Clear();
    // How clips loaded from now on get their samples ahead of their first use, in the order they
    // were loaded: not at all, on a worker thread, or in short pieces between frames
    // (MakeBetweenFrames) where a page has one thread. Off stops the worker (waiting for the clip
    // it is making) and forgets what was queued.
    enum class BackgroundRendering { Off, Worker, BetweenFrames };
    static void SetBackgroundRendering(BackgroundRendering how);
    // On: the worker, or between frames on the web.
    static void SetBackgroundRendering(bool on);
    // True while samples are made between frames: a voice of a clip not made yet can then wait
    // for it rather than hold up the frame (MakeNext puts that clip first).
    static bool RendersBetweenFrames();
    // Makes queued samples in short pieces until `seconds` have passed (at least one piece) or
    // nothing is left; false once nothing is. The page calls it after each frame.
    static bool MakeBetweenFrames(double seconds);
    // Puts a queued clip first (something waits for it).
    static void MakeNext(const AudioClipPtr& clip);
};

}  // namespace kezo::platform
