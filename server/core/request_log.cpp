/*
 * Buffers log lines in a bounded in-memory queue that one detached thread writes to stderr in
 * batches, so callers never wait on a slow or unread stderr. line() appends under the mutex and
 * wakes the writer; once kMaxQueued lines wait, new ones only raise a counter that the writer
 * reports later. The writer takes a batch, marks itself writing, writes outside the lock and
 * signals drained when the queue is empty. flush() waits on that signal for up to a second.
 */
#include "core/request_log.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kw::requestlog {

namespace {

constexpr size_t kMaxQueued = 10000;

struct Queue {
    std::mutex mutex;
    std::condition_variable ready, drained;
    std::deque<std::string> lines;
    size_t dropped = 0;
    bool writing = false;
};

// The lambda runs once, on the first call from any thread, because static initialization is
// thread-safe; the writer thread starts then.
Queue& queue() {
    static Queue* q = [] {
        auto* q = new Queue;  // never destroyed: the writer may still run while the process exits
        std::thread([q] {
            for (;;) {
                std::string out;
                {
                    std::unique_lock lock(q->mutex);
                    // The wait also ends on a pending drop count alone, so the notice about
                    // dropped lines is written even when no lines are queued.
                    q->ready.wait(lock, [&] { return !q->lines.empty() || q->dropped; });
                    if (q->dropped) {
                        out = "(" + std::to_string(q->dropped) + " log lines dropped: stderr was not read)\n";
                        q->dropped = 0;
                    }
                    // A batch stops once it has reached 64 KiB, so it can go past that by its last
                    // line; the rest waits for the next pass.
                    while (!q->lines.empty() && out.size() < 64 * 1024) {
                        out += q->lines.front();
                        out += '\n';
                        q->lines.pop_front();
                    }
                    // This is set before the lock is released, so flush() cannot see an empty
                    // queue and return while this batch is still unwritten.
                    q->writing = true;
                }
                const char* p = out.data();
                size_t left = out.size();
                while (left > 0) {
                    auto n = ::write(STDERR_FILENO, p, left);
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) break;  // stderr closed: the lines have nowhere to go
                    p += n;
                    left -= static_cast<size_t>(n);
                }
                std::lock_guard lock(q->mutex);
                q->writing = false;
                if (q->lines.empty()) q->drained.notify_all();
            }
        }).detach();
        return q;
    }();
    return *q;
}

}  // namespace

void line(std::string text) {
    auto& q = queue();
    {
        std::lock_guard lock(q.mutex);
        if (q.lines.size() >= kMaxQueued) {
            ++q.dropped;
            return;
        }
        q.lines.push_back(std::move(text));
    }
    q.ready.notify_one();
}

void flush() {
    auto& q = queue();
    std::unique_lock lock(q.mutex);
    q.drained.wait_for(lock, std::chrono::seconds(1), [&] { return q.lines.empty() && !q.writing; });
}

}  // namespace kw::requestlog
