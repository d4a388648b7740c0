/*
 * Collects work under a mutex and runs it on the draining thread; neither the waker nor the work
 * is called with the lock held.
 */
#include "platform/post_queue.h"

namespace platform {

void PostQueue::Post(Work work) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex);
        pending.push_back(std::move(work));
        if (waker && !woken) {  // one wake-up until the next drain, however many posts
            woken = true;
            wake = waker;
        }
    }
    // Called from a copy after unlocking, so a waker that uses this queue cannot deadlock.
    if (wake) wake();
}

void PostQueue::SetWaker(std::function<void()> wake) {
    std::lock_guard lock(mutex);
    waker = std::move(wake);
}

void PostQueue::Post(LifeToken owner, Work work) {
    Post([owner = std::move(owner), work = std::move(work)] {
        if (owner.Alive()) work();
    });
}

std::size_t PostQueue::Drain() {
    std::vector<Work> batch;
    {
        std::lock_guard lock(mutex);
        // Swapping empties the queue in one step, so posts made by running work land in the next
        // batch.
        batch.swap(pending);
        woken = false;
    }
    for (auto& work : batch) work();
    return batch.size();
}

std::size_t PostQueue::Size() const {
    std::lock_guard lock(mutex);
    return pending.size();
}

}  // namespace platform
