#pragma once
// The engine system that owns the audio output: it advances every voice once a frame by the
// unscaled frame time (sound goes on while the game is paused by time scale 0), keeps voices
// at their sources' positions and hears them from the active AudioListener.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace kezo::platform {

class AudioSource;
class AudioListener;

class AudioSystem : public EngineSystem {
  public:
    explicit AudioSystem(std::unique_ptr<AudioDevice> device);
    ~AudioSystem() override;

    // Gives the engine an audio system on the chosen backend (falling back to silence with a
    // warning), or moves the existing one to that backend. Returns the system.
    static AudioSystem* Install(Engine& engine, const AudioDeviceOptions& options);
    // The current engine's audio system. When none was installed, a silent (null backend) one
    // is added, so sources work in every run. nullptr without an engine.
    static AudioSystem* Get();
    // The current engine's audio system, or nullptr; never installs one.
    static AudioSystem* Find();

    AudioDevice& device() { return *device_; }
    const AudioDevice& device() const { return *device_; }
    // Switches to another output; every playing voice stops.
    void ReplaceDevice(std::unique_ptr<AudioDevice> device);

    // Volume in [0, 1] of an output group, as named by AudioSource::outputGroup.
    void SetGroupVolume(const std::string& group, float volume) { device_->SetGroupVolume(group, volume); }
    // Volume in [0, 1] of everything.
    void SetMasterVolume(float volume) { device_->SetMasterVolume(volume); }
    // Holds every voice (the app is in the background, e.g. under a full-screen ad).
    void SetPaused(bool paused) { device_->SetPaused(paused); }

    // Engine use: sources with voices are kept up to date every frame.
    void Track(AudioSource* source);
    // Engine use: listeners in the order they were enabled; the first active one is the ear.
    void AddListener(AudioListener* listener);
    void RemoveListener(AudioListener* listener);

    void EndFrame() override;

  private:
    std::unique_ptr<AudioDevice> device_;
    std::vector<Ref<AudioSource>> sources_;
    std::vector<Ref<AudioListener>> listeners_;
};

}  // namespace kezo::platform
