#include "synth.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace synth {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kSr = static_cast<float>(kSampleRate);

using Buffer = std::vector<float>;

Buffer Silence(float seconds) {
    return Buffer(static_cast<size_t>(seconds * kSr), 0.f);
}

// A small deterministic noise source.
struct Noise {
    std::uint32_t state;
    explicit Noise(std::uint32_t seed) : state(seed * 2654435761u + 1) {}
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state & 0xFFFFFF) / 8388607.5f - 1.f;
    }
};

float Note(float semitonesFromA4) {
    return 440.f * std::pow(2.f, semitonesFromA4 / 12.f);
}

// Adds f(t) for t in [0, length) seconds at `start` seconds into the buffer, growing it.
void Add(Buffer& b, float start, float length, const std::function<float(float)>& f) {
    size_t first = static_cast<size_t>(start * kSr), n = static_cast<size_t>(length * kSr);
    if (b.size() < first + n) b.resize(first + n, 0.f);
    for (size_t i = 0; i < n; ++i) b[first + i] += f(i / kSr);
}

// A plucked string (guzheng-like): harmonics that die away faster the higher they are.
float Pluck(float t, float f, float decay) {
    float attack = std::min(1.f, t / 0.004f);
    float v = 0;
    for (int k = 1; k <= 8; ++k) {
        float fk = f * k * (1 + 0.0008f * k * k);  // a little stiffness
        if (fk > kSr / 2.2f) break;
        v += std::sin(2 * kPi * fk * t) * std::exp(-t * (decay + k * 1.6f)) /
             std::pow(static_cast<float>(k), 1.25f);
    }
    return attack * v;
}

// A bell: a few inharmonic partials of a struck plate.
float Bell(float t, float f, float decay) {
    static constexpr float kRatio[4] = {1.f, 2.76f, 5.4f, 8.93f};
    static constexpr float kGain[4] = {1.f, 0.5f, 0.25f, 0.12f};
    float attack = std::min(1.f, t / 0.002f);
    float v = 0;
    for (int k = 0; k < 4; ++k)
        if (f * kRatio[k] < kSr / 2.2f)
            v += kGain[k] * std::sin(2 * kPi * f * kRatio[k] * t) * std::exp(-t * decay * (1 + k));
    return attack * v;
}

// A hollow wooden knock.
float Knock(float t, float f) {
    return std::min(1.f, t / 0.0008f) *
           (std::sin(2 * kPi * f * t) * std::exp(-t * 60) +
            0.5f * std::sin(2 * kPi * f * 2.3f * t) * std::exp(-t * 90));
}

// A state-variable band-pass over noise whose centre moves from f0 to f1.
Buffer SweptNoise(float seconds, float f0, float f1, float q, std::uint32_t seed,
                  const std::function<float(float)>& envelope) {
    Buffer b = Silence(seconds);
    Noise noise(seed);
    float low = 0, band = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = i / kSr, u = t / seconds;
        float fc = f0 * std::pow(f1 / f0, u);
        float g = 2 * std::sin(kPi * std::min(fc, kSr / 6) / kSr);
        float high = noise.Next() - low - band / q;
        band += g * high;
        low += g * band;
        b[i] = band * envelope(u);
    }
    return b;
}

void Mix(Buffer& into, const Buffer& b, float at, float gain = 1) {
    size_t first = static_cast<size_t>(at * kSr);
    if (into.size() < first + b.size()) into.resize(first + b.size(), 0.f);
    for (size_t i = 0; i < b.size(); ++i) into[first + i] += gain * b[i];
}

// Scales to a peak of `peak` and fades the ends over a few milliseconds so nothing clicks.
void Finish(Buffer& b, float peak, bool loops) {
    float max = 0;
    for (float v : b) max = std::max(max, std::fabs(v));
    if (max > 0)
        for (float& v : b) v *= peak / max;
    if (loops) return;
    size_t fade = std::min(b.size() / 4, static_cast<size_t>(0.006f * kSr));
    for (size_t i = 0; i < fade; ++i) {
        float k = static_cast<float>(i) / fade;
        b[i] *= k;
        b[b.size() - 1 - i] *= k;
    }
}

// ---- Effects ----

Buffer ButtonClick() {
    Buffer b = Silence(0.065f);
    Noise n(3);
    Add(b, 0.006f, 0.06f, [&](float t) {
        return std::sin(2 * kPi * 1850 * t) * std::exp(-t * 160) +
               0.35f * n.Next() * std::exp(-t * 400);
    });
    return b;
}

Buffer FastWhoosh() {  // a piece sliding over the board, set down at the end
    Buffer b = SweptNoise(0.3f, 350, 2400, 1.4f, 11,
                          [](float u) { return std::sin(kPi * std::pow(u, 0.7f)); });
    Add(b, 0.24f, 0.08f, [](float t) { return 0.5f * Knock(t, 620); });
    return b;
}

Buffer BouncingBall() {  // the captured piece knocked off the board, bouncing
    Buffer b;
    float at = 0, gain = 1;
    for (float gap : {0.17f, 0.12f, 0.085f, 0.06f}) {
        float g = gain;
        Add(b, at, 0.12f, [g](float t) { return g * Knock(t, 480); });
        at += gap;
        gain *= 0.62f;
    }
    Add(b, at, 0.1f, [](float) { return 0.f; });
    return b;
}

Buffer KingDead() {  // check: a gong struck over a drum
    Buffer b;
    Noise n(5);
    Add(b, 0, 2.2f, [&](float t) {
        float gong = 0;
        static constexpr float kPartials[5] = {98, 152.5f, 211, 292, 373};
        for (int k = 0; k < 5; ++k)
            gong += std::sin(2 * kPi * kPartials[k] * t * (1 + 0.004f * std::exp(-t * 3))) *
                    std::exp(-t * (1.3f + 0.5f * k)) / (1 + k * 0.6f);
        float strike = n.Next() * std::exp(-t * 45) * 0.4f;
        float drum =
            std::sin(2 * kPi * (70 + 60 * std::exp(-t * 30)) * t) * std::exp(-t * 9) * 1.2f;
        return gong * std::min(1.f, t / 0.01f) + strike + drum;
    });
    return b;
}

Buffer Arpeggio(const std::vector<float>& semitones, float step, float hold, float decay) {
    Buffer b;
    for (size_t i = 0; i < semitones.size(); ++i) {
        float f = Note(semitones[i]);
        bool last = i + 1 == semitones.size();
        Add(b, i * step, last ? hold : step * 3,
            [f, decay](float t) { return Pluck(t, f, decay); });
    }
    return b;
}

Buffer Win() {  // a rising pentatonic run ending on a ringing chord
    Buffer b = Arpeggio({3, 5, 7, 10, 12, 15}, 0.09f, 1.2f, 2.5f);
    for (float s : {3.f, 7.f, 10.f})
        Add(b, 0.54f, 1.2f, [s](float t) { return 0.6f * Bell(t, Note(s + 12), 2.5f); });
    return b;
}

Buffer Lose() {  // a slow falling minor line
    Buffer b;
    const float notes[5] = {0, -2, -5, -7, -9};
    for (int i = 0; i < 5; ++i) {
        float f = Note(notes[i]);
        Add(b, i * 0.22f, i == 4 ? 1.3f : 0.6f, [f](float t) {
            float tri = 2 / kPi * std::asin(std::sin(2 * kPi * f * t));
            return tri * std::exp(-t * 2.2f) * std::min(1.f, t / 0.02f);
        });
    }
    return b;
}

Buffer Glitter() {  // a shower of tiny high bells
    Buffer b = Silence(1.4f);
    Noise n(21);
    for (int i = 0; i < 26; ++i) {
        float at = 1.1f * std::pow(i / 26.f, 1.4f);
        float f = 2200 + 2600 * (0.5f + 0.5f * n.Next());
        float g = 0.9f - 0.6f * i / 26.f;
        Add(b, at, 0.3f, [f, g](float t) { return g * Bell(t, f, 14); });
    }
    return b;
}

Buffer MyTurn() {  // a soft two-note chime
    Buffer b;
    Add(b, 0, 0.6f, [](float t) { return Bell(t, Note(19), 5); });
    Add(b, 0.12f, 0.6f, [](float t) { return Bell(t, Note(26), 5); });
    return b;
}

Buffer WhipWhoosh() {  // a fast swish ending in a crack
    Buffer b = SweptNoise(0.26f, 800, 6000, 1.8f, 13, [](float u) { return std::pow(u, 1.5f); });
    Noise n(17);
    Add(b, 0.24f, 0.07f, [&](float t) { return 1.4f * n.Next() * std::exp(-t * 70); });
    return b;
}

Buffer NotFirst() {  // a dull falling blip
    Buffer b;
    Add(b, 0, 0.14f, [](float t) { return std::sin(2 * kPi * 520 * t) * std::exp(-t * 24); });
    Add(b, 0.11f, 0.25f, [](float t) { return std::sin(2 * kPi * 390 * t) * std::exp(-t * 16); });
    return b;
}

Buffer GetCoins() {  // a coin's ring; played nine times in a row
    Buffer b;
    Add(b, 0, 0.3f, [](float t) { return Bell(t, 1975, 11); });
    Add(b, 0.05f, 0.3f, [](float t) { return 0.8f * Bell(t, 2637, 12); });
    return b;
}

Buffer GameStart() {  // a short drum roll and a gong
    Buffer b;
    for (int i = 0; i < 10; ++i) {
        float g = 0.3f + 0.07f * i;
        Add(b, i * 0.045f, 0.12f, [g](float t) {
            return g * std::sin(2 * kPi * (90 + 50 * std::exp(-t * 40)) * t) * std::exp(-t * 25);
        });
    }
    Buffer gong = KingDead();
    Mix(b, gong, 0.46f, 0.8f);
    return b;
}

Buffer CountDown() {  // the ticking of the turn clock's last seconds
    Buffer b = Silence(1.0f);
    Add(b, 0, 0.1f, [](float t) { return Knock(t, 1400); });
    Add(b, 0.5f, 0.1f, [](float t) { return 0.7f * Knock(t, 1050); });
    return b;
}

// ---- Music ----

struct Voice {
    float at;     // beats
    float note;   // semitones from A4
    float beats;  // length
};

// Renders a loop of `bars` 4/4 bars: melody plucks, a plucked bass on each half bar, a
// quiet drone and wood blocks; tails that run past the end are folded back to the start.
Buffer Tune(float bpm, int bars, const std::vector<Voice>& melody,
            const std::vector<float>& bassRoots, float drone, std::uint32_t seed) {
    const float beat = 60.f / bpm;
    const float length = bars * 4 * beat;
    Buffer b = Silence(length + 3.f);
    for (const Voice& v : melody) {
        float f = Note(v.note);
        Add(b, v.at * beat, std::min(3.f, v.beats * beat + 1.5f),
            [f](float t) { return 0.55f * Pluck(t, f, 2.2f); });
    }
    for (int bar = 0; bar < bars; ++bar) {
        float root = bassRoots[bar % bassRoots.size()];
        for (int half = 0; half < 2; ++half) {
            float f = Note(root + (half ? 7 : 0) - 24);
            Add(b, (bar * 4 + half * 2) * beat, 2.5f,
                [f](float t) { return 0.45f * Pluck(t, f, 1.4f); });
        }
        for (int k : {1, 3}) {
            Noise n(seed + bar * 4 + k);
            Add(b, (bar * 4 + k) * beat, 0.1f, [&n](float t) {
                return 0.12f * Knock(t, 900) + 0.02f * n.Next() * std::exp(-t * 200);
            });
        }
    }
    // The drone: whole cycles over the loop, so it joins itself.
    float fd = std::round(Note(drone - 24) * length) / length;
    Add(b, 0, length, [fd, length](float t) {
        float swell = 0.75f + 0.25f * std::sin(2 * kPi * t * 2 / length);
        return 0.08f * swell * (std::sin(2 * kPi * fd * t) + 0.3f * std::sin(2 * kPi * 2 * fd * t));
    });
    size_t n = static_cast<size_t>(length * kSr);
    for (size_t i = n; i < b.size(); ++i) b[i - n] += b[i];
    b.resize(n);
    return b;
}

// Semitones from A4 of a G major pentatonic degree (G A B D E), octave by octave.
float Pent(int degree) {
    static constexpr int kSteps[5] = {-2, 0, 2, 5, 7};
    int octave = degree >= 0 ? degree / 5 : -((-degree + 4) / 5);
    int d = degree - octave * 5;
    return static_cast<float>(kSteps[d] + 12 * octave);
}

std::vector<Voice> Phrase(const std::vector<std::pair<int, float>>& notes, float start) {
    std::vector<Voice> out;
    float at = start;
    for (auto [degree, beats] : notes) {
        if (degree > -100) out.push_back({at, Pent(degree), beats});
        at += beats;
    }
    return out;
}

Buffer MenuMusic() {  // "BG1": bright and moving, 4 bars at 96 beats a minute, 10 s
    auto melody = Phrase({{5, 1},
                          {6, 0.5f},
                          {7, 0.5f},
                          {8, 1},
                          {7, 1},  //
                          {6, 1.5f},
                          {5, 0.5f},
                          {3, 1},
                          {5, 1},  //
                          {6, 1},
                          {8, 0.5f},
                          {9, 0.5f},
                          {10, 1},
                          {8, 1},  //
                          {7, 1},
                          {6, 0.5f},
                          {5, 0.5f},
                          {5, 2}},
                         0);
    return Tune(96, 4, melody, {-2, 3, 0, -2}, -2, 31);
}

Buffer GameMusic() {  // "BG2": calm, for thinking, 4 bars at 72 beats a minute, 13 s
    auto melody = Phrase({{3, 2},
                          {5, 1},
                          {4, 1},  //
                          {3, 1.5f},
                          {1, 0.5f},
                          {0, 2},  //
                          {1, 1},
                          {3, 1},
                          {5, 1.5f},
                          {6, 0.5f},
                          {5, 2},
                          {-1000, 2}},
                         0);
    return Tune(72, 4, melody, {-2, 5, 3, -2}, -2, 47);
}

struct Recipe {
    const char* name;
    Buffer (*render)();
    bool loops;
    float peak;
};

constexpr Recipe kRecipes[] = {
    {"BG1", MenuMusic, true, 0.7f},
    {"BG2", GameMusic, true, 0.7f},
    {"Fast whoosh3", FastWhoosh, false, 0.8f},
    {"BouncingBall01", BouncingBall, false, 0.85f},
    {"KingDead", KingDead, false, 0.85f},
    {"Win", Win, false, 0.8f},
    {"Lose", Lose, false, 0.8f},
    {"Glitter Sound2", Glitter, false, 0.75f},
    {"Interface sound Pack3", MyTurn, false, 0.75f},
    {"Whip Whoosh2", WhipWhoosh, false, 0.8f},
    {"Interface sound Pack4", NotFirst, false, 0.75f},
    {"GetCoins", GetCoins, false, 0.7f},
    {"ButtonClick", ButtonClick, false, 0.7f},
    {"GameStart", GameStart, false, 0.85f},
    {"CountDown", CountDown, false, 0.75f},
};

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Tag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::vector<std::string> ClipNames() {
    std::vector<std::string> out;
    for (const auto& r : kRecipes) out.push_back(r.name);
    return out;
}

Clip Render(const std::string& name) {
    for (const auto& r : kRecipes)
        if (name == r.name) {
            Clip c{name, r.loops, r.render()};
            Finish(c.samples, r.peak, r.loops);
            return c;
        }
    return {};
}

std::vector<std::uint8_t> EncodeWav(const std::vector<float>& samples, int sampleRate) {
    std::vector<std::uint8_t> out;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    Tag(out, "RIFF");
    PutLe(out, 36 + dataBytes, 4);
    Tag(out, "WAVE");
    Tag(out, "fmt ");
    PutLe(out, 16, 4);                                          // fmt chunk size
    PutLe(out, 1, 2);                                           // PCM
    PutLe(out, 1, 2);                                           // mono
    PutLe(out, static_cast<std::uint32_t>(sampleRate), 4);      // frames a second
    PutLe(out, static_cast<std::uint32_t>(sampleRate) * 2, 4);  // bytes a second
    PutLe(out, 2, 2);                                           // bytes a frame
    PutLe(out, 16, 2);                                          // bits a sample
    Tag(out, "data");
    PutLe(out, dataBytes, 4);
    for (float v : samples) {
        auto s = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.f, 1.f) * 32767.f));
        PutLe(out, static_cast<std::uint16_t>(s), 2);
    }
    return out;
}

}  // namespace synth
