// The program's own client of the store, against a scripted loopback peer that plays the store:
// products read from its answers, the shopper's sign-in checked, the cart filled, and every
// refusal, web page, time-out and unreachable store told in words.
#include "api/kroger_direct.h"
#include "models/kroger.h"

#include "scripted_peer.h"
#include "wait.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

QJsonObject handOver(bool shopper = true)
{
    // This is the record fromJson reads: application token, store location id and modality. The
    // shopper's token is added only when asked for, so a client without it can neither verify nor
    // fill the cart.
    QJsonObject o{{QStringLiteral("app_token"), QStringLiteral("app-123")},
                  {QStringLiteral("location"), QJsonObject{{QStringLiteral("id"), QStringLiteral("70100")}}},
                  {QStringLiteral("modality"), QStringLiteral("DELIVERY")}};
    if (shopper)
        o.insert(QStringLiteral("user_token"), QStringLiteral("shopper-456"));
    return o;
}

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Catches what a task threw, as the page shows it.
template<typename T>
QString failureOf(QCoro::Task<T> task)
{
    // A task that finishes without throwing gives an empty string, so a QCOMPARE against the
    // expected message fails visibly. Other exception types are not caught and escape.
    try {
        waitTask(std::move(task));
    } catch (const KrogerDirectException &e) {
        return e.text();
    }
    return {};
}

// A search answer in the store's shape: prices, sizes and pictures of several kinds.
const QByteArray searchAnswer = R"({"data":[{"upc":"0001","description":"Rolled oats","brand":"Acme","items":[{"size":"42 oz","price":{"regular":4.99,"promo":3.49}}],"images":[{"perspective":"back","sizes":[{"size":"large","url":"L"},{"size":"small","url":"back-small"}]},{"perspective":"front","sizes":[{"size":"xlarge","url":"X"},{"size":"medium","url":"front-medium"}]}]},{"description":"no code"},{"upc":"0002","description":"Butter","items":[{"size":"1 lb","price":{"regular":5.29,"promo":0}}],"images":[{"perspective":"top","sizes":[{"size":"thumbnail","url":"top-thumb"}]}]},{"upc":"0003","description":"Salt"}]})";

// Connected to a store whose id is empty.
const QByteArray connectedStatus = R"({"enabled":true,"connected":true,"chain":"Ralphs","location":{"id":"","name":"Main St"},"connect_url":"https://x/y","token":"active"})";

} // namespace

class TestKrogerDirect : public QObject
{
    Q_OBJECT
    QNetworkAccessManager network;

    KrogerDirect client(ScriptedPeer &peer, bool shopper = true)
    {
        // The base URL is the peer's, so every request goes to the scripted loopback server
        // instead of the store.
        KrogerDirect d = KrogerDirect::fromJson(handOver(shopper), QUrl(peer.url()), &network);
        // Both limits are 1.5 s, which keeps the stalled-reply case short.
        d.setLimits(1500ms, 1500ms);
        return d;
    }

private slots:
    // The server's records read leniently, with the defaults the sheet relies on.
    void statusDefaults()
    {
        // An empty object gives every default: not enabled or connected, the default chain, PICKUP
        // modality, an "unverified" token and the web cart URL.
        const KrogerStatus none = KrogerStatus::fromJson({});
        QVERIFY(!none.enabled);
        QVERIFY(!none.connected);
        QCOMPARE(none.chain, QStringLiteral("Fred Meyer"));
        QCOMPARE(none.modality, QStringLiteral("PICKUP"));
        QCOMPARE(none.token, QStringLiteral("unverified"));
        QCOMPARE(none.cartUrl, KrogerStatus::webCartUrl);
        QVERIFY(!none.hasLocation());
        // This reads connectedStatus, whose location id is deliberately empty.
        const KrogerStatus s = KrogerStatus::fromJson(QJsonDocument::fromJson(connectedStatus).object());
        QVERIFY(s.enabled && s.connected);
        QCOMPARE(s.chain, QStringLiteral("Ralphs"));
        QVERIFY(!s.hasLocation()); // an empty store id is no store
        // connect_url is optional and is present here.
        QCOMPARE(s.connectUrl.value_or(QString()), QStringLiteral("https://x/y"));
    }

    // A line starts selected only when it is worth buying and has something to buy.
    void matchLinesStartSelectedWhenWorthBuying_data()
    {
        // A line is left unselected when it is a staple, pantry or duplicate item, or when it has
        // no candidates. The label joins qty_text and item ("2 cups oats") or falls back to raw.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("label");
        const QByteArray product = R"([{"upc":"1","description":"Oats"},{"upc":"2","description":"Oats 2"}])";
        QTest::newRow("plain") << R"({"item":"oats","qty_text":"2 cups","candidates":)" + product + "}" << true << "2 cups oats";
        QTest::newRow("staple") << R"({"item":"salt","staple":true,"candidates":)" + product + "}" << false << "salt";
        QTest::newRow("pantry") << R"({"item":"rice","pantry":true,"candidates":)" + product + "}" << false << "rice";
        QTest::newRow("duplicate") << R"({"item":"oats","duplicate":true,"candidates":)" + product + "}" << false << "oats";
        QTest::newRow("nothing found") << QByteArray(R"({"raw":"1 tin of something","error":"no match"})") << false
                                       << "1 tin of something";
    }
    void matchLinesStartSelectedWhenWorthBuying()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, selected);
        QFETCH(QString, label);
        KrogerMatchItem m = KrogerMatchItem::fromJson(QJsonDocument::fromJson(line).object());
        QCOMPARE(m.selected, selected);
        QCOMPARE(m.label(), label);
        // Quantity starts at 1 in every row.
        QCOMPARE(m.quantity, 1);
        if (!m.candidates.isEmpty()) {
            m.pick = 9; // held to the last candidate
            QCOMPARE(m.product()->upc, QStringLiteral("2"));
        } else {
            // With no candidates there is no product whatever pick holds.
            QVERIFY(!m.product());
        }
    }

    // Products in the store's own shape: those without a UPC skipped, the first item's size and
    // prices (a promo of 0 is no sale), the front picture preferred.
    void searchReadsTheStoresProducts()
    {
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        // Each push queues one reply, which the peer serves to the next request it receives.
        peer.push({200, "application/json", searchAnswer});
        const QList<KrogerProduct> products = waitTask(client(peer).search(QStringLiteral("half & half"), 4));
        // The limit of 4 matches the four entries in the answer, but the one without a UPC is
        // skipped, leaving three.
        QCOMPARE(products.size(), 3);
        QCOMPARE(products[0].upc, QStringLiteral("0001"));
        QCOMPARE(products[0].brand, QStringLiteral("Acme"));
        QCOMPARE(products[0].size, QStringLiteral("42 oz"));
        // The promo of 3.49 is shown instead of the regular 4.99. Of the front picture's xlarge
        // and medium sizes, the medium one is taken, and the back picture is ignored.
        QCOMPARE(products[0].priceLabel(), QStringLiteral("$3.49"));
        QCOMPARE(products[0].image.value_or(QString()), QStringLiteral("front-medium"));
        QCOMPARE(products[1].priceLabel(), QStringLiteral("$5.29"));
        // Butter's promo of 0 leaves promo unset and shows the regular 5.29, and its only picture
        // (top, thumbnail) is used.
        QVERIFY(!products[1].promo);
        QCOMPARE(products[1].image.value_or(QString()), QStringLiteral("top-thumb"));
        QVERIFY(!products[2].image);
        // Salt has no items, so it has no price and the label is empty.
        QCOMPARE(products[2].priceLabel(), QString());

        // The request: the search path, the term whole, the store, the application token.
        const ScriptedPeer::Request &r = peer.requests().first();
        QCOMPARE(r.method, QByteArray("GET"));
        QVERIFY2(r.target.startsWith("/v1/products?"), r.target.constData());
        // "&" is sent as %26 and spaces as %20, so the term reaches the store as one value instead
        // of splitting the query.
        QVERIFY2(r.target.contains("filter.term=half%20%26%20half"), r.target.constData());
        QVERIFY(r.target.contains("filter.limit=4"));
        QVERIFY(r.target.contains("filter.locationId=70100"));
        QCOMPARE(r.header("authorization"), QByteArray("Bearer app-123"));
    }

    // Every way a call can fail, in the words the sheet shows.
    void failuresAreToldInWords_data()
    {
        // stall makes the peer accept the request and never answer. The body and type are then
        // irrelevant and the client's time limit decides.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("stall");
        QTest::addColumn<QString>("searchText");
        // The HTML content type is treated as a failure even with status 200.
        QTest::newRow("web page") << 200 << QByteArray("text/html") << QByteArray("<html>blocked</html>") << false
                                  << "Kroger sent a web page instead of search results (HTTP 200).";
        // JSON error bodies put their reason after the status, taken from errors.reason,
        // error_description or (in the verify rows) error or message.
        QTest::newRow("rate limit") << 429 << QByteArray("application/json")
                                    << QByteArray(R"({"errors":{"reason":"Too many requests"}})") << false
                                    << "HTTP 429: Too many requests";
        QTest::newRow("expired token") << 401 << QByteArray("application/json")
                                       << QByteArray(R"({"error":"invalid_token","error_description":"The access token expired"})")
                                       << false << "HTTP 401: The access token expired";
        // A body that is not JSON leaves only the status in the message.
        QTest::newRow("server error") << 503 << QByteArray("text/plain") << QByteArray("down") << false << "HTTP 503";
        QTest::newRow("no answer") << 200 << QByteArray("application/json") << QByteArray() << true
                                   << "Kroger took too long to respond";
    }
    void failuresAreToldInWords()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        QFETCH(bool, stall);
        QFETCH(QString, searchText);
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        ScriptedPeer::Reply reply{status, type, body};
        reply.stall = stall;
        peer.push(reply);
        QCOMPARE(failureOf(client(peer).search(QStringLiteral("oats"))), searchText);
    }

    void unreachableStoreIsNamed()
    {
        // Listening and then closing frees a port that nothing answers on, so the connection is
        // refused right away rather than timing out.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        KrogerDirect d = KrogerDirect::fromJson(handOver(), QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), &network);
        // The message names the host without the port.
        QCOMPARE(failureOf(d.search(QStringLiteral("oats"))), QStringLiteral("could not reach 127.0.0.1"));
    }

    // The shopper's sign-in as the store sees it.
    void verifyTellsTheSignInsState_data()
    {
        // The state is "active" only when a profile id comes back. Refusals with a JSON reason
        // (401, 403) read as "inactive", while a page body, an unexpected 200 body or a server
        // error leaves it "unknown".
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("detail");
        QTest::newRow("accepted") << 200 << QByteArray(R"({"data":{"id":"abc-profile"}})") << "active" << "Kroger accepts the token";
        QTest::newRow("odd answer") << 200 << QByteArray(R"({"data":{}})") << "unknown" << "unexpected reply from Kroger";
        QTest::newRow("expired") << 401 << QByteArray(R"({"error":"invalid_token"})") << "inactive" << "HTTP 401: invalid_token";
        QTest::newRow("refused") << 403 << QByteArray(R"({"message":"Forbidden"})") << "inactive" << "HTTP 403: Forbidden";
        QTest::newRow("refused by a page") << 403 << QByteArray("<html></html>") << "unknown" << "HTTP 403";
        QTest::newRow("store down") << 500 << QByteArray("{}") << "unknown" << "HTTP 500";
    }
    void verifyTellsTheSignInsState()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, state);
        QFETCH(QString, detail);
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        peer.push({status, "application/json", body});
        const KrogerVerdict v = waitTask(client(peer).verify());
        QCOMPARE(v.state, state);
        QCOMPARE(v.detail, detail);
        // The HTTP status is kept on the verdict in every row.
        QCOMPARE(v.status.value_or(0), status);
        QCOMPARE(v.profileId.has_value(), state == QLatin1String("active"));
        QCOMPARE(peer.requests().first().target, QByteArray("/v1/identity/profile"));
        QCOMPARE(peer.requests().first().header("authorization"), QByteArray("Bearer shopper-456"));

        // Without a shopper token nothing is asked.
        const KrogerVerdict none = waitTask(client(peer, false).verify());
        QCOMPARE(none.state, QStringLiteral("inactive"));
        QCOMPARE(none.detail, QStringLiteral("no shopper token"));
        QCOMPARE(peer.requests().size(), 1);
    }

    // Items go in with their quantity held to 1–20 and the shopper's way of shopping; a web page
    // in answer means nothing was added.
    void cartTakesTheItems()
    {
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        // An empty 204 reply counts as success.
        peer.push({204, "application/json", {}});
        KrogerDirect d = client(peer);
        QVERIFY(d.canCart());
        // Quantities are clamped: 0 becomes 1, 3 stays 3, and 50 becomes 20.
        waitTask(d.cartAdd({{QStringLiteral("0001"), 0}, {QStringLiteral("0002"), 3}, {QStringLiteral("0003"), 50}}));
        const ScriptedPeer::Request &r = peer.requests().first();
        QCOMPARE(r.method, QByteArray("PUT"));
        QCOMPARE(r.target, QByteArray("/v1/cart/add"));
        QCOMPARE(r.header("authorization"), QByteArray("Bearer shopper-456"));
        QVERIFY(r.header("content-type").startsWith("application/json"));
        const QJsonArray items = QJsonDocument::fromJson(r.body).object().value(QStringLiteral("items")).toArray();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].toObject().value(QStringLiteral("quantity")).toInt(), 1);
        QCOMPARE(items[1].toObject().value(QStringLiteral("quantity")).toInt(), 3);
        QCOMPARE(items[2].toObject().value(QStringLiteral("quantity")).toInt(), 20);
        // Each item carries the modality from the hand-over record, here DELIVERY.
        QCOMPARE(items[2].toObject().value(QStringLiteral("modality")).toString(), QStringLiteral("DELIVERY"));

        // An HTML content type means the items were not added, even with status 200.
        peer.push({200, "text/html; charset=utf-8", "<!doctype html><p>Sign in</p>"});
        QCOMPARE(failureOf(d.cartAdd({{QStringLiteral("0001"), 1}})),
                 QStringLiteral("Kroger answered with a web page instead of adding the items (HTTP 200)."));
        // A body starting with "<html>" after leading spaces is recognised as a page even under a
        // JSON content type.
        peer.push({200, "application/json", "  <html>"});
        QCOMPARE(failureOf(d.cartAdd({{QStringLiteral("0001"), 1}})),
                 QStringLiteral("Kroger answered with a web page instead of adding the items (HTTP 200)."));
        peer.push({429, "application/json", R"({"message":"Slow down"})"});
        QCOMPARE(failureOf(d.cartAdd({{QStringLiteral("0001"), 1}})), QStringLiteral("HTTP 429: Slow down"));
        // Filling the cart needs the shopper's token, so a client built without one cannot do it.
        QVERIFY(!client(peer, false).canCart());
    }
};

QTEST_MAIN(TestKrogerDirect)
#include "tst_kroger_direct.moc"
