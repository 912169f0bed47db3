#pragma once

#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class PreferenceStore;

// Fetches a recipe page straight from its site, for sites that turn the server away. Its own
// HTTP client: the server's address, session and headers never go to another site.
namespace pagefetch {

struct Limits
{
    std::chrono::milliseconds connect{15000};
    std::chrono::milliseconds receive{30000};
    int redirects = 6;
    qint64 maxBytes = 8 * 1024 * 1024; // a longer page is cut there: recipes sit near the top
};

// The page's text. Throws ApiException: "The page came back empty.", "The site refused the
// request (HTTP n).", "Could not load that page from this device." (never blocked).
QCoro::Task<QString> fetchPageHtml(QUrl url, Limits limits = {});

} // namespace pagefetch

// Sites whose pages are fetched on this device, kept under "blockedHosts" (the 200 latest).
class BlockedHosts
{
public:
    static inline std::shared_ptr<PreferenceStore> store;
    static constexpr int maxHosts = 200;

    // Lower-case host without one leading "www."; "" when the address does not parse.
    static QString hostOf(const QString &url);
    static bool contains(const QString &host);
    static void add(const QString &host);
    static QStringList all();
};

namespace sharelinks {

// The first http(s) link in a text, unwrapped; none when there is none.
std::optional<QString> firstUrlIn(const QString &text);
// The link inside a share or redirect link (at most three rounds).
QString unwrapShareUrl(const QString &url);

} // namespace sharelinks
