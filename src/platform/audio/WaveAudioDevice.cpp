/*
 * Mixes playing voices in software into a 16-bit stereo WAV file. Each Output call turns the
 * elapsed time into whole frames, resamples and sums the voices into mix_, appends the result as
 * integers and rewrites the header to match. written_ is the position on the output timeline and
 * moves on even without a file, so running silent keeps the same time. Voice cursors are only read
 * here, and lastGains_ carries each voice's gains from one block to the next.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/AudioDevice.h"
#include "platform/core/Log.h"

namespace kezo::platform {

namespace {

void WriteHeader(std::FILE* file, int sampleRate, int64_t frames) {
    // A frame is 4 bytes, so 48000 frames give 192000. The cap below the 32-bit limit leaves room
    // for the 36 added to the RIFF size, which would otherwise wrap.
    const uint32_t dataBytes = static_cast<uint32_t>(std::min<int64_t>(frames * 4, 0xffffffffll - 64));
    unsigned char h[44];
    // Bytes are stored low first by hand because WAV is little-endian whatever the host is.
    auto u16 = [&](int at, uint32_t v) {
        h[at] = static_cast<unsigned char>(v & 0xff);
        h[at + 1] = static_cast<unsigned char>((v >> 8) & 0xff);
    };
    auto u32 = [&](int at, uint32_t v) {
        u16(at, v & 0xffff);
        u16(at + 2, v >> 16);
    };
    std::memcpy(h, "RIFF", 4);
    u32(4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    u32(16, 16);
    u16(20, 1);  // PCM
    u16(22, 2);  // stereo
    u32(24, static_cast<uint32_t>(sampleRate));
    u32(28, static_cast<uint32_t>(sampleRate) * 4);
    u16(32, 4);
    u16(34, 16);
    std::memcpy(h + 36, "data", 4);
    u32(40, dataBytes);
    std::fseek(file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, file);
    // Back to the end, or the next samples would overwrite the ones after the header.
    std::fseek(file, 0, SEEK_END);
}

}  // namespace

WaveAudioDevice::WaveAudioDevice(const std::string& path, int sampleRate)
    : path_(path), sampleRate_(std::clamp(sampleRate, 8000, 192000)) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        Log::Warning("Audio: cannot create the wave output " + path + "; running silent");
        return;
    }
    // Reserves the 44 header bytes so that samples start behind them; the sizes are filled in
    // later.
    WriteHeader(file_, sampleRate_, 0);
}

WaveAudioDevice::~WaveAudioDevice() {
    Close();
}

void WaveAudioDevice::Close() {
    // Makes a second call harmless, such as the destructor's after an explicit Close.
    if (!file_) return;
    WriteHeader(file_, sampleRate_, written_);
    std::fclose(file_);
    file_ = nullptr;
}

void WaveAudioDevice::OnStop(VoiceId id) {
    lastGains_.erase(id);
}

void WaveAudioDevice::Output(double seconds) {
    exactTime_ += seconds;
    // Rounding the running total avoids drift: at 8000 Hz, calls of 1/60 s reach 133, 267 and 400,
    // while rounding each call alone would give 399.
    const int64_t target = std::llround(exactTime_ * sampleRate_);
    const int64_t frames = target - written_;
    if (!file_ || frames <= 0) {
        written_ = std::max(written_, target);
        return;
    }
    mix_.assign(static_cast<size_t>(frames * 2), 0.0f);
    if (!paused()) {
        for (const auto& [id, voice] : voices()) {
            const AudioClip& clip = *voice.settings.clip;
            VoiceOutput out = ComputeSpatial(voice.settings, listenerPosition(), listenerRotation());
            const float gain = out.gain * groupVolume(voice.settings.group) * masterVolume();
            // Centre keeps both sides at full gain; pan 0.5 halves the left and leaves the right.
            const float left = gain * std::min(1.0f, 1.0f - out.pan);
            const float right = gain * std::min(1.0f, 1.0f + out.pan);
            // A voice's first block stores its target gains and starts at them, with no glide.
            auto [gains, fresh] = lastGains_.try_emplace(id, left, right);
            // Gains glide over the frame so that volume changes do not click.
            const float fromL = fresh ? left : gains->second.first;
            const float fromR = fresh ? right : gains->second.second;
            gains->second = {left, right};

            const int64_t clipFrames = clip.frameCount();
            const int clipChannels = clip.channels();
            const bool isInt = clip.format() == SampleFormat::Int16;
            const int16_t* pcm = clip.int16Samples().data();
            const float* flt = clip.floatSamples().data();
            auto at = [&](int64_t frame, int ch) -> float {
                // Past the end reads as silence, so the last frame of an unlooped clip
                // interpolates towards zero.
                if (frame >= clipFrames) return 0.0f;
                const size_t k = static_cast<size_t>(frame * clipChannels + (clipChannels == 2 ? ch : 0));
                return isInt ? pcm[k] * (1.0f / 32767.0f) : flt[k];
            };
            // Source frames per output frame: a 22050 Hz clip at 44100 Hz steps by 0.5.
            const double step = static_cast<double>(clip.sampleRate()) / sampleRate_;
            const double start = voice.cursor * clip.sampleRate();
            const float invFrames = 1.0f / static_cast<float>(frames);
            for (int64_t i = 0; i < frames; ++i) {
                double p = start + static_cast<double>(i) * step;
                if (p >= static_cast<double>(clipFrames)) {
                    if (!voice.settings.loop) break;
                    p = std::fmod(p, static_cast<double>(clipFrames));
                }
                const int64_t index = static_cast<int64_t>(p);
                const float frac = static_cast<float>(p - static_cast<double>(index));
                int64_t next = index + 1;
                // A loop blends its last frame into its first, which keeps the seam continuous.
                if (next >= clipFrames && voice.settings.loop) next = 0;
                const float u = static_cast<float>(i) * invFrames;
                const float gl = fromL + (left - fromL) * u;
                const float gr = fromR + (right - fromR) * u;
                const float l0 = at(index, 0), l1 = at(next, 0);
                const float sl = l0 + (l1 - l0) * frac;
                float sr = sl;
                if (clipChannels == 2) {
                    const float r0 = at(index, 1), r1 = at(next, 1);
                    sr = r0 + (r1 - r0) * frac;
                }
                mix_[static_cast<size_t>(i * 2)] += sl * gl;
                mix_[static_cast<size_t>(i * 2 + 1)] += sr * gr;
            }
        }
    }
    pcm_.resize(mix_.size());
    std::transform(mix_.begin(), mix_.end(), pcm_.begin(), FloatToInt16);
    if (std::fwrite(pcm_.data(), sizeof(int16_t), pcm_.size(), file_) != pcm_.size()) {
        Log::Warning("Audio: writing the wave output " + path_ + " failed; running silent");
        std::fclose(file_);
        file_ = nullptr;
        return;
    }
    written_ = target;
    // Updating the header after each block keeps the file readable even if Close never runs.
    WriteHeader(file_, sampleRate_, written_);
    std::fflush(file_);
}

}  // namespace kezo::platform
