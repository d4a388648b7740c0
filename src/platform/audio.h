#pragma once
// Sound: one-shot clips and audio sources, by resource path ("audio/ButtonClick").
//
// The game talks to AudioDevice and AudioSource only. NullAudioDevice plays nothing and
// records what was asked of it, for headless runs and tests; the SDL_mixer device
// implements the same interface for the window.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/voice_table.h"

namespace platform {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    virtual void PlayOneShot(const std::string& clip, float volume) = 0;

    // Voices back AudioSource; a voice plays one clip at a time.
    virtual VoiceId OpenVoice() = 0;
    virtual void CloseVoice(VoiceId voice) = 0;
    virtual void Play(VoiceId voice, const std::string& clip, float volume, bool loop) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    virtual bool IsPlaying(VoiceId voice) const = 0;

    virtual void Update(double /*dt*/) {}  // once a frame, from the main loop
};

// A music or effect source: a clip, a volume, a loop flag. Volume changes apply to a
// playing clip at once. The source stops its clip when it is destroyed.
class AudioSource {
public:
    explicit AudioSource(AudioDevice& device);
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    const std::string& Clip() const { return clip; }
    void SetClip(std::string path) { clip = std::move(path); }  // takes effect at the next Play
    float Volume() const { return volume; }
    void SetVolume(float v);
    bool Loop() const { return loop; }
    void SetLoop(bool l) { loop = l; }  // takes effect at the next Play

    void Play();  // restarts the clip from its beginning
    void Stop();
    bool IsPlaying() const;

private:
    AudioDevice& device;
    VoiceId voice;
    std::string clip;
    float volume = 1;
    bool loop = false;
};

// Plays nothing; remembers every request. A clip plays until stopped unless its length was
// given with SetClipLength, in which case a non-looping clip ends after that much frame time.
class NullAudioDevice final : public AudioDevice {
public:
    struct Event {
        enum class Kind { OneShot, Play, Stop, Volume };
        Kind kind;
        std::string clip;
        float volume = 0;
        bool loop = false;
        VoiceId voice = 0;
    };

    void PlayOneShot(const std::string& clip, float volume) override;
    VoiceId OpenVoice() override;
    void CloseVoice(VoiceId voice) override;
    void Play(VoiceId voice, const std::string& clip, float volume, bool loop) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    bool IsPlaying(VoiceId voice) const override;
    void Update(double dt) override;

    void SetClipLength(const std::string& clip, double seconds) { lengths[clip] = seconds; }
    const std::vector<Event>& Events() const { return events; }
    std::vector<std::string> OneShots() const;  // clips of the one-shot events, in order
    void ClearEvents() { events.clear(); }

private:
    struct Voice : VoiceRequest {
        double remaining = -1;  // < 0: until stopped
    };
    VoiceTable<Voice> voices;
    std::map<std::string, double> lengths;
    std::vector<Event> events;
};

}  // namespace platform
