/*
 * Exercises the badge names, the coin effect and the sliding board message against real
 * controllers placed on a page node, with fake audio and banner services standing behind them. A
 * shared fixture binds a temporary save store and the application's audio device to process-wide
 * utilities, so the effects run as they would in the shell. Each timed test starts an action,
 * moves time on through the application, and then reads node state, recorded sounds or banner
 * counters. Time moves in the tests by explicit advances, so every expectation belongs to the sum
 * of the advances before it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "economy/achievement_util.h"
#include "economy/coin_effect_controller.h"
#include "economy/message_base.h"
#include "match/game_controller.h"
#include "platform/application.h"
#include "platform/save_file.h"
#include "shell/audio_util.h"
#include "shell/prefs_util.h"
#include "support/temp_dir.h"

namespace economy::test {

namespace {

// The members depend on their order of declaration: the store takes the directory's path, the
// application takes the clock, and the page is added to the application's world.
class EffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell::PrefsUtil::Bind(&store);
        shell::AudioUtil::ResetInstance();
        shell::AudioUtil::BindDevice(&app.Audio());
    }
    // Undoes SetUp before the members are destroyed. The utilities are reached statically and
    // outlive the fixture, so a binding left here would point at a dead store or device in the
    // next test.
    void TearDown() override {
        shell::AudioUtil::BindDevice(nullptr);
        shell::AudioUtil::ResetInstance();
        shell::PrefsUtil::Bind(nullptr);
    }
    testing_support::TempDir dataDir;
    platform::SaveStore store{dataDir.Path()};
    platform::VirtualClock clock;
    platform::Application app{clock};
    platform::Node* page = app.World().Add("Page");

    platform::NullAudioDevice& Audio() {
        return static_cast<platform::NullAudioDevice&>(app.Audio());
    }
    // Counts the one-shots played so far since the fixture was built, so a test compares running
    // totals. The const_cast is there because Audio() is called on a const application.
    int CoinSounds() const {
        auto shots =
            static_cast<platform::NullAudioDevice&>(const_cast<platform::Application&>(app).Audio())
                .OneShots();
        return static_cast<int>(std::count(shots.begin(), shots.end(), "audio/GetCoins"));
    }
};

// Counts the calls that reach the banner; by default adverts are on and the room is not a no-ads
// one, so a message moves the banner until a test changes a flag.
class BannerRecorder : public match::BannerAds {
public:
    bool DisplayAds() const override { return adsOn; }
    bool IsNoAdsRoom() const override { return noAdsRoom; }
    void HideBanner() override { ++hides; }
    void ShowBanner() override { ++shows; }
    bool adsOn = true, noAdsRoom = false;
    int hides = 0, shows = 0;
};

}  // namespace

// Ids beyond 3 go round again in threes: 4 gives badge_1 and 6 gives badge_3.
TEST(AchievementUtil, TrophiesOfTheFirstPlaces) {
    struct Case {
        int id;
        const char* sprite;
    } cases[] = {{1, "badge_1"}, {2, "badge_2"}, {3, "badge_3"}, {4, "badge_1"}, {6, "badge_3"}};
    for (const Case& c : cases)
        EXPECT_EQ(AchievementUtil::GetInstance().GetSpriteNameByID(c.id), c.sprite) << c.id;
}

TEST_F(EffectTest, CoinEffectSoundsNineTimesFadesTheLabelAndEndsAfterFourSeconds) {
    CoinEffectController& fx = CoinEffectController::Create(*page);
    EXPECT_FALSE(fx.ActiveSelf());
    fx.Play(2500);
    EXPECT_TRUE(fx.ActiveSelf());
    EXPECT_EQ(fx.lblCoins->Text(), "+2,500");
    EXPECT_TRUE(fx.hasInited);
    EXPECT_EQ(fx.fallingCoins->renderOrder, CoinEffectController::kRenderOrder);
    EXPECT_EQ(fx.sparks->renderOrder, CoinEffectController::kRenderOrder);
    EXPECT_EQ(fx.fallingCoins->PlayCount(), 1);

    struct Step {
        double at;  // seconds after the start
        int sounds;
        bool active;
        float labelOpacity;  // < 0: not checked
    } steps[] = {{0.1, 1, true, -1}, {0.5, 3, true, 1}, {1.7, 8, true, 1},
                 {1.8, 9, true, -1}, {3.9, 9, true, 0}, {4.05, 9, false, -1}};
    double now = 0;
    // The times are absolute, so each pass advances by the difference from the last one. The ninth
    // sound falls between 1.7 s and 1.8 s, and the label is gone by 3.9 s while the effect itself
    // stays active until about 4 s.
    for (const Step& s : steps) {
        app.Advance(s.at - now);
        now = s.at;
        EXPECT_EQ(CoinSounds(), s.sounds) << s.at;
        EXPECT_EQ(fx.ActiveSelf(), s.active) << s.at;
        if (s.labelOpacity >= 0) {
            EXPECT_NEAR(fx.imgCoinsAdded->opacity, s.labelOpacity, 0.05f) << s.at;
        }
    }
}

TEST_F(EffectTest, SecondCreditWhileRunningOnlyReplacesTheText) {
    CoinEffectController& fx = CoinEffectController::Create(*page);
    fx.Play(100);
    app.Advance(1.0);
    fx.Play(300);
    EXPECT_EQ(fx.lblCoins->Text(), "+300");
    EXPECT_EQ(fx.fallingCoins->PlayCount(), 1);
    // Had the second credit restarted the effect, it would be 3.05 s old here and still active,
    // with more than nine sounds.
    app.Advance(3.05);  // 4.05 s after the first credit
    EXPECT_FALSE(fx.ActiveSelf());
    EXPECT_EQ(CoinSounds(), 9);
    fx.Play(50);  // a later credit plays again
    EXPECT_EQ(fx.fallingCoins->PlayCount(), 2);
}

TEST_F(EffectTest, NoCoinSoundWithEffectsOff) {
    shell::AudioUtil::GetInstance().SetVolumeFX(0);
    CoinEffectController& fx = CoinEffectController::Create(*page);
    fx.Play(10);
    app.Advance(2);
    EXPECT_EQ(CoinSounds(), 0);
    // Muting silences the sounds without cutting the effect short: at 2 s it is still running.
    EXPECT_TRUE(fx.ActiveSelf());
}

TEST_F(EffectTest, BoardMessageSlidesInAndOutAroundTheBanner) {
    BannerRecorder banner;
    match::GameController* gc = page->Add<match::GameController>("GameController");
    gc->SetActive(false);  // only its banner operations are used here
    gc->bannerAds = &banner;
    auto* msg = page->Add<MessageBase>("MessageDraw");
    msg->gameController = gc;
    msg->position.y = MessageBase::kHiddenY;
    msg->SetActive(false);

    msg->HideMessage();  // not shown: nothing happens
    EXPECT_EQ(banner.shows, 0);

    msg->DisplayMessage();
    EXPECT_TRUE(msg->ActiveSelf());
    EXPECT_EQ(banner.hides, 1);
    app.Advance(0.6);
    EXPECT_FLOAT_EQ(msg->position.y, MessageBase::kShownY);

    msg->HideMessage();
    app.Advance(0.3);
    EXPECT_TRUE(msg->ActiveSelf());
    // Halfway through the slide out the message is still active, and the banner waits until the
    // slide has ended, so the two do not overlap.
    EXPECT_EQ(banner.shows, 0);
    app.Advance(0.3);
    EXPECT_FALSE(msg->ActiveSelf());
    EXPECT_FLOAT_EQ(msg->position.y, MessageBase::kHiddenY);
    EXPECT_EQ(banner.shows, 1);

    // A message hidden as the match ends leaves the banner hidden; a no-ads zone never
    // touches it.
    msg->DisplayMessage();
    app.Advance(0.6);
    msg->shouldShowBanner = false;
    msg->HideMessage();
    app.Advance(0.6);
    EXPECT_EQ(banner.shows, 1);
    banner.noAdsRoom = true;
    msg->DisplayMessage();
    // The second showing made this 2; the third, in the no-ads room, adds nothing.
    EXPECT_EQ(banner.hides, 2);
}

}  // namespace economy::test
