/*
 * Queues game events on disk and posts them in batches, and answers lookups of remote values.
 * LogEvent numbers an event, saves the state and starts a timer; the timer runs SendNow, then
 * SendBatch, and OnBatchAnswer either goes on with the next batch or starts a longer wait.
 * inFlight and sendScheduled keep this to one request and one timer at a time. Remote values pass
 * from fetched to active when activated, with the defaults behind them. Callbacks handed to other
 * parts carry the token of life, which the destructor ends first.
 */
#include "profile/analytics_service.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "platform/application.h"
#include "platform/atomic_file.h"
#include "shell/game_util.h"
#include "shell/local_time.h"

namespace profile {

namespace {

constexpr const char* kStateFile = "analytics.json";
constexpr const char* kActiveValuesFile = "remote_config.json";
constexpr size_t kMaxParams = 10;
constexpr size_t kMaxNameLength = 40;
constexpr size_t kMaxTextLength = 100;

bool IsName(const std::string& s) {
    return !s.empty() && s.size() <= kMaxNameLength &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) {
               // Spelled out as ASCII ranges, so the result does not depend on the locale as
               // isalnum would.
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_';
           });
}

// The text cut at n bytes without splitting a UTF-8 character.
std::string CutText(const std::string& text, size_t n) {
    if (text.size() <= n) return text;
    // Cutting "aé" (3 bytes) at 2 would fall inside the é: byte 2 is a continuation byte, so end
    // steps back to 1 and "a" is left.
    size_t end = n;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string NowText() {
    shell::LocalDateTime t = shell::LocalNow();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

std::string NewInstallationId() {
    std::random_device random;
    std::string id = "d";
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 24; ++i) id += kHex[random() % 16];
    return id;
}

// Returns true only with a JSON object in out. A missing file is normal on a first run and gives
// no warning; after false, out may hold something that is not an object.
bool ReadJsonFile(const std::filesystem::path& path, nlohmann::json& out) {
    std::string text, error;
    platform::ReadResult read = platform::ReadWholeFile(path, text, &error, 4 * 1024 * 1024);
    if (read == platform::ReadResult::Missing) return false;
    if (read == platform::ReadResult::Ok) {
        // With exceptions turned off, malformed text gives a discarded value, which fails
        // is_object and so takes the same path as a wrong type.
        out = nlohmann::json::parse(text, nullptr, false);
        if (out.is_object()) return true;
        error = "not a JSON object";
    }
    spdlog::warn("analytics: {} is unreadable ({}); kept aside, starting afresh", path.string(),
                 error);
    platform::MoveAside(path, "broken");
    return false;
}

// A failed write is only logged: the values in memory stay in use, and the next save tries again
// with the full contents.
void WriteJsonFile(const std::filesystem::path& path, const nlohmann::json& value) {
    std::string error;
    if (!platform::ReplaceFileAtomically(path, value.dump(), 0600, &error))
        spdlog::warn("analytics: cannot write {}: {}", path.string(), error);
}

}  // namespace

AnalyticsService::AnalyticsService(platform::Application& application, AnalyticsSettings s)
    : app(application), settings(std::move(s)) {
    LoadState();
    LoadActiveValues();
    // Without a server address http stays null. Events are still queued and saved, but
    // ScheduleSend and SendNow return early and a fetch reports Failure.
    if (!settings.apiServerUrl.empty()) {
        http = std::make_unique<HttpClient>(app.Posts(), settings.timeouts);
        http->caFile = settings.caFile;
    }
}

AnalyticsService::~AnalyticsService() {
    life.End();    // answers still on their way find nobody
    http.reset();  // aborts the request running; the queue is on disk already
}

// ---- state on disk

void AnalyticsService::LoadState() {
    nlohmann::json state;
    if (ReadJsonFile(settings.dataDir / kStateFile, state)) {
        // A missing, negative or non-integer entry counts as 0.
        auto number = [&](const char* key) {
            auto it = state.find(key);
            return it != state.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
        };
        if (auto it = state.find("iid"); it != state.end() && it->is_string())
            iid = it->get<std::string>();
        nextSeq = number("nextSeq");
        dropped = number("dropped");
        // An entry whose seq is not below nextSeq is left out, because a new event would get the
        // same number: with nextSeq 7, seq 6 is kept and seq 7 is not.
        if (state.contains("queue") && state["queue"].is_array())
            for (const auto& e : state["queue"])
                if (e.is_object() && e.contains("seq") && e["seq"].is_number_unsigned() &&
                    e["seq"].get<std::uint64_t>() < nextSeq)
                    queue.push_back(e);
    }
    // Numbers belong to an installation id, so a new id starts again at 0 and cannot take over
    // events numbered under the old one. Saving at once keeps the id even if this run logs
    // nothing.
    if (iid.empty() || iid.size() > 64) {
        iid = NewInstallationId();
        nextSeq = 0;
        queue.clear();
        SaveState();
    }
}

// The id, the next number and the queue go into one file together, so a reload never pairs a queue
// with a counter from another save.
void AnalyticsService::SaveState() {
    nlohmann::json state = {{"iid", iid},
                            {"nextSeq", nextSeq},
                            {"dropped", dropped},
                            {"queue", nlohmann::json::array()}};
    for (const auto& e : queue) state["queue"].push_back(e);
    WriteJsonFile(settings.dataDir / kStateFile, state);
}

void AnalyticsService::LoadActiveValues() {
    nlohmann::json saved;
    if (!ReadJsonFile(settings.dataDir / kActiveValuesFile, saved)) return;
    if (saved.contains("values") && saved["values"].is_object())
        for (const auto& [key, value] : saved["values"].items())
            if (value.is_string()) active[key] = value.get<std::string>();
    if (auto it = saved.find("fetchTime"); it != saved.end() && it->is_string())
        activeFetchTime = it->get<std::string>();
}

// ---- readiness

void AnalyticsService::CheckAndFixDependencies(std::function<void(shell::DependencyStatus)> done) {
    // Looks only at the setting and does not contact the server. The answer is posted rather than
    // called here, so done does not run inside the caller.
    shell::DependencyStatus status = settings.apiServerUrl.empty()
                                         ? shell::DependencyStatus::UnavailableOther
                                         : shell::DependencyStatus::Available;
    app.Posts().Post(life.Token(), [done = std::move(done), status] { done(status); });
}

// Switching off keeps the queue but stops new events and new timed sends; switching on picks up
// events left waiting, including those loaded from the last run.
void AnalyticsService::SetCollectionEnabled(bool enabled) {
    collecting = enabled;
    if (collecting && !queue.empty()) ScheduleSend(settings.sendDelaySeconds);
}

// ---- events

std::optional<nlohmann::json> AnalyticsService::EventJson(std::uint64_t seq,
                                                          const std::string& name,
                                                          const shell::EventParams& params,
                                                          const std::string& time,
                                                          std::string* why) {
    if (!IsName(name)) {
        if (why) *why = "the event name \"" + name + "\" is not 1 to 40 of A-Z a-z 0-9 _";
        return std::nullopt;
    }
    nlohmann::json event = {{"seq", seq}, {"name", name}, {"time", time}};
    // An event without parameters has no "params" key at all, rather than an empty object.
    if (params.empty()) return event;
    if (params.size() > kMaxParams) {
        if (why) *why = "more than 10 parameters";
        return std::nullopt;
    }
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, value] : params) {
        if (!IsName(key)) {
            if (why) *why = "the parameter name \"" + key + "\" is not 1 to 40 of A-Z a-z 0-9 _";
            return std::nullopt;
        }
        // Numbers stay JSON numbers; the remaining alternative is text, cut by bytes and not by
        // characters.
        if (const int* i = std::get_if<int>(&value))
            values[key] = *i;
        else if (const float* f = std::get_if<float>(&value))
            values[key] = *f;
        else
            values[key] = CutText(std::get<std::string>(value), kMaxTextLength);
    }
    event["params"] = std::move(values);
    return event;
}

void AnalyticsService::LogEvent(const std::string& name, const shell::EventParams& params) {
    if (!collecting) return;
    std::string why;
    auto event = EventJson(nextSeq, name, params, NowText(), &why);
    if (!event) {
        spdlog::warn("analytics: event not kept: {}", why);
        return;
    }
    // The number is used up only once the event is accepted, so a rejected one leaves no gap in
    // the sequence.
    ++nextSeq;
    queue.push_back(std::move(*event));
    while (queue.size() > settings.maxQueued) {
        queue.pop_front();
        ++dropped;
    }
    SaveState();
    // While a batch is under way no timer is needed: its answer either leads straight to SendNow
    // or schedules a retry.
    if (!inFlight) ScheduleSend(settings.sendDelaySeconds);
}

void AnalyticsService::ScheduleSend(double seconds) {
    // A pending timer wins over a later call, whatever its delay. An event logged 3 seconds into a
    // 5 second wait goes out 2 seconds later, and one logged during a retry wait does not shorten
    // it.
    if (sendScheduled || !http) return;
    sendScheduled = true;
    app.Tasks().After(life, seconds, [this] {
        // Cleared before sending, so that the answer to this batch can schedule the next try.
        sendScheduled = false;
        SendNow();
    });
}

void AnalyticsService::SendNow() {
    if (inFlight || queue.empty() || !http || !collecting) return;
    SendBatch(true);
}

void AnalyticsService::SendBatch(bool withAccount) {
    const shell::GameUtil& util = shell::GameUtil::GetInstance();
    size_t count = std::min(queue.size(), settings.batchSize);
    nlohmann::json body = {{"iid", iid}, {"events", nlohmann::json::array()}};
    // The player's id goes only with the login's proof that it is that player.
    bool account = withAccount && util.isLoggedIn && !util.myId.empty() && !util.webToken.empty();
    if (account) {
        body["pid"] = util.myId;
        body["token"] = util.webToken;
    }
    for (size_t i = 0; i < count; ++i) body["events"].push_back(queue[i]);
    inFlight = true;
    // The queue may grow and the login may change before the answer comes, so the callback carries
    // how many events went out and whether the token went with them.
    http->PostBody(
        settings.apiServerUrl + "track_events.php", "application/json", body.dump(), life.Token(),
        [this, count, account](const HttpResponse& r) { OnBatchAnswer(r, count, account); });
}

void AnalyticsService::OnBatchAnswer(const HttpResponse& response, size_t count, bool withAccount) {
    inFlight = false;
    // The second try goes without the account, so a 401 to it falls through to the refused case
    // below and the two cannot loop.
    if (response.status == 401 && withAccount) return SendBatch(false);  // an expired token
    bool taken = response.Ok();
    // Only a real 4xx answer counts as refused. 408 (timeout) and 429 (too many requests) are
    // passing conditions, so they are retried like a 503 or a lost connection.
    bool refused = response.transportOk && response.status >= 400 && response.status < 500 &&
                   response.status != 408 && response.status != 429;
    if (!taken && !refused) {
        // The server is away or busy: the batch stays and goes again later.
        retryDelay = retryDelay == 0 ? settings.retrySeconds
                                     : std::min(retryDelay * 2, settings.maxRetrySeconds);
        // With the default settings the waits are 10, 20, 40, 80 and then 120 seconds, as 160 is
        // over the limit.
        ScheduleSend(retryDelay);
        return;
    }
    if (refused) {
        // A batch the server will never take would block every later one.
        spdlog::error("analytics: the server refused {} events (status {}): {}; dropped", count,
                      response.status, CutText(response.body, 200));
        dropped += count;
    } else {
        sent += count;
    }
    // Any final answer shows the server is reachable, so the next failure starts again from the
    // shortest wait.
    retryDelay = 0;
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
    SaveState();
    // Goes on without a delay until the queue is empty: 120 waiting events at 50 a batch leave as
    // 50, 50 and 20.
    SendNow();
}

// ---- remote configuration

void AnalyticsService::SetDefaults(const std::map<std::string, std::string>& values,
                                   std::function<void()> done) {
    // Merges into earlier defaults: a repeated key takes the new value, the others stay.
    for (const auto& [key, value] : values) defaults[key] = value;
    app.Posts().Post(life.Token(), std::move(done));
}

void AnalyticsService::FetchRemoteConfig(double /*cacheExpirySeconds: always fresh*/,
                                         std::function<void(const shell::FetchReport&)> done) {
    if (!http) {
        app.Posts().Post(life.Token(), [done = std::move(done)] {
            done({shell::FetchStatus::Failure, ""});
        });
        return;
    }
    // A second caller is told Pending and hears nothing more; only the first one gets the result.
    if (fetching) {
        app.Posts().Post(life.Token(), [done = std::move(done)] {
            done({shell::FetchStatus::Pending, ""});
        });
        return;
    }
    fetching = true;
    http->Get(settings.apiServerUrl + "remote_config.php", life.Token(),
              [this, done = std::move(done)](const HttpResponse& r) {
                  // Reset before done runs, so done may start another fetch.
                  fetching = false;
                  nlohmann::json answer =
                      r.Ok() ? nlohmann::json::parse(r.body, nullptr, false) : nlohmann::json();
                  // A failed or malformed answer returns before fetched is touched, so an earlier
                  // result still waiting for activation survives.
                  if (!answer.is_object() || !answer.contains("values") ||
                      !answer["values"].is_object()) {
                      done({shell::FetchStatus::Failure, ""});
                      return;
                  }
                  fetched.clear();
                  for (const auto& [key, value] : answer["values"].items())
                      if (value.is_string()) fetched[key] = value.get<std::string>();
                  auto time = answer.find("time");
                  fetchedTime = time != answer.end() && time->is_string() ? time->get<std::string>()
                                                                          : NowText();
                  // Marks the values as ready; RemoteValue does not see them until ActivateFetched
                  // copies them.
                  haveFetched = true;
                  done({shell::FetchStatus::Success, ""});
              });
}

void AnalyticsService::ActivateFetched(std::function<void(const std::string&)> done) {
    // With nothing new fetched, the active values and the file stay as they are, and done gets the
    // time of the values already in use, which is empty if there have been none.
    if (haveFetched) {
        // Replaces the whole set, so a key the server no longer sends falls back to its default.
        active = fetched;
        activeFetchTime = fetchedTime;
        haveFetched = false;
        WriteJsonFile(settings.dataDir / kActiveValuesFile,
                      {{"values", active}, {"fetchTime", activeFetchTime}});
    }
    app.Posts().Post(life.Token(),
                     [done = std::move(done), time = activeFetchTime] { done(time); });
}

std::optional<std::string> AnalyticsService::RemoteValue(const std::string& key) const {
    // An active value hides a default of the same key, even when it is an empty string.
    if (auto it = active.find(key); it != active.end()) return it->second;
    if (auto it = defaults.find(key); it != defaults.end()) return it->second;
    return std::nullopt;
}

}  // namespace profile
