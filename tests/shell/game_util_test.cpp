/*
 * Checks GameUtil: screen class, names, coin text, saved entries, login state, page changes and
 * scene lookups. The stateless helpers are called with their input alone. Tests built on ShellTest
 * work on the shared GameUtil instance and on PrefsUtil in a fixed order: write fields, saved
 * entries or hooks first, call the method, then read back its result, the stored entry or what a
 * hook captured. Scene tests register builders with app.Scenes(), load a scene and let GameUtil
 * switch or find its nodes. The last argument of the PrefsUtil calls picks a plain entry (false)
 * or a sealed one (true), and writer and reader must agree on it.
 */
#include "shell/game_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/localization.h"
#include "shell/main_controller.h"
#include "shell_fixture.h"

namespace shell {
namespace {

using test::ShellTest;

// ---- Screen class -----------------------------------------------------------------------

struct ScreenCase {
    // Written in portrait only, because the test swaps the two sides itself.
    float w, h;
    ScreenRatio expected;
};

class ScreenClassTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenClassTest, ClassifiesByAspectInBothOrientations) {
    const ScreenCase& c = GetParam();
    EXPECT_EQ(ClassifyScreen(c.w, c.h), c.expected) << c.w << " x " << c.h;
    EXPECT_EQ(ClassifyScreen(c.h, c.w), c.expected) << c.h << " x " << c.w;
}

// The long side over the short side decides the class, and the "exactly" rows pin who owns each
// limit. 1350 / 1000 = 1.35 is already General, so IPad lies below it. The other limits belong to
// the lower class: 1.9 is still General, 2.1 still S8 and 2.19 still IPhoneX, so S21 starts above
// 2.19. Swapping a strict comparison for an inclusive one breaks one of these rows.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenClassTest,
    ::testing::Values(ScreenCase{1080, 2400, ScreenRatio::S21},      // 2.22
                      ScreenCase{1536, 2048, ScreenRatio::IPad},     // 1.33
                      ScreenCase{1080, 1920, ScreenRatio::General},  // 1.78
                      ScreenCase{1080, 2160, ScreenRatio::S8},       // 2.0
                      ScreenCase{1125, 2436, ScreenRatio::IPhoneX},  // 2.17
                      ScreenCase{1000, 1350, ScreenRatio::General},  // exactly 1.35
                      ScreenCase{1000, 2190, ScreenRatio::IPhoneX},  // exactly 2.19
                      ScreenCase{1000, 1900, ScreenRatio::General},  // exactly 1.9
                      ScreenCase{1000, 2100, ScreenRatio::S8},       // exactly 2.1
                      ScreenCase{720, 1280, ScreenRatio::General}));

struct BackgroundCase {
    float w, h;
    float expectedHeight;
};

class BackgroundHeightTest : public ShellTest,
                             public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(BackgroundHeightTest, FollowsTheScreenClass) {
    GameUtil& util = GameUtil::GetInstance();
    // The sizes have to be in place before Init, so that the tuning below follows this case's
    // screen and not an earlier one.
    util.screenWidth = GetParam().w;
    util.screenHeight = GetParam().h;
    util.Init();
    platform::Node background;
    // Every case starts from a height of 1280, so an expected 1280 means the image is left alone,
    // as for the General and IPad screens, while 1080 x 2400 stretches it to 1470.
    background.size = {720, 1280};
    util.TuneBackGroundImage(background);
    EXPECT_EQ(background.size.y, GetParam().expectedHeight);
}

INSTANTIATE_TEST_SUITE_P(Screens, BackgroundHeightTest,
                         ::testing::Values(BackgroundCase{1080, 2400, 1470},
                                           BackgroundCase{1080, 2160, 1340},
                                           BackgroundCase{1125, 2436, 1430},
                                           BackgroundCase{1080, 1920, 1280},
                                           BackgroundCase{1536, 2048, 1280}));

// ---- Names ------------------------------------------------------------------------------

struct NameCase {
    const char* name;
    bool valid;
    // Independent of valid: "Mia!" passes the name check but holds a forbidden character, and
    // "Admin" is the reverse. A caller that wants both rules has to ask both questions.
    bool invalidChar;
};

class NameRulesTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameRulesTest, ValidNameAndCharacters) {
    EXPECT_EQ(GameUtil::IsValidName(GetParam().name), GetParam().valid) << GetParam().name;
    EXPECT_EQ(GameUtil::HasInvalidChar(GetParam().name), GetParam().invalidChar) << GetParam().name;
}

// Reserved words are compared without regard to case and against the whole name, so "gUeSt" fails
// while "admin2" passes. A space or underscore is fine inside a name, but a space at either end
// counts as an invalid character. Accented and Chinese letters pass; Chinese punctuation and emoji
// do not. The empty name passes both checks, so emptiness has to be caught elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Names, NameRulesTest,
    ::testing::Values(NameCase{"Admin", false, false}, NameCase{"GUEST", false, false},
                      NameCase{"gUeSt", false, false}, NameCase{"fuck", false, false},
                      NameCase{"admin2", true, false}, NameCase{"Mia!", true, true},
                      NameCase{" Mia", true, true}, NameCase{"Mia ", true, true},
                      NameCase{"Mia_Chen 2", true, false}, NameCase{"小明", true, false},
                      NameCase{"Nguyễn Văn", true, false}, NameCase{"小明。", true, true},
                      NameCase{"a😀", true, true}, NameCase{"", true, false}));

// ---- Save-store services ----------------------------------------------------------------

struct GenderCase {
    const char* given;
    const char* saved;
};

class SaveGenderTest : public ShellTest, public ::testing::WithParamInterface<GenderCase> {};

TEST_P(SaveGenderTest, StoresOneOfThreeLetters) {
    GameUtil::SaveGender(GetParam().given);
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::Gender, "", false), GetParam().saved);
}

// Only a single letter in either case is recognised. Anything else, the empty text and the word
// "male" included, is stored as "N", so readers meet just three values.
INSTANTIATE_TEST_SUITE_P(Genders, SaveGenderTest,
                         ::testing::Values(GenderCase{"M", "M"}, GenderCase{"m", "M"},
                                           GenderCase{"F", "F"}, GenderCase{"f", "F"},
                                           GenderCase{"x", "N"}, GenderCase{"", "N"},
                                           GenderCase{"male", "N"}));

struct DailyCase {
    const char* saved;  // nullptr: no entry
    bool due;
};

class DailyRewardTest : public ShellTest, public ::testing::WithParamInterface<DailyCase> {};

TEST_P(DailyRewardTest, DueAfterOneWholeDay) {
    // Half past midnight shows that calendar dates count, not elapsed hours: a reward redeemed on
    // 2026-02-28 is due again although 24 hours need not have passed. A missing or unreadable date
    // counts as due, a date in the future does not.
    UseFixedLocalTime({2026, 3, 1, 0, 30, 0});
    if (GetParam().saved)
        PrefsUtil::SaveValue(PrefsUtil::DailyAwardRedeemDate, GetParam().saved, false);
    EXPECT_EQ(GameUtil::GetInstance().HasDailyReward(), GetParam().due);
}

INSTANTIATE_TEST_SUITE_P(Dates, DailyRewardTest,
                         ::testing::Values(DailyCase{"2026-03-01", false},
                                           DailyCase{"2026-02-28", true},  // across a month
                                           DailyCase{"2022-01-01", true}, DailyCase{nullptr, true},
                                           DailyCase{"not a date", true},
                                           DailyCase{"2026-03-02", false}));

TEST_F(ShellTest, LanguageCodeIsScOnlyForSimplifiedChinese) {
    auto& loc = platform::Localization::Shared();
    // The header row alone is enough here: it names the languages the loop selects, and no
    // translated text is looked up.
    ASSERT_TRUE(loc.LoadTableText("key\tTraditionalChinese\tSimplifiedChinese\tvi\tEnglish\n"));
    GameUtil& util = GameUtil::GetInstance();
    const std::pair<const char*, const char*> cases[] = {
        {"SimplifiedChinese", "sc"}, {"TraditionalChinese", "tc"}, {"vi", "tc"}, {"English", "tc"}};
    for (auto [language, code] : cases) {
        ASSERT_TRUE(loc.SetCurrentLanguage(language));
        EXPECT_EQ(util.GetCurrentLanguageCode(), code) << language;
        EXPECT_EQ(util.IsSimpliedChinese(), std::string(code) == "sc");
    }
}

TEST_F(ShellTest, FreshStateBeforeLogin) {
    GameUtil& util = GameUtil::GetInstance();
    EXPECT_TRUE(util.isOnline);
    EXPECT_FALSE(util.isLoggedIn);
    EXPECT_EQ(util.betRatio, 1);
    // Without a player the index is -1 and not 0, because 0 is a real index, as the player created
    // below shows. IsMyIndexZero can therefore tell the first player from nobody.
    EXPECT_EQ(util.MyIndex(), -1);
    EXPECT_FALSE(util.IsMyIndexZero());
    EXPECT_EQ(util.GetMyPhotoId(), "avatar_red");
    EXPECT_EQ(util.CurrentGamePage(), GamePage::MainMenu);
    EXPECT_EQ(util.targetMainMenuScenePage, GamePage::MainMenu);
    util.me = std::make_shared<Player>(0, "u1", "Mia", "p7", 3, "F");
    EXPECT_EQ(util.MyIndex(), 0);
    EXPECT_TRUE(util.IsMyIndexZero());
    EXPECT_EQ(util.GetMyPhotoId(), "p7");
}

TEST_F(ShellTest, FacebookAndAppleIdsComeFromTheSealedStore) {
    GameUtil& util = GameUtil::GetInstance();
    EXPECT_FALSE(util.HasLoggedInFacebook());
    EXPECT_FALSE(util.HasSignedInWithApple());
    PrefsUtil::SaveValue(PrefsUtil::FacebookID, "fb42", true);
    PrefsUtil::SaveValue(PrefsUtil::AppleID, "ap7", true);
    EXPECT_TRUE(util.HasLoggedInFacebook());
    EXPECT_TRUE(util.HasSignedInWithApple());
}

TEST_F(ShellTest, UnreadableFacebookIdFallsBackToTheSocialLoginUser) {
    // A plain entry where a sealed one belongs cannot be read as sealed.
    PrefsUtil::SaveValue(PrefsUtil::FacebookID, "plain", false);
    GameUtil& util = GameUtil::GetInstance();
    // The entry exists but cannot be read, and no social login hook is set yet, so there is
    // nothing to fall back on.
    EXPECT_FALSE(util.HasLoggedInFacebook());
    util.socialLoginUserId = [] { return std::string("fb9"); };
    // This query also writes: the id from the hook replaces the unreadable entry in sealed form,
    // which the next line reads back.
    EXPECT_TRUE(util.HasLoggedInFacebook());
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::FacebookID, "", true), "fb9");
}

TEST_F(ShellTest, SupportMailCarriesNameIdAndVersion) {
    GameUtil& util = GameUtil::GetInstance();
    util.myNickName = "Mia";
    PrefsUtil::SaveValue(PrefsUtil::UserId, "u77", false);
    std::string opened;
    util.openUrl = [&](const std::string& url) { opened = url; };
    util.SendEmail();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(opened.rfind("mailto:" + util.supportEmail + "?subject=", 0), 0u) << opened;
    // %0D%0A is an encoded line break; three of them leave the player room to write above the
    // version details.
    EXPECT_NE(opened.find(" (Android Mia - u77)&body=%0D%0A%0D%0A%0D%0AGame Version: "),
              std::string::npos)
        << opened;
    EXPECT_NE(opened.find("%0D%0ADevice OS: "), std::string::npos);
    EXPECT_NE(opened.find("%0D%0ADevice Model: "), std::string::npos);
}

// ---- Analytics and remote values --------------------------------------------------------

TEST_F(ShellTest, EventsAndRemoteValuesWaitForTheAnalyticsService) {
    GameUtil& util = GameUtil::GetInstance();
    std::vector<std::string> events;
    util.analyticsSink = [&](const std::string& name, const EventParams&) {
        events.push_back(name);
    };
    util.remoteConfig = [](const std::string& key) -> std::optional<std::string> {
        if (key == "n") return "12";
        if (key == "bad") return "12x";
        if (key == "letters") return "abc";
        if (key == "empty") return "";
        return std::nullopt;
    };
    // Events sent before hasInitedAnalytics is set are lost, not queued: the list below holds
    // "kept" alone. Remote values behave alike and give the caller's default, even though the hook
    // could already answer "12".
    util.TrackEvent("dropped");
    EXPECT_EQ(util.GetRemoteConfigValue("n", 5), 5);
    util.hasInitedAnalytics = true;
    util.TrackEvent("kept", "type", std::string("x"));
    EXPECT_EQ(events, std::vector<std::string>{"kept"});
    EXPECT_EQ(util.GetRemoteConfigValue("n", 5), 12);
    // The whole text must be a number. "12x" is not cut down to 12 but gives the default 5.
    EXPECT_EQ(util.GetRemoteConfigValue("bad", 5), 5);
    EXPECT_EQ(util.GetRemoteConfigValue("letters", 1), 1);
    EXPECT_EQ(util.GetRemoteConfigValue("none", std::string("d")), "d");
    EXPECT_EQ(util.GetRemoteConfigValue("empty", std::string("30;10")), "30;10")
        << "an empty text reads as the default";
}

// ---- Coins ------------------------------------------------------------------------------

TEST(CoinFormat, GroupsOfThree) {
    // The sign takes no part in the grouping, so -500 gets no comma. INT64_MIN is the hard case:
    // its magnitude is one more than INT64_MAX, so negating it as a signed 64-bit value would
    // overflow.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {-500, "-500"},
        {-1234, "-1,234"},
        {INT64_MIN, "-9,223,372,036,854,775,808"}};
    for (auto [coins, text] : cases) EXPECT_EQ(GameUtil::FormatCoins(coins), text) << coins;
}

TEST_F(ShellTest, AddCoinsHasNoLowerBound) {
    GameUtil::SaveCoins(50);
    GameUtil::AddCoins(-100);
    EXPECT_EQ(GameUtil::GetCoinsFromSave(), -50);
    EXPECT_EQ(GameUtil::GetCoinsStr(1234567, false), "1,234,567");
}

// ---- Pages ------------------------------------------------------------------------------

// A page that records when it is shown and hidden.
class RecordingPage : public platform::Node {
public:
    RecordingPage(std::vector<std::string>* log) : log(log) {}
    void OnEnable() override { log->push_back(name + " shown"); }
    void OnDisable() override { log->push_back(name + " hidden"); }
    // Borrowed from the test and shared by both pages, so the entries keep their order across
    // pages.
    std::vector<std::string>* log;
};

TEST_F(ShellTest, GoToPageShowsTheTargetBeforeHidingTheOldPage) {
    std::vector<std::string> log;
    app.Scenes().Register("MainMenu", [&](platform::Node& root) {
        root.Add<RecordingPage>("menu", &log);
        root.Add<RecordingPage>("rooms", &log)->SetActive(false);
    });
    app.Scenes().LoadNow("MainMenu");
    auto* root = app.Scenes().SceneRoot();
    platform::Node* menu = root->FindChild("menu");
    platform::Node* rooms = root->FindChild("rooms");
    // Drops whatever the pages logged while the scene was built, so that only the page change is
    // compared.
    log.clear();

    GameUtil& util = GameUtil::GetInstance();
    // Showing first means both pages are active for a moment, but there is never a moment with
    // none.
    util.GoToPage(menu, rooms, GamePage::Rooms);
    EXPECT_EQ(log, (std::vector<std::string>{"rooms shown", "menu hidden"}));
    EXPECT_EQ(util.CurrentGamePage(), GamePage::Rooms);
    EXPECT_EQ(util.CurrentGamePageObj(), rooms);
    EXPECT_TRUE(rooms->ActiveSelf());
    EXPECT_FALSE(menu->ActiveSelf());

    // Without a current page object only the target is shown and recorded.
    log.clear();
    util.GoToPage(nullptr, menu, GamePage::MainMenu);
    EXPECT_EQ(log, std::vector<std::string>{"menu shown"});
    EXPECT_TRUE(rooms->ActiveSelf());

    // SetCurrentGamePage records without showing or hiding.
    log.clear();
    util.SetCurrentGamePage(GamePage::InGame, rooms);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(util.CurrentGamePage(), GamePage::InGame);
}

// A match controller as the lookup sees it: an object that takes the seconds away.
struct PauseReceiver : platform::Node, PausedEventReceiver {
    using platform::Node::Node;
    void OnPausedEvent(float) override {}
};

TEST_F(ShellTest, LookupsFindActiveObjectsOfTheCurrentSceneOnly) {
    app.Scenes().Register("MainMenu", [](platform::Node& root) {
        root.Add<MainController>("MainController");
        root.Add("GUIMainMenu");  // a plain node is not the page kind
    });
    app.Scenes().Register("Game", [](platform::Node& root) {
        root.Add("Game");  // the scene's own name on a plain node is not the controller
        root.Add<PauseReceiver>("GameController");
    });
    GameUtil& util = GameUtil::GetInstance();
    EXPECT_EQ(util.GetMainController(), nullptr) << "no scene yet";
    app.Scenes().LoadNow("MainMenu");
    EXPECT_NE(util.GetMainController(), nullptr);
    EXPECT_EQ(util.GetGUIMainMenu(), nullptr);
    EXPECT_EQ(util.GetGameController(), nullptr) << "no match in this scene";
    app.Scenes().LoadNow("Game");
    app.Step();
    EXPECT_EQ(util.GetMainController(), nullptr);
    // Fetched from the scene directly, so the expected pointer does not depend on the lookup under
    // test.
    auto* controller =
        dynamic_cast<PauseReceiver*>(app.Scenes().SceneRoot()->Find("GameController", false));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(util.GetGameController(), controller);
    controller->SetActive(false);
    EXPECT_EQ(util.GetGameController(), nullptr) << "inactive objects are not found";
}

TEST_F(ShellTest, SeededRandomDrawsRepeat) {
    GameUtil& util = GameUtil::GetInstance();
    // Each call moves the shared generator on by 20 draws, so the seed has to be set again before
    // a sequence can repeat.
    auto draw = [&] {
        std::vector<int> v;
        for (int i = 0; i < 20; ++i) v.push_back(util.RandomRange(0, 1000));
        return v;
    };
    util.SeedRandom(42);
    auto a = draw();
    util.SeedRandom(42);
    EXPECT_EQ(draw(), a);
    util.SeedRandom(43);
    EXPECT_NE(draw(), a);
}

}  // namespace
}  // namespace shell
