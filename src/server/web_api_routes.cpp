// The web API's endpoints, in the order of docs/web-api.md.

#include <spdlog/spdlog.h>

#include <ctime>
#include <fstream>
#include <sstream>

#include "server/photo_codec.h"
#include "server/secret_hash.h"
#include "server/web_api.h"
#include "server/web_fields.h"
#include "server/web_http.h"

namespace server {

using nlohmann::json;
using web::Check;
using web::Fail;
using web::Optional;
using web::Required;
using web::SendJson;
using web::SendText;

namespace {

constexpr int kPhotoSide = 200;
// A longer policy file is cut to this length, not refused.
constexpr size_t kMaxPrivacyBytes = 256 * 1024;
constexpr size_t kMaxEventBatchBytes = 64 * 1024;
constexpr size_t kMaxEventsPerBatch = 100;
constexpr size_t kMaxEventParams = 10;
// Up to 2^53 a double holds each integer exactly, so a sequence number survives JSON readers that
// keep numbers as doubles.
constexpr int64_t kMaxSeq = int64_t(1) << 53;
// GetRankList's error text repeats this number; change both together.
constexpr int kMaxRankStart = 1000;

// An empty result means the value is good, otherwise it is the reason, as with CheckWord and
// CheckText.
std::string CheckLanguage(const std::string& lan) {
    if (lan != "tc" && lan != "sc" && lan != "vi" && lan != "en")
        return "a language is \"tc\", \"sc\", \"vi\" or \"en\"";
    return {};
}

// gmtime_r fills a local tm; plain gmtime shares one buffer between the worker threads.
std::string UtcNowText() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// "PLAYERID_NUMBER.png" and nothing else: no path, no dots, no other photo names.
bool ParsePhotoFile(const std::string& name, std::string& playerId, int64_t& number) {
    const std::string suffix = ".png";
    // The length test must come first: for a name under 4 characters size() - 4 wraps round and
    // compare would throw. A bare ".png" is refused too.
    if (name.size() <= suffix.size() || name.compare(name.size() - 4, 4, suffix) != 0) return false;
    std::string id = name.substr(0, name.size() - 4);
    // Splits at the first underscore: "10000000_3.png" gives player "10000000" and number 3. In
    // "10000000_3_4.png" the rest is "3_4", which the digit test refuses.
    auto sep = id.find('_');
    if (sep == std::string::npos) return false;
    playerId = id.substr(0, sep);
    if (!CheckPlayerId(playerId).empty()) return false;
    std::string digits = id.substr(sep + 1);
    // Lets no sign or space reach ParseDecimal. Nine digits are enough for the highest number,
    // 999999999.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    auto n = ParseDecimal(digits, 1, 999999999);
    if (!n) return false;
    number = *n;
    return true;
}

// Asks for one byte more than max, keeps what gcount says was read, then cuts to max: with max 4,
// a 10-byte file gives 5 bytes, then 4. found tells a missing file from an empty one.
std::string ReadSmallFile(const std::string& path, size_t max, bool& found) {
    std::ifstream in(path, std::ios::binary);
    found = bool(in);
    if (!found) return {};
    std::string text(max + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    if (text.size() > max) text.resize(max);
    return text;
}

}  // namespace

// Needs no token. With latest code 120 and minimum 100, version 110 gets "new" true and "fu"
// false; version 90 gets both true.
void WebApi::GetInfo(const httplib::Request& req, httplib::Response& res) {
    std::string dev, ver, lan;
    // Required, Optional and Check set the error answer themselves before returning false, so the
    // handlers here just return.
    if (!Required(req, res, "dev", dev) || !Required(req, res, "ver", ver) ||
        !Required(req, res, "lan", lan))
        return;
    if (!Check(res, "dev", CheckWord(dev, 16, ""))) return;
    auto version = ParseDecimal(ver, 0, 2147483647);
    if (!version) return Fail(res, 400, "\"ver\": a version code is a decimal 0 to 2147483647");
    if (!Check(res, "lan", CheckLanguage(lan))) return;
    const WebSettings& w = config_.web;
    // The news in the request's language, else in traditional Chinese.
    auto text = [&](const std::map<std::string, std::string>& m) {
        auto it = m.find(lan);
        if (it == m.end()) it = m.find("tc");
        // An empty news id means there is no news: title and text stay empty even if configured,
        // and "nauto" is false.
        return w.news.id.empty() || it == m.end() ? std::string() : it->second;
    };
    SendJson(res, {{"new", *version < w.latestVersionCode},
                   {"link", w.storeLink},
                   {"fu", *version < w.minVersionCode},
                   {"nid", w.news.id},
                   {"ntitle", text(w.news.title)},
                   {"ntext", text(w.news.text)},
                   {"nauto", !w.news.id.empty() && w.news.autoShow}});
}

void WebApi::GetPhoto(const httplib::Request& req, httplib::Response& res) {
    std::string playerId;
    int64_t number = 0;
    if (!ParsePhotoFile(req.matches[1], playerId, number))
        return Fail(res, 400, "a photo is named PLAYERID_NUMBER.png");
    auto png = store_->LoadPhoto(playerId, number);
    if (!png) return Fail(res, 404, "no photo " + std::string(req.matches[1]));
    // A photo number is accepted for saving only once, so the picture under a name does not change
    // and can be cached for a day.
    res.set_header("Cache-Control", "public, max-age=86400");
    res.set_content(*png, "image/png");
}

void WebApi::UpdateDeviceId(const httplib::Request& req, httplib::Response& res) {
    std::string pid, did;
    if (!Required(req, res, "pid", pid) || !Required(req, res, "did", did)) return;
    // The form of the fields is checked before Authorize, so a malformed request costs no database
    // read.
    if (!Check(res, "pid", CheckPlayerId(pid)) || !Check(res, "did", CheckPrintable(did, 128)))
        return;
    if (!Authorize(req, res, pid)) return;
    if (!store_->SetDeviceId(pid, did)) return Fail(res, 500, "cannot store the device id");
    SendText(res, "1");
}

void WebApi::GetRankList(const httplib::Request& req, httplib::Response& res) {
    std::string s, t;
    if (!Required(req, res, "s", s) || !Required(req, res, "t", t)) return;
    auto start = ParseDecimal(s, 0, kMaxRankStart);
    if (!start) return Fail(res, 400, "\"s\": the first place is a decimal 0 to 1000");
    Board board;
    if (!ParseBoard(t, board))
        return Fail(res, 400, "\"t\": a board is \"co\", \"day\", \"all\" or \"wr\"");
    // One snapshot serves the whole request. entries refers into it, so snap must live until the
    // answer is built.
    auto snap = rankings_->Current();
    const auto& entries = snap->boards[int(board)];
    // The full list is sent from the snapshot's ready-made JSON; a later start is built on
    // request. The start is capped at the board's size: s=80 on a board of 50 becomes 50.
    if (*start == 0)
        res.set_content(snap->json[int(board)], "application/json; charset=utf-8");
    else
        res.set_content(BoardJson(entries, std::min(entries.size(), size_t(*start))),
                        "application/json; charset=utf-8");
}

void WebApi::GetMyRankCoin(const httplib::Request& req, httplib::Response& res) {
    std::string i, c;
    if (!Required(req, res, "i", i) || !Optional(req, res, "c", c)) return;
    if (!Check(res, "i", CheckPlayerId(i))) return;
    // The balance is only checked for its form. The rank comes from the snapshot, so it can lag
    // behind the player's coins until the next refresh.
    if (!c.empty() && !ParseDecimal(c, INT64_MIN, INT64_MAX))
        return Fail(res, 400, "\"c\": a balance is a decimal integer");
    auto snap = rankings_->Current();
    auto it = snap->coinRank.find(i);
    // Seconds to minutes, rounded up: 60 gives 1, 61 gives 2, and 30 gives 1 rather than 0.
    int64_t minutes = (config_.web.rankRefreshSeconds + 59) / 60;
    // A player who is not in the snapshot's coin ranking gets rank -1. Both numbers go out as
    // strings.
    SendJson(res, {{"rank", std::to_string(it == snap->coinRank.end() ? -1 : it->second)},
                   {"freq", std::to_string(minutes)}});
}

void WebApi::UpdatePinfo(const httplib::Request& req, httplib::Response& res) {
    // Merged into the error answers, so that a refusal carries "updated" as a success does.
    const json failed = {{"updated", "0"}};
    std::string pid, name, gender;
    if (!Required(req, res, "pid", pid, failed) || !Required(req, res, "name", name, failed) ||
        !Required(req, res, "gender", gender, failed))
        return;
    if (!Check(res, "pid", CheckPlayerId(pid), failed)) return;
    if (!Authorize(req, res, pid)) {
        // Authorize writes its refusal without "updated", so the body is read back, the field
        // added and the answer sent again with its status kept.
        json refused = json::parse(res.body, nullptr, false);
        refused["updated"] = "0";
        return SendJson(res, refused, res.status);
    }
    if (!Check(res, "name", CheckNickname(name), failed) ||
        !Check(res, "gender", CheckGender(gender), failed))
        return;
    // The store reports a taken nickname as a result of the update itself, so there is no separate
    // check before it. That case is an ordinary answer with "-1", not an error.
    switch (store_->UpdateProfile(pid, name, gender)) {
        case ProfileUpdate::Saved:
            return SendJson(res, {{"updated", "1"}});
        case ProfileUpdate::NicknameTaken:
            return SendJson(res, {{"updated", "-1"}});
        case ProfileUpdate::NoAccount:
            return Fail(res, 404, "no account " + pid, failed);
        case ProfileUpdate::Failed:
            return Fail(res, 500, "cannot store the profile", failed);
    }
}

// Takes two proofs: the web token for the asking account opid, and the provider's stoken for the
// social id. The answer describes the account the social id belongs to, which may be another than
// opid.
void WebApi::BindSocialAccount(const httplib::Request& req, httplib::Response& res) {
    SocialProfile p;
    std::string opid, stoken;
    if (!Required(req, res, "opid", opid) || !Required(req, res, "sid", p.id) ||
        !Required(req, res, "st", p.type) || !Required(req, res, "stoken", stoken) ||
        !Required(req, res, "name", p.name) || !Optional(req, res, "fname", p.firstName) ||
        !Optional(req, res, "lname", p.lastName) || !Optional(req, res, "email", p.email) ||
        !Optional(req, res, "gender", p.gender, "N"))
        return;
    if (!Check(res, "opid", CheckPlayerId(opid)) ||
        !Check(res, "sid", CheckWord(p.id, 64, "._@-")) ||
        !Check(res, "name", CheckText(p.name, 45)) ||
        !Check(res, "fname", CheckText(p.firstName, 64)) ||
        !Check(res, "lname", CheckText(p.lastName, 64)) ||
        !Check(res, "email", CheckText(p.email, 64)) ||
        !Check(res, "gender", CheckGender(p.gender)))
        return;
    // SocialSignIn signs tokens for type "F" only, so no other type could bring a valid proof.
    if (p.type != "F") return Fail(res, 400, "\"st\": only \"F\" has a sign-in provider here");
    if (!Authorize(req, res, opid)) return;
    // The parts and their order must match those signed in SocialSignIn. The leading "social" sets
    // these tokens apart from the "web" ones, and the id ties the proof to one social account.
    switch (socialTokens_.Check(stoken, {"social", p.type, p.id}, UnixNow())) {
        case TokenCheck::Ok:
            break;
        case TokenCheck::Expired:
            return Fail(res, 401, "the social sign-in has expired: sign in again");
        default:
            return Fail(res, 403, "\"stoken\" is not the provider's proof for " + p.id);
    }
    // If the social id was linked earlier, binding names that account and linkedBefore turns the
    // status to "Y".
    auto binding = store_->BindSocial(p, opid);
    if (!binding) return Fail(res, 500, "cannot store the social link");
    auto owner = store_->FindAccount(binding->playerId);
    if (!owner) return Fail(res, 500, "the linked account " + binding->playerId + " is gone");
    json answer = {{"status", binding->linkedBefore ? "Y" : "N"},
                   {"pid", owner->playerId},
                   {"name", owner->nickname},
                   {"photo_id", owner->photoId}};
    // Example: 10000001 on a new phone signs in with a social id already linked to 10000000. It
    // gets pid 10000000 and a new "pwd", which LinkedSecretOk accepts at login.
    if (owner->playerId != opid) {
        // This installation does not know the owner's secret: it gets one of its own.
        std::string secret = RandomHex(32);
        // Only the hash is stored, beside the account's earlier ones. If storing fails, the secret
        // is not sent, as it could never log in.
        auto hash = HashSecret(secret, config_.account.hashOpsLimit, config_.account.hashMemLimit);
        if (!hash || !store_->AddLoginSecret(owner->playerId, *hash))
            return Fail(res, 500, "cannot store a login secret for " + owner->playerId);
        // The one place the plain secret leaves the server. The log line below must not include
        // it.
        answer["pwd"] = secret;
    }
    spdlog::info("web: social {} {} belongs to {} (asked by {})", p.type, p.id, owner->playerId,
                 opid);
    SendJson(res, answer);
}

// First step of an upload: the number given here comes back as "npid" in SavePhoto, which takes
// only numbers handed out to that player and not yet used.
void WebApi::NextPhotoNumber(const httplib::Request& req, httplib::Response& res) {
    std::string pid;
    if (!Required(req, res, "pid", pid) || !Check(res, "pid", CheckPlayerId(pid))) return;
    if (!Authorize(req, res, pid)) return;
    auto n = store_->NextPhotoNumber(pid);
    if (!n) return Fail(res, 500, "cannot hand out a photo number");
    SendText(res, std::to_string(*n));
}

void WebApi::SavePhoto(const httplib::Request& req, httplib::Response& res) {
    if (!req.is_multipart_form_data())
        return Fail(res, 400, "save_photo.php takes a multipart form");
    std::string pid, npid, photo;
    if (!Required(req, res, "pid", pid) || !Required(req, res, "npid", npid) ||
        !Required(req, res, "photo", photo))
        return;
    if (!Check(res, "pid", CheckPlayerId(pid))) return;
    auto number = ParseDecimal(npid, 1, 999999999);
    if (!number) return Fail(res, 400, "\"npid\": a photo number is a decimal 1 to 999999999");
    if (!Authorize(req, res, pid)) return;
    // The server's body limit has 16 KiB to spare for the form, so the photo is measured by
    // itself. With a maximum of 1048576 bytes, a photo of 1050000 passes httplib's limit of
    // 1064960 and is refused here.
    if (int64_t(photo.size()) > config_.web.maxPhotoBytes)
        return Fail(
            res, 413,
            "the photo has more than " + std::to_string(config_.web.maxPhotoBytes) + " bytes");
    std::string png, why;
    PhotoLimits limits{config_.web.maxPhotoSide, config_.web.maxPhotoPixels};
    // What gets stored is the re-encoded PNG, not the uploaded bytes, and GetPhoto relies on that
    // when it answers with image/png. TooLarge is about side and pixel limits, apart from the byte
    // limit above.
    switch (ReencodePhoto(photo, limits, kPhotoSide, png, why)) {
        case PhotoStatus::Ok:
            break;
        case PhotoStatus::TooLarge:
            return Fail(res, 422, why);
        case PhotoStatus::NotAnImage:
        case PhotoStatus::Corrupt:
            return Fail(res, 415, why);
    }
    // Comes after decoding, so a picture that is refused does not use up its number and the client
    // can send another with the same one.
    switch (store_->SavePhoto(pid, *number, png)) {
        case PhotoSave::Saved:
            break;
        case PhotoSave::NotHandedOut:
            return Fail(
                res, 409,
                "photo number " + npid + " was not handed out to " + pid + " or is used already");
        case PhotoSave::Failed:
            return Fail(res, 500, "cannot store the photo");
    }
    // With ".png" added, this id is the file name GetPhoto serves: "10000000_3" is fetched as
    // "10000000_3.png".
    SendJson(res, {{"photo_id", pid + "_" + npid}});
}

void WebApi::PrivacyPolicy(const httplib::Request& req, httplib::Response& res) {
    std::string lang;
    if (!Required(req, res, "lang", lang) || !Check(res, "lang", CheckLanguage(lang))) return;
    const std::string& pattern = config_.web.privacyFile;
    if (pattern.empty()) return Fail(res, 404, "no privacy policy is configured");
    auto pathFor = [&](const std::string& code) {
        std::string path = pattern;
        // The code is one of the four CheckLanguage lets through, so a request cannot put other
        // text into the path. 6 is the length of "{lang}"; a pattern without it gives one file for
        // all languages.
        if (auto at = path.find("{lang}"); at != std::string::npos) path.replace(at, 6, code);
        return path;
    };
    bool found = false;
    // Read on each request, so an edited policy shows without a restart.
    std::string text = ReadSmallFile(pathFor(lang), kMaxPrivacyBytes, found);
    if (!found && lang != "tc") text = ReadSmallFile(pathFor("tc"), kMaxPrivacyBytes, found);
    // found was overwritten by the second read, so this covers both the asked language and the
    // "tc" fallback.
    if (!found) return Fail(res, 404, "no privacy policy file for \"" + lang + "\"");
    SendText(res, text);
}

// Checks the whole batch before storing any of it: a bad event at index 99 means events 0 to 98
// are not stored either.
void WebApi::TrackEvents(const httplib::Request& req, httplib::Response& res) {
    if (req.body.size() > kMaxEventBatchBytes)
        return Fail(res, 413, "an event batch has at most 65536 bytes");
    // With exceptions off, bad JSON gives a discarded value, which is answered with 400 instead of
    // the exception handler's 500.
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return Fail(res, 400, "the body is not a JSON object");
    auto text = [&](const char* key, std::string& out) {
        // A missing key is accepted and leaves out empty; only a value of another type fails. An
        // empty pid later marks a batch without an account.
        auto it = body.find(key);
        if (it == body.end()) return true;
        if (!it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    std::string iid, pid;
    if (!text("iid", iid)) return Fail(res, 400, "\"iid\" must be a text");
    if (!Check(res, "iid", CheckWord(iid, 64, "_-"))) return;
    if (!text("pid", pid)) return Fail(res, 400, "\"pid\" must be a text");
    auto events = body.find("events");
    if (events == body.end() || !events->is_array() || events->empty() ||
        events->size() > kMaxEventsPerBatch)
        return Fail(res, 400, "\"events\" is an array of 1 to 100 events");
    std::vector<TrackedEvent> batch;
    int64_t lastSeq = -1;
    for (size_t n = 0; n < events->size(); ++n) {
        const json& e = (*events)[n];
        // The index counts from 0, so the third event is reported as "event 2".
        std::string at = "event " + std::to_string(n) + ": ";
        if (!e.is_object()) return Fail(res, 400, at + "not an object");
        TrackedEvent t;
        auto seq = e.find("seq");
        // The type is tested before the value is read. An unsigned number above INT64_MAX turns
        // negative in get<int64_t>, so the test below 0 refuses it too.
        if (seq == e.end() || !seq->is_number_integer() || seq->get<int64_t>() < 0 ||
            seq->get<int64_t>() > kMaxSeq)
            return Fail(res, 400, at + "\"seq\" is an integer 0 to 2^53");
        t.seq = seq->get<int64_t>();
        // Numbers must rise strictly but may have gaps: 5, 6, 9 passes and 5, 5 does not. Starting
        // from -1 lets the first one be 0.
        if (t.seq <= lastSeq) return Fail(res, 400, at + "\"seq\" does not increase");
        lastSeq = t.seq;
        auto name = e.find("name");
        if (name == e.end() || !name->is_string() ||
            !CheckWord(name->get<std::string>(), 40, "_").empty())
            return Fail(res, 400, at + "\"name\" is 1 to 40 of A-Z a-z 0-9 _");
        t.name = name->get<std::string>();
        // Optional, and kept as the text it came as; it is not parsed as a time.
        if (auto time = e.find("time"); time != e.end()) {
            if (!time->is_string() || !CheckText(time->get<std::string>(), 32).empty())
                return Fail(res, 400, at + "\"time\" is a text of at most 32 characters");
            t.time = time->get<std::string>();
        }
        // Starts as an empty object, so an event without "params" is stored as "{}" and not as
        // "null".
        json params = json::object();
        if (auto p = e.find("params"); p != e.end()) {
            if (!p->is_object() || p->size() > kMaxEventParams)
                return Fail(res, 400, at + "\"params\" is an object of at most 10 keys");
            for (auto it = p->begin(); it != p->end(); ++it) {
                if (!CheckWord(it.key(), 40, "_").empty())
                    return Fail(res, 400, at + "a parameter name is 1 to 40 of A-Z a-z 0-9 _");
                const json& v = it.value();
                // Keeps parameters flat: booleans, nulls, arrays and nested objects are refused.
                bool ok = v.is_number() ||
                          (v.is_string() && CheckText(v.get<std::string>(), 100).empty());
                if (!ok)
                    return Fail(
                        res, 400,
                        at + "parameter \"" + it.key() + "\" is a number or a text of at most 100");
            }
            params = *p;
        }
        t.paramsJson = params.dump();
        batch.push_back(std::move(t));
    }
    // A batch that names no player needs no token. One that does must prove it, or events could be
    // booked on someone else's account.
    if (!pid.empty()) {
        if (!Check(res, "pid", CheckPlayerId(pid))) return;
        // Authorize reads the token from a request's fields, but here it lies in the JSON body, so
        // a local request carries it over. A token that is not a string is left out and counts as
        // missing.
        httplib::Request proof;
        if (auto tok = body.find("token"); tok != body.end() && tok->is_string())
            proof.params.emplace("token", tok->get<std::string>());
        if (!Authorize(proof, res, pid)) return;
    }
    int stored = 0, skipped = 0;
    if (!store_->StoreEvents(iid, pid, batch, stored, skipped))
        return Fail(res, 500, "cannot store the events");
    SendJson(res, {{"stored", stored}, {"skipped", skipped}});
}

void WebApi::RemoteConfig(const httplib::Request&, httplib::Response& res) {
    // A default json value is null; starting with an object makes "values" {} when nothing is
    // configured.
    json values = json::object();
    for (const auto& [k, v] : config_.web.remoteConfig) values[k] = v;
    SendJson(res, {{"values", values}, {"time", UtcNowText()}});
}

// The form posts to its own path, which the route table gives to SocialSignIn. Its maxlength
// values match the checks there, which still apply to requests not sent from this page.
void WebApi::SocialSignInPage(const httplib::Request&, httplib::Response& res) {
    res.set_content(R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Hanvel sign-in</title></head>
<body>
<h1>Sign in</h1>
<p>The stand-in social account provider of this server.</p>
<form method="post" action="/hanvel/social/signin.php">
<p><label>Account id <input name="sid" maxlength="64" required></label></p>
<p><label>Name <input name="name" maxlength="45"></label></p>
<p><button type="submit">Sign in</button></p>
</form>
</body></html>
)",
                    "text/html; charset=utf-8");
}

void WebApi::SocialSignIn(const httplib::Request& req, httplib::Response& res) {
    std::string sid, name;
    if (!Required(req, res, "sid", sid) || !Optional(req, res, "name", name)) return;
    if (!Check(res, "sid", CheckWord(sid, 64, "._@-")) || !Check(res, "name", CheckText(name, 45)))
        return;
    // Fills in for the optional name, so "name" and "first_name" in the answer are not empty.
    if (name.empty()) name = sid;
    // BindSocialAccount rebuilds these parts from its "st" and "sid" fields, so a change here must
    // be made there too.
    std::string token =
        socialTokens_.Sign({"social", "F", sid}, UnixNow() + config_.web.socialTokenSeconds);
    // The client hands these on to BindSocialAccount, with "id" going back as "sid". Last name and
    // email are not asked for in the form and are sent empty.
    SendJson(res, {{"id", sid},
                   {"st", "F"},
                   {"name", name},
                   {"first_name", name},
                   {"last_name", ""},
                   {"email", ""},
                   {"stoken", token}});
}

}  // namespace server
