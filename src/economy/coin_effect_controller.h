#pragma once
// The celebration played whenever coins are credited: falling coins with sparks, nine coin
// sounds 0.22 s apart, and a "+amount" label that fades in and out. The object is normally
// inactive; Play activates it and it deactivates itself 4 s later. A credit while it runs
// only replaces the label text.

#include <cstdint>
#include <string>

#include "platform/label.h"
#include "platform/scheduler.h"
#include "platform/sprite.h"

namespace economy {

// A burst of sprites standing in for a particle effect: `count` copies of a sprite that fall
// (or spread) from the top of the node over `duration` seconds.
class CoinParticles : public platform::Node {
public:
    CoinParticles(std::string sprite, int count, float fallDistance, double duration);
    void Play();
    int renderOrder = 0;  // drawn above all interface layers when high
    int PlayCount() const { return plays; }

private:
    std::string sprite;
    int count;
    float fallDistance;
    double duration;
    int plays = 0;
};

class CoinEffectController : public platform::Node {
public:
    static constexpr int kRenderOrder = 4000;
    static constexpr int kSoundCount = 9;
    static constexpr double kSoundInterval = 0.22;
    static constexpr double kLifetime = 4.0;  // 1.76 s of sounds and 2.24 s more

    CoinEffectController();

    CoinParticles* fallingCoins = nullptr;
    CoinParticles* sparks = nullptr;
    platform::Sprite* imgCoinsAdded = nullptr;
    platform::Label* lblCoins = nullptr;
    bool hasInited = false;

    // "+" and the amount, then the effect starts unless it is running.
    void Play(std::int64_t coinsAdded);
    void OnEnable() override;

    // Builds the effect's nodes under `parent`, inactive.
    static CoinEffectController& Create(platform::Node& parent);
};

}  // namespace economy
