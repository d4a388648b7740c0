#pragma once
// PrefsUtil: the one place through which the game keeps anything between runs. A static
// facade over the platform's save-file package; every entry lives in "savedata1.txt"
// under one of the tags below, plain or enciphered as the table fixes it per tag.
// No cache: every read goes to the store, every write replaces the entry at once.
//
// A missing entry yields the caller's default. An entry that is there but cannot be
// loaded (a value of another type, a sealed value that does not decipher, an
// unreadable file) is logged by the store and also yields the default; callers that
// must tell the two apart pass an error slot and read it. Main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/save_file.h"

namespace shell {

// Every tag of the save file, once: its constant, its text, how every caller stores it
// and whether it is enciphered. The constants of PrefsUtil and its key table both come
// from this list, so a tag cannot be added to one and missed in the other. The social
// link keeps its account and secret in "lpi" and "lpw"; the installation's own secret
// ("pwd") stays for its first account.
// name, tag, stored type (Reserved: nothing reads or writes it), enciphered
#define HANVEL_SAVE_TAGS(X)                                   \
    X(HasCommented, "com", Bool, false)                       \
    X(IsRename, "irn", Reserved, false)                       \
    X(IsMute, "imu", Bool, false)                             \
    X(IsMusicOff, "imo", Bool, false)                         \
    X(IsFXOff, "ifo", Bool, false)                            \
    X(VolumeMusic, "vlm", Float, false)                       \
    X(VolumeFX, "vlf", Float, false)                          \
    X(LastPlayVolumeMusic, "lvlm", Float, false)              \
    X(LastPlayVolumeFX, "lvlf", Float, false)                 \
    X(LeaveTime, "lvt", Text, false)                          \
    X(DisplayTutorial, "dpt", Bool, false)                    \
    X(DisplayTutorialBetRatioTimes, "dptr", Int, false)       \
    X(DisplayZoneCasualNoteCount, "dzc", Int, false)          \
    X(UserId, "id", Text, false)                              \
    X(Nickname, "nn", Text, false)                            \
    X(Email, "ema", Reserved, false)                          \
    X(Password, "pwd", Text, true)                            \
    X(Gender, "gd", Text, false)                              \
    X(UserIdValidator, "ivo", Text, true)                     \
    X(FirstPlayerTimes, "fpt", Int, false)                    \
    X(Coins, "cns", Long, false)                              \
    X(WinCount, "wno", Int, false)                            \
    X(DrawCount, "dno", Int, false)                           \
    X(LoseCount, "lno", Int, false)                           \
    X(UpdatedName, "unm", Bool, false)                        \
    X(LastFriendID, "lfi", Text, false)                       \
    X(LastRoomName, "lrn", Text, false)                       \
    X(LastNewsId, "lni", Text, false)                         \
    X(ReceivedLocalNotificationCount, "rnc", Reserved, false) \
    X(OriginalPID, "opd", Text, true)                         \
    X(FacebookID, "fid", Text, true)                          \
    X(AppleID, "aid", Text, true)                             \
    X(AchievementsCompleted, "acc", Ints, false)              \
    X(ContinueWinCount, "cwc", Int, false)                    \
    X(ContinueEatAllWinCount, "cew", Int, false)              \
    X(LikedFacebook, "lfb", Bool, true)                       \
    X(DailyAwardRedeemDate, "dad", Text, false)               \
    X(BankruptRedeemDate, "bd2", Text, false)                 \
    X(BankruptRedeemTimes, "bt2", Int, false)                 \
    X(BankruptRedeemWatchedAdsTimes, "bwa", Int, false)       \
    X(HasVibration, "hvb", Bool, false)                       \
    X(LinkedAccountId, "lpi", Text, true)                     \
    X(LinkedAccountSecret, "lpw", Text, true)                 \
    X(PlayComputer, "cpo", Bool, false)                       \
    X(ComputerSide, "cps", Int, false)                        \
    X(ComputerLevel, "cpl", Int, false)                       \
    X(AgreedSubmitRecord, "asr", Reserved, false)             \
    X(HasUpdatedDeviceID, "hud", Bool, false)                 \
    X(ViewedRewardVideoCount, "vrc", Int, false)              \
    X(LastViewRewardVideoDate, "lrc", Text, false)            \
    X(LastViewRewardedForResultPageDate, "lrr", Text, false)  \
    X(ViewRewardedCountForResultPage, "vcr", Int, false)      \
    X(IOSAppTrackingTransparency, "att", Reserved, false)

class PrefsUtil {
public:
    // ---- Tags -------------------------------------------------------------------
    // One constant per row of HANVEL_SAVE_TAGS (above the class): PrefsUtil::Coins = "cns".
#define HANVEL_SAVE_TAG_CONSTANT(name, tag, type, enciphered) \
    static constexpr std::string_view name = tag;
    HANVEL_SAVE_TAGS(HANVEL_SAVE_TAG_CONSTANT)
#undef HANVEL_SAVE_TAG_CONSTANT

    // The date text that stands for "never" in "dad" and "bd2". Not a tag.
    static constexpr std::string_view DefaultDate = "2022-01-01";
    static constexpr std::string_view SaveFileName = "savedata1.txt";

    // One row of the key table (HANVEL_SAVE_TAGS): how every caller stores a tag.
    // Reserved tags have no type (nothing reads or writes them).
    struct KeyInfo {
        std::string_view constant;
        std::string_view tag;
        std::optional<platform::SaveType> type;
        bool encrypted;
    };
    static std::span<const KeyInfo> KeyTable();
    static const KeyInfo* FindKey(std::string_view tag);

    // "savedata1.txt?tag=", set on first use.
    static const std::string& PathPrefix();

    // ---- Store ------------------------------------------------------------------
    // The store of the data folder; the app binds it at start-up (tests bind their
    // own). Unbound, the first use opens the default data folder.
    static void Bind(platform::SaveStore* store);
    static platform::SaveStore& Store();

    // ---- Operations -------------------------------------------------------------
    // "savedata1.txt?tag=" + tag, plus "&encrypt=true" when encryption is true.
    static std::string GetPath(std::string_view tag, bool encryption);

    // Store a value under the tag, replacing any earlier one. False when the write
    // failed (logged; the earlier value stays).
    static bool SaveValue(std::string_view tag, bool value, bool encryption);
    static bool SaveValue(std::string_view tag, std::int32_t value, bool encryption);
    static bool SaveValue(std::string_view tag, std::int64_t value, bool encryption);
    static bool SaveValue(std::string_view tag, float value, bool encryption);
    static bool SaveValue(std::string_view tag, std::string_view value, bool encryption);
    static bool SaveValue(std::string_view tag, const char* value, bool encryption) {
        return SaveValue(tag, std::string_view(value), encryption);  // not the bool overload
    }
    static bool SaveValue(std::string_view tag, const std::string& value, bool encryption) {
        return SaveValue(tag, std::string_view(value), encryption);
    }
    static bool SaveIntegerArray(std::string_view tag, std::span<const std::int32_t> values,
                                 bool encryption);

    // The stored value, or defaultValue when there is none or it cannot be loaded; *error
    // (when given) tells which: Ok, Missing, or the reason the entry could not be read.
    static std::int32_t GetInt(std::string_view tag, std::int32_t defaultValue, bool encryption,
                               platform::SaveError* error = nullptr);
    static std::int64_t GetLong(std::string_view tag, std::int64_t defaultValue, bool encryption,
                                platform::SaveError* error = nullptr);
    static bool GetBool(std::string_view tag, bool defaultValue, bool encryption,
                        platform::SaveError* error = nullptr);
    static float GetFloat(std::string_view tag, float defaultValue, bool encryption,
                          platform::SaveError* error = nullptr);
    static std::string GetString(std::string_view tag, std::string_view defaultValue,
                                 bool encryption, platform::SaveError* error = nullptr);
    // No array (not an empty one) when there is no entry.
    static std::optional<std::vector<std::int32_t>> GetIntArray(
        std::string_view tag, bool encryption, platform::SaveError* error = nullptr);

    // Whether an entry exists under the tag, however it is stored.
    static bool HasKey(std::string_view tag);

private:
    static bool Save(std::string_view tag, platform::SaveValue value, bool encryption);
    static bool Load(std::string_view tag, platform::SaveType type, bool encryption,
                     platform::SaveValue& out, platform::SaveError* error);
};

}  // namespace shell
