#pragma once
// A real `hanvel --headless --script -` process: the test writes script lines to its
// standard input and reads the JSON lines its `dump` prints.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/test_server.h"

namespace testing_support {

class HeadlessClient {
public:
    // dataDir holds the installation (save file, its key, settings.json).
    // wrapper: a command the client runs under (for example a private network namespace).
    // dailyReminder: the main menu opens the daily reward by itself after the login, as for
    // a player; off by default, so tests of other pages start on the bare main menu.
    HeadlessClient(const std::string& dataDir, const std::string& server,
                   std::vector<std::string> extra = {}, std::vector<std::string> wrapper = {},
                   bool dailyReminder = false)
        : errPath_(dataDir + "/client-stderr.txt") {
        signal(SIGPIPE, SIG_IGN);  // a client that has exited must not take the test with it
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        std::vector<std::string> argv = {std::string(HANVEL_BIN_DIR) + "/hanvel",
                                         "--headless",
                                         "--seed",
                                         "7",
                                         "--data-dir",
                                         dataDir,
                                         "--script",
                                         "-"};
        if (!server.empty()) argv.insert(argv.end(), {"--server", server});
        if (!dailyReminder) argv.push_back("--no-daily-reminder");
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.insert(argv.begin(), wrapper.begin(), wrapper.end());
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(err, 2);
            close(in[1]);
            close(out[0]);
            setenv("LANG", "en_US.UTF-8", 1);
            setenv("LC_ALL", "en_US.UTF-8", 1);
            std::vector<char*> cargv;
            for (auto& a : argv) cargv.push_back(a.data());
            cargv.push_back(nullptr);
            execvp(cargv[0], cargv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    ~HeadlessClient() {
        if (stdin_ >= 0) close(stdin_);
        if (pid_ > 0) {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (std::chrono::steady_clock::now() < deadline)
                if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                } else {
                    usleep(10000);
                }
            if (pid_ > 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
        if (stdout_ >= 0) close(stdout_);
    }

    void Send(const std::string& lines) {
        std::string text = lines + "\n";
        ssize_t n = write(stdin_, text.data(), text.size());
        (void)n;
    }

    // Runs `dump` and returns its JSON; nothing when the client printed none in time.
    std::optional<nlohmann::json> Dump(int timeoutMs = 20000) {
        Send("dump");
        return ReadJson(timeoutMs);
    }

    // wait-until KEY VALUE SECONDS, then dump.
    std::optional<nlohmann::json> WaitUntil(const std::string& key, const std::string& value,
                                            int seconds = 15) {
        Send("wait-until " + key + " " + value + " " + std::to_string(seconds));
        return Dump((seconds + 10) * 1000);
    }

    std::optional<nlohmann::json> ReadJson(int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            std::size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                auto j = nlohmann::json::parse(line, nullptr, false);
                if (!j.is_discarded()) return j;
                continue;
            }
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count());
            if (left <= 0) return std::nullopt;
            pollfd p{stdout_, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) continue;
            char buf[65536];
            ssize_t n = read(stdout_, buf, sizeof buf);
            if (n <= 0) return std::nullopt;
            buffer_.append(buf, static_cast<std::size_t>(n));
        }
    }

    // Sends quit and returns the exit code.
    int Quit() {
        Send("quit");
        close(stdin_);
        stdin_ = -1;
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Ends the process at once (SIGKILL), as a crash or a phone switched off would.
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    std::string Stderr() const { return ReadFile(errPath_); }

private:
    std::string errPath_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::string buffer_;
};

}  // namespace testing_support
