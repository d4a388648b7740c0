#pragma once
// The one door from other threads into the main thread: work finished elsewhere (HTTP,
// sockets, analytics) posts a continuation here, and the main loop runs the continuations
// at the start of the next frame, in the order they were posted.

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/lifetime.h"

namespace platform {

class PostQueue {
public:
    using Work = std::function<void()>;

    void Post(Work work);  // any thread
    // Any thread: runs only if `owner` is still alive when the queue drains, so a reply that
    // arrives after its page was destroyed is dropped. Take the token on the main thread.
    void Post(LifeToken owner, Work work);
    // Main thread: runs what was posted before the call, in posting order. Work posted while
    // draining waits for the next drain, so a continuation that posts again cannot starve
    // the frame. Returns how many ran.
    std::size_t Drain();
    std::size_t Size() const;
    // Called on the posting thread after the first post since the last drain: a main loop
    // asleep between frames wakes up to run the work (the window pushes an event). Empty:
    // no call.
    void SetWaker(std::function<void()> wake);

private:
    mutable std::mutex mutex;
    std::vector<Work> pending;
    std::function<void()> waker;
    bool woken = false;  // the waker was called and the queue not drained since
};

}  // namespace platform
