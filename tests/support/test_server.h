/*
 * TestServer writes merged settings into its folder, forks the server binary and learns the ports
 * by polling the file that receives the server's standard output. RawClient then connects to that
 * port and exchanges frames through the wire codec. A test constructs the server, calls Start and
 * only then reads the ports; Kill or Stop ends the process and collects its exit code, after which
 * Restart can reuse the same ports. The database, settings and log stay in the folder across
 * restarts until the destructor removes it.
 */
#pragma once
// Test support: a real hanvel-server process on a free loopback port with its own
// temporary folder (database, settings, log), and a raw blocking client that
// speaks the wire format directly, for traffic a well-behaved client never sends.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "asio/connect.hpp"
#include "asio/io_context.hpp"
#include "asio/ip/tcp.hpp"
#include "asio/write.hpp"
#include "wire/codec.h"

namespace testing_support {

inline std::string MakeTempDir(const char* tag) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string("hanvel-") + tag + "-XXXXXX"))
            .string();
    // mkdtemp rewrites the X's in place, so it gets a writable copy with its own terminator. An
    // empty result means that no folder was made.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const char* dir = mkdtemp(buf.data());
    return dir ? dir : "";
}

// A missing file reads as an empty string, which lets Start poll for output before the child has
// created the file.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Settings that keep tests quick: the cheapest allowed hashing, a fast admin poll,
// a short resume window. A test passes its own JSON to change any of them.
inline nlohmann::json QuickSettings() {
    return nlohmann::json::parse(R"({
        "account": {"hashOpsLimit": 1, "hashMemLimit": 8192},
        "adminPollSeconds": 0.1,
        "limits": {"reconnectSeconds": 2},
        "web": {"httpPort": 0}
    })");
}

// Runs a program with arguments; returns its exit code and its output (standard
// output and error together).
inline int RunCommand(const std::string& program, const std::vector<std::string>& args,
                      std::string* output = nullptr) {
    std::string cmd = program;
    // Single quotes keep spaces and shell characters in an argument intact, so an argument must
    // not contain a single quote itself.
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    int status = p ? pclose(p) : -1;
    if (output) *output = out;
    // The result is -1 when the shell could not be started or did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a tool of the build with arguments.
inline int RunTool(const std::string& tool, const std::vector<std::string>& args,
                   std::string* output = nullptr) {
    return RunCommand(std::string(HANVEL_BIN_DIR) + "/" + tool, args, output);
}

class TestServer {
public:
    explicit TestServer(nlohmann::json overrides = nlohmann::json::object(),
                        std::vector<std::string> args = {})
        : dir_(MakeTempDir("server")), args_(std::move(args)) {
        nlohmann::json config = QuickSettings();
        // Nested objects merge key by key: an override of {"limits": {"reconnectSeconds": 5}}
        // changes that one value and leaves the account settings alone. A null value removes its
        // key.
        config.merge_patch(overrides);
        std::ofstream(ConfigPath()) << config.dump(2);
    }
    ~TestServer() {
        // Stop waits for the process to end, so the server is gone before its folder is removed.
        Stop();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    const std::string& Dir() const { return dir_; }
    std::string DbPath() const { return dir_ + "/hanvel.db"; }
    std::string ConfigPath() const { return dir_ + "/config.json"; }
    std::string LogPath() const { return dir_ + "/server.log"; }
    std::string Log() const { return ReadFile(LogPath()); }
    uint16_t Port() const { return port_; }
    uint16_t HttpPort() const { return httpPort_; }
    pid_t Pid() const { return pid_; }

    // Starts the binary and waits for its "listening PORT" line.
    bool Start() {
        std::string outPath = dir_ + "/stdout.txt";
        // Output left from an earlier run would satisfy the wait below at once, with the old
        // ports.
        std::filesystem::remove(outPath);
        // Both port arguments are 0 on a first start and the earlier numbers after Restart.
        std::vector<std::string> argv = {std::string(HANVEL_BIN_DIR) + "/hanvel-server",
                                         "--port",
                                         std::to_string(reusePort_),
                                         "--http-port",
                                         std::to_string(reuseHttpPort_),
                                         "--db",
                                         DbPath(),
                                         "--config",
                                         ConfigPath()};
        argv.insert(argv.end(), args_.begin(), args_.end());
        pid_ = fork();
        if (pid_ == 0) {
            int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // The log is opened for appending, so after a restart Log() still holds the text of
            // the earlier runs, while the standard output file starts empty.
            int err = open(LogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> cargv;
            for (auto& a : argv) cargv.push_back(a.data());
            cargv.push_back(nullptr);
            execv(cargv[0], cargv.data());
            // Reached only when execv fails. _exit skips the exit handlers and stream flushing
            // that the child inherited from the test process.
            _exit(127);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string out = ReadFile(outPath);
            // "listening PORT" and "http PORT", written together.
            auto http = out.find("\nhttp ");
            // The newline after the http line shows that its number is complete. With "listening
            // 4100\nhttp 4101\n", http is 14, so the ports are read from offsets 10 and 20.
            if (out.rfind("listening ", 0) == 0 && http != std::string::npos &&
                out.find('\n', http + 1) != std::string::npos) {
                port_ = static_cast<uint16_t>(std::stoi(out.substr(10)));
                httpPort_ = static_cast<uint16_t>(std::stoi(out.substr(http + 6)));
                return true;
            }
            int status = 0;
            // The server ended before announcing its ports. Its exit code is kept for ExitCode(),
            // and clearing pid_ stops a later Signal from waiting for a process already collected.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // On a timeout the process may still be running; pid_ is kept so that Stop or the
        // destructor can end it.
        return false;
    }

    // Restart on the same port (after Kill), so clients find it where it was.
    bool Restart() {
        // Start overwrites pid_, so the earlier process must have been ended first. The port
        // fields survive Kill and Stop, which is what makes them available here.
        reusePort_ = port_;
        reuseHttpPort_ = httpPort_;
        return Start();
    }

    void Kill() { Signal(SIGKILL); }
    void Stop() { Signal(SIGTERM); }
    int ExitCode() const { return exitCode_; }

    // Runs "hanvel-server admin --db DB ARGS..." and returns its exit code.
    int Admin(const std::vector<std::string>& args, std::string* output = nullptr) const {
        std::vector<std::string> all{"admin", "--db", DbPath()};
        all.insert(all.end(), args.begin(), args.end());
        return RunTool("hanvel-server", all, output);
    }

private:
    void Signal(int sig) {
        // Makes a repeated Stop harmless, and keeps kill() from being called with -1, which would
        // signal every process the user may signal.
        if (pid_ <= 0) return;
        kill(pid_, sig);
        int status = 0;
        // Waits without a time limit, so the process is gone when Kill or Stop returns. One ended
        // by the signal itself gives an exit code of -1.
        waitpid(pid_, &status, 0);
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
    }

    std::string dir_;
    std::vector<std::string> args_;
    pid_t pid_ = -1;
    uint16_t port_ = 0;
    uint16_t httpPort_ = 0;
    uint16_t reusePort_ = 0;
    uint16_t reuseHttpPort_ = 0;
    int exitCode_ = -1;
};

// A blocking client over a plain socket.
class RawClient {
public:
    enum class Result { Got, Timeout, Closed };

    // A failed connection does not throw; it shows in Connected().
    explicit RawClient(uint16_t port) : socket_(io_) {
        asio::error_code ec;
        socket_.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
        connected_ = !ec;
    }
    bool Connected() const { return connected_; }
    int NativeHandle() { return socket_.native_handle(); }

    void SendBytes(const std::string& bytes) {
        asio::error_code ec;
        // A write error is dropped here; a lost connection shows up as Closed from Receive.
        asio::write(socket_, asio::buffer(bytes), ec);
    }
    void Send(wire::MessageKind kind, const wire::Object& body) {
        std::string frame;
        wire::EncodeFrame(kind, body, frame);
        SendBytes(frame);
    }

    Result Receive(wire::Message& out, int timeoutMs = 3000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // The parser is asked before the socket. When one read brings two frames, the second
            // call returns the second frame without reading again, and frames received before a
            // close are still delivered before Closed.
            auto st = parser_.Next(out);
            if (st == wire::FrameParser::Status::Ready) return Result::Got;
            if (st == wire::FrameParser::Status::Error || closed_) return Result::Closed;
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count());
            if (left <= 0) return Result::Timeout;
            pollfd p{socket_.native_handle(), POLLIN, 0};
            // A timeout and an interrupted poll both go round again, where the remaining time
            // decides.
            if (poll(&p, 1, left) <= 0) continue;
            char buf[8192];
            ssize_t n = recv(socket_.native_handle(), buf, sizeof buf, 0);
            if (n <= 0) {
                closed_ = true;
                continue;
            }
            parser_.Feed(buf, static_cast<size_t>(n));
        }
    }

    // The next message of this kind, skipping others; nothing on timeout or close.
    std::optional<wire::Message> WaitFor(wire::MessageKind kind, int timeoutMs = 3000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count());
            if (left <= 0) return std::nullopt;
            wire::Message m;
            // Passing only the time left keeps a stream of other messages from extending the wait.
            auto r = Receive(m, left);
            if (r != Result::Got) return std::nullopt;
            if (m.kind == kind) return m;
            // Kept for the test to inspect; a later WaitFor does not search this list, so a
            // message passed over here will not satisfy it.
            skipped.push_back(std::move(m));
        }
    }

    // True when the server closed the connection (after whatever it sent last).
    bool WaitClosed(int timeoutMs = 3000, std::string* disconnectReason = nullptr) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count());
            if (left <= 0) return false;
            wire::Message m;
            auto r = Receive(m, left);
            // Receive also reports Closed when the parser meets a malformed stream, so that counts
            // as closed here too.
            if (r == Result::Closed) return true;
            if (r == Result::Timeout) return false;
            // Reading goes on until the close itself; messages met on the way are dropped and do
            // not enter skipped.
            if (m.kind == wire::MessageKind::Disconnect && disconnectReason)
                *disconnectReason = m.body.GetUtfStringOr(wire::key::Reason, "");
        }
    }

    // A tiny receive window makes a client that stops reading back the server's
    // output up quickly.
    void SetReceiveBuffer(int bytes) {
        setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    }

    // No protocol message is sent first, so the server sees only the connection ending.
    void Abort() {
        asio::error_code ec;
        socket_.close(ec);
    }

    wire::Message LoginMessage(const std::string& user, const std::string& secret) {
        wire::Message m;
        m.kind = wire::MessageKind::Login;
        wire::Object params;
        // The caller's secret travels in the params object, while the Password field holds a
        // constant.
        params.PutUtfString("pwd", secret);
        params.PutInt("vi", 1);
        params.PutUtfString("rd", "A");
        m.body.PutUtfString(wire::key::UserName, user)
            .PutUtfString(wire::key::Password, "1")
            .PutUtfString(wire::key::Zone, "Hanvel")
            .PutObject(wire::key::Params, params);
        return m;
    }

    // Logs in and returns the LoginOk or LoginError message.
    std::optional<wire::Message> Login(const std::string& user, const std::string& secret) {
        wire::Message m = LoginMessage(user, secret);
        Send(m.kind, m.body);
        // Takes up to 20 messages with 5 seconds for each, so at most about 100 seconds in all.
        // Other kinds are discarded, not added to skipped.
        for (int i = 0; i < 20; ++i) {
            wire::Message r;
            if (Receive(r, 5000) != Result::Got) return std::nullopt;
            if (r.kind == wire::MessageKind::LoginOk || r.kind == wire::MessageKind::LoginError)
                return r;
        }
        return std::nullopt;
    }

    std::vector<wire::Message> skipped;

private:
    // Declared before the socket, so it is built first and destroyed last. It is never run,
    // because every call here is synchronous.
    asio::io_context io_;
    asio::ip::tcp::socket socket_;
    wire::FrameParser parser_;
    bool connected_ = false;
    bool closed_ = false;
};

}  // namespace testing_support
