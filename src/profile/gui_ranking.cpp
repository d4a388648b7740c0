#include "profile/gui_ranking.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "economy/achievement_util.h"
#include "platform/application.h"
#include "profile/api_util.h"
#include "shell/audio_util.h"
#include "shell/dialog_loading.h"
#include "shell/game_util.h"
#include "shell/photo_view.h"
#include "shell/prefs_util.h"
#include "shell/ui_build.h"

namespace profile {

namespace ui = shell::ui;

namespace {

constexpr float kListTop = 350;  // the rows' panel, canvas units from the centre
constexpr float kListBottom = -440;
constexpr float kListWidth = 600;
const platform::Color kTabInk{0.48f, 0.27f, 0.13f, 1};  // on the light chosen tab
const char* const kTabTextKeys[GUIRanking::kBoardCount] = {"rank_coins", "rank_today",
                                                           "rank_all_time", "rank_win_rate"};

// A decimal integer as the web API writes it (a text), or a JSON number; nothing otherwise.
std::optional<std::int64_t> ReadInteger(const nlohmann::json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    std::int64_t out = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return out;
}

std::optional<double> ReadFraction(const nlohmann::json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    double out = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(out))
        return std::nullopt;
    return out;
}

std::int32_t ToCount(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, INT32_MAX));
}

}  // namespace

const char* GUIRanking::BoardType(int tab) {
    static const char* kTypes[kBoardCount] = {"co", "day", "all", "wr"};
    return tab >= 0 && tab < kBoardCount ? kTypes[tab] : "";
}

GUIRanking::GUIRanking(std::string name) : Node(std::move(name)) {
    size = {platform::kCanvasWidth, platform::kCanvasHeight};
    imgBackground = ui::AddSprite(*this, "imgBackground", "bg_menu", {0, 0}, size);
    ui::AddButton(*this, "btnBack", "btn_icon_back", {-300, 570}, {80, 72})
        ->AddClickWithSound([this] { BtnBackClicked(); });
    ui::AddPageTitle(*this, ui::Text("ranking"), 440);
    for (int t = 0; t < kBoardCount; ++t) {
        platform::Button* tab = ui::AddButton(
            *this, "BtnTab" + std::to_string(t + 1), "tab_inactive",
            {-255.0f + 170.0f * static_cast<float>(t), 470}, {166, 74}, ui::Text(kTabTextKeys[t]));
        tab->TextLabel().fontSize = 26;
        tab->AddClickListener([this, t] { BtnTabClicked(t); });
        imgTabs[t] = tab;
    }
    ui::AddSprite(*this, "imgListBackground", "panel_large", {0, (kListTop + kListBottom) / 2 + 30},
                  {kListWidth + 60, kListTop - kListBottom + 120});
    lblMyInfo = ui::AddLabel(*this, "lblMyInfo", "", 28, {0, 395}, {640, 44});
    lblMyInfo->color = ui::kDialogInk;
    rankParent = Add<platform::ScrollPanel>("rankParent");
    rankParent->position = {0, (kListTop + kListBottom) / 2, 0};
    rankParent->size = {kListWidth, kListTop - kListBottom};
    rankGrid = rankParent->Content().Add<platform::GridLayout>("rankGrid");
    rankGrid->arrangement = platform::GridLayout::Arrangement::Vertical;
    rankGrid->cellSize = {kListWidth, kRowHeight};
    lblWinRateRule = ui::AddLabel(*this, "lblWinRateRule", ui::Text("rank_win_rate_rule"), 24,
                                  {0, -490}, {660, 40});
    lblWinRateRule->SetActive(false);
    lblEmpty = ui::AddLabel(*this, "lblEmpty", ui::Text("rank_empty"), 28, {0, 200}, {560, 44});
    lblEmpty->color = ui::kDialogInk;
    lblEmpty->SetActive(false);
    lblUpdateFrequency = ui::AddLabel(*this, "lblUpdateFrequency", "", 24, {0, -535}, {660, 40});
    userId = shell::PrefsUtil::GetString(shell::PrefsUtil::UserId, "", false);
}

// ---- Life -------------------------------------------------------------------------------

void GUIRanking::Start() {
    shell::GameUtil::GetInstance().TuneBackGroundImage(*imgBackground);
    started = true;
    Shown();
}

void GUIRanking::OnEnable() {
    if (started) Shown();
}

void GUIRanking::Shown() {
    shell::GameUtil::GetInstance().SetCurrentGamePage(shell::GamePage::Ranking, this);
    // A player who first logged in after this page was made has an id by now.
    if (userId.empty()) userId = shell::PrefsUtil::GetString(shell::PrefsUtil::UserId, "", false);
    tabId = -1;
    SetTabTo(0);
}

void GUIRanking::Update(float) {
    platform::Application* app = App();
    if (!app || !app->Input().BackKeyUp()) return;
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    app->Tasks().After(Life(), platform::kClickActionDelay, [this] { BtnBackClicked(); });
}

// ---- Buttons ----------------------------------------------------------------------------

void GUIRanking::BtnTabClicked(int t) {
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    SetTabTo(t);
}

void GUIRanking::BtnBackClicked() {
    ++fetchSeq;  // answers still on their way change nothing now
    HideLoading();
    if (platform::Node* menu = guiMainMenu.Get())
        shell::GameUtil::GetInstance().GoToPage(this, menu, shell::GamePage::MainMenu);
}

// ---- Boards -----------------------------------------------------------------------------

void GUIRanking::SetTabTo(int t) {
    if (t == tabId || t < 0 || t >= kBoardCount) return;
    tabId = t;
    for (int k = 0; k < kBoardCount; ++k)
        if (auto* tab = dynamic_cast<platform::Button*>(imgTabs[k])) {
            tab->SetSprite(k == t ? "tab_active" : "tab_inactive");
            tab->TextLabel().color = k == t ? kTabInk : platform::Color::White();
        }
    rankId = 0;
    players.clear();
    if (!userId.empty()) Fetch();
    lblWinRateRule->SetActive(t == 3);
    lblMyInfo->SetActive(t == 0);
}

void GUIRanking::Fetch() {
    HttpClient* http = APIUtil::GetInstance().Http();
    if (!http) return;
    const std::uint64_t seq = ++fetchSeq;
    if (dialogLoading) dialogLoading->ShowDialog(true);
    const std::string& base = APIUtil::GetInstance().Settings().apiServerUrl;
    if (tabId == 0) {
        std::string url = base + "get_my_rank_coin.php?i=" + userId +
                          "&c=" + std::to_string(shell::GameUtil::GetCoinsFromSave());
        http->GetBounded(url, kMaxAnswerBytes, Life().Token(), [this, seq](const HttpResponse& r) {
            if (seq == fetchSeq && r.Ok()) OnMyRankAnswer(r.body);
        });
    }
    std::string url = base + "get_rank_list.php?s=0&t=" + BoardType(tabId);
    http->GetBounded(url, kMaxAnswerBytes, Life().Token(), [this, seq](const HttpResponse& r) {
        if (seq != fetchSeq) return;  // the player has chosen another board meanwhile
        HideLoading();
        if (!r.Ok() || r.body.empty()) return;
        OnRankListAnswer(r.body);
    });
}

void GUIRanking::HideLoading() {
    if (dialogLoading && dialogLoading->IsDisplaying()) dialogLoading->HideDialog(true);
}

void GUIRanking::OnMyRankAnswer(const std::string& body) {
    nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    if (!answer.is_object() || answer.empty()) return;
    std::string text = ui::Text("my_rank");
    std::optional<std::int64_t> rank;
    if (auto it = answer.find("rank"); it != answer.end()) rank = ReadInteger(*it);
    text.append(" ");
    if (!rank)
        text.append("?");
    else
        text.append(*rank < 0 ? ui::Text("not_ranked") : std::to_string(*rank));
    std::int64_t balance = shell::GameUtil::GetCoinsFromSave();
    text += "  (" + shell::GameUtil::GetCoinsStr(balance, true) + ")";
    lblMyInfo->SetText(text);
    if (auto it = answer.find("freq"); it != answer.end() && it->is_string())
        lblUpdateFrequency->SetText(it->get<std::string>() + ui::Text("minute_once"));
}

bool GUIRanking::OnRankListAnswer(const std::string& body) {
    nlohmann::json list = nlohmann::json::parse(body, nullptr, false);
    if (list.is_array()) {
        shell::Player entry;  // a field an entry lacks keeps the value of the one before
        entry.photoId = std::string(shell::GameSession::DEFAULT_PHOTO);
        for (const nlohmann::json& element : list) {
            if (!element.is_object()) continue;  // nulls take no place
            if (static_cast<int>(players.size()) >= kMaxRows) break;
            auto text = [&](const char* key, std::string& field) {
                if (auto it = element.find(key); it != element.end() && it->is_string())
                    field = it->get<std::string>();
            };
            auto integer = [&](const char* key) -> std::optional<std::int64_t> {
                auto it = element.find(key);
                return it == element.end() ? std::nullopt : ReadInteger(*it);
            };
            text("id", entry.id);
            text("nickname", entry.nickname);
            text("photo_id", entry.photoId);
            if (auto v = integer("win")) entry.winCount = ToCount(*v);
            if (auto v = integer("draw")) entry.drawCount = ToCount(*v);
            if (auto v = integer("lose")) entry.loseCount = ToCount(*v);
            if (auto v = integer("coin")) entry.coins = *v;
            if (auto it = element.find("rate"); it != element.end())
                if (auto v = ReadFraction(*it))
                    entry.rate = static_cast<float>(std::round(*v * 1000) / 10);
            entry.rank = ++rankId;
            players.push_back(entry);
        }
    }
    // An answer that is not a list changes no row.
    if (!list.is_array()) return false;
    CreateList();
    return true;
}

// ---- Rows -------------------------------------------------------------------------------

platform::Node* GUIRanking::MakeRow() {
    auto* row = rankGrid->Add<platform::Node>("ItemRank" + std::to_string(itemObjects.size()));
    row->size = {kListWidth, kRowHeight};
    ui::AddSprite(*row, "ImgRowBackground", "panel_dark", {0, 0}, {kListWidth - 6, kRowHeight - 8});
    ui::AddSprite(*row, "ImgTrophy", "badge_1", {-250, 0}, {68, 76});
    ui::AddLabel(*row, "LblRank", "", 30, {-250, 0}, {80, 44});
    ui::AddSprite(*row, "ImgPhoto", std::string(shell::GameSession::DEFAULT_PHOTO), {-165, 0},
                  {80, 80});
    // Two lines beside the photo, so a long nickname and a long records text (Vietnamese)
    // never run into each other.
    platform::Label* name = ui::AddLabel(*row, "LblName", "", 26, {90, 18}, {400, 40});
    name->align = platform::TextAlign::Left;
    platform::Label* score = ui::AddLabel(*row, "LblScore", "", 24, {90, -22}, {400, 36});
    score->align = platform::TextAlign::Left;
    score->color = {0.98f, 0.84f, 0.5f, 1};
    for (const char* label : {"LblRank", "LblName", "LblScore"})
        static_cast<platform::Label*>(row->FindChild(label))->valign = platform::TextVAlign::Middle;
    itemObjects.push_back(row);
    return row;
}

void GUIRanking::FillRow(platform::Node& row, const shell::Player& entry) {
    auto* rank = dynamic_cast<platform::Label*>(row.FindChild("LblRank"));
    auto* score = dynamic_cast<platform::Label*>(row.FindChild("LblScore"));
    auto* name = dynamic_cast<platform::Label*>(row.FindChild("LblName"));
    auto* trophy = dynamic_cast<platform::Sprite*>(row.FindChild("ImgTrophy"));
    auto* photo = dynamic_cast<platform::Sprite*>(row.FindChild("ImgPhoto"));
    if (rank) rank->SetText(std::to_string(entry.rank));
    if (score) {
        std::string text;
        if (tabId == 0)
            text.append("$").append(shell::GameUtil::GetCoinsStr(entry.coins, false));
        else
            text = shell::GameUtil::RecordsText(entry.winCount, entry.drawCount, entry.loseCount);
        score->SetText(text);
    }
    if (name) name->SetText(entry.nickname);
    if (trophy) {
        bool onPodium = entry.rank >= 1 && entry.rank <= 3;
        trophy->SetActive(onPodium);
        if (onPodium)
            trophy->SetSprite(
                economy::AchievementUtil::GetInstance().GetSpriteNameByID(entry.rank));
        // The trophy carries the place; the number shows beside no trophy.
        if (rank) rank->SetActive(!onPodium);
    }
    if (photo)
        shell::ShowPlayerPhoto(*photo, entry.photoId,
                               std::string(shell::GameSession::DEFAULT_PHOTO));
}

void GUIRanking::CreateList() {
    for (std::size_t k = 0; k < players.size(); ++k) {
        platform::Node* row = k < itemObjects.size() ? itemObjects[k] : MakeRow();
        row->SetActive(true);
        FillRow(*row, players[k]);
    }
    // Rows of a longer earlier board are hidden, not left showing its entries.
    for (std::size_t k = players.size(); k < itemObjects.size(); ++k)
        itemObjects[k]->SetActive(false);
    lblEmpty->SetActive(players.empty());
    rankGrid->Reposition();
    rankParent->contentSize = rankGrid->ContentSize();
    rankParent->ScrollTo(0);
}

}  // namespace profile
