/*
 * Keeps rendered clips on disk and loads sound files so that a usable cached copy replaces
 * rendering. The renderer version, file name and source text are hashed into the name of the cache
 * file, so a change to one of them leads to another file. LoadSoundFile parses the source at once
 * and returns a clip with a deferred job: its first piece looks in the cache, later ones advance
 * the parsed plan, and the finished samples are stored before being handed over. The job runs
 * under the clip's lock and has none of its own.
 */
#include "platform/audio/AudioCache.h"

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/audio/Synth.h"
#include "platform/core/Log.h"

namespace kezo::platform {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[4] = {'K', 'Z', 'A', 'C'};
// Version of the file layout: raise it when Header, the body or Checksum changes, so that Load
// rejects older files. A new kAudioRendererVersion works differently: it alters the key, so older
// files are no longer looked up.
constexpr uint32_t kFileVersion = 1;

#pragma pack(push, 1)
// Copied to and from the file as raw bytes, so field order and packing are the file format: 52
// bytes, followed by the clip name and then the samples. Without the packing, padding at the end
// would make it 56. The checksum covers the name and samples, not these fields.
struct Header {
    char magic[4];
    uint32_t fileVersion;
    uint64_t keyA;
    uint64_t keyB;
    uint32_t sampleRate;
    uint16_t channels;
    uint16_t format;  // 0 int16, 1 float
    uint64_t frames;
    uint64_t checksum;
    uint32_t nameLength;
};
#pragma pack(pop)

uint64_t Fnv(std::string_view a, uint64_t basis) {
    uint64_t h = basis;
    for (unsigned char c : a)
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// Word-at-a-time multiply-xorshift: it only has to catch damage, and fast, since every start
// checks every cached clip.
uint64_t Checksum(const void* data, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // The size goes into the seed, so bodies that differ only in trailing zero bytes start from
    // different states.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ size;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    for (; i < size; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return h ^ (h >> 29);
}

// Reads a whole file in one go.
bool ReadAll(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    std::streamoff size = in.tellg();
    if (size < 0) return false;
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(out.data(), size)) || size == 0;
}

// The line breaks keep the parts apart: without them, name "a" with text "bc" would give the same
// key as name "ab" with text "c".
std::string KeyText(std::string_view sourceText, std::string_view fileName) {
    std::string key = "kezo audio renderer " + std::to_string(kAudioRendererVersion) + "\n";
    key += fileName;
    key += "\n";
    key += sourceText;
    return key;
}

// Two runs of the same hash from different bases give a 128-bit key; Load compares both halves
// with the header.
void KeyHashes(std::string_view sourceText, std::string_view fileName, uint64_t* a, uint64_t* b) {
    std::string key = KeyText(sourceText, fileName);
    *a = Fnv(key, 0xcbf29ce484222325ull);
    *b = Fnv(key, 0x84222325cbf29ce4ull);
}

// Only the last path component enters the key, so the same sound in another directory maps to the
// same cache file.
std::string BaseName(const std::string& path) {
    return fs::path(path).filename().string();
}

}  // namespace

AudioCache::AudioCache(std::string directory) : directory_(std::move(directory)) {}

std::string AudioCache::PathFor(std::string_view sourceText, std::string_view fileName) const {
    uint64_t a, b;
    KeyHashes(sourceText, fileName, &a, &b);
    char name[48];
    std::snprintf(name, sizeof name, "%016llx%016llx.kclip", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return (fs::path(directory_) / name).string();
}

std::shared_ptr<AudioClip> AudioCache::Load(std::string_view sourceText, std::string_view fileName) const {
    uint64_t keyA, keyB;
    KeyHashes(sourceText, fileName, &keyA, &keyB);
    const std::string path = PathFor(sourceText, fileName);
    std::error_code ec;
    if (!fs::exists(path, ec)) return nullptr;
    auto reject = [&](const char* why) -> std::shared_ptr<AudioClip> {
        Log::Warning("Audio cache file " + path + " is damaged (" + why + "); rendering " +
                     std::string(fileName) + " again");
        std::error_code removeError;
        fs::remove(path, removeError);
        return nullptr;
    };
    std::string bytes;
    if (!ReadAll(path, bytes)) return reject("cannot be read");
    Header h;
    if (bytes.size() < sizeof h) return reject("too short");
    std::memcpy(&h, bytes.data(), sizeof h);
    if (std::memcmp(h.magic, kMagic, 4) != 0 || h.fileVersion != kFileVersion) return reject("wrong header");
    if (h.keyA != keyA || h.keyB != keyB) return reject("key mismatch");
    if (h.channels < 1 || h.channels > 2 || h.format > 1 || h.sampleRate < 1000 || h.sampleRate > 384000)
        return reject("bad format fields");
    const uint64_t sampleBytes = h.format == 0 ? 2 : 4;
    const uint64_t payload = bytes.size() - sizeof h;
    // The name test comes before the subtraction so that it cannot wrap, and the division before
    // the product so that a huge frame count cannot overflow. With 16-bit stereo, a 5-byte name
    // and a 405-byte payload, up to (405 - 5) / 4 = 100 frames pass the second test, and the third
    // accepts exactly 100.
    if (h.nameLength > payload || h.frames > (payload - h.nameLength) / (sampleBytes * h.channels) ||
        h.nameLength + h.frames * sampleBytes * h.channels != payload)
        return reject("wrong size");
    const char* body = bytes.data() + sizeof h;
    if (Checksum(body, payload) != h.checksum) return reject("checksum mismatch");
    std::string name(body, h.nameLength);
    const char* samples = body + h.nameLength;
    const size_t count = static_cast<size_t>(h.frames * h.channels);
    if (h.format == 0) {
        std::vector<int16_t> data(count);
        std::memcpy(data.data(), samples, count * 2);
        return std::make_shared<AudioClip>(std::move(name), static_cast<int>(h.sampleRate), h.channels,
                                           std::move(data));
    }
    std::vector<float> data(count);
    std::memcpy(data.data(), samples, count * 4);
    return std::make_shared<AudioClip>(std::move(name), static_cast<int>(h.sampleRate), h.channels,
                                       std::move(data), SampleFormat::Float32);
}

bool AudioCache::Store(std::string_view sourceText, std::string_view fileName, const AudioClip& clip) const {
    const std::string path = PathFor(sourceText, fileName);
    auto fail = [&](const std::string& why) {
        Log::Warning("Audio cache: cannot write " + path + " (" + why + "); " + std::string(fileName) +
                     " will be rendered again next start");
        return false;
    };
    std::error_code ec;
    fs::create_directories(directory_, ec);
    if (ec) return fail(ec.message());

    const bool isFloat = clip.format() == SampleFormat::Float32;
    // Reading the samples makes them first if the clip is still pending.
    const char* samples = isFloat ? reinterpret_cast<const char*>(clip.floatSamples().data())
                                  : reinterpret_cast<const char*>(clip.int16Samples().data());
    const size_t sampleBytes = static_cast<size_t>(clip.frameCount()) * clip.channels() * (isFloat ? 4 : 2);
    std::string body = clip.name();
    body.append(samples, sampleBytes);

    Header h;
    std::memcpy(h.magic, kMagic, 4);
    h.fileVersion = kFileVersion;
    KeyHashes(sourceText, fileName, &h.keyA, &h.keyB);
    h.sampleRate = static_cast<uint32_t>(clip.sampleRate());
    h.channels = static_cast<uint16_t>(clip.channels());
    h.format = isFloat ? 1 : 0;
    h.frames = static_cast<uint64_t>(clip.frameCount());
    h.checksum = Checksum(body.data(), body.size());
    h.nameLength = static_cast<uint32_t>(clip.name().size());

    // The temporary file sits beside the target, so the rename stays in one directory, and carries
    // the process id, so two running games do not write into the same one.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return fail("cannot create a temporary file");
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(body.data(), static_cast<std::streamsize>(body.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return fail("write failed");
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return fail(ec.message());
    }
    return true;
}

std::shared_ptr<AudioClip> LoadSoundFile(const std::string& path, const AudioCache* cache,
                                         std::string* error) {
    std::string text;
    if (!ReadAll(path, text)) {
        if (error) *error = path + ": cannot be read";
        return nullptr;
    }
    const std::string fileName = BaseName(path);
    // Read and checked now, so errors show at once and the length is known; the samples come
    // from the cache or the synthesiser when first needed.
    std::shared_ptr<AudioClip> plan =
        IsMusicScoreFile(fileName) ? PlanMusicScore(text, path, error) : PlanSoundRecipe(text, path, error);
    if (!plan) return nullptr;
    // The cached copy is looked for first (the first piece); else the plan makes the samples,
    // in its own pieces, and they are stored for the next start.
    struct Making {
        std::shared_ptr<AudioClip> plan;
        // A copy made by LoadSoundFile, so the caller's cache may be gone by the time the samples
        // are needed.
        std::shared_ptr<const AudioCache> cache;
        std::string text;
        std::string fileName;
        bool looked = false;
        std::optional<AudioClip::Samples> cached;

        bool Slice() {
            // The cache lookup is a piece of its own: answering false after a miss makes the
            // caller come back for the plan's pieces. A copy with another frame or channel count
            // is ignored, because the outer clip has already announced the plan's.
            if (!looked) {
                looked = true;
                if (cache)
                    if (auto copy = cache->Load(text, fileName); copy &&
                                                                 copy->frameCount() == plan->frameCount() &&
                                                                 copy->channels() == plan->channels())
                        cached = copy->TakeSamples();
                return cached.has_value();
            }
            return cached || plan->MakeSlice();
        }
        // Works after any number of slices, including none: it does the cache lookup if that is
        // still to come, and MakeSamples finishes the plan's remaining pieces.
        AudioClip::Samples Make() {
            if (!looked) Slice();
            if (cached) return std::move(*cached);
            plan->MakeSamples();
            // Stored before TakeSamples, which empties the plan. A failed store does not affect
            // the samples in memory, so its result is not used.
            if (cache) cache->Store(text, fileName, *plan);
            return plan->TakeSamples();
        }
    };
    auto making = std::make_shared<Making>();
    making->plan = plan;
    making->cache = cache ? std::make_shared<AudioCache>(*cache) : nullptr;
    making->text = std::move(text);
    making->fileName = fileName;
    // Both functions share one Making, so pieces made through one are seen by the other; it is
    // freed once the clip drops them.
    return std::make_shared<AudioClip>(
        plan->name(), plan->sampleRate(), plan->channels(), plan->frameCount(), plan->format(),
        [making] { return making->Make(); }, [making] { return making->Slice(); });
}

}  // namespace kezo::platform
