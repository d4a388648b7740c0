#pragma once
// Runs the real `hanvel` binary of the build with arguments and a script on its standard
// input, or as a live child whose standard input and output the test drives line by line.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/localization.h"

namespace app_test {

inline std::string HanvelPath() {
    return std::string(HANVEL_BIN_DIR) + "/hanvel";
}

struct RunResult {
    int exitCode = -1;  // -1: killed (did not finish in time)
    std::string out;
    std::string err;
    std::vector<std::string> OutLines() const {
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < out.size()) {
            std::size_t end = out.find('\n', at);
            if (end == std::string::npos) end = out.size();
            lines.push_back(out.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }
    // The script's dump lines, parsed.
    std::vector<nlohmann::json> Dumps() const {
        std::vector<nlohmann::json> dumps;
        for (const std::string& line : OutLines())
            if (!line.empty()) dumps.push_back(nlohmann::json::parse(line));
        return dumps;
    }
};

// A label's text as one line: dialog messages wrap to their width, at a space.
inline std::string Unwrapped(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

// The English text of a key in the table the binary reads (the tests run it in English).
inline std::string EnglishText(const char* key) {
    static platform::Localization table = [] {
        platform::Localization t;
        t.LoadTable(std::string(HANVEL_BIN_DIR) + "/../assets/localization.tsv");
        return t;
    }();
    if (!table.HasKey(key)) ADD_FAILURE() << "the table has no key " << key;
    return table.Text(key, "English");
}

// A child process of hanvel with pipes on its three standard streams.
class HanvelProcess {
public:
    explicit HanvelProcess(const std::vector<std::string>& args) {
        int in[2], out[2], err[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
            setenv("LANG", "en_US.UTF-8", 1);
            unsetenv("LC_ALL");
            unsetenv("LC_MESSAGES");
            std::vector<std::string> all{HanvelPath()};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        stdinFd = in[1];
        stdoutFd = out[0];
        stderrFd = err[0];
    }
    ~HanvelProcess() {
        CloseInput();
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (stdoutFd >= 0) close(stdoutFd);
        if (stderrFd >= 0) close(stderrFd);
    }
    HanvelProcess(const HanvelProcess&) = delete;
    HanvelProcess& operator=(const HanvelProcess&) = delete;

    bool Started() const { return pid > 0; }
    void Write(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(stdinFd, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
    void CloseInput() {
        if (stdinFd >= 0) close(stdinFd);
        stdinFd = -1;
    }
    // One line of standard output, waiting at most `timeout`.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            std::size_t nl = outBuffer.find('\n');
            if (nl != std::string::npos) {
                std::string line = outBuffer.substr(0, nl);
                outBuffer.erase(0, nl + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{stdoutFd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char buf[4096];
            ssize_t n = read(stdoutFd, buf, sizeof buf);
            if (n <= 0) return std::nullopt;
            outBuffer.append(buf, static_cast<std::size_t>(n));
        }
    }
    // Reads both outputs to their end and waits for the exit, at most `timeout`.
    RunResult Finish(std::chrono::milliseconds timeout) {
        RunResult r;
        r.out = outBuffer;
        outBuffer.clear();
        CloseInput();
        auto deadline = std::chrono::steady_clock::now() + timeout;
        bool outOpen = true, errOpen = true;
        while ((outOpen || errOpen) && std::chrono::steady_clock::now() < deadline) {
            pollfd p[2] = {{outOpen ? stdoutFd : -1, POLLIN, 0},
                           {errOpen ? stderrFd : -1, POLLIN, 0}};
            if (poll(p, 2, 100) < 0) break;
            char buf[4096];
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
                ssize_t n = read(p[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    (i == 0 ? outOpen : errOpen) = false;
                    continue;
                }
                (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
            }
        }
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return r;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return r;  // still running: the destructor kills it
    }

private:
    pid_t pid = -1;
    bool reaped = false;
    int stdinFd = -1, stdoutFd = -1, stderrFd = -1;
    std::string outBuffer;
};

// Runs hanvel to its end with `script` on standard input ("--script -").
inline RunResult RunHanvel(std::vector<std::string> args, const std::string& script) {
    HanvelProcess p(args);
    if (!p.Started()) return {};
    p.Write(script);
    return p.Finish(std::chrono::seconds(20));
}

}  // namespace app_test
