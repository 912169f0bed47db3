#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using json = nlohmann::json;

// One kettlewise-server child on a free loopback port with a fresh temporary database.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> extraArgs = {"--demo"});
    ~ServerProcess();

    // Stops the server and keeps its directory, so that start() can serve the same database again.
    void stop();
    void start(std::vector<std::string> extraArgs);
    // Runs the server as an unprivileged user when the tests run as root, so that file
    // permissions (a read-only database) bind it; takes effect at the next start().
    void runUnprivileged();
    // The next start() sends the request log to a pipe that nobody reads, as a careless service
    // manager might.
    void leaveStderrUnread() { unreadStderr_ = true; }
    std::string dir() const { return dir_; }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    // For fixtures that need rows no route writes yet.
    std::string dbPath() const { return dir_ + "/kw.sqlite"; }
    const std::vector<std::string>& startupLines() const { return lines_; }

private:
    pid_t pid_ = -1;
    bool unprivileged_ = false;
    std::string binary_ = KW_SERVER_BINARY;
    bool unreadStderr_ = false;
    int stderrRead_ = -1;
    int port_ = 0;
    std::string dir_;
    std::vector<std::string> lines_;
};

struct Reply {
    int status = 0;  // 0 when no answer came
    json body;       // discarded when the body is not JSON
    bool isObject() const { return body.is_object(); }
    std::string error() const { return isObject() && body.contains("error") ? body["error"].get<std::string>() : ""; }
};

// Calls "/api/index.php?r=ROUTE&..." the way the program does.
class Api {
public:
    explicit Api(int port, std::string token = {});

    Reply get(const std::string& route, const std::map<std::string, std::string>& query = {});
    Reply post(const std::string& route, const json& body = json::object());
    Reply patch(const std::string& route, const json& body);
    Reply del(const std::string& route);
    Reply raw(const std::string& method, const std::string& route, const std::string& body);

    // Logs in; fails the current test when that does not give a token.
    static Api login(int port, const std::string& email, const std::string& password = "kettlewise");

    const std::string& token() const { return token_; }

private:
    std::string path(const std::string& route, const std::map<std::string, std::string>& query) const;
    int port_;
    std::string token_;
};

// An account made the way the sign-up page makes one (a library of its own, no household),
// signed in with the demo password.
Api newAccount(const ServerProcess& server, const std::string& email, const std::string& name);
