// The web API's HTTP client against loopback sockets of the test's own: a server that
// accepts and never answers, a port with nothing listening, and a one-shot answer.

#include "profile/http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

using profile::HttpClient;
using profile::HttpResponse;

// A loopback listener; `answer` (when given) is written to the first connection after
// its request arrives; without it the connection is held open, silent.
class Listener {
public:
    // The address is zeroed, so the port is 0 and the system picks a free one; getsockname then
    // reads it back for Url. Listening starts before the thread does, so a client can connect as
    // soon as the constructor returns, even if accept has not been reached.
    explicit Listener(std::optional<std::string> answer = std::nullopt) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 4);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        // The answer is captured by copy because the thread outlives the constructor's parameter.
        thread = std::thread([this, answer] {
            int c = accept(fd, nullptr, nullptr);
            // accept fails when the destructor shuts the listener down before anyone has
            // connected; the thread then just ends.
            if (c < 0) return;
            char buf[4096];
            ssize_t n = read(c, buf, sizeof buf);
            if (n > 0) request.assign(buf, static_cast<size_t>(n));
            if (answer) {
                ssize_t w = write(c, answer->data(), answer->size());
                (void)w;
                close(c);
            } else {
                // Keeping the descriptor open makes the client see silence. Closing it here would
                // end the request at once instead of letting it run into its time limit.
                held = c;
            }
        });
    }
    ~Listener() {
        // On Linux the shutdown wakes a thread blocked in accept; without it the join could wait
        // forever. held is read only after the join, because the thread writes it.
        shutdown(fd, SHUT_RDWR);
        close(fd);
        thread.join();
        if (held >= 0) close(held);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    int fd = -1, held = -1;
    int port = 0;
    // Written by the thread before it sends the answer, so a test should read it only once the
    // response has arrived.
    std::string request;
    std::thread thread;
};

// Drains the queue until the answer arrived or the limit passed.
std::optional<HttpResponse> Await(platform::PostQueue& posts, std::optional<HttpResponse>& got,
                                  double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The callbacks run inside Drain, on the test's own thread, so got needs no lock. When the
    // limit passes, the result is still empty and the caller's ASSERT_TRUE fails.
    while (!got && std::chrono::steady_clock::now() < end) {
        posts.Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return got;
}

TEST(HttpClientTest, ARequestThatNeverGetsAnAnswerFailsAtItsTimeOut) {
    // Declared first and so destroyed last: the silent connection stays open until the client is
    // gone.
    Listener silent;
    platform::PostQueue posts;
    platform::Lifetime owner;
    HttpClient client(posts, {0.5, 0.6});
    std::optional<HttpResponse> got;
    auto started = std::chrono::steady_clock::now();
    client.Get(silent.Url("/hanvel/get_info.php?dev=A"), owner.Token(),
               [&](const HttpResponse& r) { got = r; });
    ASSERT_TRUE(Await(posts, got, 5)) << "the request ended by itself";
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_FALSE(got->transportOk);
    EXPECT_FALSE(got->Ok());
    // The lower bound shows that the request waited and did not fail at once; the upper one leaves
    // room for a slow machine.
    EXPECT_GE(took, 0.5);
    EXPECT_LT(took, 3);
}

TEST(HttpClientTest, NothingListeningIsAFailedRequest) {
    platform::PostQueue posts;
    platform::Lifetime owner;
    HttpClient client(posts);
    std::optional<HttpResponse> got;
    client.Get("http://127.0.0.1:1/hanvel/x", owner.Token(),
               [&](const HttpResponse& r) { got = r; });
    ASSERT_TRUE(Await(posts, got, 5));
    EXPECT_FALSE(got->transportOk);
    EXPECT_FALSE(got->error.empty());
}

// A status line to send, the code it must be read as, and whether Ok() accepts it. transportOk is
// expected to be true in each case, since even a 401 or 500 is a complete answer.
struct StatusCase {
    const char* statusLine;
    long status;
    bool ok;
};

class HttpStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(HttpStatusTest, OnlyA2xxAnswerIsASuccessAndTheFormArrivesEncoded) {
    std::string body = "{\"updated\": \"1\"}";
    Listener server(std::string("HTTP/1.1 ") + GetParam().statusLine + "\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    platform::PostQueue posts;
    platform::Lifetime owner;
    HttpClient client(posts);
    std::optional<HttpResponse> got;
    client.PostForm(server.Url("/hanvel/update_pinfo.php"),
                    {{"pid", "100001"}, {"name", "Li Wei&x=1"}}, owner.Token(),
                    [&](const HttpResponse& r) { got = r; });
    ASSERT_TRUE(Await(posts, got, 5));
    EXPECT_TRUE(got->transportOk);
    EXPECT_EQ(got->status, GetParam().status);
    EXPECT_EQ(got->Ok(), GetParam().ok);
    EXPECT_EQ(got->body, body);
    EXPECT_NE(server.request.find("POST /hanvel/update_pinfo.php HTTP/1.1"), std::string::npos);
    // The space becomes %20, & becomes %26 and = becomes %3D. Left as they are, the last two would
    // split the name into a second field x.
    EXPECT_NE(server.request.find("pid=100001&name=Li%20Wei%26x%3D1"), std::string::npos)
        << server.request;
    ASSERT_EQ(client.Requests().size(), 1u);
    // The client's own record keeps the path without scheme, host and port.
    EXPECT_EQ(client.Requests()[0].method, "POST");
    EXPECT_EQ(client.Requests()[0].path, "/hanvel/update_pinfo.php");
}

INSTANTIATE_TEST_SUITE_P(Statuses, HttpStatusTest,
                         ::testing::Values(StatusCase{"200 OK", 200, true},
                                           StatusCase{"401 Unauthorized", 401, false},
                                           StatusCase{"500 Internal Server Error", 500, false}));

TEST(HttpClientTest, AnAnswerForAnOwnerThatIsGoneIsDropped) {
    Listener server(
        std::string("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nConnection: close\r\n\r\n1"));
    platform::PostQueue posts;
    bool ran = false;
    {
        HttpClient client(posts);
        auto owner = std::make_unique<platform::Lifetime>();
        client.Get(server.Url("/hanvel/x"), owner->Token(),
                   [&](const HttpResponse&) { ran = true; });
        // The owner ends before anything is drained, so the answer can reach the queue but its
        // callback must not run.
        owner.reset();
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // Waits for the queue to fill without draining it. Otherwise ran could stay false merely
        // because no answer had come yet.
        while (posts.Size() == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(posts.Size(), 1u);
    }
    // The client is gone too by now, so the queued answer has to cope without it.
    posts.Drain();
    EXPECT_FALSE(ran);
}

TEST(HttpClientTest, ClosingTheClientAbortsARequestThatHangs) {
    Listener silent;
    platform::PostQueue posts;
    platform::Lifetime owner;
    auto started = std::chrono::steady_clock::now();
    {
        // With limits of 30 and 60 seconds, a destructor that waited for the time-out would break
        // the 5-second bound below. The short sleep lets the request get under way first.
        HttpClient client(posts, {30, 60});
        client.Get(silent.Url("/hanvel/x"), owner.Token(), [](const HttpResponse&) {});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(took, 5) << "the app's exit does not wait for the web API";
}

TEST(HttpClientTest, PathOfKeepsThePathAndQuery) {
    EXPECT_EQ(HttpClient::PathOf("http://127.0.0.1:9980/hanvel/get_info.php?dev=A&ver=39&lan=sc"),
              "/hanvel/get_info.php?dev=A&ver=39&lan=sc");
    // The colons inside the brackets belong to the IPv6 host and must not disturb the search for
    // the path. An address without a path, as in the last check, gives "/".
    EXPECT_EQ(HttpClient::PathOf("https://[::1]:9980/hanvel/photo/1_2.png"),
              "/hanvel/photo/1_2.png");
    EXPECT_EQ(HttpClient::PathOf("http://host"), "/");
}

}  // namespace
