#pragma once
// GUIRanking (page Ranking, opened from the main menu): four leader boards of the web API,
// coins, today, all time and win rate, each a list of rows (place, trophy for the first
// three, photo, nickname, score), and on the coins board the player's own place.
//
// Showing the page always starts on the coins board. Choosing a board asks the web API
// for it ("get_rank_list.php?s=0&t=co|day|all|wr"; on the coins board first
// "get_my_rank_coin.php?i=ID&c=BALANCE"), with the busy indicator up until the list
// answers. Only the answers of the board shown now are used: a late answer for a board
// the player has left is dropped, so a board never shows another board's rows. A failed
// request leaves the rows and labels as they were. Rows are made once and reused; rows
// past the end of a shorter board are hidden.
//
// Widgets (named as scripts tap them): btnBack (and the back key), BtnTab1..BtnTab4.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/button.h"
#include "platform/grid_layout.h"
#include "platform/input.h"
#include "platform/label.h"
#include "platform/scroll_panel.h"
#include "platform/sprite.h"
#include "shell/player.h"

namespace shell {
class DialogLoading;
}

namespace profile {

class GUIRanking : public platform::Node {
public:
    static constexpr int kBoardCount = 4;
    static constexpr int kMaxRows = 100;  // a longer answer is cut to this many rows
    static constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;
    static constexpr float kRowHeight = 104;

    explicit GUIRanking(std::string name = "GUIRanking");

    // ---- Scene wiring ---------------------------------------------------------------
    platform::NodeRef guiMainMenu;
    shell::DialogLoading* dialogLoading = nullptr;

    // ---- Widgets --------------------------------------------------------------------
    platform::Sprite* imgBackground = nullptr;
    platform::Label* lblMyInfo = nullptr;
    platform::Label* lblUpdateFrequency = nullptr;
    platform::Label* lblWinRateRule = nullptr;
    platform::Label* lblEmpty = nullptr;  // a board that lists nobody says so
    platform::Sprite* imgTabs[kBoardCount] = {};
    platform::ScrollPanel* rankParent = nullptr;
    platform::GridLayout* rankGrid = nullptr;

    // ---- State ----------------------------------------------------------------------
    // The board being shown, best first: rank, id, nickname, records, coins, rate
    // (percent, one decimal) and the photo id the web API adds.
    std::vector<shell::Player> players;
    std::vector<platform::Node*> itemObjects;  // rows made so far
    int rankId = 0;
    std::string userId;  // the saved "id"
    int tabId = -1;      // 0 coins, 1 today, 2 all time, 3 win rate; -1 none

    // "co", "day", "all", "wr".
    static const char* BoardType(int tab);
    // The board shown (a board already shown does nothing).
    void SetTabTo(int t);
    // The answers, public for tests of their reading.
    void OnMyRankAnswer(const std::string& body);
    // Reads the list (entries that are objects, missing fields kept from the entry
    // before, nulls skipped) and builds the rows; false when it is not a JSON array.
    bool OnRankListAnswer(const std::string& body);
    void CreateList();

    void BtnTabClicked(int t);
    void BtnBackClicked();

    void Start() override;
    void OnEnable() override;
    void Update(float dt) override;

private:
    void Shown();
    void Fetch();
    platform::Node* MakeRow();
    void FillRow(platform::Node& row, const shell::Player& entry);
    void HideLoading();

    std::uint64_t fetchSeq = 0;  // the fetch whose answers count
    bool started = false;
};

}  // namespace profile
