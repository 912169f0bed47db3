/*
 * Drives the hub page's three tabs, search, feed and the user's own page, each loaded from the
 * server through the run template. run records the request in that tab's Load, awaits the task in
 * a detached coroutine and passes the answer to a show method that fills the tab's KeyedRows.
 * connectHolders loads the current tab; setTab loads a tab the first time it is shown; reload
 * reloads the current tab; a sort or filter change searches again. Rename and unsubscribe are
 * one-off coroutines that show a toast and then reload the mine tab. Every coroutine holds a
 * QPointer, so an answer for a closed page is dropped.
 */
#include "hub_screen_model.h"

#include "api/api_exception.h"
#include "api/hub_api.h"
#include "app.h"
#include "state/hub_strip.h"
#include "util/keyed_rows.h"
#include "util/toasts.h"

#include <QPointer>
#include <QUrl>

// Each row's key is the share id as text: id 42 gives key "42" and route "/hub/recipe/42".
QVariantList hubEntryRows(const QList<HubEntry> &entries)
{
    QVariantList out;
    for (const HubEntry &e : entries)
        out.append(QVariantMap{{QStringLiteral("key"), QString::number(e.id)},
                               {QStringLiteral("id"), e.id},
                               {QStringLiteral("handle"), e.handle},
                               {QStringLiteral("title"), e.title},
                               {QStringLiteral("line"), e.line()},
                               {QStringLiteral("route"), QStringLiteral("/hub/recipe/%1").arg(e.id)}});
    return out;
}

HubScreenModel::HubScreenModel(QObject *parent)
    : PageModel(parent), m_searchRows(new KeyedRows(this)), m_feedRows(new KeyedRows(this)), m_mineRows(new KeyedRows(this))
{
}

// Only the tab on show loads when the page connects; the other tabs wait for setTab.
void HubScreenModel::connectHolders() { loadTab(m_tab); }

QAbstractItemModel *HubScreenModel::searchResults() const { return m_searchRows; }
QAbstractItemModel *HubScreenModel::feedResults() const { return m_feedRows; }
QAbstractItemModel *HubScreenModel::mineShares() const { return m_mineRows; }

// Before any answer, a request in flight or no request at all shows Loading, and a finished failed
// request shows Failed. Once an answer has arrived, answered stays true, so a later failure keeps
// the old rows: count 0 gives Empty and 3 gives List.
HubScreenModel::View HubScreenModel::viewOf(const Load &load, qsizetype count)
{
    if (!load.answered)
        return load.loading || !load.started ? Loading : Failed;
    return count > 0 ? List : Empty;
}

void HubScreenModel::setTab(int tab)
{
    // Indexes outside the three tabs and the tab already shown are ignored, and no signal fires
    // for them.
    if (tab < SearchTab || tab > MineTab || tab == m_tab)
        return;
    m_tab = tab;
    emit tabChanged();
    // A tab that has started before is not loaded again here, even if its last load failed; reload
    // does that.
    const Load &load = tab == SearchTab ? m_search : tab == FeedTab ? m_feed : m_mine;
    if (!load.started)
        loadTab(tab);
}

void HubScreenModel::loadTab(int tab)
{
    if (tab == SearchTab)
        search();
    else if (tab == FeedTab)
        loadFeed();
    else
        loadMine();
}

void HubScreenModel::reload() { loadTab(m_tab); }

// Only stores the text and does not search; search() reads m_query when it is called.
void HubScreenModel::setQuery(const QString &text)
{
    if (text == m_query)
        return;
    m_query = text;
    emit queryChanged();
}

// popular and pantry notify through searchChanged, which the new search emits as it starts.
void HubScreenModel::setPopular(bool popular)
{
    if (popular == m_popular)
        return;
    m_popular = popular;
    search();
}

void HubScreenModel::setPantry(bool pantry)
{
    if (pantry == m_pantry)
        return;
    m_pantry = pantry;
    search();
}

// A handle of "user123" starts the box empty, and "ann" starts it with "ann".
QString HubScreenModel::renameStart() const
{
    return m_page.handle.startsWith(QLatin1String("user")) ? QString() : m_page.handle;
}

QVariantList HubScreenModel::subscriptions() const
{
    QVariantList out;
    // The handle is percent-encoded in the route, so "a b" gives "/hub/user/a%20b".
    for (const QString &handle : m_page.subscriptions)
        out.append(QVariantMap{{QStringLiteral("handle"), handle},
                               {QStringLiteral("route"), QStringLiteral("/hub/user/")
                                                             + QString::fromLatin1(QUrl::toPercentEncoding(handle))}});
    return out;
}

// Bumps the tab's generation before starting, so only the newest request's answer is applied. If
// searches 4 and 5 are in flight, the answer to 4 is dropped whenever it arrives. started and
// loading are set before the first signal, so the view shows Loading at once.
template<typename T>
void HubScreenModel::run(Load HubScreenModel::*load, void (HubScreenModel::*changedSignal)(), QCoro::Task<T> task,
                         void (HubScreenModel::*apply)(T))
{
    Load &l = this->*load;
    l.started = true;
    l.loading = true;
    const quint64 generation = ++l.generation;
    emit(this->*changedSignal)();
    [](QPointer<HubScreenModel> self, Load HubScreenModel::*load, void (HubScreenModel::*changedSignal)(),
       QCoro::Task<T> task, void (HubScreenModel::*apply)(T), quint64 generation) -> QCoro::Task<void> {
        std::optional<T> value;
        QString failure;
        try {
            value = co_await std::move(task);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        // A newer request of the same tab has the last word; a closed page hears nothing.
        if (!self || ((*self).*load).generation != generation)
            co_return;
        // On failure answered is left as it was, so rows from an earlier answer stay on screen
        // beside the toast.
        Load &l = (*self).*load;
        l.loading = false;
        if (value) {
            l.answered = true;
            l.error.clear();
            ((*self).*apply)(std::move(*value));
        } else {
            l.error = failure;
            if (self->m_app)
                self->m_app->toasts()->show(failure);
        }
        emit((*self).*changedSignal)();
    }(QPointer<HubScreenModel>(this), load, changedSignal, std::move(task), apply, generation);
}

void HubScreenModel::search()
{
    // Without an API client nothing is sent and the tab's Load keeps its state.
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    const QString sort = m_popular ? QStringLiteral("popular") : QStringLiteral("new");
    run(&HubScreenModel::m_search, &HubScreenModel::searchChanged,
        api::hubSearch(client, m_query, QString(), sort, m_pantry), &HubScreenModel::showResults);
}

void HubScreenModel::loadFeed()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    run(&HubScreenModel::m_feed, &HubScreenModel::feedChanged, api::hubFeed(client), &HubScreenModel::showFeed);
}

void HubScreenModel::loadMine()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    run(&HubScreenModel::m_mine, &HubScreenModel::mineChanged, api::hubMine(client), &HubScreenModel::showMine);
}

void HubScreenModel::showResults(QList<HubEntry> entries)
{
    // The search and feed counts are kept apart from the rows because viewOf needs them; the mine
    // tab counts m_page.recipes instead.
    m_searchCount = entries.size();
    m_searchRows->setRows(hubEntryRows(entries));
}

void HubScreenModel::showFeed(QList<HubEntry> entries)
{
    m_feedCount = entries.size();
    m_feedRows->setRows(hubEntryRows(entries));
    // The feed has been seen: the library's badge goes.
    if (m_app)
        m_app->hubStrip()->resetFeedNew();
}

void HubScreenModel::showMine(HubUserPage page)
{
    m_page = std::move(page);
    m_mineRows->setRows(hubEntryRows(m_page.recipes));
}

void HubScreenModel::rename(const QString &handle)
{
    // Surrounding spaces are trimmed, so "  ann " sends "ann".
    const QString wanted = handle.trimmed();
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (wanted.isEmpty() || !client)
        return;
    [](QPointer<HubScreenModel> self, std::shared_ptr<ApiClient> client, QString wanted) -> QCoro::Task<void> {
        QString now;
        QString failure;
        try {
            now = co_await api::hubRename(client, wanted);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        // Toasts need the app, so a model without one drops the result without a message.
        if (!self || !self->m_app)
            co_return;
        if (!failure.isEmpty()) {
            self->m_app->toasts()->show(failure);
            co_return;
        }
        // The toast shows the handle the server returned, which can differ from the one asked for;
        // loadMine then refreshes the handle and the rows.
        self->m_app->toasts()->show(QStringLiteral("You now appear as %1.").arg(now));
        self->loadMine();
    }(QPointer<HubScreenModel>(this), client, wanted);
}

void HubScreenModel::unsubscribe(const QString &handle)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (handle.isEmpty() || !client)
        return;
    [](QPointer<HubScreenModel> self, std::shared_ptr<ApiClient> client, QString handle) -> QCoro::Task<void> {
        QString failure;
        try {
            co_await api::hubUnsubscribe(client, handle);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        if (!self || !self->m_app)
            co_return;
        if (!failure.isEmpty()) {
            self->m_app->toasts()->show(failure);
            co_return;
        }
        // The mine tab is reloaded unconditionally, because its subscriptions list has changed.
        self->loadMine();
        // Their shares leave the feed too, if it was shown.
        if (self->m_feed.started)
            self->loadFeed();
    }(QPointer<HubScreenModel>(this), client, handle);
}
