// "/download.php": the desktop build the server offers, as "app/version" publishes it; and
// "/downloads/<name>": files an administrator put in the "downloads" folder beside the database.
#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/api.h"
#include "core/html.h"
#include "core/request_log.h"
#include "core/web_form.h"
#include "db/connections.h"
#include "routes/pages.h"
#include "routes/routes.h"

namespace kw {

namespace {

// A value of the offer as text: --update-json may give numbers as text or text as numbers.
std::string textOf(const json& offer, const char* key) {
    // A missing key, or a value that is neither text nor a number (a boolean, list or object),
    // gives the empty string, and offerPage then leaves that row out; a number is written as JSON
    // writes it, so 42 becomes "42".
    auto it = offer.find(key);
    if (it == offer.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

// A missing, non-numeric or negative size gives the empty string, so the Size row is dropped.
// Otherwise the unit follows the size: 1536 gives "1.5 KB (1536 bytes)", 3145728 gives "3.0 MB
// (3145728 bytes)" and 900 gives "900 bytes".
std::string sizeText(const json& offer) {
    auto it = offer.find("size");
    if (it == offer.end() || !it->is_number() || it->get<double>() < 0) return {};
    const auto bytes = it->get<double>();
    char buf[64];
    if (bytes >= 1024 * 1024)
        std::snprintf(buf, sizeof buf, "%.1f MB (%.0f bytes)", bytes / (1024 * 1024), std::floor(bytes));
    else if (bytes >= 1024)
        std::snprintf(buf, sizeof buf, "%.1f KB (%.0f bytes)", bytes / 1024, std::floor(bytes));
    else
        std::snprintf(buf, sizeof buf, "%.0f bytes", std::floor(bytes));
    return buf;
}

// Only web addresses and paths on this server become links; anything else (javascript:, data:)
// is shown as text.
bool linkable(const std::string& url) {
    if (url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0) return true;
    // A local path needs at least two characters and must not start with "//" or "/\", which a
    // browser could read as an address on another host; "/" alone is not linked.
    return url.size() > 1 && url[0] == '/' && url[1] != '/' && url[1] != '\\';
}

// With no offer, the page only says that nothing is published. Each value is escaped before it
// reaches row, so an empty value stays empty and its row is omitted. The address becomes a link
// only when linkable accepts it; otherwise it is shown escaped as code.
std::string offerPage(const std::optional<json>& offer) {
    std::string body = "<h1>Download Kettlewise</h1>\n";
    if (!offer) return body + "<p>No update is published.</p>\n";
    auto row = [](const char* label, const std::string& valueHtml) {
        return valueHtml.empty() ? std::string() : std::string("<dt>") + label + "</dt><dd>" + valueHtml + "</dd>\n";
    };
    const auto sha = textOf(*offer, "sha256");
    body += "<dl>\n" + row("Version", html::escape(textOf(*offer, "version_name"))) +
            row("Build", html::escape(textOf(*offer, "version_code"))) +
            row("For", html::escape(textOf(*offer, "platform"))) + row("Size", html::escape(sizeText(*offer))) +
            row("SHA-256", sha.empty() ? "" : "<code class=\"sha256\">" + html::escape(sha) + "</code>") + "</dl>\n";
    if (auto notes = textOf(*offer, "notes"); !notes.empty())
        body += "<h2>What is new</h2>\n<p class=\"notes\" style=\"white-space: pre-line\">" + html::escape(notes) +
                "</p>\n";
    const auto url = textOf(*offer, "url");
    if (linkable(url))
        body += "<p><a class=\"download\" href=\"" + html::escape(url) + "\">Download</a></p>\n";
    else if (!url.empty())
        body += "<p>Download from: <code>" + html::escape(url) + "</code></p>\n";
    body += "<p class=\"hint\">Kettlewise checks the SHA-256 itself when it updates; compare it by hand when you "
            "install from this page.</p>\n";
    return body;
}

// Letters, digits, ".", "-" and "_"; nothing hidden, no way up or down the folders.
bool plainName(const std::string& name) {
    // Names longer than 200 characters, names starting with a dot and any name containing ".." are
    // refused before the character check. Slashes are not in the allowed set, so a name can only
    // point at an entry directly inside the folder.
    if (name.empty() || name.size() > 200 || name.front() == '.' || name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') return false;
    return true;
}

bool endsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The ".tgz" test is needed because "x.tgz" does not end in ".gz". Any other name is sent as
// generic bytes.
const char* contentType(const std::string& name) {
    if (endsWith(name, ".zip")) return "application/zip";
    if (endsWith(name, ".gz") || endsWith(name, ".tgz")) return "application/gzip";
    return "application/octet-stream";
}

void notFound(httplib::Response& res) {
    html::answer(res, 404,
                 html::page("Not found", "<h1>No such download</h1>\n<p><a href=\"/download.php\">See what this server "
                                         "offers</a>.</p>\n"));
}

// Closes the descriptor when it goes out of scope. Copying is deleted so that only one owner ever
// closes it.
struct Fd {
    int fd;
    explicit Fd(int fd) : fd(fd) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Every failure, whether a bad name, a missing folder or file, a symbolic link, or a non-regular
// file such as a directory, FIFO or device, gets the same 404. The file is opened relative to the
// folder's descriptor, and fstat checks the very file that was opened.
void serveFile(const std::filesystem::path& folder, const std::string& name, httplib::Response& res) {
    if (!plainName(name)) return notFound(res);
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0) return notFound(res);
    // No symbolic links, and a FIFO must not hold the worker waiting for a writer.
    auto file = std::make_shared<Fd>(::openat(dir.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (file->fd < 0 || ::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) return notFound(res);

    res.status = 200;
    // plainName has already kept quotes and slashes out of name, so it can go into the header
    // unescaped.
    res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-cache");
    const auto size = static_cast<size_t>(st.st_size);
    // An empty file is answered with an empty body directly, with no content provider.
    if (size == 0) return res.set_content("", contentType(name));
    // Read as it is sent: a build may be larger than is worth holding in memory.
    res.set_content_provider(size, contentType(name), [file](size_t offset, size_t length, httplib::DataSink& sink) {
        char buf[64 * 1024];
        auto n = ::pread(file->fd, buf, std::min(length, sizeof buf), static_cast<off_t>(offset));
        if (n <= 0) return false;
        return sink.write(buf, static_cast<size_t>(n));
    });
}

std::string failedPage() {
    return html::page("Something went wrong",
                      "<h1>Something went wrong</h1>\n<p>Please try again later.</p>\n");
}

}  // namespace

// connections and config are captured by reference, so both must outlive the server.
void addDownloadPages(httplib::Server& server, db::Connections& connections, const ServerConfig& config) {
    server.Get(R"(/download\.php)", [&connections, &config](const httplib::Request& req, httplib::Response& res) {
        webform::logged(req, res, failedPage(), [&] {
            const auto offer = updateOffer(connections.get(), config);
            html::answer(res, 200, html::page("Download Kettlewise", offerPage(offer)));
        });
    });
    // The folder is worked out once, at registration, from the database's path.
    const auto folder = std::filesystem::absolute(connections.path()).parent_path() / "downloads";
    // The pattern captures everything after "/downloads/", slashes included; serveFile rejects any
    // such name.
    server.Get(R"(/downloads/(.*))", [folder](const httplib::Request& req, httplib::Response& res) {
        auto started = std::chrono::steady_clock::now();
        // An exception becomes a 500 with the generic page, and its message is written only to the
        // log.
        try {
            serveFile(folder, req.matches[1].str(), res);
        } catch (const std::exception& e) {
            requestlog::line("error in /downloads/: " + std::string(e.what()));
            html::answer(res, 500, failedPage());
        }
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        // The name is left out: it came from outside and may be anything.
        requestlog::line(req.method + " /downloads/ -> " + std::to_string(res.status) + " (" +
                         std::to_string(ms.count()) + " ms)");
    });
}

}  // namespace kw
