#pragma once
// Sound output through SDL2_mixer: the AudioDevice of the window.
//
// A clip is named by its resource path ("audio/ButtonClick") and read once from the assets
// folder as "<assets>/audio/ButtonClick.wav" (a name that already ends in .wav or .ogg is
// taken as it is). A clip that cannot be read is logged once and plays as silence.
// Voices (the backing of AudioSource) each own a mixer channel; one-shot sounds share a
// separate pool and, when all of it is busy, replace the oldest one.
//
// OpenAudioOutput is what the window calls: the mixer when the machine has a sound
// device, otherwise (as in CI) the null device after one log line.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"

struct Mix_Chunk;

namespace platform {

class MixerAudioDevice final : public AudioDevice {
public:
    static constexpr int kVoiceChannels = 16;
    static constexpr int kOneShotChannels = 16;

    // Null with a reason in *error when SDL has no audio device or the mixer cannot start.
    static std::unique_ptr<MixerAudioDevice> Open(std::string assetsDir, std::string* error);
    ~MixerAudioDevice() override;
    MixerAudioDevice(const MixerAudioDevice&) = delete;
    MixerAudioDevice& operator=(const MixerAudioDevice&) = delete;

    void PlayOneShot(const std::string& clip, float volume) override;
    VoiceId OpenVoice() override;
    void CloseVoice(VoiceId voice) override;
    void Play(VoiceId voice, const std::string& clip, float volume, bool loop) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    bool IsPlaying(VoiceId voice) const override;

    // Where a resource path is read from.
    std::string ClipFile(const std::string& clip) const;
    // The loaded clip, or null (logged once) when its file cannot be read.
    Mix_Chunk* Load(const std::string& clip);
    std::size_t LoadedClips() const { return chunks.size(); }
    int OneShotsPlaying() const;

private:
    explicit MixerAudioDevice(std::string assetsDir);
    int ChannelOf(VoiceId voice) const;  // -1 for an unknown voice or one without a channel

    std::string assets;
    std::map<std::string, Mix_Chunk*> chunks;  // null: failed, not tried again
    VoiceTable<int> voiceChannels;             // each voice's mixer channel, -1 when none was free
    std::vector<int> freeChannels;
};

// The mixer, or a NullAudioDevice when there is no sound output (logged once, with why).
std::unique_ptr<AudioDevice> OpenAudioOutput(const std::string& assetsDir);

}  // namespace platform
