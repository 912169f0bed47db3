/*
 * Holds the household pantry as loaded from the server, and a loaded flag that makes failed() true
 * only when nothing was ever loaded. reload() starts refresh() without waiting. refresh() runs
 * under m_generation through loadLatest, so only the newest answer lands. The changes send their
 * request and take the list the server returns through setPantry(). setPantry() drops the
 * generation, so a refresh still under way cannot overwrite that list. remove() takes the item out
 * before the request and puts it back if the request fails. Changes that can affect the grocery
 * list end by reloading it.
 */
#include "pantry.h"

#include "api/grocery_api.h"
#include "grocery.h"

#include <QPointer>

PantryNotifier::PantryNotifier(ClientSource *client, GroceryNotifier *grocery, QObject *parent)
    : QObject(parent), m_client(client), m_grocery(grocery)
{
    // Dropping the generation makes any answer still coming for the old client stale before the
    // new load starts.
    connect(m_client, &ClientSource::changed, this, [this] {
        m_state = {};
        m_loaded = false;
        m_generation.drop();
        emit changed();
        reload();
    });
    reload();
}

std::optional<PantryItem> PantryNotifier::item(qint64 id) const
{
    for (const PantryItem &i : m_state.value.items)
        if (i.id == id)
            return i;
    return std::nullopt;
}

void PantryNotifier::reload()
{
    // Failures are swallowed here because refresh() has already put the error text into the state.
    [](QPointer<PantryNotifier> self) -> QCoro::Task<void> {
        try {
            co_await self->refresh();
        } catch (...) {
        }
    }(QPointer<PantryNotifier>(this));
}

QCoro::Task<void> PantryNotifier::refresh()
{
    auto client = m_client->current();
    // The generation is dropped here too, so a load begun under an earlier client cannot land.
    if (!client) {
        m_generation.drop();
        m_state = {};
        m_loaded = false;
        emit changed();
        co_return;
    }
    m_state.loading = true;
    emit changed();
    // Named before the wait: GCC 12 destroys a temporary lambda inside co_await twice.
    auto fetch = [client] { return api::pantry(client); };
    const auto outcome = co_await loadLatest<PantryList>(this, m_generation, std::move(fetch));
    if (!outcome)
        co_return;
    // The previous list is kept and only the error is set. The failure is then rethrown so an
    // awaiting caller can react.
    if (outcome->failure) {
        m_state.loading = false;
        m_state.error = outcome->failure->error();
        emit changed();
        throw *outcome->failure;
    }
    setPantry(*outcome->value);
}

void PantryNotifier::setPantry(const PantryList &p)
{
    m_generation.drop();
    m_state.value = p;
    m_state.loading = false;
    m_state.error.reset();
    // Once set, failed() stays false even if a later refresh fails; the old list remains shown.
    m_loaded = true;
    emit changed();
}

QCoro::Task<void> PantryNotifier::add(QString text)
{
    auto c = client();
    if (!c)
        co_return;
    QPointer<PantryNotifier> self(this);
    const PantryList p = co_await api::pantryAdd(c, text);
    if (!self)
        co_return;
    setPantry(p);
    m_grocery->reload();
}

QCoro::Task<void> PantryNotifier::addItems(QList<QJsonObject> items)
{
    auto c = client();
    if (!c)
        co_return;
    QPointer<PantryNotifier> self(this);
    const PantryList p = co_await api::pantryAddItems(c, items);
    if (!self)
        co_return;
    setPantry(p);
    m_grocery->reload();
}

QCoro::Task<void> PantryNotifier::setQty(qint64 id, double qty)
{
    auto c = client();
    if (!c)
        co_return;
    QPointer<PantryNotifier> self(this);
    const PantryList p = co_await api::pantrySetQty(c, id, qty);
    if (!self)
        co_return;
    setPantry(p);
    // Only a quantity of zero or less reloads the grocery list.
    if (qty <= 0)
        m_grocery->reload();
}

QCoro::Task<void> PantryNotifier::remove(qint64 id)
{
    auto c = client();
    // The item's position is needed to undo the removal, so nothing happens until a list has been
    // loaded.
    if (!c || !m_loaded)
        co_return;
    QPointer<PantryNotifier> self(this);
    auto &items = m_state.value.items;
    const auto at = std::find_if(items.begin(), items.end(), [&](const PantryItem &i) { return i.id == id; });
    if (at == items.end())
        co_return;
    const qsizetype index = at - items.begin();
    const PantryItem removed = *at;
    items.erase(at);
    // A refresh already under way may still hold the item, so its answer is made stale.
    m_generation.drop();
    emit changed();
    try {
        co_await api::pantryDelete(c, id);
    } catch (...) {
        if (self) {
            auto &now = m_state.value.items;
            // The item goes back only if nothing re-added it meanwhile, at its old index clamped
            // to the current size. For example, from [a, b, c] removing b and then failing
            // restores it at index 1.
            if (std::none_of(now.begin(), now.end(), [&](const PantryItem &i) { return i.id == id; }))
                now.insert(std::min(index, now.size()), removed);
            emit changed();
        }
        throw;
    }
    if (self)
        m_grocery->reload();
}

QCoro::Task<qint64> PantryNotifier::clear()
{
    auto c = client();
    if (!c)
        co_return 0;
    QPointer<PantryNotifier> self(this);
    const qint64 removed = co_await api::pantryClear(c);
    if (!self)
        co_return removed;
    try {
        // The server reports only the count removed, so the list is fetched again. A failed fetch
        // still lets the count return.
        co_await refresh();
    } catch (...) {
    }
    if (self)
        m_grocery->reload();
    co_return removed;
}

QCoro::Task<qint64> PantryNotifier::takeFromGrocery()
{
    auto c = client();
    if (!c)
        co_return 0;
    QPointer<PantryNotifier> self(this);
    const api::FromGrocery f = co_await api::pantryFromGrocery(c);
    if (!self)
        co_return f.moved;
    // The grocery list takes the list from the answer directly; the pantry is fetched again.
    m_grocery->replace(f.list);
    try {
        co_await refresh();
    } catch (...) {
    }
    co_return f.moved;
}
