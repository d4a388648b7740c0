// The shipped localization table: every key the game looks up is there, in every
// language, with the placeholders the code fills in.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/localization.h"

namespace platform {
namespace {

const char* const kAssetTable = HANVEL_BIN_DIR "/../assets/localization.tsv";

// Keys the pages look up by name (chat sentences and months are checked by number).
const char* const kGameKeys[] = {
    "player_1",
    "player_2",
    "loading",
    "loading_nd",
    "cannot_move",
    "rule_3_2_msg",
    "img_draw",
    "img_draw_dis",
    "img_resign",
    "img_resign_dis",
    "fail_to_connect",
    "account_wrong",
    "user_banned",
    "already_logged_in",
    "max_conn",
    "server_mainten",
    "login_fail",
    "network_error",
    "conn_try_rejoin",
    "conn_wait_opp_2",
    "bf_waiting",
    "bf_win",
    "bf_lose",
    "bf_draw",
    "bet_base",
    "bet_ratio",
    "bet_charge",
    "total_coins",
    "result_bankrupted",
    "draw_request",
    "draw_rejected",
    "resign_confirm",
    "cannot_draw",
    "you_win",
    "you_lose",
    "you_draw",
    "times_up_opp",
    "times_up",
    "resigned_opp",
    "resigned",
    "exited_opp",
    "exited",
    "chasesame8_opp",
    "chasesame8",
    "chaseking8_opp",
    "chaseking8",
    "fd_not_online",
    "fd_ivt_rejected",
    "fd_invited_msg",
    "fd_invite_play",
    "fd_enter_id",
    "fd_ivt_invitee_wait",
    "fd_ivt_invitor_wait",
    "fd_invitor_fail",
    "fd_invitee_fail",
    "pg_wait",
    "pg_opponent_exit",
    "pg_ivt_rejcted",
    "pg_ivt_rejcted_auto",
    "alert_title",
    "room_not_open",
    "coins_not_enough",
    "matching",
    "fail_find_match",
    "server_player",
    "no_news",
    "submit_advise",
    "email_alert",
    "email_subject",
    "sn_login_error",
    "sn_login_cancelled",
    "facebook_logout_title",
    "facebook_logout_body",
    "my_rank",
    "not_ranked",
    "minute_once",
    "userid_empty",
    "win",
    "lose",
    "draw",
    "coin_e",
    "coin",
    "card_count",
    "sign_today_finish",
    "signin_card_x_title",
    "signin_card_x_message",
    "free_coin",
    "fc_visit",
    "fc_video_desc_3",
    "fc_rvideo_exceed",
    "fc_bankrupt_help",
    "fc_bankrupt_too_many_coins",
    "fc_bankrupt_2_per_day",
    "fc_bankrupt_desc_v",
    "fc_bankrupt_help_desc",
    "watch_cnt_get_reward",
    "bankrupt_msg",
    "coins_ne_1",
    "coins_ne_2",
    "ads_start_after",
    "treasure_box",
    "tb_expired",
    "tb_pick_fail",
    "nickname_empty",
    "nickname_invaid_char",
    "nickname_invalid_char",
    "nickname_too_long",
    "nickname_invalid",
    "nickname_used",
    "nickname_First",
    "update_succeed",
    "update_failed",
    "facebook_login_title",
    "facebook_login_body",
    "new_version",
    "new_version_f",
    "ok",
    "cancel",
    "yes",
    "no",
};

class LocalizationAssetTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(table.LoadTable(kAssetTable, &error)) << error;
    }
    Localization table;
};

TEST_F(LocalizationAssetTest, HasTheFourLanguagesInOrder) {
    EXPECT_EQ(table.Languages(), (std::vector<std::string>{"TraditionalChinese",
                                                           "SimplifiedChinese", "vi", "English"}));
}

TEST_F(LocalizationAssetTest, EveryGameKeyIsThere) {
    for (const char* key : kGameKeys) EXPECT_TRUE(table.HasKey(key)) << key;
    for (int month = 1; month <= 12; ++month)
        EXPECT_TRUE(table.HasKey("month_" + std::to_string(month)));
    for (int sentence = 1; sentence <= 12; ++sentence)
        EXPECT_TRUE(table.HasKey("sentence_" + std::to_string(sentence)));
}

TEST_F(LocalizationAssetTest, EveryKeyHasATextInEveryLanguage) {
    for (const auto& key : table.Keys())
        for (const auto& language : table.Languages()) {
            std::string text = table.Text(key, language);
            EXPECT_FALSE(text.empty()) << key << " " << language;
            EXPECT_NE(text, key) << key << " has no " << language << " text";
        }
    EXPECT_TRUE(table.MissingKeys().empty());
}

TEST_F(LocalizationAssetTest, PlaceholdersAreKeptInEveryLanguage) {
    for (const auto& key : table.Keys()) {
        std::string english = table.Text(key, "English");
        for (char mark : {'#', '%'}) {
            auto count = std::count(english.begin(), english.end(), mark);
            for (const auto& language : table.Languages()) {
                std::string text = table.Text(key, language);
                EXPECT_EQ(std::count(text.begin(), text.end(), mark), count)
                    << key << " " << language << " '" << mark << "'";
            }
        }
    }
    std::string bankrupt = table.Text("bankrupt_msg", "vi");
    EXPECT_EQ(std::count(bankrupt.begin(), bankrupt.end(), '#'), 1);
}

TEST_F(LocalizationAssetTest, ChineseColumnsAreTraditionalAndSimplified) {
    // A few characters that differ between the two scripts.
    EXPECT_EQ(table.Text("you_win", "TraditionalChinese"), "你贏了！");
    EXPECT_EQ(table.Text("you_win", "SimplifiedChinese"), "你赢了！");
    EXPECT_NE(table.Text("network_error", "TraditionalChinese"),
              table.Text("network_error", "SimplifiedChinese"));
}

}  // namespace
}  // namespace platform
