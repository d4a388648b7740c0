/*
 * Plays sounds on a fixed set of SDL_mixer channels, split into one part for voices and one for
 * one-shot sounds. Open starts SDL audio and the mixer, and the destructor takes them down in
 * reverse. A voice id is mapped to its channel on each call, and a voice without a channel is
 * accepted but silent. Both kinds of sound get their clips from Load, whose cache owns the chunks
 * until the device is destroyed.
 */
#include "platform/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace platform {

namespace {

constexpr int kFrequency = 44100;
constexpr int kChunkSamples = 1024;
constexpr int kOneShotGroup = 1;

int MixVolume(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

bool EndsWith(const std::string& s, const char* tail) {
    std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// The ALSA library prints its own complaints to standard error while SDL probes it (a
// dozen lines on a machine without a sound card). Quiet it, so a missing device costs the
// one line we log; the library is loaded here only if it is installed, and stays loaded.
void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
    static bool done = false;
    if (done) return;
    // Set before the attempt, so a missing library is not looked up again on a later Open.
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(&SilentAlsa);
}

}  // namespace

// Each failure undoes what had already started, so a null result leaves no audio subsystem
// reference behind. QuietAlsa has to come first because SDL_InitSubSystem is what probes the sound
// cards.
std::unique_ptr<MixerAudioDevice> MixerAudioDevice::Open(std::string assetsDir,
                                                         std::string* error) {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = std::string("no audio device: ") + SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, 2, kChunkSamples) != 0) {
        if (error) *error = std::string("cannot open the sound output: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // Channels 0 to 15 belong to voices and 16 to 31 to one-shot sounds; the group covers the
    // second range only.
    Mix_AllocateChannels(kVoiceChannels + kOneShotChannels);
    Mix_ReserveChannels(kVoiceChannels);  // Mix_PlayChannel(-1) never takes a voice's channel
    Mix_GroupChannels(kVoiceChannels, kVoiceChannels + kOneShotChannels - 1, kOneShotGroup);
    return std::unique_ptr<MixerAudioDevice>(new MixerAudioDevice(std::move(assetsDir)));
}

MixerAudioDevice::MixerAudioDevice(std::string assetsDir) : assets(std::move(assetsDir)) {
    // Filled in descending order because OpenVoice takes from the back: the first voice gets
    // channel 0.
    for (int c = kVoiceChannels - 1; c >= 0; --c) freeChannels.push_back(c);
}

MixerAudioDevice::~MixerAudioDevice() {
    // Playback stops before the chunks it reads from are freed, and the chunks are freed before
    // the mixer closes.
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks)
        if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string MixerAudioDevice::ClipFile(const std::string& clip) const {
    // With an empty assets folder the clip name is used as a path by itself, relative to the
    // working directory.
    std::string path = assets.empty() ? clip : assets + "/" + clip;
    if (!EndsWith(clip, ".wav") && !EndsWith(clip, ".ogg")) path += ".wav";
    return path;
}

Mix_Chunk* MixerAudioDevice::Load(const std::string& clip) {
    auto it = chunks.find(clip);
    // A null entry counts as found too: a clip that failed once is neither read nor logged again.
    if (it != chunks.end()) return it->second;
    std::string file = ClipFile(clip);
    std::error_code ec;
    Mix_Chunk* chunk = std::filesystem::exists(file, ec) ? Mix_LoadWAV(file.c_str()) : nullptr;
    if (!chunk)
        spdlog::warn("Sound '{}' cannot be read from {}: {}", clip, file,
                     ec || !std::filesystem::exists(file, ec) ? "no such file" : Mix_GetError());
    chunks.emplace(clip, chunk);
    return chunk;
}

void MixerAudioDevice::PlayOneShot(const std::string& clip, float volume) {
    // Loaded before the volume is checked, so a muted sound still fills the cache.
    Mix_Chunk* chunk = Load(clip);
    if (!chunk || volume <= 0) return;
    // Gives -1 when the whole group is busy; then the sound that started first is cut off to make
    // room.
    int channel = Mix_GroupAvailable(kOneShotGroup);
    if (channel < 0) {
        channel = Mix_GroupOldest(kOneShotGroup);
        if (channel < 0) return;
        Mix_HaltChannel(channel);
    }
    Mix_Volume(channel, MixVolume(volume));  // before it starts, so no loud first buffer
    Mix_PlayChannel(channel, chunk, 0);
}

int MixerAudioDevice::OneShotsPlaying() const {
    int n = 0;
    for (int c = kVoiceChannels; c < kVoiceChannels + kOneShotChannels; ++c)
        n += Mix_Playing(c) ? 1 : 0;
    return n;
}

// When the channels have run out the caller still gets an id, bound to -1. Play, Stop and
// SetVolume then do nothing for it, and it stays silent even if a channel is freed later.
VoiceId MixerAudioDevice::OpenVoice() {
    int channel = -1;
    if (!freeChannels.empty()) {
        channel = freeChannels.back();
        freeChannels.pop_back();
    } else {
        spdlog::warn("More than {} sound sources at once; source {} stays silent", kVoiceChannels,
                     voiceChannels.NextId());
    }
    return voiceChannels.Open(channel);
}

void MixerAudioDevice::CloseVoice(VoiceId voice) {
    const int* channel = voiceChannels.Find(voice);
    if (!channel) return;
    if (*channel >= 0) {
        // Halted before it goes back to the free list, so the next voice does not inherit a sound
        // still playing.
        Mix_HaltChannel(*channel);
        freeChannels.push_back(*channel);
    }
    voiceChannels.Close(voice);
}

int MixerAudioDevice::ChannelOf(VoiceId voice) const {
    const int* channel = voiceChannels.Find(voice);
    return channel ? *channel : -1;
}

void MixerAudioDevice::Play(VoiceId voice, const std::string& clip, float volume, bool loop) {
    int channel = ChannelOf(voice);
    if (channel < 0) return;
    // Halting comes before loading, so the old sound ends even when the new clip cannot be read.
    Mix_HaltChannel(channel);
    Mix_Chunk* chunk = Load(clip);
    if (!chunk) return;
    Mix_Volume(channel, MixVolume(volume));
    // The last argument counts extra repeats: -1 loops until halted, 0 plays once.
    Mix_PlayChannel(channel, chunk, loop ? -1 : 0);
}

void MixerAudioDevice::Stop(VoiceId voice) {
    int channel = ChannelOf(voice);
    if (channel >= 0) Mix_HaltChannel(channel);
}

void MixerAudioDevice::SetVolume(VoiceId voice, float volume) {
    int channel = ChannelOf(voice);
    if (channel >= 0) Mix_Volume(channel, MixVolume(volume));
}

bool MixerAudioDevice::IsPlaying(VoiceId voice) const {
    int channel = ChannelOf(voice);
    return channel >= 0 && Mix_Playing(channel) != 0;
}

// The result is never null, so callers need no separate path for a machine without sound.
std::unique_ptr<AudioDevice> OpenAudioOutput(const std::string& assetsDir) {
    std::string error;
    if (auto mixer = MixerAudioDevice::Open(assetsDir, &error)) return mixer;
    spdlog::info("Sound is off: {}", error);
    return std::make_unique<NullAudioDevice>();
}

}  // namespace platform
