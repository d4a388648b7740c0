/*
 * Gives each source one device voice for its whole life, and provides a silent device that logs
 * requests. A source keeps its clip, volume and loop flag and passes them on at Play. The silent
 * device holds per-voice state in a table that Play fills, Stop and Update change and IsPlaying
 * reads, while requests go to one event list in call order.
 */
#include "platform/audio.h"

namespace platform {

// ---- AudioSource ------------------------------------------------------------------------

AudioSource::AudioSource(AudioDevice& d) : device(d), voice(d.OpenVoice()) {}

// The device is held by reference, so it must outlive the source.
AudioSource::~AudioSource() {
    device.CloseVoice(voice);
}

void AudioSource::SetVolume(float v) {
    volume = v;
    device.SetVolume(voice, v);
}

void AudioSource::Play() {
    device.Play(voice, clip, volume, loop);
}

void AudioSource::Stop() {
    device.Stop(voice);
}

bool AudioSource::IsPlaying() const {
    return device.IsPlaying(voice);
}

// ---- NullAudioDevice --------------------------------------------------------------------

void NullAudioDevice::PlayOneShot(const std::string& clip, float volume) {
    events.push_back({Event::Kind::OneShot, clip, volume, false, 0});
}

VoiceId NullAudioDevice::OpenVoice() {
    return voices.Open();
}

void NullAudioDevice::CloseVoice(VoiceId voice) {
    voices.Close(voice);
}

void NullAudioDevice::Play(VoiceId voice, const std::string& clip, float volume, bool loop) {
    Voice* v = voices.Find(voice);
    if (!v) return;
    // Remaining time is -1 for a loop or a clip of unknown length; a non-looping clip of length
    // 2.5 gets 2.5.
    auto len = lengths.find(clip);
    *v = Voice{{clip, volume, loop, true}, len == lengths.end() || loop ? -1 : len->second};
    events.push_back({Event::Kind::Play, clip, volume, loop, voice});
}

void NullAudioDevice::Stop(VoiceId voice) {
    Voice* v = voices.Find(voice);
    // Stopping a silent voice records no event.
    if (!v || !v->playing) return;
    v->playing = false;
    events.push_back({Event::Kind::Stop, v->clip, v->volume, v->loop, voice});
}

void NullAudioDevice::SetVolume(VoiceId voice, float volume) {
    Voice* v = voices.Find(voice);
    if (!v) return;
    v->volume = volume;
    if (v->playing) events.push_back({Event::Kind::Volume, v->clip, volume, v->loop, voice});
}

bool NullAudioDevice::IsPlaying(VoiceId voice) const {
    const Voice* v = voices.Find(voice);
    return v && v->playing;
}

void NullAudioDevice::Update(double dt) {
    for (auto& [id, v] : voices) {
        if (!v.playing || v.remaining < 0) continue;
        // With 0.25 s left, frames of 0.1 leave 0.15, 0.05, then -0.05, which ends the clip
        // without an event.
        v.remaining -= dt;
        if (v.remaining <= 0) v.playing = false;
    }
}

std::vector<std::string> NullAudioDevice::OneShots() const {
    std::vector<std::string> clips;
    for (auto& e : events)
        if (e.kind == Event::Kind::OneShot) clips.push_back(e.clip);
    return clips;
}

}  // namespace platform
