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
// "/profile.php": signing in on the web to turn two-factor sign-in on and off.
void addProfilePage(httplib::Server& server, db::Connections& connections, const ServerConfig& config);
// "/download.php", the update on offer, and "/downloads/<name>" from the data folder's "downloads".
void addDownloadPages(httplib::Server& server, db::Connections& connections, const ServerConfig& config);
// "/api/v1/..." for home-automation keys, the meal plan's calendar feed, and the
// "/integrations.php" set-up guide.
void addIntegrationPages(httplib::Server& server, db::Connections& connections, const ServerConfig& config);
// Where the store sends the browser back after the shopper signed in on its page.
void addKrogerCallbackPage(httplib::Server& server, db::Connections& connections, const ServerConfig& config);

}  // namespace kw
