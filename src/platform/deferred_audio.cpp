#include "platform/deferred_audio.h"

#include <chrono>

namespace platform {

DeferredAudioDevice::DeferredAudioDevice(std::future<std::unique_ptr<AudioDevice>> o)
    : opening(std::move(o)) {}

DeferredAudioDevice::~DeferredAudioDevice() {
    if (opening.valid()) opening.wait();  // the worker must be done before SDL goes away
    // The real device closes its voices with itself.
}

void DeferredAudioDevice::PlayOneShot(const std::string& clip, float volume) {
    if (device) device->PlayOneShot(clip, volume);
}

VoiceId DeferredAudioDevice::OpenVoice() {
    VoiceId id = nextVoice++;
    Voice& v = voices[id];
    if (device) v.real = device->OpenVoice();
    return id;
}

void DeferredAudioDevice::CloseVoice(VoiceId voice) {
    auto it = voices.find(voice);
    if (it == voices.end()) return;
    if (device) device->CloseVoice(it->second.real);
    voices.erase(it);
}

void DeferredAudioDevice::Play(VoiceId voice, const std::string& clip, float volume, bool loop) {
    auto it = voices.find(voice);
    if (it == voices.end()) return;
    Voice& v = it->second;
    v.clip = clip;
    v.volume = volume;
    v.loop = loop;
    v.playing = true;
    if (device) device->Play(v.real, clip, volume, loop);
}

void DeferredAudioDevice::Stop(VoiceId voice) {
    auto it = voices.find(voice);
    if (it == voices.end()) return;
    it->second.playing = false;
    if (device) device->Stop(it->second.real);
}

void DeferredAudioDevice::SetVolume(VoiceId voice, float volume) {
    auto it = voices.find(voice);
    if (it == voices.end()) return;
    it->second.volume = volume;
    if (device) device->SetVolume(it->second.real, volume);
}

bool DeferredAudioDevice::IsPlaying(VoiceId voice) const {
    auto it = voices.find(voice);
    if (it == voices.end()) return false;
    return device ? device->IsPlaying(it->second.real) : it->second.playing;
}

void DeferredAudioDevice::Update(double dt) {
    if (!device && opening.valid() &&
        opening.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        HandOver();
    if (device) device->Update(dt);
}

void DeferredAudioDevice::HandOver() {
    device = opening.get();
    if (!device) device = std::make_unique<NullAudioDevice>();
    for (auto& [id, v] : voices) {
        v.real = device->OpenVoice();
        device->SetVolume(v.real, v.volume);
        // A clip that was to loop plays on; a short one asked for before is over by now.
        if (v.playing && v.loop) device->Play(v.real, v.clip, v.volume, true);
        if (!v.loop) v.playing = false;
    }
}

}  // namespace platform
