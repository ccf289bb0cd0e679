#pragma once
// The disk cache of rendered clips, so start-up does not synthesise every sound again. A clip
// is stored under a hash of its source text, its file name and the renderer version; a file
// that fails its checks is reported, ignored and rendered again.
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/AudioClip.h"

namespace kezo::platform {

class AudioCache {
  public:
    // Caches in `directory` (normally "<dataDir>/audio-cache"), created on the first store.
    explicit AudioCache(std::string directory);

    const std::string& directory() const { return directory_; }
    // Path of the cache file for a source text rendered under `fileName`.
    std::string PathFor(std::string_view sourceText, std::string_view fileName) const;
    // The cached clip, or nullptr when there is none. A damaged file is logged as a warning
    // naming it, removed, and answered with nullptr.
    std::shared_ptr<AudioClip> Load(std::string_view sourceText, std::string_view fileName) const;
    // Stores a clip (written to a temporary file, then renamed, so a crash leaves no torn
    // file). Returns false with a warning when it cannot be written; the game goes on.
    bool Store(std::string_view sourceText, std::string_view fileName, const AudioClip& clip) const;

  private:
    std::string directory_;
};

// Loads a sound recipe or a music score ("*.music.json") from a file. The file is read and
// checked now; the samples come when first needed, from `cache` when it holds a sound copy,
// else rendered and stored. `cache` may be null. On an error (unreadable file, broken recipe)
// returns nullptr and sets `error` naming the file and the field.
std::shared_ptr<AudioClip> LoadSoundFile(const std::string& path, const AudioCache* cache,
                                         std::string* error);

}  // namespace kezo::platform
