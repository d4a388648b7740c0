/*
 * Runs an X server as a child process whose life is tied to one object: the constructor starts it
 * and the destructor ends it. The child gets the write end of a pipe, and the constructor waits on
 * the other end for the display number or the deadline. A start that fails leaves Display() empty
 * and a reason in Why().
 */
#pragma once
// A private X server for window tests: Xvfb on a display number it picks itself
// (-displayfd), started and stopped by the test, bounded in time.
//
//   testing_support::Xvfb x;
//   if (!x.Installed()) GTEST_SKIP() << x.Why();   // the only reason to skip
//   ASSERT_TRUE(x.Available()) << x.Why();
//   setenv("DISPLAY", x.Display().c_str(), 1);

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

extern char** environ;

namespace testing_support {

class Xvfb {
public:
    static constexpr const char* kBinary = "/usr/bin/Xvfb";
    static constexpr int kStartTimeoutMs = 10000;

    explicit Xvfb(const std::string& screen = "1280x1400x24") {
        if (!std::filesystem::exists(kBinary)) {
            why = std::string("Xvfb is not installed (") + kBinary + ")";
            return;
        }
        installed = true;
        int fds[2];
        if (pipe(fds) != 0) {
            why = "pipe failed";
            return;
        }
        // The child inherits this descriptor under the same number, since pipe() does not set
        // close-on-exec, so the number can go on its command line.
        std::string fd = std::to_string(fds[1]);
        const char* argv[] = {kBinary,        "-displayfd", fd.c_str(), "-screen",  "0",
                              screen.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawn(&pid, kBinary, &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's copy closed, the child's exit ends the pipe: read() then returns 0 and
        // the loop stops at once instead of waiting out the deadline.
        close(fds[1]);
        if (rc != 0) {
            pid = -1;
            close(fds[0]);
            why = "cannot start Xvfb";
            return;
        }
        // Xvfb writes the display number and a newline once it accepts connections.
        std::string number;
        auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            // A timeout of 100 ms and an interrupted poll() both go back to the deadline check.
            if (poll(&p, 1, 100) <= 0) continue;
            char c;
            if (read(fds[0], &c, 1) != 1) break;
            if (c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            why = "Xvfb did not report a display";
            Stop();
            return;
        }
        display = ":" + number;
    }
    ~Xvfb() { Stop(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool Installed() const { return installed; }
    bool Available() const { return !display.empty(); }
    const std::string& Why() const { return why; }
    const std::string& Display() const { return display; }

private:
    void Stop() {
        // Covers a server never started or already reaped; kill() with -1 would signal every
        // process the user may reach.
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        // Up to 50 waits of 20 ms, about one second, before SIGKILL. waitpid() also reaps the
        // child, so no zombie stays.
        for (int i = 0; i < 50; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return;
            }
            usleep(20000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    pid_t pid = -1;
    bool installed = false;
    std::string display;
    std::string why;
};

}  // namespace testing_support
