// Every button of the main menu, tapped in one scripted run of a real client logged in to a
// real server: each opens its page or dialog (or says "coming soon" where the page is not
// part of the game yet), and the way back leaves the menu usable for the next one.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "integration/headless_client.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace {

using testing_support::HeadlessClient;
using testing_support::MakeTempDir;
using testing_support::TestServer;

bool HasDialog(const nlohmann::json& dump, const std::string& name) {
    for (const auto& d : dump["dialogs"])
        if (d == name) return true;
    return false;
}

bool ShowsText(const nlohmann::json& dump, const std::string& text) {
    for (const auto& [key, value] : dump["labels"].items())
        if (value == text) return true;
    return false;
}

const char* const kComingSoon = "Coming soon!";

struct ButtonCase {
    const char* tap;  // the script line that presses it
    // What it opened; a button of a page still to come may show the toast instead.
    std::function<bool(const nlohmann::json&)> opened;
    bool toastAllowed;
    const char* back;  // the script lines that leave it again
};

std::vector<ButtonCase> Cases() {
    auto page = [](const char* name) {
        return [name](const nlohmann::json& d) { return d["page"] == name; };
    };
    auto dialog = [](const char* name) {
        return [name](const nlohmann::json& d) { return HasDialog(d, name); };
    };
    auto label = [](const char* name) {
        return [name](const nlohmann::json& d) { return d["labels"].contains(name); };
    };
    auto text = [](const char* shown) {
        return [shown](const nlohmann::json& d) { return ShowsText(d, shown); };
    };
    return {
        {"tap BtnOnlinePlay", page("GameSelection"), false, "key back"},
        {"tap BtnComputer", dialog("DialogComputer"), false, "key back"},
        {"tap BtnDailyReward", dialog("DialogDailyReward"), false, "tap btnClose"},
        {"tap BtnHowToPlay", label("lblHTPContent"), false, "tap BtnHTPDone"},
        {"tap BtnNews", text("No news at the moment"), false, "tap btnClose"},
        {"tap BtnSubmitAdvice", dialog("NativeMessageBox"), false, "tap Button2"},
        {"tap BtnRanking", page("Ranking"), true, "key back"},
        {"tap BtnSettings", page("Settings"), true, "key back"},
        {"tap BtnFreeCoins", dialog("DialogFreeCoins"), true, "key back"},
        {"tap BtnRewardedVideo", dialog("DialogWatchRewardedVideo"), true, "key back"},
        {"key back", dialog("DialogExit"), false, "tap btnNo"},
    };
}

TEST(MainMenuButtonsTest, EveryButtonOpensItsPageOrDialogAndTheMenuStaysUsable) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    std::string dir = MakeTempDir("client");
    {
        HeadlessClient client(dir, "127.0.0.1:" + std::to_string(server.Port()));
        auto dump = client.WaitUntil("loggedIn", "true");
        ASSERT_TRUE(dump && (*dump)["loggedIn"] == true) << client.Stderr() << server.Log();
        client.Send("wait 1");
        for (const ButtonCase& c : Cases()) {
            SCOPED_TRACE(c.tap);
            dump = client.Dump();
            ASSERT_TRUE(dump) << client.Stderr();
            ASSERT_EQ((*dump)["page"], "MainMenu");
            ASSERT_TRUE((*dump)["dialogs"].empty()) << dump->dump();
            ASSERT_FALSE(ShowsText(*dump, kComingSoon)) << "the last toast is gone";
            client.Send(std::string(c.tap) + "\nwait 1");
            dump = client.Dump();
            ASSERT_TRUE(dump) << client.Stderr();
            if (c.opened(*dump)) {
                client.Send(std::string(c.back) + "\nwait 1");
            } else {
                EXPECT_TRUE(c.toastAllowed && ShowsText(*dump, kComingSoon)) << dump->dump();
                client.Send("wait 8");  // the toast goes by itself
            }
        }

        // The support mail goes to the link opener as a "mailto:" address.
        client.Send("tap BtnSubmitAdvice\nwait 1\ntap Button1\nwait 0.5");
        dump = client.Dump();
        ASSERT_TRUE(dump);
        ASSERT_EQ((*dump)["openedUrls"].size(), 1u) << dump->dump();
        EXPECT_EQ((*dump)["openedUrls"][0].get<std::string>().rfind("mailto:", 0), 0u);

        // Local play last: it leaves the menu for the match.
        client.Send("tap BtnLocalPlay\nwait 1");
        dump = client.Dump();
        ASSERT_TRUE(dump);
        EXPECT_EQ((*dump)["scene"], "Game");
        EXPECT_EQ(client.Quit(), 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
