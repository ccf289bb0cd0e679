/*
 * Holds PCM samples in one of two vectors, chosen by the clip's format, and makes them late when
 * the clip was given a function for it. Readers go through MakeSamples, which runs that function
 * once under a mutex, fits the result to the announced length and then sets an atomic flag; from
 * then on readers need no lock. MakeSlice does the same work piece by piece and ends in
 * MakeSamples. The rest converts clips to and from RIFF/WAVE files, handling the little-endian
 * header fields byte by byte.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/core/Log.h"

namespace kezo::platform {

namespace {

int ValidChannels(int channels) {
    return channels == 2 ? 2 : 1;
}

void PutU16(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

void PutU32(std::vector<unsigned char>& out, uint32_t v) {
    PutU16(out, v & 0xffff);
    PutU16(out, v >> 16);
}

uint32_t GetU16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}
uint32_t GetU32(const unsigned char* p) {
    return GetU16(p) | (GetU16(p + 2) << 16);
}

}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples,
                     SampleFormat format)
    : name_(std::move(name)),
      sampleRate_(std::max(1, sampleRate)),
      channels_(ValidChannels(channels)),
      format_(format) {
    // Whole frames only: 5 samples in stereo give 2 frames, and Store drops the fifth sample.
    frames_ = static_cast<int64_t>(samples.size()) / channels_;
    Store(std::move(samples));
}

void AudioClip::Store(std::vector<float> samples) {
    samples.resize(static_cast<size_t>(frames_ * channels_));
    if (format_ == SampleFormat::Int16) {
        int16_.resize(samples.size());
        std::transform(samples.begin(), samples.end(), int16_.begin(), FloatToInt16);
    } else {
        float_ = std::move(samples);
    }
}

// ready_ is initialised from make_, so make_ has to stay declared before it in the class. The flag
// starts false only when there is something to make.
AudioClip::AudioClip(std::string name, int sampleRate, int channels, int64_t frames, SampleFormat format,
                     std::function<Samples()> make)
    : name_(std::move(name)),
      sampleRate_(std::max(1, sampleRate)),
      channels_(ValidChannels(channels)),
      format_(format),
      frames_(std::max<int64_t>(frames, 0)),
      make_(std::move(make)),
      ready_(!make_) {}

AudioClip::AudioClip(std::string name, int sampleRate, int channels, int64_t frames, SampleFormat format,
                     std::function<Samples()> make, std::function<bool()> slice)
    : AudioClip(std::move(name), sampleRate, channels, frames, format, std::move(make)) {
    if (make_) slice_ = std::move(slice);
}

// The lock is held while a piece runs, so a slice and MakeSamples do not work on the same job at
// once. It is released before the call to MakeSamples, which takes the same non-recursive mutex;
// if another thread finishes in between, MakeSamples sees the flag and returns.
bool AudioClip::MakeSlice() const {
    if (ready_.load(std::memory_order_acquire)) return true;
    {
        std::lock_guard lock(makeMutex_);
        if (ready_.load(std::memory_order_relaxed)) return true;
        if (slice_) {
            bool last = true;
            try {
                last = slice_();
            } catch (const std::exception&) {
                // MakeSamples goes on from where the pieces stopped and says what went wrong.
                slice_ = nullptr;
            }
            if (!last) return false;
        }
    }
    MakeSamples();
    return true;
}

void AudioClip::MakeSamples() const {
    if (ready_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(makeMutex_);
    // Checked again under the lock: another thread may have made the samples while this one
    // waited. Relaxed is enough here because the mutex already orders the two threads.
    if (ready_.load(std::memory_order_relaxed)) return;
    Samples made;
    try {
        made = make_();
    } catch (const std::exception& e) {
        // Nothing is left to tell the game: the clip plays as silence of its length.
        Log::Warning("Audio: cannot make the samples of " + name_ + " (" + e.what() + "); it stays silent");
    }
    // Dropped so that whatever the functions hold, such as source text or a parsed plan, can be
    // freed with them.
    make_ = nullptr;
    slice_ = nullptr;
    const size_t count = static_cast<size_t>(frames_ * channels_);
    if (format_ == SampleFormat::Int16) {
        // The function may have filled the list of the other format; it is converted here, so 0.5
        // becomes 16384 in a 16-bit clip.
        if (made.int16.empty() && !made.float32.empty()) {
            made.int16.resize(made.float32.size());
            std::transform(made.float32.begin(), made.float32.end(), made.int16.begin(), FloatToInt16);
        }
        // Cuts extra samples or pads with zeros. After an exception the list is empty, so this
        // alone gives the announced length in silence.
        made.int16.resize(count);
        int16_ = std::move(made.int16);
    } else {
        if (made.float32.empty() && !made.int16.empty())
            for (int16_t v : made.int16)
                made.float32.push_back(v / 32767.0f);
        made.float32.resize(count);
        float_ = std::move(made.float32);
    }
    // Has to come last: the release pairs with the acquire loads, so a thread that sees true also
    // sees the filled vector.
    ready_.store(true, std::memory_order_release);
}

// Leaves the flag set and the length unchanged, so the samples are not made again: read none from
// this clip afterwards.
AudioClip::Samples AudioClip::TakeSamples() {
    MakeSamples();
    Samples out;
    out.int16 = std::move(int16_);
    out.float32 = std::move(float_);
    int16_.clear();
    float_.clear();
    return out;
}

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples)
    : name_(std::move(name)),
      sampleRate_(std::max(1, sampleRate)),
      channels_(ValidChannels(channels)),
      format_(SampleFormat::Int16) {
    frames_ = static_cast<int64_t>(samples.size()) / channels_;
    samples.resize(static_cast<size_t>(frames_ * channels_));
    int16_ = std::move(samples);
}

float AudioClip::Sample(int64_t frame, int channel) const {
    if (frame < 0 || frame >= frames_) return 0.0f;
    MakeSamples();
    // Stereo frame 3, channel 1 is index 3 * 2 + 1 = 7. In a stereo clip, a channel other than 1
    // reads the left one.
    size_t i = static_cast<size_t>(frame * channels_ + (channels_ == 2 && channel == 1 ? 1 : 0));
    if (format_ == SampleFormat::Int16) return int16_[i] / 32767.0f;
    return float_[i];
}

float AudioClip::Peak() const {
    MakeSamples();
    float peak = 0;
    for (int16_t s : int16_)
        peak = std::max(peak, std::abs(s / 32767.0f));
    for (float s : float_)
        peak = std::max(peak, std::abs(s));
    // A 16-bit clip can hold -32768, which scales to just above 1.
    return std::min(peak, 1.0f);
}

float AudioClip::Rms() const {
    MakeSamples();
    double sum = 0;
    size_t n = int16_.size() + float_.size();
    if (n == 0) return 0;
    for (int16_t s : int16_)
        sum += (s / 32767.0) * (s / 32767.0);
    for (float s : float_)
        sum += static_cast<double>(s) * s;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(n)));
}

bool WriteWavFile(const std::string& path, const AudioClip& clip, std::string* error) {
    const bool isFloat = clip.format() == SampleFormat::Float32;
    const uint32_t bytesPerSample = isFloat ? 4 : 2;
    const uint64_t dataBytes64 = static_cast<uint64_t>(clip.frameCount()) * clip.channels() * bytesPerSample;
    // The RIFF size field is 32 bits and holds 36 + dataBytes, so the margin keeps that sum from
    // wrapping.
    if (dataBytes64 > 0xffffffffull - 64) {
        if (error) *error = path + ": the clip is too long for a WAVE file";
        return false;
    }
    const uint32_t dataBytes = static_cast<uint32_t>(dataBytes64);
    std::vector<unsigned char> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    // The header is 44 bytes and this field leaves out the first 8, hence 36. Samples are 2 or 4
    // bytes, so the data length is even and needs no pad byte.
    PutU32(header, 36 + dataBytes);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(header, 16);
    PutU16(header, isFloat ? 3 : 1);
    PutU16(header, static_cast<uint32_t>(clip.channels()));
    PutU32(header, static_cast<uint32_t>(clip.sampleRate()));
    // Bytes per second, then bytes per frame: 44100 Hz 16-bit stereo gives 176400 and 4.
    PutU32(header, static_cast<uint32_t>(clip.sampleRate()) * clip.channels() * bytesPerSample);
    PutU16(header, static_cast<uint32_t>(clip.channels()) * bytesPerSample);
    PutU16(header, bytesPerSample * 8);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    PutU32(header, dataBytes);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        if (error) *error = path + ": cannot open for writing";
        return false;
    }
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    // WAVE is little-endian, as is every machine the game ships on.
    if (isFloat)
        out.write(reinterpret_cast<const char*>(clip.floatSamples().data()), dataBytes);
    else
        out.write(reinterpret_cast<const char*>(clip.int16Samples().data()), dataBytes);
    out.flush();
    if (!out) {
        if (error) *error = path + ": write failed";
        return false;
    }
    return true;
}

std::shared_ptr<AudioClip> ReadWavFile(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
        if (error) *error = path + ": " + why;
        return nullptr;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open");
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file");
    uint32_t formatTag = 0, channels = 0, rate = 0, bits = 0;
    bool haveFormat = false;
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + pos;
        uint32_t size = GetU32(chunk + 4);
        size_t body = pos + 8;
        // The loop condition guarantees that body is at most bytes.size(), so the subtraction
        // cannot wrap.
        if (size > bytes.size() - body) return fail("chunk runs past the end of the file");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) return fail("format chunk too short");
            formatTag = GetU16(bytes.data() + body);
            channels = GetU16(bytes.data() + body + 2);
            rate = GetU32(bytes.data() + body + 4);
            bits = GetU16(bytes.data() + body + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return fail("data chunk before the format chunk");
            if (channels < 1 || channels > 2) return fail("only mono and stereo are supported");
            if (rate == 0) return fail("sample rate is 0");
            const unsigned char* data = bytes.data() + body;
            if (formatTag == 1 && bits == 16) {
                // Rounded down to whole samples; the constructor then drops an incomplete frame.
                // memcpy copes with data at any alignment.
                std::vector<int16_t> samples(size / 2);
                std::memcpy(samples.data(), data, samples.size() * 2);
                return std::make_shared<AudioClip>(path, static_cast<int>(rate), static_cast<int>(channels),
                                                   std::move(samples));
            }
            if (formatTag == 3 && bits == 32) {
                std::vector<float> samples(size / 4);
                std::memcpy(samples.data(), data, samples.size() * 4);
                return std::make_shared<AudioClip>(path, static_cast<int>(rate), static_cast<int>(channels),
                                                   std::move(samples), SampleFormat::Float32);
            }
            return fail("only 16-bit PCM and 32-bit float samples are supported");
        }
        // Chunks are padded to even length, with the pad not counted in size: a 5-byte chunk at 12
        // has its body at 20, and the next chunk starts at 26. Unknown chunks are skipped this
        // way.
        pos = body + size + (size & 1);
    }
    return fail("no data chunk");
}

}  // namespace kezo::platform
