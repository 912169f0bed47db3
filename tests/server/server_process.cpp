/*
 * Starts the server binary as a child process for tests and gives tests an HTTP client for its
 * JSON API. The constructor makes a private temporary directory that holds the database and, after
 * runUnprivileged(), a copy of the binary. start() forks, points the child's stdout at a pipe, and
 * reads it until the listening line gives the port. stop() ends the child but keeps the directory,
 * so start() can run again on the same database; the destructor also removes the directory. Api
 * builds each request from a route and query, adds a bearer token when it has one, and turns the
 * answer into a Reply.
 */
#include "server_process.h"

#include "core/crypto.h"
#include "db/database.h"
#include "store/accounts.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

// mkdtemp replaces the six X's in place and creates the directory with mode 0700, so tmpl then
// holds the real path; the server starts at once with the given arguments.
ServerProcess::ServerProcess(std::vector<std::string> extraArgs) {
    char tmpl[] = "/tmp/kw-server-test-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    start(std::move(extraArgs));
}

// Does nothing unless the effective uid is 0. Otherwise it marks the next start() to switch to
// user and group 65534, and hands the directory and the copied binary to that id, so the server
// can still write its database there.
void ServerProcess::runUnprivileged() {
    if (geteuid() != 0) return;
    unprivileged_ = true;
    // The build tree may sit in a directory only root can enter: the server runs from a copy here.
    binary_ = dir_ + "/kettlewise-server";
    std::filesystem::copy_file(KW_SERVER_BINARY, binary_, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(binary_, std::filesystem::perms(0755));
    // Every entry below the directory changes owner, not only the directory itself, so files
    // already made there, such as a database from an earlier start, belong to that id too; any
    // failure throws.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_))
        if (chown(entry.path().c_str(), 65534, 65534) != 0) throw std::runtime_error("chown failed");
    if (chown(dir_.c_str(), 65534, 65534) != 0) throw std::runtime_error("chown failed");
}

// Each call first forgets the previous start's output and port. The server is given port 0, so the
// real port is known only from what it prints.
void ServerProcess::start(std::vector<std::string> extraArgs) {
    lines_.clear();
    port_ = 0;
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> args = {binary_, "--port", "0", "--db", dir_ + "/kw.sqlite"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    int err[2] = {-1, -1};
    // The stderr pipe exists only after leaveStderrUnread(); otherwise err stays {-1,-1}, which is
    // what the child and the parent test below.
    if (unreadStderr_ && pipe(err) != 0) throw std::runtime_error("pipe failed");

    // The child rewires its standard streams, optionally switches user, then replaces itself with
    // the server. Exit code 126 marks a failed switch and 127 a failed exec; _exit skips the
    // atexit handlers and stdio buffers the child inherited from the parent through fork.
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        if (err[1] >= 0) {
            dup2(err[1], STDERR_FILENO);
            close(err[0]);
            close(err[1]);
        } else if (!std::getenv("KW_SERVER_TEST_LOG")) {
            freopen("/dev/null", "w", stderr);  // keep the request log out of the test output
        }
        // A write while a read is still open fails every time here, not only under load.
        setenv("KW_SERVER_STRICT_READS", "1", 1);
        if (unprivileged_ && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
        std::vector<char*> argv;
        // execv needs a null-terminated array of mutable char pointers; each a.data() points into
        // args, which stays alive until exec replaces the process.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent closes its copy of the write end, so fgets sees end of file if the child exits
    // without printing the marker, instead of waiting forever.
    close(out[1]);
    if (err[1] >= 0) {
        close(err[1]);
        // The read end is kept but never read, so once the pipe's buffer is full the server's
        // further writes to stderr wait; stop() closes it.
        stderrRead_ = err[0];
    }
    FILE* f = fdopen(out[0], "r");
    char buf[1024];
    const std::string marker = "kettlewise-server listening on http://127.0.0.1:";
    // Lines are read until one starts with the marker, and every line read, the marker line
    // included, stays in lines_ for startupLines(). A marker followed by 41523 gives port 41523,
    // because atoi stops at the first character that is not a digit. A line longer than 1023 bytes
    // arrives in several pieces.
    while (fgets(buf, sizeof buf, f)) {
        std::string line(buf);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines_.push_back(line);
        if (line.rfind(marker, 0) == 0) {
            port_ = std::atoi(line.c_str() + marker.size());
            break;
        }
    }
    fclose(f);  // the server's later output goes nowhere, which is fine: it only prints once
    // Running out of output without the marker, or a marker followed by no number, leaves port_ at
    // 0 and throws.
    if (port_ <= 0) throw std::runtime_error("kettlewise-server did not start");
}

// SIGTERM followed by a blocking waitpid, so the child has exited and been reaped before stop()
// returns, and its database can be opened by a new start(). A second call finds both pid_ and
// stderrRead_ at -1 and does nothing.
void ServerProcess::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    if (stderrRead_ >= 0) {
        close(stderrRead_);
        stderrRead_ = -1;
    }
}

// The error_code overload of remove_all is used, so a failed removal leaves files behind instead
// of throwing out of a destructor.
ServerProcess::~ServerProcess() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

namespace {
// Percent-encodes each byte outside letters, digits and -_.~/ as two upper-case hex digits: a
// space gives %20, and é, two bytes in UTF-8, gives %C3%A9. Slashes stay as they are, so a route
// such as sites/12 passes through unchanged.
std::string encode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
}  // namespace

Api::Api(int port, std::string token) : port_(port), token_(std::move(token)) {}

// Only the route and the values are encoded; query keys are appended as they are, and the std::map
// puts the parameters in key order.
std::string Api::path(const std::string& route, const std::map<std::string, std::string>& query) const {
    std::string p = "/api/index.php?r=" + encode(route);
    for (const auto& [k, v] : query) p += "&" + k + "=" + encode(v);
    return p;
}

namespace {
// A failed connection leaves status 0 and a null body. Parsing with exceptions turned off yields a
// discarded value when the body is not JSON, instead of throwing.
Reply toReply(const httplib::Result& res) {
    Reply r;
    if (!res) return r;
    r.status = res->status;
    r.body = json::parse(res->body, nullptr, false);
    return r;
}
}  // namespace

// Each call uses a fresh client with a 10-second read timeout and sends an empty query. Any method
// other than GET, DELETE, PATCH or PUT goes out as POST.
Reply Api::raw(const std::string& method, const std::string& route, const std::string& body) {
    httplib::Client cli("127.0.0.1", port_);
    cli.set_read_timeout(10, 0);
    httplib::Headers headers;
    if (!token_.empty()) headers.emplace("Authorization", "Bearer " + token_);
    auto p = path(route, {});
    if (method == "GET") return toReply(cli.Get(p, headers));
    if (method == "DELETE") return toReply(cli.Delete(p, headers, body, "application/json"));
    if (method == "PATCH") return toReply(cli.Patch(p, headers, body, "application/json"));
    if (method == "PUT") return toReply(cli.Put(p, headers, body, "application/json"));
    return toReply(cli.Post(p, headers, body, "application/json"));
}

// GET with query parameters; it repeats raw's client and header setup because raw takes no query.
Reply Api::get(const std::string& route, const std::map<std::string, std::string>& query) {
    httplib::Client cli("127.0.0.1", port_);
    cli.set_read_timeout(10, 0);
    httplib::Headers headers;
    if (!token_.empty()) headers.emplace("Authorization", "Bearer " + token_);
    return toReply(cli.Get(path(route, query), headers));
}

Reply Api::post(const std::string& route, const json& body) { return raw("POST", route, body.dump()); }
Reply Api::patch(const std::string& route, const json& body) { return raw("PATCH", route, body.dump()); }
Reply Api::del(const std::string& route) { return raw("DELETE", route, ""); }

// Signs in through auth/login with device "test". A failure records a non-fatal expectation and
// still returns an Api, with an empty token, so its later calls carry no Authorization header.
Api Api::login(int port, const std::string& email, const std::string& password) {
    Api anon(port);
    auto r = anon.post("auth/login", {{"email", email}, {"password", password}, {"device", "test"}});
    EXPECT_EQ(r.status, 200) << r.body.dump();
    std::string token = r.isObject() && r.body.contains("token") ? r.body["token"].get<std::string>() : "";
    EXPECT_FALSE(token.empty());
    return Api(port, token);
}

// The account is written straight into the database file with a hash of the password the login
// uses, then signed in over HTTP. The inner scope ends the Database object before the login
// request goes out.
Api newAccount(const ServerProcess& server, const std::string& email, const std::string& name) {
    {
        kw::db::Database db(server.dbPath());
        EXPECT_GT(kw::accounts::createWithHousehold(db, email, name, kw::crypto::hashPassword("kettlewise")), 0);
    }
    return Api::login(server.port(), email);
}
