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

class PrefsUtil {
public:
    // ---- Tags -------------------------------------------------------------------
    static constexpr std::string_view HasCommented = "com";                    // bool
    static constexpr std::string_view IsRename = "irn";                        // reserved
    static constexpr std::string_view IsMute = "imu";                          // bool, legacy
    static constexpr std::string_view IsMusicOff = "imo";                      // bool
    static constexpr std::string_view IsFXOff = "ifo";                         // bool
    static constexpr std::string_view VolumeMusic = "vlm";                     // float
    static constexpr std::string_view VolumeFX = "vlf";                        // float
    static constexpr std::string_view LastPlayVolumeMusic = "lvlm";            // float
    static constexpr std::string_view LastPlayVolumeFX = "lvlf";               // float
    static constexpr std::string_view LeaveTime = "lvt";                       // text
    static constexpr std::string_view DisplayTutorial = "dpt";                 // bool
    static constexpr std::string_view DisplayTutorialBetRatioTimes = "dptr";   // int
    static constexpr std::string_view DisplayZoneCasualNoteCount = "dzc";      // int
    static constexpr std::string_view UserId = "id";                           // text
    static constexpr std::string_view Nickname = "nn";                         // text
    static constexpr std::string_view Email = "ema";                           // reserved
    static constexpr std::string_view Password = "pwd";                        // text, enciphered
    static constexpr std::string_view Gender = "gd";                           // text
    static constexpr std::string_view UserIdValidator = "ivo";                 // text, enciphered
    static constexpr std::string_view FirstPlayerTimes = "fpt";                // int
    static constexpr std::string_view Coins = "cns";                           // long
    static constexpr std::string_view WinCount = "wno";                        // int
    static constexpr std::string_view DrawCount = "dno";                       // int
    static constexpr std::string_view LoseCount = "lno";                       // int
    static constexpr std::string_view UpdatedName = "unm";                     // bool
    static constexpr std::string_view LastFriendID = "lfi";                    // text
    static constexpr std::string_view LastRoomName = "lrn";                    // text
    static constexpr std::string_view LastNewsId = "lni";                      // text
    static constexpr std::string_view ReceivedLocalNotificationCount = "rnc";  // reserved
    static constexpr std::string_view OriginalPID = "opd";                     // text, enciphered
    static constexpr std::string_view FacebookID = "fid";                      // text, enciphered
    static constexpr std::string_view AppleID = "aid";                         // text, enciphered
    static constexpr std::string_view AchievementsCompleted = "acc";           // int array
    static constexpr std::string_view ContinueWinCount = "cwc";                // int
    static constexpr std::string_view ContinueEatAllWinCount = "cew";          // int
    static constexpr std::string_view LikedFacebook = "lfb";                   // bool, enciphered
    static constexpr std::string_view DailyAwardRedeemDate = "dad";            // text
    static constexpr std::string_view BankruptRedeemDate = "bd2";              // text
    static constexpr std::string_view BankruptRedeemTimes = "bt2";             // int
    static constexpr std::string_view BankruptRedeemWatchedAdsTimes = "bwa";   // int
    static constexpr std::string_view HasVibration = "hvb";                    // bool
    // The account a social link moved this installation onto, and the secret the server
    // gave for it; the installation's own secret ("pwd") stays for its first account.
    static constexpr std::string_view LinkedAccountId = "lpi";      // text, enciphered
    static constexpr std::string_view LinkedAccountSecret = "lpw";  // text, enciphered
    static constexpr std::string_view PlayComputer =
        "cpo";  // bool: local play against the computer
    static constexpr std::string_view ComputerSide =
        "cps";  // int: the computer's side, 0 red, 1 black
    static constexpr std::string_view ComputerLevel = "cpl";       // int: the computer's level, 1-8
    static constexpr std::string_view AgreedSubmitRecord = "asr";  // reserved
    static constexpr std::string_view HasUpdatedDeviceID = "hud";  // bool
    static constexpr std::string_view ViewedRewardVideoCount = "vrc";             // int
    static constexpr std::string_view LastViewRewardVideoDate = "lrc";            // text
    static constexpr std::string_view LastViewRewardedForResultPageDate = "lrr";  // text
    static constexpr std::string_view ViewRewardedCountForResultPage = "vcr";     // int
    static constexpr std::string_view IOSAppTrackingTransparency = "att";         // reserved

    // The date text that stands for "never" in "dad" and "bd2". Not a tag.
    static constexpr std::string_view DefaultDate = "2022-01-01";
    static constexpr std::string_view SaveFileName = "savedata1.txt";

    // One row of the key table: how every caller stores a tag. Reserved tags have no
    // type (nothing reads or writes them).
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
