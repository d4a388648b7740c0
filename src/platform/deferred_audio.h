#pragma once
// A sound device that is still being opened. Opening the sound output can take a tenth of
// a second (SDL asks each sound system in turn); the window's first frame should not wait
// for it. This device stands in from the start: it keeps what the game asks of its voices
// while the real device opens on a worker thread, and hands it all over at the first frame
// update after the real one is ready. From then on it forwards every call.
//
//   app.SetAudioDevice(std::make_unique<DeferredAudioDevice>(
//       std::async(std::launch::async, [dir] { return OpenAudioOutput(dir); })));
//
// Before the hand-over a looping clip is remembered and started then; a one-shot is
// dropped (it would be late). Destroying the device waits for the opening to end.

#include <future>
#include <map>
#include <memory>
#include <string>

#include "platform/audio.h"

namespace platform {

class DeferredAudioDevice final : public AudioDevice {
public:
    explicit DeferredAudioDevice(std::future<std::unique_ptr<AudioDevice>> opening);
    ~DeferredAudioDevice() override;

    void PlayOneShot(const std::string& clip, float volume) override;
    VoiceId OpenVoice() override;
    void CloseVoice(VoiceId voice) override;
    void Play(VoiceId voice, const std::string& clip, float volume, bool loop) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    bool IsPlaying(VoiceId voice) const override;
    void Update(double dt) override;

    bool Ready() const { return device != nullptr; }  // the real device took over
    AudioDevice* Device() { return device.get(); }    // null until then

private:
    struct Voice : VoiceRequest {
        VoiceId real = 0;  // the real device's voice, once handed over
    };
    void HandOver();

    std::future<std::unique_ptr<AudioDevice>> opening;
    std::unique_ptr<AudioDevice> device;
    VoiceTable<Voice> voices;
};

}  // namespace platform
