#include "core/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kw {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the socket to become ready; >0 ready, 0 timed out, <0 error or hang-up.
int waitFor(int sock, short events, int timeoutMs) {
    pollfd p{sock, events, 0};
    for (;;) {
        int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0 && (p.revents & POLLNVAL)) return -1;
        return n;
    }
}

std::string addressText(const sockaddr_storage& addr, int& port) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
        inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf);
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
        inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf);
        port = ntohs(a->sin6_port);
    }
    return buf;
}

// A socket stream that gives up on a request arriving too slowly: after the grace period it
// must have delivered at least minBytesPerSecond for every second since it began.
class PacedStream : public httplib::Stream {
public:
    PacedStream(int sock, const HttpServer::Limits& limits, int readTimeoutMs, int writeTimeoutMs)
        : sock_(sock), limits_(limits), readTimeoutMs_(readTimeoutMs), writeTimeoutMs_(writeTimeoutMs),
          started_(Clock::now()) {}

    // The pace is judged per request; bytes of a next request already read stay buffered.
    void beginRequest() {
        started_ = Clock::now();
        received_ = filled_ - offset_;
    }
    bool hasBuffered() const { return offset_ < filled_; }

    bool is_readable() const override { return waitFor(sock_, POLLIN, readWaitMs()) > 0; }
    bool is_writable() const override { return waitFor(sock_, POLLOUT, writeTimeoutMs_) > 0; }

    ssize_t read(char* ptr, size_t size) override {
        if (offset_ < filled_) {
            auto n = std::min(size, filled_ - offset_);
            std::copy_n(buffer_ + offset_, n, ptr);
            offset_ += n;
            return static_cast<ssize_t>(n);
        }
        if (!is_readable()) return -1;
        // Small reads (httplib reads header lines a byte at a time) go through the buffer.
        char* into = size < sizeof buffer_ ? buffer_ : ptr;
        size_t room = size < sizeof buffer_ ? sizeof buffer_ : size;
        ssize_t n;
        do n = ::recv(sock_, into, room, 0);
        while (n < 0 && errno == EINTR);
        if (n <= 0) return n;
        received_ += static_cast<size_t>(n);
        if (into == ptr) return n;
        filled_ = static_cast<size_t>(n);
        offset_ = std::min(size, filled_);
        std::copy_n(buffer_, offset_, ptr);
        return static_cast<ssize_t>(offset_);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (getpeername(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) ip = addressText(addr, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) ip = addressText(addr, port);
    }
    socket_t socket() const override { return sock_; }

private:
    // How long the next read may wait: the plain time-out, cut short where the pace rule ends it.
    int readWaitMs() const {
        using namespace std::chrono;
        auto allowed = limits_.requestGrace +
                       milliseconds(limits_.minBytesPerSecond ? received_ * 1000 / limits_.minBytesPerSecond : 0);
        auto left = duration_cast<milliseconds>(allowed - (Clock::now() - started_)).count();
        if (left <= 0) return 0;
        return static_cast<int>(std::min<long long>(left, readTimeoutMs_));
    }

    int sock_;
    const HttpServer::Limits& limits_;
    int readTimeoutMs_, writeTimeoutMs_;
    Clock::time_point started_;
    size_t received_ = 0;
    char buffer_[4096];
    size_t filled_ = 0, offset_ = 0;
};

// Workers are started as connections need them and end after a while without work, down to a
// floor. A connection never waits for a worker while fewer than the ceiling exist.
class ElasticPool : public httplib::TaskQueue {
public:
    ElasticPool(size_t minWorkers, size_t maxWorkers) : min_(minWorkers), max_(std::max(minWorkers, maxWorkers)) {
        std::lock_guard lock(mutex_);
        for (size_t i = 0; i < min_; ++i) startWorker();
    }

    void enqueue(std::function<void()> fn) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(fn));
        if (idle_ < jobs_.size() && workers_ < max_) startWorker();
        else cond_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        cond_.notify_all();
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [&] { return workers_ == 0; });
    }

private:
    void startWorker() {
        ++workers_;
        std::thread([this] { work(); }).detach();
    }

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            bool woke = cond_.wait_for(lock, std::chrono::seconds(30), [&] { return !jobs_.empty() || stopping_; });
            --idle_;
            if (jobs_.empty() && (stopping_ || (!woke && workers_ > min_))) break;
            if (jobs_.empty()) continue;
            auto fn = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            fn();
            lock.lock();
        }
        --workers_;
        ended_.notify_all();
        // The thread's database connection closes as the thread ends, after this point.
    }

    const size_t min_, max_;
    std::mutex mutex_;
    std::condition_variable cond_, ended_;
    std::deque<std::function<void()>> jobs_;
    size_t workers_ = 0, idle_ = 0;
    bool stopping_ = false;
};

}  // namespace

HttpServer::HttpServer(Limits limits) : limits_(limits) {
    if (limits_.minWorkers == 0) limits_.minWorkers = std::max<size_t>(8, 2 * std::thread::hardware_concurrency());
    limits_.maxWorkers = std::max<size_t>(limits_.maxWorkers, 1);
    limits_.minWorkers = std::min(limits_.minWorkers, limits_.maxWorkers);
    auto minWorkers = limits_.minWorkers, maxWorkers = limits_.maxWorkers;
    new_task_queue = [minWorkers, maxWorkers] { return new ElasticPool(minWorkers, maxWorkers); };
}

bool HttpServer::process_and_close_socket(socket_t sock) {
    const int readMs = static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000);
    const int writeMs = static_cast<int>(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000);
    bool ok = false;
    PacedStream stream(sock, limits_, readMs, writeMs);
    for (size_t count = limits_.keepAliveRequests; count > 0; --count) {
        // Between requests, wait for the next one in short slices so that stopping is prompt.
        if (!stream.hasBuffered()) {
            auto idleUntil = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
            int ready = 0;
            while (svr_sock_ != INVALID_SOCKET && (ready = waitFor(sock, POLLIN, 100)) == 0 &&
                   Clock::now() < idleUntil) {
            }
            if (ready <= 0) break;
        }
        if (svr_sock_ == INVALID_SOCKET) break;
        stream.beginRequest();
        bool closed = false;
        // Every answer here is a whole JSON document or page: a Range header must not cut it.
        ok = process_request(stream, count == 1, closed, [](httplib::Request& req) { req.ranges.clear(); });
        if (!ok || closed) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace kw
