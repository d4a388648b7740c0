#include "shell/prefs_util.h"

#include <spdlog/spdlog.h>

#include <memory>

#include "platform/data_dir.h"

namespace shell {

namespace {

using platform::SaveType;

platform::SaveStore* boundStore = nullptr;

}  // namespace

std::span<const PrefsUtil::KeyInfo> PrefsUtil::KeyTable() {
    static constexpr KeyInfo table[] = {
        {"HasCommented", HasCommented, SaveType::Bool, false},
        {"IsRename", IsRename, std::nullopt, false},
        {"IsMute", IsMute, SaveType::Bool, false},
        {"IsMusicOff", IsMusicOff, SaveType::Bool, false},
        {"IsFXOff", IsFXOff, SaveType::Bool, false},
        {"VolumeMusic", VolumeMusic, SaveType::Float, false},
        {"VolumeFX", VolumeFX, SaveType::Float, false},
        {"LastPlayVolumeMusic", LastPlayVolumeMusic, SaveType::Float, false},
        {"LastPlayVolumeFX", LastPlayVolumeFX, SaveType::Float, false},
        {"LeaveTime", LeaveTime, SaveType::Text, false},
        {"DisplayTutorial", DisplayTutorial, SaveType::Bool, false},
        {"DisplayTutorialBetRatioTimes", DisplayTutorialBetRatioTimes, SaveType::Int, false},
        {"DisplayZoneCasualNoteCount", DisplayZoneCasualNoteCount, SaveType::Int, false},
        {"UserId", UserId, SaveType::Text, false},
        {"Nickname", Nickname, SaveType::Text, false},
        {"Email", Email, std::nullopt, false},
        {"Password", Password, SaveType::Text, true},
        {"Gender", Gender, SaveType::Text, false},
        {"UserIdValidator", UserIdValidator, SaveType::Text, true},
        {"FirstPlayerTimes", FirstPlayerTimes, SaveType::Int, false},
        {"Coins", Coins, SaveType::Long, false},
        {"WinCount", WinCount, SaveType::Int, false},
        {"DrawCount", DrawCount, SaveType::Int, false},
        {"LoseCount", LoseCount, SaveType::Int, false},
        {"UpdatedName", UpdatedName, SaveType::Bool, false},
        {"LastFriendID", LastFriendID, SaveType::Text, false},
        {"LastRoomName", LastRoomName, SaveType::Text, false},
        {"LastNewsId", LastNewsId, SaveType::Text, false},
        {"ReceivedLocalNotificationCount", ReceivedLocalNotificationCount, std::nullopt, false},
        {"OriginalPID", OriginalPID, SaveType::Text, true},
        {"FacebookID", FacebookID, SaveType::Text, true},
        {"AppleID", AppleID, SaveType::Text, true},
        {"AchievementsCompleted", AchievementsCompleted, SaveType::Ints, false},
        {"ContinueWinCount", ContinueWinCount, SaveType::Int, false},
        {"ContinueEatAllWinCount", ContinueEatAllWinCount, SaveType::Int, false},
        {"LikedFacebook", LikedFacebook, SaveType::Bool, true},
        {"DailyAwardRedeemDate", DailyAwardRedeemDate, SaveType::Text, false},
        {"BankruptRedeemDate", BankruptRedeemDate, SaveType::Text, false},
        {"BankruptRedeemTimes", BankruptRedeemTimes, SaveType::Int, false},
        {"BankruptRedeemWatchedAdsTimes", BankruptRedeemWatchedAdsTimes, SaveType::Int, false},
        {"HasVibration", HasVibration, SaveType::Bool, false},
        {"LinkedAccountId", LinkedAccountId, SaveType::Text, true},
        {"LinkedAccountSecret", LinkedAccountSecret, SaveType::Text, true},
        {"AgreedSubmitRecord", AgreedSubmitRecord, std::nullopt, false},
        {"HasUpdatedDeviceID", HasUpdatedDeviceID, SaveType::Bool, false},
        {"ViewedRewardVideoCount", ViewedRewardVideoCount, SaveType::Int, false},
        {"LastViewRewardVideoDate", LastViewRewardVideoDate, SaveType::Text, false},
        {"LastViewRewardedForResultPageDate", LastViewRewardedForResultPageDate, SaveType::Text,
         false},
        {"ViewRewardedCountForResultPage", ViewRewardedCountForResultPage, SaveType::Int, false},
        {"IOSAppTrackingTransparency", IOSAppTrackingTransparency, std::nullopt, false},
    };
    return table;
}

const PrefsUtil::KeyInfo* PrefsUtil::FindKey(std::string_view tag) {
    for (const KeyInfo& key : KeyTable())
        if (key.tag == tag) return &key;
    return nullptr;
}

const std::string& PrefsUtil::PathPrefix() {
    static const std::string prefix = std::string(SaveFileName) + "?tag=";
    return prefix;
}

void PrefsUtil::Bind(platform::SaveStore* store) {
    boundStore = store;
}

platform::SaveStore& PrefsUtil::Store() {
    if (boundStore == nullptr) {
        // First use without a bound store: the default data folder, as a plain run has.
        static std::unique_ptr<platform::SaveStore> fallback;
        if (!fallback) {
            std::string error;
            auto dir = platform::ResolveDataDir(std::nullopt, &error);
            if (dir.empty()) {
                spdlog::error("save: {}; using the current folder", error);
                dir = "hanvel-data";
            }
            spdlog::info("save: using the data folder {}", dir.string());
            fallback = std::make_unique<platform::SaveStore>(dir);
        }
        return *fallback;
    }
    return *boundStore;
}

std::string PrefsUtil::GetPath(std::string_view tag, bool encryption) {
    std::string path = PathPrefix();
    path += tag;
    if (encryption) path += "&encrypt=true";
    return path;
}

bool PrefsUtil::Save(std::string_view tag, platform::SaveValue value, bool encryption) {
    platform::SaveError error = Store().Save(GetPath(tag, encryption), value);
    if (!error.Ok()) spdlog::error("save: \"{}\" not saved: {}", tag, error.message);
    return error.Ok();
}

bool PrefsUtil::SaveValue(std::string_view tag, bool value, bool encryption) {
    return Save(tag, value, encryption);
}
bool PrefsUtil::SaveValue(std::string_view tag, std::int32_t value, bool encryption) {
    return Save(tag, value, encryption);
}
bool PrefsUtil::SaveValue(std::string_view tag, std::int64_t value, bool encryption) {
    return Save(tag, value, encryption);
}
bool PrefsUtil::SaveValue(std::string_view tag, float value, bool encryption) {
    return Save(tag, value, encryption);
}
bool PrefsUtil::SaveValue(std::string_view tag, std::string_view value, bool encryption) {
    return Save(tag, std::string(value), encryption);
}
bool PrefsUtil::SaveIntegerArray(std::string_view tag, std::span<const std::int32_t> values,
                                 bool encryption) {
    return Save(tag, std::vector<std::int32_t>(values.begin(), values.end()), encryption);
}

// The store tests existence before it decodes anything: a missing entry is Missing,
// never an error of the entry.
bool PrefsUtil::Load(std::string_view tag, platform::SaveType type, bool encryption,
                     platform::SaveValue& out, platform::SaveError* error) {
    platform::SaveError result = Store().Load(GetPath(tag, encryption), type, out);
    if (error) *error = result;
    return result.Ok();
}

std::int32_t PrefsUtil::GetInt(std::string_view tag, std::int32_t defaultValue, bool encryption,
                               platform::SaveError* error) {
    platform::SaveValue value;
    return Load(tag, SaveType::Int, encryption, value, error) ? std::get<std::int32_t>(value)
                                                              : defaultValue;
}

std::int64_t PrefsUtil::GetLong(std::string_view tag, std::int64_t defaultValue, bool encryption,
                                platform::SaveError* error) {
    platform::SaveValue value;
    return Load(tag, SaveType::Long, encryption, value, error) ? std::get<std::int64_t>(value)
                                                               : defaultValue;
}

bool PrefsUtil::GetBool(std::string_view tag, bool defaultValue, bool encryption,
                        platform::SaveError* error) {
    platform::SaveValue value;
    return Load(tag, SaveType::Bool, encryption, value, error) ? std::get<bool>(value)
                                                               : defaultValue;
}

float PrefsUtil::GetFloat(std::string_view tag, float defaultValue, bool encryption,
                          platform::SaveError* error) {
    platform::SaveValue value;
    return Load(tag, SaveType::Float, encryption, value, error) ? std::get<float>(value)
                                                                : defaultValue;
}

std::string PrefsUtil::GetString(std::string_view tag, std::string_view defaultValue,
                                 bool encryption, platform::SaveError* error) {
    platform::SaveValue value;
    return Load(tag, SaveType::Text, encryption, value, error) ? std::get<std::string>(value)
                                                               : std::string(defaultValue);
}

std::optional<std::vector<std::int32_t>> PrefsUtil::GetIntArray(std::string_view tag,
                                                                bool encryption,
                                                                platform::SaveError* error) {
    platform::SaveValue value;
    if (!Load(tag, SaveType::Ints, encryption, value, error)) return std::nullopt;
    return std::get<std::vector<std::int32_t>>(value);
}

bool PrefsUtil::HasKey(std::string_view tag) {
    return Store().Exists(GetPath(tag, false));
}

}  // namespace shell
