#pragma once

namespace httplib {
class Server;
}

namespace kw {
struct ServerConfig;
namespace db {
class Connections;
}

// The pages the program opens in the user's browser under the server address. Each request
// works on its own thread's database connection, as the API's requests do.
void addRegisterPage(httplib::Server& server, db::Connections& connections);
// The hub's report page, "/copyright.php?hub=ID", and the reports it receives.
void addReportPage(httplib::Server& server, db::Connections& connections);
// The server's own pictures, by name, for image_url addresses in recipe answers.
void addMediaRoute(httplib::Server& server, db::Connections& connections);
// Where the store sends the browser back after the shopper signed in on its page.
void addKrogerCallbackPage(httplib::Server& server, db::Connections& connections, const ServerConfig& config);

}  // namespace kw
