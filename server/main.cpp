// kettlewise-server: the household server on the loopback interface.
#include <httplib.h>
#include <sodium.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "core/api.h"
#include "core/crypto.h"
#include "core/http_server.h"
#include "core/request_log.h"
#include "db/connections.h"
#include "db/database.h"
#include "db/schema.h"
#include "ocr/ocr.h"
#include "routes/pages.h"
#include "routes/routes.h"
#include "seed/demo_seed.h"
#include "store/accounts.h"
#include "store/recipe_store.h"
#include "store/settings.h"

namespace {

// Command-line settings; each default stands until parseArgs replaces it. port starts at -1 so
// that parseArgs can tell it was never given, and maxDbMb 0 is the "no quota" case the usage text
// describes.
struct Options {
    int port = -1;
    std::string dbPath;
    bool demo = false;
    kw::seed::DemoOptions demoOptions;
    std::string updateJson;
    std::string keyFile;
    int tokenIdleDays = 90;
    int requestGraceSeconds = 10;
    int maxWorkers = 256;
    int maxDbMb = 0;
    kw::ocr::Settings ocr;
};

void usage(std::ostream& out) {
    out << "usage: kettlewise-server --port N --db PATH [--demo] [--demo-password P] [--demo-totp-secret S]\n"
           "                         [--update-json FILE] [--key-file PATH] [--token-idle-days N]\n"
           "                         [--request-grace-seconds N] [--max-workers N] [--max-db-mb N]\n"
           "                         [--tessdata DIR] [--ocr-jobs N] [--ocr-time-limit-ms N] [--ocr-queue-wait-ms N]\n"
           "  --port 0 picks a free port; the server listens on 127.0.0.1 only.\n"
           "  --key-file: the key that seals two-factor secrets (default: the database path + \".key\");\n"
           "    created on first start, readable by the server's user only. Keep it apart from backups\n"
           "    of the database.\n"
           "  --token-idle-days: a sign-in unused this many days ends (default 90; 0: never).\n"
           "  --request-grace-seconds: how long a request may take to arrive before it must keep\n"
           "    up at least 1 KB a second (default 10).\n"
           "  --max-workers: most connections served at once (default 256).\n"
           "  --max-db-mb: a quota on the database's size; saves beyond it are refused (default: none).\n"
           "  --tessdata: the folder holding Tesseract's eng.traineddata (default: Tesseract's own).\n"
           "  --ocr-jobs: photos read at once (default: one per two cores, at most two).\n"
           "  --ocr-time-limit-ms: how long reading one photo may take (default 60000).\n"
           "  --ocr-queue-wait-ms: how long a photo waits for its turn before the server says it is\n"
           "    busy (default 15000).\n";
}

// Reads the arguments in turn. value() takes the next argument and moves i past it, failing when
// none is left. An unknown option, a bad number or an out-of-range value makes the whole parse
// false, and so does a run without --port or --db. A later repeat of an option overwrites the
// earlier one.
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
                // Checking used rejects trailing text such as "80x"; stoi throws on non-numbers
                // and on values beyond int, which the catch turns into false.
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
            // The secret must decode as base32 here, so a bad one stops the start before anything
            // is seeded.
            if (!value(o.demoOptions.totpSecret) || !kw::crypto::base32Decode(o.demoOptions.totpSecret)) return false;
        } else if (a == "--update-json") {
            if (!value(o.updateJson)) return false;
        } else if (a == "--key-file") {
            if (!value(o.keyFile) || o.keyFile.empty()) return false;
        } else if (a == "--tessdata") {
            if (!value(o.ocr.tessdata) || o.ocr.tessdata.empty()) return false;
        } else if (a == "--token-idle-days" || a == "--request-grace-seconds" || a == "--max-workers" ||
                   a == "--max-db-mb" || a == "--ocr-jobs" || a == "--ocr-time-limit-ms" ||
                   a == "--ocr-queue-wait-ms") {
            if (!value(v)) return false;
            int n = 0;
            try {
                size_t used = 0;
                n = std::stoi(v, &used);
                if (used != v.size()) return false;
            } catch (...) {
                return false;
            }
            if (a == "--token-idle-days") {
                if (n < 0) return false;
                o.tokenIdleDays = n;
            } else if (a == "--request-grace-seconds") {
                if (n < 1) return false;
                o.requestGraceSeconds = n;
            } else if (a == "--max-db-mb") {
                if (n < 1) return false;
                o.maxDbMb = n;
            } else if (a == "--ocr-jobs") {
                if (n < 1 || n > 16) return false;
                o.ocr.jobs = n;
            } else if (a == "--ocr-time-limit-ms") {
                if (n < 1) return false;
                o.ocr.timeLimit = std::chrono::milliseconds(n);
            } else if (a == "--ocr-queue-wait-ms") {
                if (n < 0) return false;
                o.ocr.queueWait = std::chrono::milliseconds(n);
            } else {
                if (n < 1) return false;
                o.maxWorkers = n;
            }
        } else {
            return false;
        }
    }
    // Both required options must have been seen; port 0 is allowed and means a free port.
    return o.port >= 0 && !o.dbPath.empty();
}

// The key that seals secrets, read from its file or made on first start (owner-only from the start).
std::optional<std::string> loadOrCreateKey(const std::string& path, std::string& problem) {
    // An existing file must hold exactly 64 hex characters on its first line that decode to 32
    // bytes. Anything else is reported as an error, and the file is never replaced with a new key.
    std::ifstream in(path);
    if (in) {
        std::string hex;
        std::getline(in, hex);
        std::string key(hex.size() / 2, '\0');
        size_t len = 0;
        if (hex.size() != 64 || sodium_hex2bin(reinterpret_cast<unsigned char*>(key.data()), key.size(), hex.data(),
                                               hex.size(), nullptr, &len, nullptr) != 0 || len != 32) {
            problem = "the key file " + path + " does not hold a key";
            return std::nullopt;
        }
        return key;
    }
    // No readable file: make a key and store it as hex followed by a newline.
    auto key = kw::crypto::newSecretKey();
    // sodium_bin2hex writes a terminating NUL, hence the extra byte that pop_back removes.
    std::string hex(key.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(key.data()), key.size());
    hex.pop_back();
    hex += '\n';
    // O_EXCL fails if the file exists (for instance one the ifstream could not read), so no key is
    // ever overwritten; mode 0600 applies at creation, so the file is never readable by others.
    // fsync makes the key durable before anything is sealed with it.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, hex.data(), hex.size()) != static_cast<ssize_t>(hex.size()) || ::fsync(fd) != 0) {
        if (fd >= 0) ::close(fd);
        problem = "cannot create the key file " + path;
        return std::nullopt;
    }
    ::close(fd);
    return key;
}

// Returns nothing when the file cannot be opened, does not parse or holds something other than a
// JSON object; main then exits with 2.
std::optional<kw::json> readUpdateFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    auto j = kw::parseJson(ss.str());
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

// Writes the seeded accounts, their shared password, the TOTP secret and the recovery codes to
// standard output.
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

// The order of steps matters. The arguments, libsodium, the update file and the key are checked
// before the database is opened. Migration and the sealing of plain secrets finish before any
// request can read the tables. SIGINT and SIGTERM are blocked before the server and its threads
// exist, so only the waiting thread receives them.
int main(int argc, char** argv) {
    // Tesseract's OpenMP threads make one reading slower and twice as costly on a small machine
    // (measured: 0.6 s against 1.2 s for a shelf photo, twice the CPU). OpenMP takes its limit
    // from the environment only as the library loads, before main: so start once more with it.
    if (!std::getenv("OMP_THREAD_LIMIT")) {
        ::setenv("OMP_THREAD_LIMIT", "1", 1);
        ::execv("/proc/self/exe", argv);  // returns only on failure; then go on as we are
    }
    Options opt;
    // A bad command line prints the usage and exits with 2, as an unreadable update file does;
    // failures while starting exit with 1.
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

    config.tokenIdleDays = opt.tokenIdleDays;
    kw::ocr::configure(opt.ocr);
    std::string keyProblem;
    // Without --key-file, the key lives beside the database as the database path plus ".key".
    auto key = loadOrCreateKey(opt.keyFile.empty() ? opt.dbPath + ".key" : opt.keyFile, keyProblem);
    if (!key) {
        std::cerr << keyProblem << "\n";
        return 1;
    }
    // The same key goes to request handling and to the demo seeder, so seeded secrets are sealed
    // with it too.
    config.secretKey = *key;
    opt.demoOptions.secretKey = *key;
    // Any value of KW_SERVER_STRICT_READS, even an empty one, turns this on, because only the
    // variable's presence is tested.
    if (std::getenv("KW_SERVER_STRICT_READS")) kw::db::Database::setStrictReads(true);

    // The quota is passed in bytes; converting to int64_t before multiplying keeps a large
    // --max-db-mb from overflowing int.
    kw::db::Connections connections(opt.dbPath, int64_t(opt.maxDbMb) * 1024 * 1024);
    // Schema migration and the start-up fixes run on one connection before serving; any exception
    // thrown here ends the process with 1.
    try {
        auto& db = connections.get();
        kw::db::migrate(db);
        kw::accounts::sealPlainSecrets(db, config.secretKey);
        kw::settings::sealPlainSecrets(db, config.secretKey);
        if (opt.demo) {
            kw::seed::DemoAccounts accounts;
            // seedDemo returns false when accounts already exist, so restarting with --demo leaves
            // the stored data as it is.
            if (kw::seed::seedDemo(db, opt.demoOptions, accounts))
                printDemo(accounts, opt.demoOptions);
            else
                std::cout << "The database already holds accounts; demo data not seeded again.\n";
        }
        kw::recipes::fillMissingKeys(db);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }

    // Stop cleanly on SIGINT/SIGTERM: a waiting thread takes the signal, not a handler.
    std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the server
    // The mask is set in the main thread before any other thread is created, and threads inherit
    // it, so sigwait in signalWaiter is where these two signals end up.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    kw::Router router;
    kw::addAllRoutes(router);

    kw::HttpServer::Limits limits;
    limits.requestGrace = std::chrono::seconds(opt.requestGraceSeconds);
    limits.maxWorkers = static_cast<size_t>(opt.maxWorkers);
    kw::HttpServer server(limits);
    // Receipt pictures come several at once (36 MiB together at most).
    server.set_payload_max_length(40 * 1024 * 1024);
    // Headers and body go out in separate writes: without this a kept-alive connection waits
    // for the client's delayed ACK on every answer (about 40 ms).
    server.set_tcp_nodelay(true);
    // Every API call goes to the one path /api/index.php, with or without a trailing slash; any
    // other path that reaches this catch-all gets a JSON 404.
    auto handle = [&](const httplib::Request& req, httplib::Response& res) {
        kw::Router::Answer answer;
        if (req.path == "/api/index.php" || req.path == "/api/index.php/")
            answer = router.dispatch(req, connections.get(), config);
        else
            answer = {404, R"({"error":"Not found."})"};
        res.status = answer.status;
        res.set_content(answer.body, "application/json");
    };
    // Browser pages first: handlers match in the order they are added.
    kw::addRegisterPage(server, connections);
    kw::addReportPage(server, connections);
    kw::addProfilePage(server, connections, config);
    kw::addDownloadPages(server, connections, config);
    kw::addIntegrationPages(server, connections, config);
    kw::addMediaRoute(server, connections);
    kw::addKrogerCallbackPage(server, connections, config);
    if (opt.demo) kw::seed::addDemoSitePages(server);
    // The ".*" patterns are registered after the page routes, so those routes win for their own
    // paths.
    server.Get(".*", handle);
    server.Post(".*", handle);
    server.Put(".*", handle);
    server.Patch(".*", handle);
    server.Delete(".*", handle);
    // Answers httplib makes itself (oversized body, bad request line) still carry a JSON error.
    server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // Only answers that have no body yet are filled, so an error that already carries content
        // keeps it.
        if (res.body.empty()) {
            // An error answer is whole: httplib would otherwise cut it to a Range the request named.
            const_cast<httplib::Request&>(req).ranges.clear();
            const char* text = res.status == 413   ? "The request is too large."
                               : res.status == 416 ? "The Range header is not valid."
                                                   : "Bad request.";
            res.set_content(kw::json({{"error", text}}).dump(), "application/json");
        }
    });
    // Exception details never reach the client: every uncaught exception becomes the same 500
    // answer.
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(R"({"error":"Something went wrong on the server."})", "application/json");
    });

    int port = opt.port;
    // bind_to_any_port returns the chosen port, or a value not above zero on failure; port then
    // holds the real number used below.
    bool bound = port == 0 ? (port = server.bind_to_any_port("127.0.0.1")) > 0
                           : server.bind_to_port("127.0.0.1", port);
    if (!bound) {
        std::cerr << "cannot listen on 127.0.0.1:" << opt.port << "\n";
        return 1;
    }
    // Set before the first request can arrive; the handlers read it only.
    config.ownAddress = "127.0.0.1:" + std::to_string(port);

    static std::atomic<bool> finished{false};  // outlives main for the detached waiter
    // The waiter sleeps in sigwait until SIGINT or SIGTERM, then calls stop every 20 ms until main
    // sets finished after listen_after_bind returns.
    std::thread signalWaiter([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        // A signal that comes before the server has started listening would find nothing to stop:
        // keep asking until it has stopped.
        while (!finished) {
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // Detached so that main can return without joining a thread that may still be waiting for a
    // signal that never comes.
    signalWaiter.detach();

    std::cout << "kettlewise-server listening on http://127.0.0.1:" << port << std::endl;
    // Blocks until stop is called; the request log is then flushed before the process exits with
    // 0.
    server.listen_after_bind();
    finished = true;
    kw::requestlog::flush();
    return 0;
}
