/*
 * Stands between callers and a sound device that arrives through a future. Callers hold ids from
 * this object's own table, and each entry maps to the real device's id, so ids given out early
 * stay valid after the switch. Update polls the future and HandOver replays the kept state, so no
 * sound starts until Update runs.
 */
#include "platform/deferred_audio.h"

#include <chrono>

namespace platform {

DeferredAudioDevice::DeferredAudioDevice(std::future<std::unique_ptr<AudioDevice>> o)
    : opening(std::move(o)) {}

DeferredAudioDevice::~DeferredAudioDevice() {
    // After the hand-over the future is no longer valid and there is nothing to wait for.
    if (opening.valid()) opening.wait();  // the worker must be done before SDL goes away
    // The real device closes its voices with itself.
}

void DeferredAudioDevice::PlayOneShot(const std::string& clip, float volume) {
    if (device) device->PlayOneShot(clip, volume);
}

VoiceId DeferredAudioDevice::OpenVoice() {
    Voice v;
    // Before the hand-over real stays 0, and HandOver fills it in.
    if (device) v.real = device->OpenVoice();
    return voices.Open(std::move(v));
}

void DeferredAudioDevice::CloseVoice(VoiceId voice) {
    Voice* v = voices.Find(voice);
    if (!v) return;
    if (device) device->CloseVoice(v->real);
    voices.Close(voice);
}

void DeferredAudioDevice::Play(VoiceId voice, const std::string& clip, float volume, bool loop) {
    Voice* v = voices.Find(voice);
    if (!v) return;
    v->clip = clip;
    v->volume = volume;
    v->loop = loop;
    v->playing = true;
    if (device) device->Play(v->real, clip, volume, loop);
}

void DeferredAudioDevice::Stop(VoiceId voice) {
    Voice* v = voices.Find(voice);
    if (!v) return;
    v->playing = false;
    if (device) device->Stop(v->real);
}

void DeferredAudioDevice::SetVolume(VoiceId voice, float volume) {
    Voice* v = voices.Find(voice);
    if (!v) return;
    v->volume = volume;
    if (device) device->SetVolume(v->real, volume);
}

bool DeferredAudioDevice::IsPlaying(VoiceId voice) const {
    const Voice* v = voices.Find(voice);
    if (!v) return false;
    // Until the hand-over, a non-looping clip counts as playing until it is stopped.
    return device ? device->IsPlaying(v->real) : v->playing;
}

void DeferredAudioDevice::Update(double dt) {
    // A zero wait asks without blocking. A future made with std::launch::deferred would not report
    // ready, so the opening must run on its own thread.
    if (!device && opening.valid() &&
        opening.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        HandOver();
    if (device) device->Update(dt);
}

void DeferredAudioDevice::HandOver() {
    device = opening.get();
    // A null result becomes a silent device, so the game runs on without sound.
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
