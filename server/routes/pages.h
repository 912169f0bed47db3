#pragma once

namespace httplib {
class Server;
}

namespace kw {
namespace db {
class Connections;
}

// The pages the program opens in the user's browser under the server address. Each request
// works on its own thread's database connection, as the API's requests do.
void addRegisterPage(httplib::Server& server, db::Connections& connections);
// The server's own pictures, by name, for image_url addresses in recipe answers.
void addMediaRoute(httplib::Server& server, db::Connections& connections);

}  // namespace kw
