#pragma once
// The voices a sound device has handed out: ids from 1 up, never given twice in a run, each
// with the device's own record of it. Every device keeps its voices in one of these.

#include <cstdint>
#include <map>
#include <string>

namespace platform {

using VoiceId = std::uint32_t;

// What the game last asked of a voice; the null and the deferred devices keep it.
struct VoiceRequest {
    std::string clip;
    float volume = 1;
    bool loop = false;
    bool playing = false;
};

template <class Voice>
class VoiceTable {
public:
    VoiceId Open(Voice voice = {}) {
        const VoiceId id = nextVoice++;
        voices.emplace(id, std::move(voice));
        return id;
    }
    // The voice's record, or null for an id that is not open.
    Voice* Find(VoiceId id) {
        auto it = voices.find(id);
        return it == voices.end() ? nullptr : &it->second;
    }
    const Voice* Find(VoiceId id) const {
        auto it = voices.find(id);
        return it == voices.end() ? nullptr : &it->second;
    }
    void Close(VoiceId id) { voices.erase(id); }
    VoiceId NextId() const { return nextVoice; }  // the id the next Open gives

    auto begin() { return voices.begin(); }
    auto end() { return voices.end(); }

private:
    std::map<VoiceId, Voice> voices;
    VoiceId nextVoice = 1;
};

}  // namespace platform
