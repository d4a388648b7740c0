/*
 * Holds the coin rules as functions that store nothing: the caller passes the saved state, the
 * request and the settings, and gets a decision with amounts or a refusal text. DecideSign also
 * returns the state to save, while the other decisions leave that to the caller. Days and treasure
 * times are read in the server's local time zone, so a change of zone moves the day boundary. The
 * text helpers at the top parse the gift setting and measure signed runs for DecideSign.
 */
#include "server/coin_rules.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <vector>

namespace server {

namespace {

// Keeps empty parts, so "a;;b" gives three and an empty text gives one empty part. The validity
// check relies on this to notice a stray separator.
std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(sep, start);
        // On the last part end is npos; the difference is then a huge count, which substr cuts to
        // the end of the text.
        out.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

bool ParseInt(std::string_view s, int64_t& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be the number: "12x" and "" both fail.
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The longest run of signed days in the record.
int LongestRun(const std::string& record) {
    int best = 0, run = 0;
    for (char c : record) {
        run = c == '1' ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

// Levels 0 to 2 ask for a run of consecutive signed days, level 3 for every day of the month.
bool Earned(const std::string& record, int level) {
    if (level < 0 || level > 3) return false;
    if (level == 3) return std::all_of(record.begin(), record.end(), [](char c) { return c == '1'; });
    return LongestRun(record) >= kGiftRuns[size_t(level)];
}

}  // namespace

std::string Day::Iso() const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

std::string Day::MonthKey() const { return Iso().substr(0, 7); }

std::string Day::WireDate() const {
    // The month is counted from 0 and nothing is padded: 5 March 2024 becomes "2024-2-5", where
    // Iso gives "2024-03-05".
    return std::to_string(year) + "-" + std::to_string(month - 1) + "-" + std::to_string(day);
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[(month - 1) % 12];
}

Day DayOf(int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return Day{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string TreasureTimeText(int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[80];
    // The hour in two digits too: a client reads exactly 19 characters.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// Reads back what TreasureTimeText writes. Text without all six numbers gives -1, which
// TreasureBoxState takes as an expired box.
int64_t ParseTreasureTime(std::string_view text) {
    std::tm tm{};
    int y, mo, d, h, mi, s;
    std::string copy(text);
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6)
        return -1;
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // Lets mktime work out whether daylight saving applied at that time; a fixed 0 would shift
    // summer times by an hour.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

// Requires four groups, one for each gift level, each made of one or more pairs of non-negative
// numbers. "0,50" is a valid group; "0" and "0,50,3" are not.
bool GiftContentsValid(const std::string& giftContents) {
    auto groups = Split(giftContents, ';');
    if (groups.size() != 4) return false;
    for (auto g : groups) {
        auto numbers = Split(g, ',');
        if (numbers.size() < 2 || numbers.size() % 2) return false;
        for (auto n : numbers) {
            int64_t v;
            if (!ParseInt(n, v) || v < 0) return false;
        }
    }
    return true;
}

// Adds up the pairs whose id is 0, which are the coins. A group "0,50,3,2" gives 50, as the pair
// with id 3 is passed over.
int64_t GiftCoins(const std::string& giftContents, int level) {
    auto groups = Split(giftContents, ';');
    if (level < 0 || size_t(level) >= groups.size()) return 0;
    auto numbers = Split(groups[size_t(level)], ',');
    int64_t coins = 0;
    for (size_t i = 0; i + 1 < numbers.size(); i += 2) {
        int64_t id, count;
        if (ParseInt(numbers[i], id) && ParseInt(numbers[i + 1], count) && id == 0) coins += count;
    }
    return coins;
}

std::string EmptyRecord(const Day& today) {
    return std::string(size_t(DaysInMonth(today.year, today.month)), '0');
}

// Accepts a request only if its record equals the stored one with a single '0' turned to '1'. With
// "1100" stored on day 4, "1101" signs today, and "1110" needs missedDay and a card. The after
// state is meaningful only when accepted is set, since a refusal can leave it partly filled.
SignDecision DecideSign(const SignState& state, const Day& today, const SignRequest& request,
                        const EconomySettings& settings, int configuredVideoBonus) {
    SignDecision d;
    auto refuse = [&](const char* why) {
        d.refusal = why;
        return d;
    };
    const std::string& record = state.record;
    // Records have one character per day of their month, so the loop below can index both only
    // when the lengths agree.
    if (request.target.size() != record.size()) return refuse("record of another month");
    int changed = -1;
    for (size_t i = 0; i < record.size(); ++i) {
        if (record[i] == request.target[i]) continue;
        // Refuses a day being unsigned, an unknown character and a second change.
        if (record[i] != '0' || request.target[i] != '1' || changed >= 0)
            return refuse("record does not differ by one newly signed day");
        changed = int(i);
    }
    if (changed < 0) return refuse("day already signed");
    int todayIndex = today.day - 1;
    d.after = state;
    if (request.missedDay) {
        if (changed >= todayIndex) return refuse("a missed day must lie before today");
        if (state.cards < 1) return refuse("no sign-in card");
        d.after.cards -= 1;
    } else {
        if (changed != todayIndex) return refuse("the day signed is not today");
        // The bonus is paid only for today's signing, and only when the client's number equals the
        // configured one; a mismatch costs the bonus, not the signing.
        if (configuredVideoBonus > 0 && request.videoBonus == configuredVideoBonus)
            d.bonusCoins = configuredVideoBonus;
    }
    d.after.record = request.target;
    d.signedDay = changed + 1;
    d.signCoins = settings.signCoins;
    // Gifts are given in order, at most one per signing. If a missed day joins two runs and so
    // satisfies two levels, the second waits for a later signing.
    int next = state.giftTaken + 1;
    if (Earned(d.after.record, next)) {
        d.gift = next;
        d.after.giftTaken = next;
        d.giftCoins = GiftCoins(settings.giftContents, next);
    }
    d.accepted = true;
    return d;
}

// Undoes SimpleEncrypt: drops two characters in front and two behind, then reverses the rest and
// decodes it. "7KwATMQ=" leaves "wATM", reversed "MTAw", which is "100". Malformed text gives an
// empty string.
std::string SimpleDecrypt(std::string_view text) {
    if (text.size() < 5) return "";
    std::string rest(text.substr(2));
    std::string base64(rest.rbegin() + 2, rest.rend());  // all but the last two, reversed
    unsigned char out[64];
    size_t len = 0;
    // 80 base64 characters hold at most 60 bytes, so what passes the length test fits in out.
    if (base64.size() > 80 ||
        sodium_base642bin(out, sizeof out, base64.data(), base64.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return "";
    return std::string(reinterpret_cast<char*>(out), len);
}

std::string SimpleEncrypt(std::string_view text, uint32_t fillerSeed) {
    static constexpr char kFiller[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The filler depends only on the seed, so the same text and seed give the same result;
    // SimpleDecrypt ignores these characters.
    auto filler = [&] {
        fillerSeed = fillerSeed * 1664525u + 1013904223u;
        return kFiller[(fillerSeed >> 16) % 36];
    };
    std::string b64(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(text.data()),
                      text.size(), sodium_base64_VARIANT_ORIGINAL);
    // The encoded length includes the closing null, which must be cut off before reversing or it
    // would land in front of the text.
    b64.resize(std::char_traits<char>::length(b64.c_str()));
    std::string out;
    out += filler();
    out += filler();
    out.append(b64.rbegin(), b64.rend());
    out += filler();
    out += '=';
    return out;
}

FreeCoinDecision DecideFreeCoins(std::string_view type, int64_t requested,
                                 const FreeCoinState& state, const EconomySettings& settings,
                                 const FreeCoinLimits& limits) {
    FreeCoinDecision d;
    auto grant = [&](int64_t coins) {
        d.granted = true;
        d.coins = coins;
        return d;
    };
    auto refuse = [&](const char* why) {
        d.refusal = why;
        return d;
    };
    if (type == "rwf") {
        if (state.takenToday >= limits.videoPerDay) return refuse("the day's video rewards are taken");
        // Each video pays one coin less than the one before, but never under 10: with a first
        // reward of 60, the second pays 59, and from the 51st on it stays at 10.
        int64_t coins = int64_t(limits.videoFirstCoins) - state.takenToday;
        return grant(coins <= 10 ? 10 : coins);
    }
    if (type == "bkr") {
        if (state.balance >= settings.bankruptBelow) return refuse("the balance is not bankrupt");
        if (state.takenToday >= limits.bankruptPerDay) return refuse("the day's reliefs are taken");
        return grant(settings.bankruptCoins);
    }
    if (type == "fbl") {
        if (state.facebookTaken) return refuse("the page visit was rewarded before");
        return grant(settings.facebookCoins);
    }
    if (type == "ads") {
        if (requested < 1) return refuse("no amount asked");
        if (state.balance > settings.adsMaxCoins) return refuse("the balance pays for the zone");
        if (state.takenToday >= settings.adsPerDay) return refuse("the day's free matches are taken");
        // Only this type looks at the amount asked for, and caps it at adsMaxCoins.
        return grant(std::min(requested, settings.adsMaxCoins));
    }
    if (type == "rve") {
        if (!state.resultBonusDue) return refuse("no won match waits for its video bonus");
        if (state.takenToday >= limits.resultVideosPerDay)
            return refuse("the day's result-page videos are taken");
        return grant(settings.resultVideoCoins);
    }
    return refuse("not a free-coin type");
}

// With a period of 100 seconds and an expiry of 300, the box counts down through 99, is ready from
// 100 to 300 and expired from 301. If the expiry were shorter than the period, it would go
// straight from counting down to expired.
BoxState TreasureBoxState(int64_t lastTake, int64_t now, const EconomySettings& settings) {
    if (lastTake < 0) return BoxState::Expired;
    int64_t elapsed = now - lastTake;
    if (elapsed >= settings.treasurePeriodSeconds && elapsed > settings.treasureExpireSeconds)
        return BoxState::Expired;
    if (elapsed >= settings.treasurePeriodSeconds) return BoxState::Ready;
    return BoxState::CountingDown;
}

}  // namespace server
