#include "profile/dialog_rate_now.h"

#include <gtest/gtest.h>

#include "shell/shell_fixture.h"

namespace profile {
namespace {

class RateNowTest : public shell::test::ShellTest {
protected:
    RateNowTest() {
        // The scenes are registered before LoadNow asks for one. Building the game scene sets
        // dialog, so the pointer refers to the dialog of the latest load.
        app.Scenes().Register(std::string(shell::GameUtil::SCENE_GAME),
                              [this](platform::Node& root) {
                                  dialog = root.Add<DialogRateNow>("DialogRateNow");
                                  dialog->SetActive(false);
                              });
        app.Scenes().Register(std::string(shell::GameUtil::SCENE_MAIN_MENU),
                              [](platform::Node&) {});
        shell::GameUtil::GetInstance().openUrl = [this](const std::string& url) {
            opened.push_back(url);
        };
        app.Scenes().LoadNow(shell::GameUtil::SCENE_GAME);
        app.Step();
    }
    void Tap(const char* button) {
        auto* b = dynamic_cast<platform::Button*>(dialog->FindChild(button));
        // A fatal assertion leaves only Tap; the calling test carries on after it.
        ASSERT_TRUE(b) << button;
        b->Click();
        AdvanceTo(clock.Now() + 1);
    }
    const std::string& Scene() { return app.Scenes().ActiveScene(); }

    DialogRateNow* dialog = nullptr;
    std::vector<std::string> opened;
};

TEST_F(RateNowTest, YesRatesOnceAndTheMainMenuLoadsWhenTheGameComesBack) {
    ASSERT_TRUE(dialog->ShowIfNotRated());
    AdvanceTo(1);
    Tap("btnYes");
    EXPECT_EQ(opened, std::vector<std::string>{shell::GameUtil::GetInstance().storePage});
    EXPECT_TRUE(shell::PrefsUtil::GetBool(shell::PrefsUtil::HasCommented, false, false));
    EXPECT_EQ(Scene(), shell::GameUtil::SCENE_GAME) << "the store is open; the game waits";
    // A pause followed by a resume plays the trip to the store and back. The main menu is expected
    // only after this pair.
    app.NotifyPause(true);
    app.NotifyPause(false);
    AdvanceTo(clock.Now() + 1);
    EXPECT_EQ(Scene(), shell::GameUtil::SCENE_MAIN_MENU);
}

TEST_F(RateNowTest, NoGoesToTheMainMenuAndARatedPlayerIsNeverAskedAgain) {
    ASSERT_TRUE(dialog->ShowIfNotRated());
    AdvanceTo(1);
    Tap("btnNo");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(Scene(), shell::GameUtil::SCENE_MAIN_MENU);
    EXPECT_FALSE(shell::PrefsUtil::GetBool(shell::PrefsUtil::HasCommented, false, false));

    // The flag is set by hand and the scene loaded again, so the refusal must come from the stored
    // value and not from the dialog that was tapped.
    shell::PrefsUtil::SaveValue(shell::PrefsUtil::HasCommented, true, false);
    app.Scenes().LoadNow(shell::GameUtil::SCENE_GAME);
    app.Step();
    EXPECT_FALSE(dialog->ShowIfNotRated());
    EXPECT_FALSE(dialog->IsDisplaying());
}

}  // namespace
}  // namespace profile
