#pragma once
// HttpClient: the client's HTTP requests to the web API, through libcurl on one worker
// thread, so no request ever blocks a frame. Each answer is posted back to the main thread
// (Application::Posts) and runs there only while its owner lives.
//
// Every request has time-outs of its own (connecting, and the whole exchange), so a server
// that never answers ends as a failed request instead of a page waiting for ever. Requests
// run one after another in the order they were made; closing the client aborts the one
// running and drops the rest.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/lifetime.h"
#include "platform/post_queue.h"

namespace profile {

struct HttpResponse {
    bool transportOk = false;  // an answer arrived (any status)
    long status = 0;           // HTTP status; 0 without an answer
    std::string body;
    std::string error;  // why there was no answer, or the status line's meaning
    bool Ok() const { return transportOk && status >= 200 && status < 300; }
};

using HttpFields = std::vector<std::pair<std::string, std::string>>;

// The file part of a multipart form.
struct HttpFile {
    std::string field;     // the form field's name ("photo")
    std::string fileName;  // as sent ("123_7.png")
    std::string type;      // "image/png"
    std::vector<std::uint8_t> bytes;
};

struct HttpTimeouts {
    double connectSeconds = 5;
    double totalSeconds = 15;
};

class HttpClient {
public:
    using Callback = std::function<void(const HttpResponse&)>;

    // A request as it was asked: "GET" or "POST" and the address's path with its query.
    struct Record {
        std::string method;
        std::string path;
    };

    explicit HttpClient(platform::PostQueue& posts, HttpTimeouts timeouts = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Main thread. The callback runs on the main thread if owner is still alive then.
    void Get(const std::string& url, platform::LifeToken owner, Callback done);
    void PostForm(const std::string& url, const HttpFields& fields, platform::LifeToken owner,
                  Callback done);
    // A multipart form: the fields, then the file.
    void PostMultipart(const std::string& url, const HttpFields& fields, HttpFile file,
                       platform::LifeToken owner, Callback done);
    // A GET whose answer may hold at most maxBodyBytes: a longer one is cut off and ends
    // as a failed request (a download from outside never fills the memory).
    void GetBounded(const std::string& url, std::size_t maxBodyBytes, platform::LifeToken owner,
                    Callback done);
    // A body of the given type ("application/json", ...).
    void PostBody(const std::string& url, const std::string& contentType, std::string body,
                  platform::LifeToken owner, Callback done);

    // Main thread: every request made since the client was built, oldest first.
    const std::vector<Record>& Requests() const { return requests; }

    // The path and query of an address ("http://h:1/a/b?c" -> "/a/b?c").
    static std::string PathOf(const std::string& url);
    // Form encoding of fields ("a=1&b=x%20y").
    static std::string EncodeForm(const HttpFields& fields);

    // CA certificates to trust for https (PEM file); empty: the system's.
    std::string caFile;

private:
    struct Job {
        std::string method, url, body;
        std::string contentType;  // empty: form encoding
        platform::LifeToken owner;
        Callback done;
        std::size_t maxBodyBytes = 0;  // 0: no bound
        bool multipart = false;        // body unused; fields and file make the form
        HttpFields fields;
        HttpFile file;
    };
    static Job MakeJob(std::string method, std::string url, std::string body,
                       platform::LifeToken owner, Callback done);
    void Enqueue(Job job);
    void Work();
    HttpResponse Perform(const Job& job);

    platform::PostQueue& posts;
    HttpTimeouts timeouts;
    std::vector<Record> requests;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    bool stopping = false;
    std::atomic<bool> aborting{false};  // read by libcurl's progress calls
    std::thread worker;
};

}  // namespace profile
