#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <thread>

// An outside service played on the loopback interface: the test registers its routes on
// server() before start(), and the peer answers on its own thread until it goes.
class LoopbackPeer {
public:
    LoopbackPeer() = default;
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;
    ~LoopbackPeer() {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }
    httplib::Server& server() { return server_; }
    void start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};
