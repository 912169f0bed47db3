#pragma once

#include <httplib.h>

#include <chrono>

namespace kw {

// httplib's server with two changes for a household's many clients:
//  - workers grow with demand (up to a ceiling) instead of a fixed eight, so kept-alive or slow
//    connections never leave other clients waiting for a free thread;
//  - a request must keep arriving at a modest pace: one that trickles in (a byte every few
//    seconds, which resets a plain read time-out each time) is dropped after a grace period.
class HttpServer : public httplib::Server {
public:
    struct Limits {
        size_t minWorkers = 0;  // 0: from the machine's cores
        size_t maxWorkers = 256;
        std::chrono::milliseconds requestGrace{10000};  // time any request may take to arrive
        size_t minBytesPerSecond = 1024;                // pace required beyond the grace
        size_t keepAliveRequests = 100;
    };
    explicit HttpServer(Limits limits);

private:
    bool process_and_close_socket(socket_t sock) override;
    Limits limits_;
};

}  // namespace kw
