/*
 * Keeps the voice bookkeeping that all backends share and chooses which backend to create. Play
 * puts a voice in the map, the setters change its stored settings, and Advance lets the backend
 * output a stretch of time before moving the cursors and ending finished voices. Gain and balance
 * are not stored: output() computes them from the voice, listener, group and master values of the
 * moment. Setters and queries accept ids of ended voices, so callers need not track when a voice
 * runs out.
 */
#include "platform/audio/AudioDevice.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

namespace kezo::platform {

namespace {
// NaN is the one value unequal to itself; it becomes 0 here because std::clamp would let it
// through. Infinity becomes 1.
float Unit(float v) {
    return v == v ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}
}  // namespace

VoiceOutput ComputeSpatial(const VoiceSettings& voice, const Vec3& listenerPosition,
                           const Quat& listenerRotation) {
    VoiceOutput out;
    const float blend = Unit(voice.spatialBlend);
    out.gain = Unit(voice.volume);
    if (blend <= 0) return out;
    // The inverse rotation turns the world offset into listener space, where x is the listener's
    // right and can serve as balance.
    const Vec3 local = glm::inverse(listenerRotation) * (voice.position - listenerPosition);
    const float distance = glm::length(local);
    // The floor keeps the division below away from zero when a source has a minimum distance of 0
    // or less.
    const float minDistance = std::max(voice.minDistance, 0.001f);
    const float maxDistance = std::max(voice.maxDistance, minDistance);
    // With minDistance 1 and maxDistance 500, a voice at distance 4 gets 1/4, and one at 1000 gets
    // 1/500, the same as at 500.
    const float attenuation = distance <= minDistance ? 1.0f : minDistance / std::min(distance, maxDistance);
    // Moves from 1 towards the attenuation by `blend`: an attenuation of 0.25 at blend 0.5 gives 1
    // - 0.75 * 0.5 = 0.625.
    out.gain *= 1.0f + (attenuation - 1.0f) * blend;
    // A voice at the listener's own place has no direction; it stays centred instead of dividing
    // by almost nothing.
    if (distance > 1e-4f) {
        out.direction = local / distance;
        out.pan = out.direction.x * blend;
    }
    return out;
}

// No OnStop runs from here, as the backend part is already destroyed; a backend must release what
// it holds for playing voices in its own destructor.
AudioDevice::~AudioDevice() = default;

VoiceId AudioDevice::Play(const VoiceSettings& settings) {
    if (!settings.clip || settings.clip->empty()) return 0;
    VoiceId id = nextId_++;
    // After the counter wraps, 0 is skipped because it means "no voice".
    if (nextId_ == 0) nextId_ = 1;
    Voice& v = voices_[id];
    v.settings = settings;
    v.settings.volume = Unit(settings.volume);
    v.settings.spatialBlend = Unit(settings.spatialBlend);
    starts_.push_back({id, settings.clip->name(), v.settings.volume, settings.loop, v.settings.spatialBlend,
                       settings.minDistance, settings.group, settings.position, time_});
    // Comes last, so the hook already finds the voice in voices().
    OnStart(id, v);
    return id;
}

void AudioDevice::Stop(VoiceId id) {
    // Erased first, so voices() no longer has the voice inside OnStop, and a second Stop does not
    // call the hook again.
    if (voices_.erase(id)) OnStop(id);
}

void AudioDevice::StopAll() {
    // Stop erases from the map, which would invalidate the iterator of a loop over it, so the ids
    // are copied first.
    std::vector<VoiceId> ids;
    for (auto& [id, v] : voices_)
        ids.push_back(id);
    for (VoiceId id : ids)
        Stop(id);
}

bool AudioDevice::IsPlaying(VoiceId id) const {
    return voices_.count(id) != 0;
}

void AudioDevice::SetVolume(VoiceId id, float volume) {
    if (auto it = voices_.find(id); it != voices_.end()) it->second.settings.volume = Unit(volume);
}

void AudioDevice::SetLoop(VoiceId id, bool loop) {
    if (auto it = voices_.find(id); it != voices_.end()) it->second.settings.loop = loop;
}

void AudioDevice::SetSpatial(VoiceId id, float spatialBlend, float minDistance) {
    if (auto it = voices_.find(id); it != voices_.end()) {
        it->second.settings.spatialBlend = Unit(spatialBlend);
        it->second.settings.minDistance = minDistance;
    }
}

void AudioDevice::SetGroup(VoiceId id, const std::string& group) {
    if (auto it = voices_.find(id); it != voices_.end()) it->second.settings.group = group;
}

void AudioDevice::SetPosition(VoiceId id, const Vec3& position) {
    if (auto it = voices_.find(id); it != voices_.end()) it->second.settings.position = position;
}

void AudioDevice::SetListener(const Vec3& position, const Quat& rotation) {
    listenerPosition_ = position;
    listenerRotation_ = rotation;
}

void AudioDevice::SetGroupVolume(const std::string& group, float volume) {
    // The group needs no voices yet; the volume is kept and applies to voices that join later.
    groups_[group] = Unit(volume);
}

float AudioDevice::groupVolume(const std::string& group) const {
    auto it = groups_.find(group);
    return it == groups_.end() ? 1.0f : it->second;
}

void AudioDevice::SetMasterVolume(float volume) {
    master_ = Unit(volume);
}

void AudioDevice::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    OnPaused(paused);
}

void AudioDevice::Advance(double seconds) {
    // Written as a negation so that NaN is refused along with zero and negative times.
    if (!(seconds > 0)) return;
    // Must precede the cursor moves, so a one-shot's last stretch is output before the voice is
    // removed. It also runs while paused.
    Output(seconds);
    time_ += seconds;
    if (paused_) return;
    std::vector<VoiceId> ended;
    for (auto& [id, v] : voices_) {
        const double length = v.settings.clip->length();
        v.cursor += seconds;
        // Frame times do not add up exactly (60 x 1/60 is a hair under 1): within a small part
        // of a sample the clip counts as finished.
        if (v.cursor < length - 1e-7) continue;
        if (v.settings.loop)
            v.cursor = v.cursor >= length ? std::fmod(v.cursor, length) : 0.0;
        else
            ended.push_back(id);
    }
    for (VoiceId id : ended)
        Stop(id);
}

// The pointer refers into the voice map: it follows later setter calls and is invalid once the
// voice ends.
const VoiceSettings* AudioDevice::settings(VoiceId id) const {
    auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second.settings;
}

double AudioDevice::cursor(VoiceId id) const {
    auto it = voices_.find(id);
    return it == voices_.end() ? 0.0 : it->second.cursor;
}

VoiceOutput AudioDevice::output(VoiceId id) const {
    auto it = voices_.find(id);
    if (it == voices_.end()) return {};
    VoiceOutput out = ComputeSpatial(it->second.settings, listenerPosition_, listenerRotation_);
    out.gain *= groupVolume(it->second.settings.group) * master_;
    return out;
}

// "wave:out.wav" gives the path "out.wav"; "wave" and "wave:" are refused. On failure `options` is
// left unchanged.
bool ParseAudioBackend(std::string_view text, AudioDeviceOptions* options, std::string* error) {
    if (text == "openal" || text == "null") {
        options->backend = std::string(text);
        return true;
    }
    if (text.substr(0, 5) == "wave:" && text.size() > 5) {
        options->backend = "wave";
        options->wavePath = std::string(text.substr(5));
        return true;
    }
    if (error)
        *error = "unknown audio backend \"" + std::string(text) + "\" (expected openal, null or wave:PATH)";
    return false;
}

std::unique_ptr<AudioDevice> CreateAudioDevice(const AudioDeviceOptions& options) {
    if (options.backend == "null") return std::make_unique<NullAudioDevice>();
    if (options.backend == "wave") {
        if (options.wavePath.empty()) {
            Log::Warning("Audio: the wave backend needs an output path; running silent");
            return std::make_unique<NullAudioDevice>();
        }
        return std::make_unique<WaveAudioDevice>(options.wavePath, options.sampleRate);
    }
    if (options.backend == "openal") {
        std::string error;
        // A null result falls through to the warning, with `error` giving the reason.
        if (auto device = OpenOpenALDevice(&error)) return device;
        Log::Warning("Audio: " + error + "; running silent");
        return std::make_unique<NullAudioDevice>();
    }
    Log::Warning("Audio: unknown backend \"" + options.backend + "\"; running silent");
    return std::make_unique<NullAudioDevice>();
}

}  // namespace kezo::platform
