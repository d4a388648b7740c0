/*
 * Gives a test a line-based, single-threaded conversation with a child process over three pipes.
 * Nothing reads in the background: ReadLine and Wait pull standard output into one shared buffer
 * and collect standard error on the way, so the child's output moves only while one of them runs.
 * A test typically sends lines and reads replies, then closes the input, waits for the exit code
 * and takes what is left in the buffer. The destructor kills and reaps a child that Wait has not
 * already collected.
 */
#pragma once
// Runs the real `hanvel` binary as a child process with pipes on its standard input and
// output, for the scripted end-to-end tests and the random-play soak.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace match_e2e {

class HanvelProcess {
public:
    // Starts `binary args...`; Started() tells whether the fork and exec worked.
    HanvelProcess(const std::string& binary, const std::vector<std::string>& args) {
        int in[2], out[2], err[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return;
        pid = ::fork();
        if (pid < 0) return;
        if (pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            // The child must drop its copy of in[1] too, or its own open write end would keep it
            // from seeing end of input.
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(binary.c_str()));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(binary.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        // The parent no longer holds a write end of either output pipe, so its reads can reach end
        // of file.
        toChild = in[1];
        fromChild = out[0];
        errFromChild = err[0];
    }
    ~HanvelProcess() {
        CloseInput();
        // Once Wait has reaped the child, its pid may belong to another process, so it must not be
        // signalled.
        if (pid > 0 && !exited) {
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        for (int fd : {fromChild, errFromChild})
            if (fd >= 0) ::close(fd);
    }
    HanvelProcess(const HanvelProcess&) = delete;
    HanvelProcess& operator=(const HanvelProcess&) = delete;

    // Turns false after CloseInput; a failed exec shows up as exit code 127 from Wait.
    bool Started() const { return pid > 0 && toChild >= 0; }

    bool Send(const std::string& line) {
        std::string data = line + "\n";
        const char* p = data.data();
        std::size_t left = data.size();
        // A pipe may accept only part of the data, so the rest is retried from where it stopped.
        while (left > 0) {
            ssize_t n = ::write(toChild, p, left);
            if (n <= 0) return false;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        return true;
    }
    void CloseInput() {
        if (toChild >= 0) ::close(toChild);
        toChild = -1;
    }

    // The next line of standard output, or nothing at end of output or after `timeout`.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // Buffered lines are served before the deadline is checked, so even a zero timeout
            // returns them.
            if (auto nl = buffer.find('\n'); nl != std::string::npos) {
                std::string line = buffer.substr(0, nl);
                buffer.erase(0, nl + 1);
                return line;
            }
            // An unterminated last line still counts: "a\nb" yields "a", "b", then nothing.
            if (eof) {
                if (buffer.empty()) return std::nullopt;
                std::string line;
                line.swap(buffer);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            DrainStderr();
            pollfd fd{fromChild, POLLIN, 0};
            // Waits at most 100 ms at a time so standard error keeps being drained; a 250 ms
            // timeout polls for about 100, 100 and 50.
            if (::poll(&fd, 1, static_cast<int>(std::min<long>(left.count(), 100))) <= 0) continue;
            char chunk[65536];
            ssize_t n = ::read(fromChild, chunk, sizeof chunk);
            if (n <= 0)
                eof = true;
            else
                buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Waits for the process to end; its exit code, or -1 when it was killed or timed out.
    int Wait(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            DrainStderr();
            // Keep reading standard output so the child never blocks on a full pipe.
            pollfd fd{fromChild, POLLIN, 0};
            if (!eof && ::poll(&fd, 1, 10) > 0) {
                char chunk[65536];
                ssize_t n = ::read(fromChild, chunk, sizeof chunk);
                if (n <= 0)
                    eof = true;
                else
                    buffer.append(chunk, static_cast<std::size_t>(n));
            }
            int status = 0;
            pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                exited = true;
                DrainStderr();
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            // At end of output the poll above is skipped, so this pause keeps the loop from
            // spinning.
            if (eof) ::usleep(2000);
        }
        // The child is still running after a timeout, and Wait may be called again.
        return -1;
    }

    // Everything the process has written to standard output and not yet read as lines.
    std::string RestOfOutput() {
        while (auto line = ReadLine(std::chrono::milliseconds(0))) rest += *line + "\n";
        // The zero timeout gives up before polling, so this gathers only what earlier calls
        // buffered.
        return rest;
    }
    const std::string& Stderr() const { return errText; }

private:
    void DrainStderr() {
        if (errFromChild < 0) return;
        for (;;) {
            pollfd fd{errFromChild, POLLIN, 0};
            if (::poll(&fd, 1, 0) <= 0) return;
            char chunk[8192];
            ssize_t n = ::read(errFromChild, chunk, sizeof chunk);
            if (n <= 0) {
                ::close(errFromChild);
                errFromChild = -1;
                return;
            }
            // Past 1 MiB the text is discarded but still read, so the child cannot block on a full
            // pipe.
            if (errText.size() < (1u << 20)) errText.append(chunk, static_cast<std::size_t>(n));
        }
    }

    pid_t pid = -1;
    int toChild = -1, fromChild = -1, errFromChild = -1;
    bool eof = false, exited = false;
    std::string buffer, rest, errText;
};

}  // namespace match_e2e
