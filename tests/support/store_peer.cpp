/*
 * A scripted HTTP peer that stands in for the store's API in tests. The constructor sends each
 * request the embedded ScriptedPeer handles to answer(), which picks a canned reply by method and
 * path: tokens, profile, store locations, product search and cart adds. Requests are told apart as
 * coming from the device or the server by their User-Agent, and refuseServer makes the product and
 * cart routes answer the server with an HTML 403. carts() and searched() read back the peer's
 * recorded requests for assertions. setUp() writes this peer's URL and client settings into the
 * server's database, and finishSignIn() plays the browser's return to the server.
 */
#include "store_peer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <sqlite3.h>

namespace {

// The first location has a full address object and the second has none, so callers see both
// shapes.
const QByteArray kLocations = R"({"data":[{"locationId":"70100123","name":"Fred Meyer - Hawthorne","chain":"FRED","address":{"addressLine1":"3805 SE Hawthorne Blvd","city":"Portland","state":"OR","zipCode":"97214"}},{"locationId":"70100456","name":"Fred Meyer - Burlingame","chain":"FRED"}]})";
const QByteArray kEdgePage = "<html><body>Access Denied</body></html>";
const QByteArray kAppToken = R"({"access_token":"app-1","expires_in":1800})";
const QByteArray kUserToken = R"({"access_token":"user-1","refresh_token":"refresh-1","expires_in":1800})";
const QByteArray kBadGrant = R"({"error":"invalid_grant"})";
const QByteArray kProfile = R"({"data":{"id":"profile-abc"}})";
const QByteArray kBadToken = R"({"error":"invalid_token"})";
const QByteArray kNoStores = R"({"data":[]})";

} // namespace

StorePeer::StorePeer()
{
    // The lambda captures this, so answer() reads refuseServer as it is when each request arrives,
    // not when the handler was set.
    peer.setHandler([this](const ScriptedPeer::Request &r) { return answer(r); });
}

bool StorePeer::fromDevice(const ScriptedPeer::Request &r) { return !r.header("User-Agent").startsWith("cpp-httplib"); }

QString StorePeer::upcOf(const QString &kind, const QString &term)
{
    // Only spaces are replaced: upcOf("A", "green tea") gives "A-green_tea", which keeps each
    // search term's UPC distinct and predictable.
    return kind + QLatin1Char('-') + QString(term).replace(QLatin1Char(' '), QLatin1Char('_'));
}

ScriptedPeer::Reply StorePeer::answer(const ScriptedPeer::Request &r)
{
    const QUrl url(QString::fromUtf8(r.target));
    const QUrlQuery query(url);
    const QString path = url.path();
    const QByteArray auth = r.header("Authorization");
    // Computed once per request but applied only on the products and cart routes; token, profile
    // and location calls from the server are still answered.
    const bool edge = refuseServer && !fromDevice(r);
    if (r.method == "POST" && path == QLatin1String("/v1/connect/oauth2/token")) {
        // The token body is read as a form-encoded string, the way an OAuth token request posts
        // it.
        const QUrlQuery form(QString::fromUtf8(r.body));
        const QString grant = form.queryItemValue(QStringLiteral("grant_type"));
        if (grant == QLatin1String("client_credentials"))
            return {200, "application/json", kAppToken};
        // Only the exact code "good-code" yields a user token; any other code or grant type falls
        // through to 400 invalid_grant.
        if (grant == QLatin1String("authorization_code") && form.queryItemValue(QStringLiteral("code")) == QLatin1String("good-code"))
            return {200, "application/json", kUserToken};
        return {400, "application/json", kBadGrant};
    }
    if (r.method == "GET" && path == QLatin1String("/v1/identity/profile"))
        return auth == "Bearer user-1" ? ScriptedPeer::Reply{200, "application/json", kProfile}
                                       : ScriptedPeer::Reply{401, "application/json", kBadToken};
    if (r.method == "GET" && path == QLatin1String("/v1/locations")) {
        // Locations accept only the app token, so a call made with the user token gets 401.
        if (auth != "Bearer app-1")
            return {401, "application/json", "{}"};
        return {200, "application/json",
                query.queryItemValue(QStringLiteral("filter.zipCode.near")) == QLatin1String("97201") ? kLocations : kNoStores};
    }
    if (r.method == "GET" && path == QLatin1String("/v1/products")) {
        if (edge)
            return {403, "text/html", kEdgePage};
        // FullyDecoded turns "%20" or "+"-free escapes back into plain text before the term
        // reaches upcOf and the descriptions.
        const QString term = query.queryItemValue(QStringLiteral("filter.term"), QUrl::FullyDecoded);
        // Two products per term, the second without a brand: for "milk" the UPCs are "A-milk" and
        // "B-milk" with descriptions "Store milk" and "Organic milk".
        const QJsonArray data{
            QJsonObject{{QStringLiteral("upc"), upcOf(QStringLiteral("A"), term)},
                        {QStringLiteral("description"), QStringLiteral("Store ") + term},
                        {QStringLiteral("brand"), QStringLiteral("Kroger")}},
            QJsonObject{{QStringLiteral("upc"), upcOf(QStringLiteral("B"), term)},
                        {QStringLiteral("description"), QStringLiteral("Organic ") + term}}};
        return {200, "application/json", QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact)};
    }
    if (r.method == "PUT" && path == QLatin1String("/v1/cart/add")) {
        if (edge)
            return {403, "text/html", kEdgePage};
        // The edge check comes before the token check, so a refused server gets the HTML page even
        // with a valid user token.
        if (auth != "Bearer user-1")
            return {401, "application/json", "{}"};
        return {204, "application/json", {}};
    }
    // Any route or method not matched above gets 404 with an empty JSON object.
    return {404, "application/json", "{}"};
}

QList<ScriptedPeer::Request> StorePeer::carts() const
{
    QList<ScriptedPeer::Request> out;
    // Matching on the target prefix means an add with a query string still counts; only PUT
    // requests are kept.
    for (const auto &r : peer.requests())
        if (r.method == "PUT" && r.target.startsWith("/v1/cart/add"))
            out.append(r);
    return out;
}
QStringList StorePeer::searched(bool byDevice) const
{
    QStringList out;
    // No method check here: every request to the products path counts, split by whether fromDevice
    // agrees with byDevice.
    for (const auto &r : peer.requests())
        if (r.target.startsWith("/v1/products") && fromDevice(r) == byDevice)
            out.append(QUrlQuery(QUrl(QString::fromUtf8(r.target))).queryItemValue(QStringLiteral("filter.term"), QUrl::FullyDecoded));
    return out;
}
bool StorePeer::setUp(const QString &serverDbPath) const
{
    sqlite3 *db = nullptr;
    // sqlite3_open can hand back a handle even when it fails, so the failure path closes it too.
    if (sqlite3_open(serverDbPath.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // Waits up to five seconds when the running server holds the database lock instead of failing
    // at once.
    sqlite3_busy_timeout(db, 5000);
    // The base-URL setting is this peer's own address, so the server's store calls land in
    // answer().
    const QList<QPair<QByteArray, QByteArray>> values{{"kroger_client_id", "kw-client"},
                                                      {"kroger_client_secret", "kw-secret"},
                                                      {"kroger_api_base", peer.url().toUtf8()},
                                                      {"kroger_redirect_url", "http://kettlewise.test/kroger/callback"}};
    bool ok = true;
    for (const auto &[key, value] : values) {
        sqlite3_stmt *st = nullptr;
        // Once one step fails, ok short-circuits and prepare is not called again; st stays null
        // and later keys are skipped.
        ok = ok && sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)", -1, &st, nullptr) == SQLITE_OK;
        if (st) {
            sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            ok = ok && sqlite3_step(st) == SQLITE_DONE;
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
    return ok;
}

int StorePeer::finishSignIn(const QString &serverUrl, const QString &connectUrl)
{
    static const QRegularExpression stateRe(QStringLiteral("[?&]state=([0-9a-f]+)"));
    // The state is the hex run after "state=" in the connect URL; with none, 0 is returned without
    // any request.
    const QString state = stateRe.match(connectUrl).captured(1);
    if (state.isEmpty())
        return 0;
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(
        QUrl(serverUrl + QStringLiteral("/kroger/callback?code=good-code&state=") + state)));
    // Spins the event loop for up to ten seconds so the reply can finish in this thread.
    QTest::qWaitFor([&] { return reply->isFinished(); }, 10000);
    // A reply with no HTTP status, such as a refused connection or a timeout, converts to 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}
