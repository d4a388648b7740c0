/*
 * Plays one burst of coins and sparks, a series of sounds and a fading amount label each time the
 * controller node becomes active. Play only writes the label and activates the node; OnEnable does
 * the rest and schedules the node's own deactivation, which readies it for the next credit. Create
 * builds the node tree that both rely on.
 */
#include "economy/coin_effect_controller.h"

#include <memory>

#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"

namespace economy {

// ---- Particles --------------------------------------------------------------------------

CoinParticles::CoinParticles(std::string s, int n, float fall, double d)
    : sprite(std::move(s)), count(n), fallDistance(fall), duration(d) {}

void CoinParticles::Play() {
    // Counted before the application check, so PlayCount also counts calls that draw nothing.
    ++plays;
    platform::Application* app = App();
    if (!app) return;
    // Copied at each burst, so renderOrder must be set before Play, as OnEnable does.
    depth = renderOrder;
    for (int i = 0; i < count; ++i) {
        auto* p = Add<platform::Sprite>("Particle", sprite);
        p->size = {36, 36};
        // Spreads the sprites evenly from the left edge: with 24 of them x runs from -300 to 275.
        const float x = (static_cast<float>(i) / static_cast<float>(count) - 0.5f) * 600.f;
        p->position = {x, (i % 3) * 40.f, 0};
        app->Tweens()
            .MoveY(*p, p->position.y - fallDistance, duration)
            .SetEase(platform::Ease::InQuad)
            .SetDelay(0.05 * (i % 5))
            .OnComplete([p] { p->Destroy(); });
    }
}

// ---- Effect -----------------------------------------------------------------------------

CoinEffectController::CoinEffectController() : Node("CoinEffectController") {}

CoinEffectController& CoinEffectController::Create(platform::Node& parent) {
    // Added inactive: the effect plays each time it becomes active.
    auto made = std::make_unique<CoinEffectController>();
    made->SetActive(false);
    auto* fx = static_cast<CoinEffectController*>(parent.AddChild(std::move(made)));
    // The coins start at 700 and fall 1400, crossing the node's centre to about -700.
    fx->fallingCoins = fx->Add<CoinParticles>("fallingCoins", "coin", 24, 1400.f, 1.6);
    fx->fallingCoins->position = {0, 700, 0};
    fx->sparks = fx->Add<CoinParticles>("sparks", "chess_moved_star", 12, 200.f, 0.8);
    fx->imgCoinsAdded = fx->Add<platform::Sprite>("imgCoinsAdded", "coins_bar");
    fx->imgCoinsAdded->size = {360, 90};
    fx->imgCoinsAdded->opacity = 0;
    fx->lblCoins = fx->imgCoinsAdded->Add<platform::Label>("lblCoins", std::string{}, 44);
    fx->lblCoins->size = {340, 70};
    return *fx;
}

void CoinEffectController::Play(std::int64_t coinsAdded) {
    if (lblCoins)
        lblCoins->SetText(std::string("+").append(shell::GameUtil::FormatCoins(coinsAdded)));
    SetActive(true);
}

void CoinEffectController::OnEnable() {
    platform::Application* app = App();
    if (!hasInited) {
        hasInited = true;
        if (fallingCoins) fallingCoins->renderOrder = kRenderOrder;
        if (sparks) sparks->renderOrder = kRenderOrder;
    }
    if (fallingCoins) fallingCoins->Play();
    if (sparks) sparks->Play();
    if (!app) return;
    for (int i = 0; i < kSoundCount; ++i)
        app->Tasks().After(Life(), i * kSoundInterval,
                           [this] { shell::AudioUtil::GetInstance().PlayGetCoinsSound(); });
    app->Tasks().After(Life(), kLifetime, [this] { SetActive(false); });
    if (imgCoinsAdded) {
        // Fades left from an earlier run would fight the new ones over the opacity.
        app->Tweens().CancelAll(*imgCoinsAdded);
        imgCoinsAdded->opacity = 0;
        app->Tweens().Fade(*imgCoinsAdded, 1, 0.5);
        // The label is full at 0.5 s, starts to fade at 1.7 s and is gone at 2.0 s, well before
        // the node deactivates.
        app->Tweens().Fade(*imgCoinsAdded, 0, 0.3).SetDelay(1.7);
    }
}

}  // namespace economy
