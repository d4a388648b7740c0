/*
 * Calls on the main thread turn a request into a Job, record it and queue it. A single worker
 * thread takes jobs from the front, runs them as blocking libcurl transfers and hands the answers
 * to the post queue, which runs the callbacks. The mutex guards queue and stopping; aborting is
 * atomic because libcurl's progress call reads it in mid-transfer without the lock. The worker
 * reads caFile without a lock too, so it has to be set before the first request.
 */
#include "profile/http_client.h"

#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <cctype>

namespace profile {

namespace {

// Shared by all clients in the process, since libcurl's global set-up must run once, before other
// libcurl use.
std::once_flag curlInit;

struct Sink {
    std::string* body;
    std::size_t maxBytes;  // 0: no bound
};

// Returning less than it was given makes libcurl end the transfer with a write error.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    Sink& sink = *static_cast<Sink*>(user);
    // The bound is tested before the append, so the body does not grow past it. With maxBytes 10
    // and 8 bytes held, a chunk of 2 fits exactly, while a chunk of 3 makes 11 and ends the
    // transfer.
    if (sink.maxBytes && sink.body->size() + size * count > sink.maxBytes) return 0;
    sink.body->append(data, size * count);
    return size * count;
}

// Aborts the transfer when the client closes (a non-zero answer stops libcurl).
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // libcurl calls this about once a second even when no data moves, so a silent server does not
    // hold up closing until the time-out.
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

}  // namespace

HttpClient::HttpClient(platform::PostQueue& posts, HttpTimeouts timeouts)
    : posts(posts), timeouts(timeouts) {
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Started last, when libcurl is ready and the members Work uses are built.
    worker = std::thread([this] { Work(); });
}

// stopping is set under the mutex so the worker cannot miss it between testing its condition and
// falling asleep. aborting then ends a running transfer, and join keeps the members alive until
// the worker is done. The aborted request still posts its failed answer, so the post queue must
// outlive the client.
HttpClient::~HttpClient() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        queue.clear();
    }
    aborting = true;
    wake.notify_all();
    worker.join();
}

std::string HttpClient::PathOf(const std::string& url) {
    std::size_t scheme = url.find("://");
    std::size_t start = scheme == std::string::npos ? 0 : url.find('/', scheme + 3);
    return start == std::string::npos ? "/" : url.substr(start);
}

std::string HttpClient::EncodeForm(const HttpFields& fields) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const auto& [key, value] : fields) {
        if (!out.empty()) out += '&';
        for (const std::string* part : {&key, &value}) {
            // Bytes are read as unsigned, because isalnum and the kHex index need values from 0 to
            // 255. A UTF-8 letter is escaped byte by byte: C3 A9 becomes "%C3%A9".
            for (unsigned char c : *part) {
                if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
                    out += static_cast<char>(c);
                } else {
                    out += '%';
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                }
            }
            // Comparing addresses tells the key from the value even when both hold the same text.
            // An empty value still gives "a=".
            if (part == &key) out += '=';
        }
    }
    return out;
}

HttpClient::Job HttpClient::MakeJob(std::string method, std::string url, std::string body,
                                    platform::LifeToken owner, Callback done) {
    Job job;
    job.method = std::move(method);
    job.url = std::move(url);
    job.body = std::move(body);
    job.owner = std::move(owner);
    job.done = std::move(done);
    return job;
}

void HttpClient::Get(const std::string& url, platform::LifeToken owner, Callback done) {
    Enqueue(MakeJob("GET", url, "", std::move(owner), std::move(done)));
}

void HttpClient::PostForm(const std::string& url, const HttpFields& fields,
                          platform::LifeToken owner, Callback done) {
    Enqueue(MakeJob("POST", url, EncodeForm(fields), std::move(owner), std::move(done)));
}

void HttpClient::PostMultipart(const std::string& url, const HttpFields& fields, HttpFile file,
                               platform::LifeToken owner, Callback done) {
    Job job = MakeJob("POST", url, "", std::move(owner), std::move(done));
    // Makes Perform build the form from fields and file; the empty body is not looked at.
    job.multipart = true;
    job.fields = fields;
    job.file = std::move(file);
    Enqueue(std::move(job));
}

void HttpClient::GetBounded(const std::string& url, std::size_t maxBodyBytes,
                            platform::LifeToken owner, Callback done) {
    Job job = MakeJob("GET", url, "", std::move(owner), std::move(done));
    job.maxBodyBytes = maxBodyBytes;
    Enqueue(std::move(job));
}

void HttpClient::PostBody(const std::string& url, const std::string& contentType, std::string body,
                          platform::LifeToken owner, Callback done) {
    Job job = MakeJob("POST", url, std::move(body), std::move(owner), std::move(done));
    job.contentType = contentType;
    Enqueue(std::move(job));
}

void HttpClient::Enqueue(Job job) {
    // Recorded before the job is moved into the queue. Requests() reads this list without a lock,
    // so the worker must not touch it.
    requests.push_back({job.method, PathOf(job.url)});
    spdlog::debug("web: {} {}", job.method, requests.back().path);
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(job));
    }
    wake.notify_one();
}

void HttpClient::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex);
            // The condition is tested again after every wake-up, and stopping is looked at first,
            // so jobs still queued at closing are not begun.
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping) return;
            job = std::move(queue.front());
            queue.pop_front();
        }
        // Runs outside the lock; otherwise Enqueue would block the main thread for the length of a
        // transfer.
        HttpResponse response = Perform(job);
        if (!response.Ok())
            spdlog::info("web: {} {}: {}", job.method, PathOf(job.url),
                         response.transportOk ? "status " + std::to_string(response.status)
                                              : response.error);
        // A job without a callback is still carried out, and its answer is dropped.
        if (job.done)
            posts.Post(job.owner, [done = std::move(job.done), response = std::move(response)] {
                done(response);
            });
    }
}

HttpResponse HttpClient::Perform(const Job& job) {
    HttpResponse response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.error = "libcurl could not start a request";
        return response;
    }
    char errorText[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed: a 302 comes back as an answer with transportOk set, for which
    // Ok() is false.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which does not go together with threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(timeouts.connectSeconds * 1000));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.totalSeconds * 1000));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    Sink sink{&response.body, job.maxBodyBytes};
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // Without this libcurl skips the progress callback and aborting has no effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &aborting);
    if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_slist* headers = nullptr;
    if (!job.contentType.empty()) {
        headers = curl_slist_append(headers, ("Content-Type: " + job.contentType).c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }
    curl_mime* form = nullptr;
    if (job.multipart) {
        form = curl_mime_init(curl);
        for (const auto& [key, value] : job.fields) {
            curl_mimepart* part = curl_mime_addpart(form);
            curl_mime_name(part, key.c_str());
            // The explicit size keeps zero bytes inside a value; libcurl copies the data into the
            // part.
            curl_mime_data(part, value.data(), value.size());
        }
        curl_mimepart* part = curl_mime_addpart(form);
        curl_mime_name(part, job.file.field.c_str());
        curl_mime_filename(part, job.file.fileName.c_str());
        curl_mime_type(part, job.file.type.c_str());
        curl_mime_data(part, reinterpret_cast<const char*>(job.file.bytes.data()),
                       job.file.bytes.size());
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    } else if (job.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl does not copy this body, so job.body must stay unchanged until the transfer
        // ends. Without a content type of its own the request goes out as
        // "application/x-www-form-urlencoded".
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, job.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(job.body.size()));
    }
    CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        // Any HTTP status counts as an answer here, 404 and 500 included; Ok() sorts them later.
        response.transportOk = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    } else {
        // With a bound set, a write error is taken as Collect refusing a chunk. Otherwise the
        // detailed text is preferred, and libcurl's general one is used when that is empty.
        response.error =
            code == CURLE_WRITE_ERROR && job.maxBodyBytes
                ? "the answer is longer than " + std::to_string(job.maxBodyBytes) + " bytes"
                : (errorText[0] ? errorText : curl_easy_strerror(code));
        // A failed transfer may have delivered part of a body, which must not pass for an answer.
        response.body.clear();
    }
    curl_easy_cleanup(curl);
    // The form and the header list must live until the transfer is over. Both calls accept null,
    // as for a plain GET.
    curl_mime_free(form);
    curl_slist_free_all(headers);
    return response;
}

}  // namespace profile
