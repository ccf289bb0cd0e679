/*
 * Finds or creates the audio system of the current engine and drives it once a frame. Get makes a
 * silent system when there is none and parks it in gPending until a posted task adds it to the
 * engine, so Find and Install look in both places. EndFrame first places the ear, then syncs the
 * tracked sources and last advances the device, so that a frame's changes reach that frame's
 * output.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioClips.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"

namespace kezo::platform {

namespace {

// A system made on demand cannot join the engine at once (the engine may be walking its
// systems, e.g. an animation event that plays a sound); it joins at the start of the next
// frame and answers Get() until then.
struct Pending {
    Engine* engine = nullptr;
    AudioSystem* system = nullptr;
};
Pending gPending;

// Owns the waiting system inside the posted task. If the task is dropped without running, the
// destructor clears gPending before the system is freed, so PendingFor cannot return a dangling
// pointer.
struct PendingInstall {
    std::unique_ptr<AudioSystem> system;
    ~PendingInstall() {
        if (system && gPending.system == system.get()) gPending = {};
    }
};

AudioSystem* PendingFor(Engine* engine) {
    return gPending.engine == engine ? gPending.system : nullptr;
}

}  // namespace

namespace {
// Sound that really comes out is worth making before it is played.
void RenderInBackgroundFor(const AudioDevice& device) {
    AudioClips::SetBackgroundRendering(std::string_view(device.backend()) == "openal");
}
}  // namespace

AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device) : device_(std::move(device)) {
    // A null device becomes the silent one, so the rest of the class dereferences device_ without
    // checking.
    if (!device_) device_ = std::make_unique<NullAudioDevice>();
    RenderInBackgroundFor(*device_);
}

AudioSystem::~AudioSystem() {
    AudioClips::SetBackgroundRendering(false);
}

AudioSystem* AudioSystem::Install(Engine& engine, const AudioDeviceOptions& options) {
    AudioSystem* existing = engine.GetSystem<AudioSystem>();
    // A pending system counts as existing: its device is switched in place and the posted task
    // later adds that same object, so no second system appears.
    if (!existing) existing = PendingFor(&engine);
    if (existing) {
        existing->ReplaceDevice(CreateAudioDevice(options));
        return existing;
    }
    return engine.AddSystem(std::make_unique<AudioSystem>(CreateAudioDevice(options)));
}

AudioSystem* AudioSystem::Find() {
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    if (AudioSystem* s = engine->GetSystem<AudioSystem>()) return s;
    return PendingFor(engine);
}

AudioSystem* AudioSystem::Get() {
    if (AudioSystem* s = Find()) return s;
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    auto holder = std::make_shared<PendingInstall>();
    holder->system = std::make_unique<AudioSystem>(std::make_unique<NullAudioDevice>());
    gPending = {engine, holder->system.get()};
    engine->Post([holder, engine] {
        if (!holder->system) return;
        gPending = {};
        engine->AddSystem(std::move(holder->system));
    });
    return gPending.system;
}

void AudioSystem::ReplaceDevice(std::unique_ptr<AudioDevice> device) {
    // The sources stop while the old device still exists, because their voices play on it.
    for (const Ref<AudioSource>& source : sources_)
        if (AudioSource* s = source.get()) s->Stop();
    sources_.clear();
    device_ = device ? std::move(device) : std::make_unique<NullAudioDevice>();
    RenderInBackgroundFor(*device_);
}

// Tracking a source twice leaves one entry, so EndFrame syncs it once a frame.
void AudioSystem::Track(AudioSource* source) {
    Ref<AudioSource> ref(source);
    if (std::find(sources_.begin(), sources_.end(), ref) == sources_.end()) sources_.push_back(ref);
}

void AudioSystem::AddListener(AudioListener* listener) {
    Ref<AudioListener> ref(listener);
    if (std::find(listeners_.begin(), listeners_.end(), ref) == listeners_.end()) listeners_.push_back(ref);
}

void AudioSystem::RemoveListener(AudioListener* listener) {
    std::erase_if(listeners_,
                  [&](const Ref<AudioListener>& l) { return l.get() == listener || l == nullptr; });
}

void AudioSystem::EndFrame() {
    for (const Ref<AudioListener>& l : listeners_) {
        AudioListener* listener = l.get();
        if (listener && listener->isActiveAndEnabled() && listener->transform()) {
            device_->SetListener(listener->transform()->position(), listener->transform()->rotation());
            break;
        }
    }
    // A source leaves the list when its object is gone or no voice is left after the sync; it must
    // be tracked again for its next sound.
    std::erase_if(sources_, [](const Ref<AudioSource>& source) {
        AudioSource* s = source.get();
        if (!s) return true;
        s->SyncVoices();
        return s->voices().empty();
    });
    device_->Advance(Time::unscaledDeltaTime());
}

}  // namespace kezo::platform
