// The game selection and the zone list inside a real main-menu scene on the virtual
// clock: which page each button opens, the items built from the zone strings, and what
// choosing a zone does (the closed zone's message box, the two notes and their counters,
// the coin check, the hand-over to online play).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/localization.h"
#include "platform/message_box.h"
#include "shell/gui_game_selection.h"
#include "shell/gui_main_menu.h"
#include "shell/gui_rooms.h"
#include "shell/language_switch.h"
#include "shell/main_menu_scene.h"
#include "shell/ui_build.h"
#include "shell/zone_notes.h"
#include "shell_fixture.h"

namespace shell {
namespace {

const std::vector<std::string> kZones = {
    "1#NR1#初級場#初级场#100#50#O#T#N",      // casual
    "2#WR1#中級場#中级场#1000#200#R#T#Y",    // ratio zone with bidding
    "3#NR2#進階場#进阶场#500#80#N#T#N",      // plain
    "4#WR3#王者場#王者场#20000#5000#X#F#Y",  // not open
    "5#WR4#五場#五场#1#1#N#T#N",             // a fifth: the fourth name background again
};

class ZoneListTest : public test::ShellTest {
protected:
    ZoneListTest() {
        app.Scenes().Register("MainMenu", BuildMainMenuScene);
        GameUtil& util = GameUtil::GetInstance();
        util.UpdateAvailableZones(&kZones);
        util.SetChessTypeRatios("1,2,2,2,1,1,1");
        app.Scenes().LoadNow("MainMenu");
        app.Step();
        menu = util.GetGUIMainMenu();
        rooms = dynamic_cast<GUIRooms*>(app.Scenes().SceneRoot()->Find("GUIRooms"));
        rooms->playOnline = [this](GameType t) { played.push_back(t); };
        GameUtil::SaveCoins(1000);
    }
    void OpenRooms(bool chineseChess) {
        GameUtil::GetInstance().isChineseChess = chineseChess;
        GameUtil::GetInstance().GoToPage(menu, rooms, GamePage::Rooms);
        app.Step();
    }
    const RoomItemController* Item(std::size_t p) {
        auto items = rooms->Items();
        return p < items.size() ? items[p] : nullptr;
    }
    // Taps item p and lets its 0.1 s pass.
    void Choose(std::size_t p) {
        const_cast<RoomItemController*>(Item(p))->Click();
        app.Advance(0.15);
    }
    bool NoteShown(DialogBase* d) { return d->ActiveSelf(); }
    void CloseNotes() {
        for (DialogBase* d : std::initializer_list<DialogBase*>{
                 rooms->dialogZoneNote, rooms->dialogTutorialRatio, rooms->dialogCoinsNotEnough})
            d->HideDialog(true);
    }

    GUIMainMenu* menu = nullptr;
    GUIRooms* rooms = nullptr;
    std::vector<GameType> played;
};

TEST_F(ZoneListTest, OnlinePlayOpensTheGameSelectionWhoseButtonsChooseTheVariant) {
    auto* selection =
        dynamic_cast<GUIGameSelection*>(app.Scenes().SceneRoot()->Find("GUIGameSelection"));
    ASSERT_NE(selection, nullptr);
    GameUtil::GetInstance().isChineseChess = true;
    dynamic_cast<platform::Button*>(menu->FindChild("BtnOnlinePlay"))->Click();
    app.Advance(0.15);
    EXPECT_EQ(GameUtil::GetInstance().CurrentGamePage(), GamePage::GameSelection);
    EXPECT_FALSE(GameUtil::GetInstance().isChineseChess) << "the hidden-piece game first";
    struct Case {
        platform::Button* button;
        bool chineseChess;
        const char* firstCode;
    };
    for (const Case& c : {Case{selection->btnChineseChess, true, "CN1"},
                          Case{selection->btnHanvel, false, "NR1"}}) {
        GameUtil::GetInstance().GoToPage(rooms, selection, GamePage::GameSelection);
        app.Step();
        c.button->Click();
        app.Advance(0.15);
        EXPECT_EQ(GameUtil::GetInstance().CurrentGamePage(), GamePage::Rooms);
        EXPECT_EQ(GameUtil::GetInstance().isChineseChess, c.chineseChess);
        ASSERT_NE(Item(0), nullptr);
        EXPECT_EQ(Item(0)->zone->serverName, c.firstCode);
    }
}

TEST_F(ZoneListTest, ItemsShowTheirZones) {
    OpenRooms(false);
    struct Case {
        std::size_t item;
        const char* bg;
        bool ratioIcon, covered;
    };
    const Case cases[] = {{0, "room_bg_0", false, false},
                          {1, "room_bg_1", true, false},
                          {2, "room_bg_2", false, false},
                          {3, "room_bg_3", true, true},
                          {4, "room_bg_3", false, false}};
    ASSERT_EQ(rooms->Items().size(), 5u);
    for (const Case& c : cases) {
        const RoomItemController* item = Item(c.item);
        EXPECT_EQ(item->name, std::to_string(c.item));
        EXPECT_EQ(item->spriteName, c.bg) << c.item;
        EXPECT_EQ(item->imgBetRatio->ActiveSelf(), c.ratioIcon) << c.item;
        EXPECT_EQ(item->goBackgroundCover->ActiveSelf(), c.covered) << c.item;
    }
    EXPECT_EQ(Item(1)->lblBetBase->Text(), ui::Text("bet_base") + "200");
    EXPECT_EQ(Item(3)->lblRequired->Text(), ui::Text("zone_entry") + "20,000");
    OpenRooms(true);
    ASSERT_EQ(rooms->Items().size(), 1u);
    EXPECT_EQ(Item(0)->zone->serverName, "CN1");
}

// A switch of the language after the zones came: the next showing of the zone list names
// the zones, and writes the items' texts, in the new language; so do the shared zones the
// lobby and the match read.
TEST_F(ZoneListTest, ASwitchOfTheLanguageRenamesTheZonesAtTheNextShowing) {
    platform::Localization& loc = platform::Localization::Shared();
    ASSERT_TRUE(
        loc.LoadTableText("key\tTraditionalChinese\tSimplifiedChinese\tvi\tEnglish\n"
                          "bet_base\t底注：\t底注：\tMức cược:\tBase:\n"
                          "zone_entry\t入場：\t入场：\tVào cửa:\tEntry:\n"));
    ASSERT_TRUE(loc.SetCurrentLanguage("vi"));
    GameUtil& util = GameUtil::GetInstance();
    util.UpdateAvailableZones(&kZones);
    OpenRooms(false);
    ASSERT_EQ(rooms->Items().size(), 5u);
    EXPECT_EQ(Item(0)->lblName->Text(), "Tiểu học");
    EXPECT_EQ(Item(1)->lblBetBase->Text(), "Mức cược:200");
    util.currentRoomGroup = util.availableRoomGroupsHanvel->at(1);

    ASSERT_TRUE(SwitchLanguage(*app.Scenes().SceneRoot(), "English"));
    util.GoToPage(rooms, menu, GamePage::MainMenu);
    app.Step();
    OpenRooms(false);
    struct Case {
        std::size_t item;
        const char* name;
    };
    // NR2 and WR4 have no English name: the zone string's traditional name.
    for (const Case& c : {Case{0, "Beginner"}, Case{1, "Intermediate"}, Case{2, "進階場"},
                          Case{3, "Champion"}, Case{4, "五場"}})
        EXPECT_EQ(Item(c.item)->lblName->Text(), c.name) << c.item;
    EXPECT_EQ(Item(1)->lblBetBase->Text(), "Base:200");
    EXPECT_EQ(Item(3)->lblRequired->Text(), "Entry:20,000");
    EXPECT_EQ(util.availableRoomGroupsHanvel->at(0).displayName, "Beginner");
    EXPECT_EQ(util.availableRoomGroupsChineseChess->at(0).displayName, "Beginner");
    EXPECT_EQ(util.currentRoomGroup->displayName, "Intermediate");
    // The items stay where they were, and choosing one still works.
    EXPECT_EQ(Item(1)->zone->serverName, "WR1");
    loc.LoadTableText("key\tTraditionalChinese\tSimplifiedChinese\tvi\tEnglish\n");
}

TEST_F(ZoneListTest, AClosedZoneAnswersWithTheMessageBoxAndChangesNothing) {
    OpenRooms(false);
    Choose(3);
    auto* box = dynamic_cast<platform::MessageBox*>(app.World().Find("NativeMessageBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Request().message, ui::Text("room_not_open"));
    EXPECT_FALSE(GameUtil::GetInstance().currentRoomGroup);
    EXPECT_TRUE(played.empty());
}

// The casual note shows on the first three choices of a casual zone, the bet-ratio note on
// the first three of a ratio zone; each note's confirm enters, and so does a choice
// without a note.
TEST_F(ZoneListTest, EachNoteShowsOnTheFirstThreeChoicesOfItsKind) {
    OpenRooms(false);
    for (int round = 1; round <= 4; ++round) {
        for (std::size_t item : {std::size_t{0}, std::size_t{1}}) {
            played.clear();
            Choose(item);
            DialogBase* note = item == 0 ? static_cast<DialogBase*>(rooms->dialogZoneNote)
                                         : rooms->dialogTutorialRatio;
            const bool shown = round <= 3;
            EXPECT_EQ(NoteShown(note), shown) << "item " << item << ", round " << round;
            if (shown) {
                EXPECT_TRUE(played.empty()) << "the note comes first";
                app.Advance(0.6);  // its entrance
                dynamic_cast<platform::Button*>(note->FindChild("BtnConfirm"))->Click();
                app.Advance(0.7);
            }
            EXPECT_EQ(played, std::vector<GameType>{GameType::QuickPlay}) << item << " " << round;
            EXPECT_EQ(GameUtil::GetInstance().currentRoomGroup->serverName,
                      item == 0 ? "NR1" : "WR1");
        }
    }
    EXPECT_EQ(PrefsUtil::GetInt(PrefsUtil::DisplayZoneCasualNoteCount, 0, false), 3);
    EXPECT_EQ(PrefsUtil::GetInt(PrefsUtil::DisplayTutorialBetRatioTimes, 0, false), 3);
    EXPECT_EQ(rooms->dialogTutorialRatio->lblRatios[1]->Text(), "x 2") << "from the login's ratios";
}

TEST_F(ZoneListTest, TheBalanceMustCoverTheEntryCoins) {
    OpenRooms(false);
    struct Case {
        std::int64_t balance;
        bool enters;
    };
    for (const Case& c : {Case{500, true}, Case{499, false}, Case{0, false}, Case{10000, true}}) {
        GameUtil::SaveCoins(c.balance);
        played.clear();
        CloseNotes();
        Choose(2);  // entry 500
        EXPECT_EQ(!played.empty(), c.enters) << c.balance;
        EXPECT_EQ(rooms->dialogCoinsNotEnough->ActiveSelf(), !c.enters) << c.balance;
        if (!c.enters) {
            EXPECT_EQ(
                rooms->dialogCoinsNotEnough->lblMessage->Text(),
                ui::Wrap(ui::Text("coins_ne_1") + GameUtil::GetCoinsStr(500 - c.balance, false) +
                             ui::Text("coins_ne_2"),
                         28, 500));
        }
    }
}

TEST(UiWrap, BreaksAtSpacesOrBetweenWideCharactersAndKeepsBreaks) {
    platform::SetTextMeasurer([](std::string_view s, float) { return float(s.size()); });
    struct Case {
        const char* text;
        float width;
        const char* wrapped;
    };
    const Case cases[] = {
        {"one two three", 8, "one two\nthree"},
        {"one two three", 100, "one two three"},
        {"a\nb c", 3, "a\nb c"},
        {"longword", 4, "long\nword"},  // a word longer than a line breaks where it must
        {"中文字", 6, "中文\n字"},
        {"chơi một ván", 9, "chơi\nmột\nván"},  // Vietnamese letters are no CJK
    };
    for (const Case& c : cases) EXPECT_EQ(ui::Wrap(c.text, 10, c.width), c.wrapped) << c.text;
    platform::SetTextMeasurer({});
}

}  // namespace
}  // namespace shell
