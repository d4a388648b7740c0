#pragma once
// The game's sound clips, synthesized: short tones and filtered noises for the effects, and
// two looping pentatonic tunes for the menus and the match. Deterministic: the same build
// writes the same bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

constexpr int kSampleRate = 44100;

struct Clip {
    std::string name;            // the resource name after "audio/", without ".wav"
    bool loops = false;          // music: its end joins its start without a click
    std::vector<float> samples;  // mono, -1..1
};

// Every clip the game loads.
std::vector<std::string> ClipNames();
// Renders one clip; an empty clip for an unknown name.
Clip Render(const std::string& name);

// 16-bit mono PCM WAV bytes of the samples (clamped to -1..1).
std::vector<std::uint8_t> EncodeWav(const std::vector<float>& samples, int sampleRate);

}  // namespace synth
