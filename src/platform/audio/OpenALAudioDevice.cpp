/*
 * Plays the voices kept by the AudioDevice base through OpenAL sources. A voice gets its source in
 * OnStart, or waits until its clip's samples are ready and gets it in Output, which also refreshes
 * gain and direction once a frame. Voices of the same clip share one buffer, and stopped sources
 * are kept for reuse. When the output device is lost, the OpenAL objects are released and the
 * voices go on unheard.
 */
#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#else
// Emscripten's OpenAL has no extension header; the device-loss query is the one name we use.
#define ALC_CONNECTED 0x313
#endif

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/audio/AudioClips.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Log.h"

namespace kezo::platform {

namespace {

// OpenAL Soft mixes at most this many sources by default; beyond it voices stay silent (but
// are still tracked, so game logic is unaffected).
constexpr size_t kMaxSources = 128;

class OpenALAudioDevice final : public AudioDevice {
  public:
    // The context must already be current, because alDistanceModel acts on the current context.
    OpenALAudioDevice(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
        canDetectLoss_ = alcIsExtensionPresent(device_, "ALC_EXT_disconnect") == ALC_TRUE;
        // Attenuation and balance are computed by ComputeSpatial, identically for every backend.
        alDistanceModel(AL_NONE);
    }

    // The order is fixed by OpenAL: sources and buffers are deleted while their context is
    // current, the context is destroyed once it is no longer current, and the device closes after
    // its context is gone.
    ~OpenALAudioDevice() override {
        Release();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    const char* backend() const override { return "openal"; }
    bool audible() const override { return !lost_; }

  private:
    // An uploaded clip. The weak pointer lets the clip die while its buffer is cached, and shows
    // when the address used as the key in buffers_ may belong to a newer clip.
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        ALuint name = 0;
    };

    // Sources go before buffers, since OpenAL refuses to delete a buffer that is still attached to
    // a source. After a lost device the destructor calls this again and finds the containers
    // empty.
    void Release() {
        waiting_.clear();
        for (auto& [id, source] : playing_) {
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
        }
        playing_.clear();
        if (!sources_.empty()) alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
        sources_.clear();
        free_.clear();
        for (auto& [clip, buffer] : buffers_)
            alDeleteBuffers(1, &buffer.name);
        buffers_.clear();
    }

    // Returns the buffer with the clip's samples, uploading them on first use, or 0 when OpenAL
    // fails. An expired entry under the same address is another clip's, so it is deleted and
    // replaced.
    ALuint BufferFor(const AudioClipPtr& clip) {
        auto it = buffers_.find(clip.get());
        if (it != buffers_.end() && !it->second.clip.expired()) return it->second.name;
        if (it != buffers_.end()) {
            alDeleteBuffers(1, &it->second.name);
            buffers_.erase(it);
        }
        ALuint name = 0;
        // Reading the error also clears it, so the checks below do not see one left by an earlier
        // call.
        alGetError();
        alGenBuffers(1, &name);
        if (alGetError() != AL_NO_ERROR) return 0;
        std::vector<int16_t> converted;
        const int16_t* data = clip->int16Samples().data();
        size_t count = clip->int16Samples().size();
        if (clip->format() == SampleFormat::Float32) {
            converted.resize(clip->floatSamples().size());
            std::transform(clip->floatSamples().begin(), clip->floatSamples().end(), converted.begin(),
                           FloatToInt16);
            data = converted.data();
            count = converted.size();
        }
        // OpenAL copies the samples during this call, so the converted vector may go afterwards.
        // The size is in bytes: one second of stereo at 44100 Hz is 88200 samples, 176400 bytes.
        alBufferData(name, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, data,
                     static_cast<ALsizei>(count * sizeof(int16_t)), clip->sampleRate());
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &name);
            return 0;
        }
        buffers_[clip.get()] = {clip, name};
        return name;
    }

    // Reuses a stopped source before making a new one. Returns 0 at the limit or when OpenAL
    // cannot make more.
    ALuint TakeSource() {
        if (!free_.empty()) {
            ALuint s = free_.back();
            free_.pop_back();
            return s;
        }
        if (sources_.size() >= kMaxSources) return 0;
        ALuint s = 0;
        alGetError();
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) return 0;
        sources_.push_back(s);
        return s;
    }

    void Apply(ALuint source, const Voice& voice) {
        VoiceOutput out = ComputeSpatial(voice.settings, listenerPosition(), listenerRotation());
        alSourcef(source, AL_GAIN, out.gain * groupVolume(voice.settings.group) * masterVolume());
        // Balance only: a relative position on the unit sphere, eased from straight ahead by
        // the blend. OpenAL looks down -Z; our listener space looks down +Z.
        const float blend = voice.settings.spatialBlend;
        // With a blend of 0.5 and a sound to the side at (1, 0, 0), dir becomes (0.5, 0, 0.5), is
        // normalised to about (0.71, 0, 0.71) and is sent with z negated.
        Vec3 ahead(0, 0, 1);
        Vec3 dir = glm::length(out.direction) > 0 ? ahead + (out.direction - ahead) * blend : ahead;
        // Halfway to a sound straight behind, the two directions cancel to zero, which cannot be
        // normalised; such a sound stays straight ahead.
        dir = glm::length(dir) > 1e-4f ? glm::normalize(dir) : ahead;
        alSource3f(source, AL_POSITION, dir.x, dir.y, -dir.z);
        alSourcei(source, AL_LOOPING, voice.settings.loop ? AL_TRUE : AL_FALSE);
    }

    void OnStart(VoiceId id, const Voice& voice) override {
        if (lost_) return;
        // Where samples are made between frames, a loop (music, an ambience) whose samples are not
        // made yet waits for them instead of holding up this frame while a whole score renders; it
        // then starts where it would be by now. A one-shot is short and its moment matters: it is
        // made at once.
        if (voice.settings.loop && !voice.settings.clip->ready() && AudioClips::RendersBetweenFrames()) {
            waiting_.push_back(id);
            AudioClips::MakeNext(voice.settings.clip);
            return;
        }
        StartSource(id, voice, 0);
    }

    void StartSource(VoiceId id, const Voice& voice, double offset) {
        ALuint buffer = BufferFor(voice.settings.clip);
        ALuint source = buffer ? TakeSource() : 0;
        // Without a buffer or a source the voice is left out of playing_, so it stays silent while
        // the base goes on tracking it. The warning is logged once per device.
        if (!source) {
            if (!warnedFull_) Log::Warning("Audio: out of OpenAL sources; extra sounds are silent");
            warnedFull_ = true;
            return;
        }
        // Apply hands over a direction that is already relative to the listener, so OpenAL must
        // not apply a listener position of its own.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        Apply(source, voice);
        if (offset > 0) alSourcef(source, AL_SEC_OFFSET, static_cast<ALfloat>(offset));
        // A voice started during a pause is still entered in playing_, so OnPaused(false) sets it
        // going.
        if (paused())
            alSourcePause(source);
        else
            alSourcePlay(source);
        playing_[id] = source;
    }

    // The id may be waiting, playing or silent, and a silent one has nothing to undo. Detaching
    // the buffer lets it be deleted once its clip is gone.
    void OnStop(VoiceId id) override {
        std::erase(waiting_, id);
        auto it = playing_.find(id);
        if (it == playing_.end()) return;
        alSourceStop(it->second);
        alSourcei(it->second, AL_BUFFER, 0);
        free_.push_back(it->second);
        playing_.erase(it);
    }

    void OnPaused(bool paused) override {
        for (auto& [id, source] : playing_) {
            if (paused)
                alSourcePause(source);
            else
                alSourcePlay(source);
        }
    }

    void Output(double) override {
        if (lost_) return;
        if (canDetectLoss_) {
            ALCint connected = ALC_TRUE;
            alcGetIntegerv(device_, ALC_CONNECTED, 1, &connected);
            if (connected != ALC_TRUE) {
                lost_ = true;
                Log::Warning("Audio: the output device was disconnected; the game goes on without sound");
                // From here lost_ makes OnStart and Output return early, so no new OpenAL object
                // is made on the dead device.
                Release();
                return;
            }
        }
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            auto v = voices().find(*it);
            if (v == voices().end()) {
                it = waiting_.erase(it);
            } else if (v->second.settings.clip->ready()) {
                const VoiceId id = *it;
                it = waiting_.erase(it);
                const double length = v->second.settings.clip->length();
                // With a cursor at 23 s in a 10 s clip the loop starts at 3 s. A clip of zero
                // length starts at 0, as fmod by zero gives NaN.
                StartSource(id, v->second, length > 0 ? std::fmod(v->second.cursor, length) : 0);
            } else {
                ++it;
            }
        }
        for (auto& [id, source] : playing_) {
            auto v = voices().find(id);
            if (v != voices().end()) Apply(source, v->second);
        }
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.name);
                it = buffers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    ALCdevice* device_;
    ALCcontext* context_;
    bool canDetectLoss_ = false;
    bool lost_ = false;
    bool warnedFull_ = false;
    // The source names made so far, both free and playing. Its size is what kMaxSources limits,
    // and Release deletes from it.
    std::vector<ALuint> sources_;
    std::vector<ALuint> free_;
    std::unordered_map<VoiceId, ALuint> playing_;
    std::vector<VoiceId> waiting_;  // loops whose samples are still being made
    std::unordered_map<const AudioClip*, Buffer> buffers_;
};

}  // namespace

// A failed step closes what was opened before it and reports through error when that is not null.
// On success the returned object owns both the device and the context.
std::unique_ptr<AudioDevice> OpenOpenALDevice(std::string* error) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        if (error) *error = "cannot open the default OpenAL output device";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        if (error) *error = "cannot create an OpenAL context on the default output device";
        return nullptr;
    }
    return std::make_unique<OpenALAudioDevice>(device, context);
}

}  // namespace kezo::platform
