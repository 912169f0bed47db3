/*
 * Turns the grocery list into things outside the app: store search and home addresses built from a
 * fixed table, a bulleted plain-text copy for the clipboard, a server link for a pre-filled list,
 * and a cost estimate. The QML-facing properties read the shared grocery state through m_app, and
 * linesChanged follows that state's change signal once connectHolders has run. Server work runs in
 * detached coroutines that hold a QPointer to this object and check it after each await, so an
 * object destroyed mid-request is never written to.
 */
#include "shopping_services.h"

#include "api/grocery_api.h"
#include "app.h"

#include <QPointer>
#include <QTimer>
#include <qcoro/qcorotimer.h>

const QList<ShoppingServices::Store> &ShoppingServices::storeTable()
{
    // Built once on first call and kept for the program's life, so the reference handed out stays
    // valid; a store's number everywhere in this class is its position here.
    static const QList<Store> stores{
        {"Walmart", "https://www.walmart.com", "/search?q=%s", "/cp/grocery/121828"},
        {"Safeway", "https://www.safeway.com", "/shop/search-results.html?q=%s", "/shop"},
        {"WinCo Foods", "https://www.wincofoods.com", "/search?search_term=%s", "/"},
        {"Piggly Wiggly", "https://www.pigglywiggly.com", "/search?search_term=%s", "/"},
        {"DoorDash groceries", "https://www.doordash.com", "/search/%s/", "/tabs/grocery"},
    };
    return stores;
}

QUrl ShoppingServices::searchUrl(int store, const QString &itemName)
{
    const auto &table = storeTable();
    // An out-of-range store gives an empty QUrl, which open() then declines because it is not
    // valid.
    if (store < 0 || store >= table.size())
        return {};
    QByteArray path(table[store].search);
    // The name is percent-encoded before it goes in, so "ice cream" becomes "ice%20cream" and an
    // "&" in a name cannot start a new query field.
    path.replace("%s", QUrl::toPercentEncoding(itemName));
    // Strict mode makes a malformed result come back invalid rather than repaired, so open() skips
    // it.
    return QUrl::fromEncoded(QByteArray(table[store].host) + path, QUrl::StrictMode);
}

QUrl ShoppingServices::homeUrl(int store)
{
    const auto &table = storeTable();
    if (store < 0 || store >= table.size())
        return {};
    return QUrl(QString::fromLatin1(table[store].host) + QString::fromLatin1(table[store].home));
}

QString ShoppingServices::copyText(const GroceryList &list)
{
    QStringList lines;
    // Ticked lines are left out; an empty or fully ticked list gives an empty string.
    for (const GroceryItem &i : list.items)
        if (!i.checked)
            lines.append(QStringLiteral("• ") + i.label());
    return lines.join(QLatin1Char('\n'));
}

void ShoppingServices::connectHolders()
{
    connect(m_app->grocery(), &GroceryNotifier::changed, this, &ShoppingServices::linesChanged);
}

QVariantList ShoppingServices::stores() const
{
    QVariantList out;
    // Each entry carries its table position as "index", the number searchAt and openStore expect
    // back.
    for (int i = 0; i < storeTable().size(); ++i)
        out.append(QVariantMap{{QStringLiteral("name"), QString::fromLatin1(storeTable()[i].name)},
                               {QStringLiteral("index"), i}});
    return out;
}

QVariantList ShoppingServices::openLines() const
{
    QVariantList out;
    if (!m_app)
        return out;
    for (const GroceryItem &i : m_app->grocery()->list().items)
        if (!i.checked)
            out.append(QVariantMap{{QStringLiteral("id"), i.id},
                                   {QStringLiteral("label"), i.label()},
                                   {QStringLiteral("name"), i.name}});
    return out;
}

QVariantList ShoppingServices::costLines() const
{
    QVariantList out;
    if (!m_cost)
        return out;
    for (const GroceryCostLine &l : m_cost->lines)
        out.append(QVariantMap{{QStringLiteral("label"), l.label()}, {QStringLiteral("price"), dollars(l.price)}});
    return out;
}

void ShoppingServices::loadProviders()
{
    if (!m_app)
        return;
    [](QPointer<ShoppingServices> self, std::shared_ptr<ApiClient> client) -> QCoro::Task<void> {
        bool kroger = false;
        bool instacart = false;
        // Without a client, or when the request throws, both flags stay false and the signals
        // below still fire, so a page waiting on providersReady is not left waiting.
        if (client) {
            try {
                const QJsonObject o = co_await api::shoppingProviders(client);
                kroger = o.value(QStringLiteral("kroger")).toBool();
                instacart = o.value(QStringLiteral("instacart")).toBool();
            } catch (...) {
                // Shown as services that are not there.
            }
        }
        if (!self)
            co_return;
        self->m_kroger = kroger;
        self->m_instacart = instacart;
        emit self->providersChanged();
        emit self->providersReady();
    }(QPointer<ShoppingServices>(this), m_app->grocery()->client());
}

void ShoppingServices::copyList()
{
    if (!m_app)
        return;
    if (auto clipboard = m_app->platform().clipboard)
        clipboard->setText(copyText(m_app->grocery()->list()));
    m_app->toasts()->show(QStringLiteral("List copied."));
}

void ShoppingServices::open(const QUrl &url)
{
    // A browser that cannot be reached is not reported.
    if (m_app && m_app->platform().urlOpener && url.isValid())
        m_app->platform().urlOpener->openUrl(url);
}

void ShoppingServices::searchAt(int store, const QString &itemName) { open(searchUrl(store, itemName)); }
void ShoppingServices::openStore(int store) { open(homeUrl(store)); }

void ShoppingServices::toInstacart()
{
    if (!m_app || !m_app->grocery()->client())
        return;
    // The client is held as a shared_ptr, so the request keeps using it even if the app switches
    // clients meanwhile.
    [](QPointer<ShoppingServices> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client) -> QCoro::Task<void> {
        try {
            const QString url = co_await api::instacartLink(client);
            if (!app)
                co_return;
            // An empty link becomes a message rather than an attempt to open an empty address.
            if (url.isEmpty())
                app->toasts()->show(QStringLiteral("Instacart did not return a link."));
            else if (self)
                self->open(QUrl(url));
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(QPointer<ShoppingServices>(this), m_app, m_app->grocery()->client());
}

void ShoppingServices::estimateCost()
{
    // A second call while an estimate is running is ignored.
    if (!m_app || !m_app->grocery()->client() || m_costBusy)
        return;
    m_costBusy = true;
    // The old estimate is cleared and announced before the request, so the sheet stops showing old
    // figures while it waits.
    m_cost.reset();
    emit costChanged();
    [](QPointer<ShoppingServices> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client) -> QCoro::Task<void> {
        std::optional<GroceryCost> cost;
        bool ready = false;
        try {
            // The cached estimate is asked at most cachedAsks times with cachedWait between: with
            // 5 and 2000 ms that is five asks over about 8 seconds of waiting, stopping early once
            // an answer is ready or this object is gone; only then is the full estimate requested.
            for (int ask = 0; ask < cachedAsks && self; ++ask) {
                if (ask > 0) {
                    QTimer wait;
                    wait.setSingleShot(true);
                    wait.start(cachedWait);
                    co_await wait;
                }
                const api::CachedCost c = co_await api::groceryCostCached(client);
                if (c.ready) {
                    ready = true;
                    cost = c.cost;
                    break;
                }
            }
            if (!ready && self)
                cost = co_await api::groceryCost(client);
        } catch (const ApiException &e) {
            const bool notConfigured = e.data() && e.data()->value(QStringLiteral("not_configured")).toBool();
            if (app)
                app->toasts()->show(notConfigured ? QStringLiteral("Connect Fred Meyer first (Settings).") : e.error());
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
        if (!self)
            co_return;
        // Busy is cleared on every path that reaches here; the cost stays empty after a failure,
        // so costReady fires only for a real estimate.
        self->m_costBusy = false;
        self->m_cost = cost;
        emit self->costChanged();
        if (cost)
            emit self->costReady();
    }(QPointer<ShoppingServices>(this), m_app, m_app->grocery()->client());
}
