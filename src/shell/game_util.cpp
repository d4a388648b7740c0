#include "shell/game_util.h"

#include <spdlog/spdlog.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/application.h"
#include "platform/localization.h"
#include "platform/node.h"
#include "shell/android_common_plugins.h"
#include "shell/gui_main_menu.h"
#include "shell/local_time.h"
#include "shell/main_controller.h"
#include "shell/prefs_util.h"

namespace shell {

namespace {

std::unique_ptr<GameUtil>& Instance() {
    static std::unique_ptr<GameUtil> instance;
    return instance;
}

// The next code point of UTF-8 text; an invalid byte is returned as itself.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra && i < s.size(); ++k) {
        auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) != 0x80) break;
        cp = (cp << 6) | (c & 0x3F);
        ++i;
    }
    return cp;
}

bool IsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0x85 ||
           c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// Letters, digits and the underscore of any script. Outside ASCII, a code point counts as
// a word character unless it lies in a block of punctuation, symbols or emoji.
bool IsWordChar(char32_t c) {
    if (c < 0x80) return std::isalnum(static_cast<int>(c)) || c == '_';
    if (c < 0xC0)
        return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xB2 && c <= 0xB3) || c == 0xB9 ||
               (c >= 0xBC && c <= 0xBE);
    if (c == 0xD7 || c == 0xF7) return false;
    if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, symbols, arrows, shapes
    if (c >= 0x3000 && c <= 0x303F) return c == 0x3005 || c == 0x3006 || c == 0x3007;
    if (c >= 0xFE30 && c <= 0xFE4F) return false;  // CJK compatibility forms
    if (c >= 0xFF00 && c <= 0xFF0F) return false;  // full-width punctuation
    if (c >= 0xFF1A && c <= 0xFF20) return false;
    if (c >= 0xFF3B && c <= 0xFF40) return c == 0xFF3F;
    if (c >= 0xFF5B && c <= 0xFF65) return false;
    if (c >= 0x1F000 && c <= 0x1FAFF) return false;  // emoji and pictographs
    if (c >= 0xE000 && c <= 0xF8FF) return false;    // private use
    return true;
}

}  // namespace

const char* GamePageName(GamePage page) {
    switch (page) {
        case GamePage::MainMenu:
            return "MainMenu";
        case GamePage::GameSelection:
            return "GameSelection";
        case GamePage::Rooms:
            return "Rooms";
        case GamePage::Lobby:
            return "Lobby";
        case GamePage::Ranking:
            return "Ranking";
        case GamePage::FriendList:
            return "FriendList";
        case GamePage::Settings:
            return "Settings";
        case GamePage::Privacy:
            return "Privacy";
        case GamePage::Shop:
            return "Shop";
        case GamePage::InGame:
            return "InGame";
        case GamePage::DialogDailyReward:
            return "DialogDailyReward";
    }
    return "?";
}

ScreenRatio ClassifyScreen(float width, float height) {
    float longer = std::max(width, height), shorter = std::min(width, height);
    if (shorter <= 0) return ScreenRatio::General;
    float ratio = longer / shorter;
    if (ratio < 1.35f) return ScreenRatio::IPad;
    if (ratio > 2.19f) return ScreenRatio::S21;
    if (ratio > 2.1f) return ScreenRatio::IPhoneX;
    if (ratio > 1.9f) return ScreenRatio::S8;
    return ScreenRatio::General;
}

// ---- Instance ---------------------------------------------------------------------------

GameUtil::GameUtil() : random(std::make_unique<rules::SeededIntSource>(0)) {}

GameUtil& GameUtil::GetInstance() {
    auto& instance = Instance();
    if (!instance) {
        instance.reset(new GameUtil());
        instance->Init();
    }
    return *instance;
}

void GameUtil::ResetInstance() {
    Instance().reset();
}

void GameUtil::Init() {
    isOnline = true;
    isLoggedIn = false;
    betRatio = 1;
    screenRatio = ClassifyScreen(screenWidth, screenHeight);
}

void GameUtil::SeedRandom(std::uint64_t seed) {
    random = std::make_unique<rules::SeededIntSource>(seed);
}

// ---- Pages ------------------------------------------------------------------------------

void GameUtil::GoToPage(platform::Node* me, platform::Node* targetPage, GamePage targetPageType) {
    currentGamePage = targetPageType;
    currentGamePageObj = platform::NodeRef(targetPage);
    // The target is shown before the old page is hidden, so its handling runs first.
    if (targetPage) targetPage->SetActive(true);
    if (me && me != targetPage) me->SetActive(false);
}

void GameUtil::SetCurrentGamePage(GamePage page, platform::Node* pageObj) {
    currentGamePage = page;
    currentGamePageObj = platform::NodeRef(pageObj);
}

// ---- Scene lookups ----------------------------------------------------------------------

platform::Node* GameUtil::FindSceneObject(std::string_view name) const {
    if (!app) return nullptr;
    platform::Node* sceneRoot = app->Scenes().SceneRoot();
    // Kept objects first (they sit beside the scene root), then the scene itself; the
    // scene root is not an object of the scene.
    for (auto& child : app->World().Children()) {
        platform::Node* c = child.get();
        if (c == sceneRoot || c->IsDestroyed() || !c->ActiveSelf()) continue;
        if (c->name == name) return c;
        if (platform::Node* n = c->Find(name, false)) return n;
    }
    if (sceneRoot && !sceneRoot->IsDestroyed()) return sceneRoot->Find(name, false);
    return nullptr;
}

GUIMainMenu* GameUtil::GetGUIMainMenu() const {
    return FindSceneObjectAs<GUIMainMenu>("GUIMainMenu");
}

MainController* GameUtil::GetMainController() const {
    return FindSceneObjectAs<MainController>("MainController");
}

// ---- Services ---------------------------------------------------------------------------

bool GameUtil::HasInternetConnection() const {
    // The desktop reaches the network like a phone on a local-area network: the plug-in
    // answers; without a plug-in the answer is yes.
    auto& plugins = AndroidCommonPlugins::GetInstance();
    if (!plugins.IsBound()) return true;
    return plugins.HaveInternetConnection();
}

std::string GameUtil::GetMySavedId() const {
    return PrefsUtil::GetString(PrefsUtil::UserId, "", false);
}

std::string GameUtil::GetOriginalPID() const {
    return PrefsUtil::GetString(PrefsUtil::OriginalPID, "", true);
}

std::string GameUtil::GetCurrentLanguageCode() const {
    return IsSimpliedChinese() ? "sc" : "tc";
}

bool GameUtil::IsSimpliedChinese() const {
    return platform::Localization::Shared().CurrentLanguage() == LANGUAGE_ZH_CN;
}

bool GameUtil::HasDailyReward() const {
    std::string saved =
        PrefsUtil::GetString(PrefsUtil::DailyAwardRedeemDate, PrefsUtil::DefaultDate, false);
    LocalDateTime last = ParseDate(saved).value_or(LocalDateTime::Earliest());
    return LocalNow().Days() - last.Days() >= 1;
}

std::string GameUtil::SupportEmailLink() const {
    auto& loc = platform::Localization::Shared();
    const std::string nl = "%0D%0A";
    std::string subject =
        loc.Text("email_subject") + " (Android " + myNickName + " - " + GetMySavedId() + ")";
    std::string os = "Linux", model = "desktop";
    utsname u{};
    if (uname(&u) == 0) {
        os = std::string(u.sysname) + " " + u.release;
        model = u.machine;
    }
    std::string body = nl + nl + nl + "Game Version: " + appVersion + nl + "Device OS: " + os + nl +
                       "Device Model: " + model;
    // The subject goes in as it is; the link opener escapes what the mail program needs.
    return "mailto:" + supportEmail + "?subject=" + subject + "&body=" + body;
}

void GameUtil::OpenURL(const std::string& url) const {
    if (openUrl)
        openUrl(url);
    else
        spdlog::info("open link: {}", url);
}

void GameUtil::SendEmail() const {
    OpenURL(SupportEmailLink());
}

void GameUtil::SaveGender(std::string_view g) {
    const char* value = (g == "M" || g == "m") ? "M" : (g == "F" || g == "f") ? "F" : "N";
    PrefsUtil::SaveValue(PrefsUtil::Gender, value, false);
}

bool GameUtil::HasLoggedInFacebook() const {
    platform::SaveError error;
    std::string fid = PrefsUtil::GetString(PrefsUtil::FacebookID, "", true, &error);
    if (!error.Ok() && error.status != platform::SaveStatus::Missing) {
        spdlog::warn("{}", error.message);
        std::string current = socialLoginUserId ? socialLoginUserId() : std::string();
        if (current.empty()) return false;
        PrefsUtil::SaveValue(PrefsUtil::FacebookID, current, true);
        return true;
    }
    return !fid.empty();
}

bool GameUtil::HasSignedInWithApple() const {
    platform::SaveError error;
    std::string aid = PrefsUtil::GetString(PrefsUtil::AppleID, "", true, &error);
    if (!error.Ok() && error.status != platform::SaveStatus::Missing) {
        spdlog::warn("{}", error.message);
        return false;
    }
    return !aid.empty();
}

bool GameUtil::IsValidName(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower != "admin" && lower != "guest" && lower != "fuck";
}

bool GameUtil::HasInvalidChar(std::string_view name) {
    // Keep word characters and white space; anything else removed is invalid, and so is a
    // remaining text that begins or ends with a space.
    std::string kept;
    bool removed = false;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t begin = i;
        char32_t c = NextCodePoint(name, i);
        if (IsWordChar(c) || IsSpace(c))
            kept.append(name.substr(begin, i - begin));
        else
            removed = true;
    }
    if (removed) return true;
    return !kept.empty() && (kept.front() == ' ' || kept.back() == ' ');
}

void GameUtil::TuneBackGroundImage(platform::Node& imgBackground) const {
    switch (screenRatio) {
        case ScreenRatio::S8:
            imgBackground.size.y = 1340;
            break;
        case ScreenRatio::IPhoneX:
            imgBackground.size.y = 1430;
            break;
        case ScreenRatio::S21:
            imgBackground.size.y = 1470;
            break;
        case ScreenRatio::General:
        case ScreenRatio::IPad:
            break;
    }
}

int GameUtil::GetRemoteConfigValue(const std::string& key, int defaultValue) const {
    if (!hasInitedAnalytics || !remoteConfig) return defaultValue;
    auto text = remoteConfig(key);
    if (!text) return defaultValue;
    int value = 0;
    const char* end = text->data() + text->size();
    auto [ptr, ec] = std::from_chars(text->data(), end, value);
    return ec == std::errc() && ptr == end ? value : defaultValue;
}

std::string GameUtil::GetRemoteConfigValue(const std::string& key,
                                           const std::string& defaultValue) const {
    if (!hasInitedAnalytics || !remoteConfig) return defaultValue;
    return remoteConfig(key).value_or(defaultValue);
}

void GameUtil::TrackEvent(const std::string& name, const EventParams& params) const {
    if (!hasInitedAnalytics || !analyticsSink) return;  // dropped until the service is ready
    analyticsSink(name, params);
}

// ---- Coins ------------------------------------------------------------------------------

std::int64_t GameUtil::GetCoinsFromSave() {
    return PrefsUtil::GetLong(PrefsUtil::Coins, 0, false);
}

void GameUtil::SaveCoins(std::int64_t coins) {
    PrefsUtil::SaveValue(PrefsUtil::Coins, coins, false);
}

void GameUtil::AddCoins(std::int64_t coinsToAdd) {
    SaveCoins(GetCoinsFromSave() + coinsToAdd);
}

std::string GameUtil::FormatCoins(std::int64_t coins) {
    bool negative = coins < 0;
    // The magnitude as unsigned, so the lowest 64-bit value formats too.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(coins) : static_cast<std::uint64_t>(coins);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string GameUtil::GetCoinsStr(std::int64_t coins, bool withUnit) {
    std::string text = FormatCoins(coins);
    return withUnit ? platform::Localization::Shared().Text("coin_e") + text : text;
}

}  // namespace shell

namespace shell {

// ---- Zones and bet ratios ---------------------------------------------------------------

void GameUtil::UpdateAvailableZones(const std::vector<std::string>* zonesStrArr) {
    if (!zonesStrArr || zonesStrArr->empty()) {
        availableRoomGroupsHanvel.reset();
        return;
    }
    const std::string& language = platform::Localization::Shared().CurrentLanguage();
    std::vector<RoomGroup> zones;
    for (const std::string& text : *zonesStrArr) {
        std::optional<RoomGroup> zone = RoomGroup::FromString(text, language);
        if (!zone) {
            spdlog::warn("zone list: unreadable zone \"{}\" dropped", text);
            continue;
        }
        if (!IsRoomGroupExist(&zones, &*zone)) zones.push_back(std::move(*zone));
    }
    availableRoomGroupsHanvel = std::move(zones);
    availableRoomGroupsChineseChess =
        std::vector<RoomGroup>{RoomGroup::FromString(kChineseChessZone, language).value()};
}

bool GameUtil::IsRoomGroupExist(const std::vector<RoomGroup>* list, const RoomGroup* zone) {
    if (!zone || !list) return false;
    for (const RoomGroup& g : *list)
        if (g.serverName == zone->serverName) return true;
    return false;
}

void GameUtil::SetChessTypeRatios(std::string_view ratioStr) {
    chessTypeRatios = std::vector<std::int32_t>(7, 1);
    if (ratioStr.empty()) return;
    std::vector<std::string_view> pieces;
    while (true) {
        std::size_t comma = ratioStr.find(',');
        pieces.push_back(ratioStr.substr(0, comma));
        if (comma == std::string_view::npos) break;
        ratioStr.remove_prefix(comma + 1);
    }
    if (pieces.size() <= 6) return;
    std::vector<std::int32_t> ratios(7);
    for (int i = 0; i < 7; ++i) {
        std::string_view p = pieces[static_cast<std::size_t>(i)];
        auto [ptr, ec] = std::from_chars(p.data(), p.data() + p.size(), ratios[i]);
        if (p.empty() || ec != std::errc() || ptr != p.data() + p.size()) {
            spdlog::warn("bet ratios: \"{}\" is not a decimal integer; every ratio stays 1", p);
            return;
        }
    }
    chessTypeRatios = std::move(ratios);
}

int GameUtil::GetChessTypeRatio(int chessType) const {
    if (!chessTypeRatios || chessTypeRatios->size() != 7 || chessType < 1 || chessType > 7)
        return 1;
    return (*chessTypeRatios)[static_cast<std::size_t>(chessType - 1)];
}

int GameUtil::GetBetRatio(int chessType1, int chessType2) const {
    return GetChessTypeRatio(chessType1) * GetChessTypeRatio(chessType2);
}

}  // namespace shell
