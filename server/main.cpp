// kettlewise-server: the household server on the loopback interface.
#include <httplib.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <sstream>
#include <string>
#include <thread>

#include "core/api.h"
#include "core/crypto.h"
#include "db/database.h"
#include "db/schema.h"
#include "routes/pages.h"
#include "routes/routes.h"
#include "seed/demo_seed.h"

namespace {

struct Options {
    int port = -1;
    std::string dbPath;
    bool demo = false;
    kw::seed::DemoOptions demoOptions;
    std::string updateJson;
};

void usage(std::ostream& out) {
    out << "usage: kettlewise-server --port N --db PATH [--demo] [--demo-password P] [--demo-totp-secret S]\n"
           "                         [--update-json FILE]\n"
           "  --port 0 picks a free port; the server listens on 127.0.0.1 only.\n";
}

bool parseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--port") {
            if (!value(v)) return false;
            try {
                size_t used = 0;
                o.port = std::stoi(v, &used);
                if (used != v.size() || o.port < 0 || o.port > 65535) return false;
            } catch (...) {
                return false;
            }
        } else if (a == "--db") {
            if (!value(o.dbPath)) return false;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--demo-password") {
            if (!value(o.demoOptions.password) || o.demoOptions.password.empty()) return false;
        } else if (a == "--demo-totp-secret") {
            if (!value(o.demoOptions.totpSecret) || !kw::crypto::base32Decode(o.demoOptions.totpSecret)) return false;
        } else if (a == "--update-json") {
            if (!value(o.updateJson)) return false;
        } else {
            return false;
        }
    }
    return o.port >= 0 && !o.dbPath.empty();
}

std::optional<kw::json> readUpdateFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    auto j = kw::parseJson(ss.str());
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

void printDemo(const kw::seed::DemoAccounts& a, const kw::seed::DemoOptions& o) {
    std::cout << "Demo household \"" << a.household << "\" seeded. Password for every demo account: " << o.password
              << "\n"
              << "  administrator: " << a.admin << "\n"
              << "  member:        " << a.member << "\n"
              << "  two-factor:    " << a.twoFactor << " (TOTP secret " << o.totpSecret << "; recovery codes";
    for (const auto& c : a.recoveryCodes) std::cout << ' ' << c;
    std::cout << ")\n"
              << "Second household \"" << a.otherHousehold << "\": " << a.otherUser << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parseArgs(argc, argv, opt)) {
        usage(std::cerr);
        return 2;
    }
    if (!kw::crypto::init()) {
        std::cerr << "cannot initialise libsodium\n";
        return 1;
    }

    kw::ServerConfig config;
    if (!opt.updateJson.empty()) {
        config.update = readUpdateFile(opt.updateJson);
        if (!config.update) {
            std::cerr << "cannot read a JSON object from " << opt.updateJson << "\n";
            return 2;
        }
    }

    std::unique_ptr<kw::db::Database> db;
    try {
        db = std::make_unique<kw::db::Database>(opt.dbPath);
        kw::db::migrate(*db);
        if (opt.demo) {
            kw::seed::DemoAccounts accounts;
            if (kw::seed::seedDemo(*db, opt.demoOptions, accounts))
                printDemo(accounts, opt.demoOptions);
            else
                std::cout << "The database already holds accounts; demo data not seeded again.\n";
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }

    // Stop cleanly on SIGINT/SIGTERM: a waiting thread takes the signal, not a handler.
    std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the server
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    kw::Router router;
    kw::addAllRoutes(router);

    httplib::Server server;
    server.set_payload_max_length(16 * 1024 * 1024);
    // Headers and body go out in separate writes: without this a kept-alive connection waits
    // for the client's delayed ACK on every answer (about 40 ms).
    server.set_tcp_nodelay(true);
    auto handle = [&](const httplib::Request& req, httplib::Response& res) {
        kw::Router::Answer answer;
        if (req.path == "/api/index.php" || req.path == "/api/index.php/")
            answer = router.dispatch(req, *db, config);
        else
            answer = {404, {{"error", "Not found."}}};
        res.status = answer.status;
        res.set_content(answer.body.dump(-1, ' ', false, kw::json::error_handler_t::replace), "application/json");
    };
    // Browser pages first: handlers match in the order they are added.
    kw::addRegisterPage(server, *db, router);
    server.Get(".*", handle);
    server.Post(".*", handle);
    server.Put(".*", handle);
    server.Patch(".*", handle);
    server.Delete(".*", handle);
    // Answers httplib makes itself (oversized body, bad request line) still carry a JSON error.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) {
            kw::json body = {{"error", res.status == 413 ? "The request is too large." : "Bad request."}};
            res.set_content(body.dump(), "application/json");
        }
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(R"({"error":"Something went wrong on the server."})", "application/json");
    });

    int port = opt.port;
    bool bound = port == 0 ? (port = server.bind_to_any_port("127.0.0.1")) > 0
                           : server.bind_to_port("127.0.0.1", port);
    if (!bound) {
        std::cerr << "cannot listen on 127.0.0.1:" << opt.port << "\n";
        return 1;
    }

    std::thread signalWaiter([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        server.stop();
    });
    signalWaiter.detach();

    std::cout << "kettlewise-server listening on http://127.0.0.1:" << port << std::endl;
    server.listen_after_bind();
    return 0;
}
