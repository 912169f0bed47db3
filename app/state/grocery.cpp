/*
 * Keeps the shared grocery list and every change to it. Loads run through loadLatest on
 * m_generation, and a finished load is thrown away and asked again if any change began while it
 * ran, tracked by m_changes and m_inFlight. Adds wait for the server and show the list it returns;
 * ticks and removals edit the list first and go through sendShown, which undoes the edit with
 * takeBack and rethrows when the server refuses. Text, category and clear wait for the server,
 * then refresh. A client change empties everything and reloads.
 */
#include "grocery.h"

#include "api/grocery_api.h"
#include "core/platform.h"

#include <QPointer>

GroceryNotifier::GroceryNotifier(ClientSource *client, std::shared_ptr<PreferenceStore> prefs, QObject *parent)
    : QObject(parent), m_client(client), m_prefs(std::move(prefs))
{
    connect(m_client, &ClientSource::changed, this, [this] {
        m_state = {};
        m_loaded = false;
        // Dropping the generation keeps a load started for the old client from writing into the
        // emptied state.
        m_generation.drop();
        emit changed();
        reload();
    });
    reload();
}

std::optional<GroceryItem> GroceryNotifier::item(qint64 id) const
{
    for (const GroceryItem &i : m_state.value.items)
        if (i.id == id)
            return i;
    return std::nullopt;
}

void GroceryNotifier::reload()
{
    // The task starts at once; its failure is already in the state, so nothing is rethrown.
    [](QPointer<GroceryNotifier> self) -> QCoro::Task<void> {
        try {
            co_await self->refresh();
        } catch (...) {
            // Shown through the state; nobody waits for this one.
        }
    }(QPointer<GroceryNotifier>(this));
}

QCoro::Task<void> GroceryNotifier::refresh()
{
    auto client = m_client->current();
    if (!client) {
        // Signed out: any pending load is made stale and the list goes back to empty and not
        // loaded.
        m_generation.drop();
        m_state = {};
        m_loaded = false;
        emit changed();
        co_return;
    }
    // Snapshot of the change counter: if it was 5 and a tick made it 6 during the wait, this
    // answer is not shown.
    const quint64 changesAtStart = m_changes;
    m_state.loading = true;
    emit changed();
    // Named before the wait: GCC 12 destroys a temporary lambda inside co_await twice.
    auto fetch = [client] { return api::grocery(client); };
    // No outcome means this answer is not to be used, and the state is left alone.
    const auto outcome = co_await loadLatest<GroceryList>(this, m_generation, std::move(fetch));
    if (!outcome)
        co_return;
    m_state.loading = false;
    if (outcome->failure) {
        // A list already shown stays; only a first load shows the failure.
        m_state.error = outcome->failure->error();
        emit changed();
        // Rethrown so refresh() callers see it; reload() discards it.
        throw *outcome->failure;
    }
    // A tick or removal made while this load ran may be missing from its answer: ask again
    // once the changes are through rather than show the list from before them.
    if (m_changes != changesAtStart || m_inFlight > 0) {
        m_reloadWanted = true;
        // While changes are still in flight, the last endChange() starts the reload instead.
        if (m_inFlight == 0)
            reload();
        emit changed();
        co_return;
    }
    m_state.error.reset();
    setList(*outcome->value);
}

void GroceryNotifier::setList(const GroceryList &list)
{
    // Setting m_loaded here is what lets toggle and remove act and hides the failure in failed().
    m_state.value = list;
    m_state.loading = false;
    m_state.error.reset();
    m_loaded = true;
    emit changed();
}

void GroceryNotifier::endChange()
{
    --m_inFlight;
    // The reload skipped while changes were in flight starts only once the last of them ends.
    if (m_inFlight == 0 && m_reloadWanted) {
        m_reloadWanted = false;
        reload();
    }
}

void GroceryNotifier::reloadIfGone()
{
    // Another device removed the line: the list shown is behind, so fetch it now rather than
    // at the next stamp check.
    try {
        // Rethrows the exception being handled so its type can be tested; outside a catch block
        // this would call std::terminate.
        throw;
    } catch (const ApiException &e) {
        // Only a 404 means the line is gone; other failures reload nothing.
        if (e.status() == 404)
            reload();
    } catch (...) {
    }
}

void GroceryNotifier::replace(const GroceryList &list)
{
    // Any load under way started before this list existed.
    m_generation.drop();
    // Counted as a change too, so a load already past its wait asks again rather than overwrite
    // this list.
    ++m_changes;
    setList(list);
}

QCoro::Task<std::optional<GroceryAddResult>> GroceryNotifier::take(QCoro::Task<GroceryAddResult> call)
{
    QPointer<GroceryNotifier> self(this);
    // The add counts as a change in flight, so a load racing it is asked again.
    beginChange();
    std::optional<GroceryAddResult> result;
    try {
        result = co_await std::move(call);
    } catch (...) {
        // A failed add only ends the change; the list stays as shown and the failure goes on to
        // the caller.
        if (self)
            endChange();
        throw;
    }
    if (self) {
        // The answer carries the list after the add, so it replaces the shown list and any running
        // load is made stale.
        m_generation.drop();
        setList(result->list);
        endChange();
    }
    co_return result;
}

QCoro::Task<std::optional<GroceryAddResult>> GroceryNotifier::addPlan(QString from, QString to, bool confirm)
{
    auto c = client();
    // Without a client nothing is sent and the result is empty.
    if (!c)
        co_return std::nullopt;
    co_return co_await take(api::groceryAddPlan(c, from, to, confirm));
}

QCoro::Task<std::optional<GroceryAddResult>> GroceryNotifier::addRecipe(qint64 recipeId, double factor, bool confirm)
{
    auto c = client();
    if (!c)
        co_return std::nullopt;
    co_return co_await take(api::groceryAddRecipe(c, recipeId, confirm, factor));
}

QCoro::Task<std::optional<GroceryAddResult>> GroceryNotifier::addText(QString text, bool confirm)
{
    auto c = client();
    if (!c)
        co_return std::nullopt;
    co_return co_await take(api::groceryAddText(c, text, confirm));
}

QCoro::Task<void> GroceryNotifier::sendShown(std::function<QCoro::Task<void>()> send, std::function<void()> takeBack)
{
    QPointer<GroceryNotifier> self(this);
    beginChange();
    // The caller has already edited the list, so pages see it before the request goes out.
    emit changed();
    try {
        co_await send();
    } catch (...) {
        if (self) {
            // The edit is undone first, then the change ends, and reloadIfGone runs last because
            // it needs to be inside this catch block.
            takeBack();
            emit changed();
            endChange();
            reloadIfGone();
        }
        throw;
    }
    if (self)
        endChange();
}

QCoro::Task<void> GroceryNotifier::toggle(qint64 id)
{
    auto c = client();
    // Before the first load there is no list to edit.
    if (!c || !m_loaded)
        co_return;
    const auto before = item(id);
    if (!before)
        co_return;
    const bool now = !before->checked;
    for (GroceryItem &i : m_state.value.items)
        if (i.id == id)
            i.checked = now;
    const QJsonObject changes{{QStringLiteral("checked"), now}};
    std::function<QCoro::Task<void>()> send = [c, id, changes]() -> QCoro::Task<void> {
        co_await api::groceryUpdate(c, id, changes);
    };
    std::function<void()> takeBack = [this, id, now, was = before->checked] {
        // Only this tick is taken back: other lines may have changed since, rightly.
        for (GroceryItem &i : m_state.value.items)
            if (i.id == id && i.checked == now)
                i.checked = was;
    };
    co_await sendShown(std::move(send), std::move(takeBack));
}

QCoro::Task<void> GroceryNotifier::remove(qint64 id)
{
    auto c = client();
    if (!c || !m_loaded)
        co_return;
    auto &items = m_state.value.items;
    // Finds the line by id; an unknown id sends nothing.
    const auto at = std::find_if(items.begin(), items.end(), [&](const GroceryItem &i) { return i.id == id; });
    if (at == items.end())
        co_return;
    // The index is kept so a refused removal puts the line back in place; if the list has shrunk
    // meanwhile, it goes at the end.
    const qsizetype index = at - items.begin();
    const GroceryItem removed = *at;
    items.erase(at);
    std::function<QCoro::Task<void>()> send = [c, id] { return api::groceryDelete(c, id); };
    std::function<void()> takeBack = [this, id, index, removed] {
        auto &now = m_state.value.items;
        // If a newer list already holds the line again, it is not inserted twice.
        const bool back = std::any_of(now.begin(), now.end(), [&](const GroceryItem &i) { return i.id == id; });
        if (!back)
            now.insert(std::min(index, now.size()), removed);
    };
    co_await sendShown(std::move(send), std::move(takeBack));
}

QCoro::Task<void> GroceryNotifier::updateText(qint64 id, QString text)
{
    auto c = client();
    if (!c)
        co_return;
    QPointer<GroceryNotifier> self(this);
    const QJsonObject changes{{QStringLiteral("text"), text}};
    // Nothing is shown before the server answers; the refresh afterwards shows the edit, and its
    // failure reaches the caller.
    co_await api::groceryUpdate(c, id, changes);
    if (self)
        co_await refresh();
}

QCoro::Task<void> GroceryNotifier::setCategory(qint64 id, QString category)
{
    auto c = client();
    if (!c)
        co_return;
    QPointer<GroceryNotifier> self(this);
    const QJsonObject changes{{QStringLiteral("category"), category}};
    co_await api::groceryUpdate(c, id, changes);
    if (self)
        co_await refresh();
}

QCoro::Task<qint64> GroceryNotifier::clear(bool all)
{
    auto c = client();
    if (!c)
        co_return 0;
    QPointer<GroceryNotifier> self(this);
    // The server's count of removed lines is returned even when the notifier is gone.
    const qint64 removed = co_await api::groceryClear(c, all);
    if (self)
        co_await refresh();
    co_return removed;
}

bool GroceryNotifier::salesBanner()
{
    // Read from the store once; later calls use the held value.
    if (!m_salesBanner) {
        m_salesBanner = true;
        // A missing or invalid stored value, or a read that throws, leaves the banner on.
        try {
            if (m_prefs)
                if (const auto v = m_prefs->value(salesBannerKey); v && v->isValid())
                    m_salesBanner = v->toBool();
        } catch (...) {
            // Unreadable counts as on.
        }
    }
    return *m_salesBanner;
}

void GroceryNotifier::setSalesBanner(bool on)
{
    // An unread value compares unequal to any bool, so the first call always stores.
    if (m_salesBanner == on)
        return;
    m_salesBanner = on;
    emit salesBannerChanged();
    // A store failure still keeps the new value for this run.
    try {
        if (m_prefs)
            m_prefs->setValue(salesBannerKey, on);
    } catch (...) {
        // Held for this run anyway.
    }
}
