/*
 * Resolves a sound name to a file, keeps the resulting clip in one shared map and gets samples
 * made ahead of use. Load looks in the map first and goes through TryLoad on a miss; TryLoad reads
 * the disk, stores the clip and offers it to the render worker if its samples are not ready. The
 * worker's queue is drained either by its own thread or by MakeBetweenFrames. Map and worker have
 * separate mutexes, and neither is held while a sound file is read or while MakeSlice or
 * MakeSamples runs.
 */
#include "platform/audio/AudioClips.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "platform/audio/AudioCache.h"
#include "platform/audio/Synth.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/TypeInfo.h"

namespace kezo::platform {

namespace fs = std::filesystem;

namespace {

// The map owns its clips, so a clip stays loaded after its last voice ends, until Clear. Hold
// `mutex` for every access to `clips`.
struct Library {
    std::mutex mutex;
    std::map<std::string, AudioClipPtr> clips;  // by full base path, so engines with other assets do not mix
};

Library& TheLibrary() {
    static Library library;
    return library;
}

// Makes the samples of loaded clips one after another, in the order they were loaded: on a
// thread of its own, so a window run never waits for the synthesiser unless it plays a sound the
// worker has not reached yet; or, where a page has one thread, in short pieces between frames.
class RenderWorker {
  public:
    ~RenderWorker() { Stop(); }
    void Start(bool onThread) {
        std::lock_guard lock(mutex_);
        // A running thread is left as it is; changing mode therefore needs Stop first, as
        // SetBackgroundRendering does.
        if (thread_.joinable()) return;
        if (!onThread) {
            betweenFrames_ = true;
            return;
        }
        betweenFrames_ = false;
        queue_.clear();
        // Stop leaves this flag set, so it must be reset before the new thread starts, or Run
        // would return at once.
        stop_ = false;
        thread_ = std::thread([this] { Run(); });
    }
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            betweenFrames_ = false;
            queue_.clear();
            if (!thread_.joinable()) return;
            stop_ = true;
        }
        // The lock is released before waking and joining: Run needs the mutex to see `stop_`, so
        // joining while holding it would deadlock. A clip already being made is finished first.
        wake_.notify_all();
        thread_.join();
    }
    // Queues a clip when the worker runs; false when it does not.
    bool Queue(const AudioClipPtr& clip) {
        {
            std::lock_guard lock(mutex_);
            if (betweenFrames_) {
                queue_.push_back(clip);
                return true;
            }
            if (!thread_.joinable() || stop_) return false;
            queue_.push_back(clip);
        }
        wake_.notify_one();
        return true;
    }
    bool betweenFrames() {
        std::lock_guard lock(mutex_);
        return betweenFrames_;
    }
    AudioClips::BackgroundRendering how() {
        std::lock_guard lock(mutex_);
        if (betweenFrames_) return AudioClips::BackgroundRendering::BetweenFrames;
        return thread_.joinable() ? AudioClips::BackgroundRendering::Worker
                                  : AudioClips::BackgroundRendering::Off;
    }
    // Works only between frames. Any older entry of the clip is erased before it goes to the
    // front, so it is queued once; a clip that was not queued is added.
    void MakeNext(const AudioClipPtr& clip) {
        std::lock_guard lock(mutex_);
        if (!betweenFrames_ || clip->ready()) return;
        std::erase_if(queue_, [&](const std::weak_ptr<const AudioClip>& q) { return q.lock() == clip; });
        queue_.push_front(clip);
    }
    // The time is checked after a slice, not before, so even `seconds` of 0 makes one slice when
    // something is queued. A long slice can overrun the limit, since nothing interrupts it.
    bool MakeFor(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            AudioClipPtr clip;
            {
                std::lock_guard lock(mutex_);
                // A clip nobody holds any more is not worth making.
                while (!queue_.empty() && !clip) {
                    // The clip stays at the front while it is being made, so the next call carries
                    // on with it; the strong reference keeps it alive during the slice.
                    clip = queue_.front().lock();
                    if (!clip || clip->ready()) {
                        queue_.pop_front();
                        clip = nullptr;
                    }
                }
                if (!clip) return false;
            }
            if (clip->MakeSlice()) {
                std::lock_guard lock(mutex_);
                // The mutex was free during the slice, so MakeNext or Stop may have changed the
                // queue. Popping without this check could drop a different clip.
                if (!queue_.empty() && queue_.front().lock() == clip) queue_.pop_front();
            }
        } while (std::chrono::steady_clock::now() < until);
        std::lock_guard lock(mutex_);
        return !queue_.empty();
    }

  private:
    void Run() {
        while (true) {
            std::weak_ptr<const AudioClip> next;
            {
                std::unique_lock lock(mutex_);
                // The predicate covers a clip queued before the wait began and spurious wakeups.
                // `stop_` is tested before the queue is touched, because Stop empties it.
                wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_) return;
                next = queue_.front();
                queue_.pop_front();
            }
            // Runs without the lock, so other threads can go on queueing. A clip released since it
            // was queued fails to lock and is skipped.
            if (AudioClipPtr clip = next.lock()) clip->MakeSamples();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    // Weak references, so that waiting in the queue does not keep a clip alive after Clear and its
    // last user have let go.
    std::deque<std::weak_ptr<const AudioClip>> queue_;
    std::thread thread_;
    bool stop_ = false;
    // Never true while the thread runs: Start sets one or the other, and Stop ends both.
    bool betweenFrames_ = false;
};

// As a static it is destroyed at program exit, where its destructor joins a thread that is still
// running.
RenderWorker& TheWorker() {
    static RenderWorker worker;
    return worker;
}

// Compares whole path parts, so "hit/punch" and "hit/..punch" pass while "hit/../punch" does not.
// Backslashes are refused on every platform, which keeps names portable.
bool SafeName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    for (const auto& part : fs::path(name))
        if (part == ".." || part == ".") return false;
    return true;
}

// The first extension that exists decides: if "punch.sound.json" is there but broken, the result
// is its error, and "punch.wav" is not tried. The cache is used only when a current engine has a
// data directory.
AudioClipPtr LoadFromDisk(const std::string& name, const std::string& base, std::string* error) {
    for (const char* ext : {".sound.json", ".music.json"}) {
        std::string path = base + ext;
        std::error_code ec;
        if (!fs::exists(path, ec)) continue;
        std::unique_ptr<AudioCache> cache;
        if (Engine* engine = Engine::Current(); engine && !engine->dataDir().empty())
            cache = std::make_unique<AudioCache>(engine->dataDir() + "/audio-cache");
        return LoadSoundFile(path, cache.get(), error);
    }
    std::string wav = base + ".wav";
    std::error_code ec;
    if (fs::exists(wav, ec)) return ReadWavFile(wav, error);
    if (error)
        *error = "no sound named \"" + name + "\" (looked for " + base + ".sound.json, .music.json and .wav)";
    return nullptr;
}

std::atomic<bool>& MissingSoundsFail() {
    static std::atomic<bool> on{false};
    return on;
}

// Scene and template fields holding a clip read it by name through the asset loaders.
const bool kRegistered = [] {
    // The loader interface returns shared_ptr<void>, which cannot take a pointer to const, hence
    // the casts; the clip is still shared with everyone else who loaded it.
    AssetLoaders::Register(
        typeid(AudioClip), [](const std::string& name, std::string* error) -> std::shared_ptr<void> {
            if (MissingSoundsFail())
                return std::const_pointer_cast<AudioClip>(AudioClips::TryLoad(name, error));
            return std::const_pointer_cast<AudioClip>(AudioClips::Load(name));
        });
    return true;
}();

}  // namespace

AudioClipPtr AudioClips::TryLoad(const std::string& name, std::string* error) {
    if (!SafeName(name)) {
        if (error) *error = "\"" + name + "\" is not a sound name (a relative path under sounds/)";
        return nullptr;
    }
    const std::string base = Resources::AssetPath("sounds/" + name);
    Library& lib = TheLibrary();
    {
        std::lock_guard lock(lib.mutex);
        if (auto it = lib.clips.find(base); it != lib.clips.end() && !it->second->empty()) return it->second;
    }
    AudioClipPtr clip = LoadFromDisk(name, base, error);
    if (clip) {
        {
            std::lock_guard lock(lib.mutex);
            // Replaces a silent entry too, so after a successful TryLoad, Load also returns the
            // real clip.
            lib.clips[base] = clip;
        }
        // The result can be ignored: without a worker the samples are made when first read.
        if (!clip->ready()) TheWorker().Queue(clip);
    }
    return clip;
}

void AudioClips::SetBackgroundRendering(BackgroundRendering how) {
    RenderWorker& worker = TheWorker();
    // Setting the current mode again must not reach Stop, which would forget the queued clips.
    if (worker.how() == how) return;
    worker.Stop();
    if (how != BackgroundRendering::Off) worker.Start(how == BackgroundRendering::Worker);
}

void AudioClips::SetBackgroundRendering(bool on) {
#if defined(__EMSCRIPTEN__)
    // A page has one thread.
    constexpr BackgroundRendering kOn = BackgroundRendering::BetweenFrames;
#else
    constexpr BackgroundRendering kOn = BackgroundRendering::Worker;
#endif
    SetBackgroundRendering(on ? kOn : BackgroundRendering::Off);
}

bool AudioClips::RendersBetweenFrames() {
    return TheWorker().betweenFrames();
}

bool AudioClips::MakeBetweenFrames(double seconds) {
    return TheWorker().MakeFor(seconds);
}

void AudioClips::MakeNext(const AudioClipPtr& clip) {
    // The worker dereferences the clip, so null is stopped here.
    if (clip) TheWorker().MakeNext(clip);
}

AudioClipPtr AudioClips::Load(const std::string& name) {
    (void)kRegistered;
    // A refused name serves as its own key, so its silent clip is remembered and the warning is
    // not repeated on each call.
    const std::string base = SafeName(name) ? Resources::AssetPath("sounds/" + name) : name;
    {
        Library& lib = TheLibrary();
        std::lock_guard lock(lib.mutex);
        if (auto it = lib.clips.find(base); it != lib.clips.end()) return it->second;
    }
    std::string error;
    AudioClipPtr clip = TryLoad(name, &error);
    if (clip) return clip;
    Log::Warning("Audio: " + error + "; it stays silent");
    // Has no samples, so AudioDevice::Play answers 0 for it and no voice starts.
    auto silent = std::make_shared<const AudioClip>(name, 44100, 1, std::vector<float>{});
    Library& lib = TheLibrary();
    std::lock_guard lock(lib.mutex);
    lib.clips[base] = silent;
    return silent;
}

std::vector<std::string> AudioClips::Validate(const std::string& soundsDir) {
    std::vector<std::string> problems;
    std::error_code ec;
    std::vector<std::string> files;
    // An error ends the walk, and `ec` is reported after the loop; files found up to then are
    // still checked.
    for (auto it = fs::recursive_directory_iterator(soundsDir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file()) files.push_back(it->path().string());
    }
    if (ec) problems.push_back(soundsDir + ": " + ec.message());
    // Directory order is unspecified; sorting gives the same report on each run.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        std::string error;
        bool ok = true;
        auto ends = [&](const char* suffix) {
            std::string s = suffix;
            return file.size() > s.size() && file.compare(file.size() - s.size(), s.size(), s) == 0;
        };
        if (ends(".json"))
            ok = LoadSoundFile(file, nullptr, &error) != nullptr;
        else if (ends(".wav"))
            ok = ReadWavFile(file, &error) != nullptr;
        else
            continue;
        if (!ok) problems.push_back(error);
    }
    return problems;
}

void AudioClips::SetMissingSoundsFail(bool on) {
    MissingSoundsFail() = on;
}

// Queued clips that nobody else holds die here, and the worker then passes over their entries.
void AudioClips::Clear() {
    Library& lib = TheLibrary();
    std::lock_guard lock(lib.mutex);
    lib.clips.clear();
}

}  // namespace kezo::platform
