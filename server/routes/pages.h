#pragma once

namespace httplib {
class Server;
}

namespace kw {
class Router;
namespace db {
class Database;
}

// The pages the program opens in the user's browser under the server address. They share the
// router's lock, so they never meet an API call half-way through its database work.
void addRegisterPage(httplib::Server& server, db::Database& db, Router& router);

}  // namespace kw
