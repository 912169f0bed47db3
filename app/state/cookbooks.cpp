/*
 * Keeps the household's cookbook list in a LoadState and sends every cookbook change through the
 * API. reload() starts reloadAndWait() and drops its exception, because a failed load is already
 * shown through the state. Each change operation awaits its API call and, if the notifier still
 * exists, reloads the list; removals and membership changes first tell recipesChanged so loaded
 * recipes refetch. A failed call throws to the caller and leaves the list untouched. A client
 * change empties the state before reloading.
 */
#include "cookbooks.h"

#include "api/recipe_api.h"

#include <QPointer>

CookbookListNotifier::CookbookListNotifier(ClientSource *client, QObject *parent) : QObject(parent), m_client(client)
{
    // A new client may belong to another household, so the old list is dropped before the reload
    // rather than shown under it.
    connect(m_client, &ClientSource::changed, this, [this] {
        m_state = {};
        reload();
    });
    reload();
}

std::optional<Collection> CookbookListNotifier::find(qint64 id) const
{
    for (const Collection &c : m_state.value)
        if (c.id == id)
            return c;
    return std::nullopt;
}

std::shared_ptr<ApiClient> CookbookListNotifier::client() const
{
    // Each change operation calls this first, so without a signed-in client no request is sent and
    // notLoggedIn reaches the awaiting caller.
    auto c = m_client->current();
    if (!c)
        throw ApiException::notLoggedIn();
    return c;
}

void CookbookListNotifier::reload()
{
    // The coroutine starts at once while this object is alive; its exceptions are swallowed
    // because reloadAndWait writes failures into the state.
    [](QPointer<CookbookListNotifier> self) -> QCoro::Task<void> {
        try {
            co_await self->reloadAndWait();
        } catch (...) {
        }
    }(QPointer<CookbookListNotifier>(this));
}

QCoro::Task<void> CookbookListNotifier::reloadAndWait()
{
    QPointer<CookbookListNotifier> self(this);
    // Each call takes a new number; only the answer whose number is still current may write
    // m_state.
    const quint64 n = m_generation.next();
    auto client = m_client->current();
    if (!client) {
        // Signed out: the state returns to empty, not loading, no error.
        m_state = {};
        emit changed();
        co_return;
    }
    // Keep showing the last list while a reload runs; the first load shows the ring.
    m_state.loading = true;
    m_state.error.reset();
    emit changed();
    std::optional<QList<Collection>> books;
    std::optional<QString> error;
    try {
        books = co_await api::collections(client);
    } catch (const std::exception &e) {
        error = failureText(e);
    }
    // The notifier may have been destroyed during the wait, or a newer reload may have started;
    // either way this answer is dropped.
    if (!self || !m_generation.is(n))
        co_return;
    m_state.loading = false;
    m_state.error = error;
    // A failed load empties the list and keeps the error text.
    m_state.value = books.value_or(QList<Collection>());
    emit changed();
}

QCoro::Task<Collection> CookbookListNotifier::create(QString name, std::optional<QString> description)
{
    QPointer<CookbookListNotifier> self(this);
    const Collection made = co_await api::collectionCreate(client(), name, description);
    // Awaiting the reload means the new cookbook is in cookbooks() by the time create completes.
    if (self)
        co_await reloadAndWait();
    co_return made;
}

QCoro::Task<void> CookbookListNotifier::rename(qint64 id, QString name, QString description)
{
    QPointer<CookbookListNotifier> self(this);
    co_await api::collectionUpdate(client(), id, name, description);
    if (self)
        co_await reloadAndWait();
}

QCoro::Task<void> CookbookListNotifier::remove(qint64 id)
{
    QPointer<CookbookListNotifier> self(this);
    co_await api::collectionDelete(client(), id);
    if (!self)
        co_return;
    // Loaded recipes list their cookbooks, so they reload too.
    if (recipesChanged)
        recipesChanged(std::nullopt);
    co_await reloadAndWait();
}

QCoro::Task<void> CookbookListNotifier::setRecipeCookbooks(qint64 recipeId, QList<qint64> ids)
{
    QPointer<CookbookListNotifier> self(this);
    co_await api::recipeSetCollections(client(), recipeId, ids);
    if (!self)
        co_return;
    if (recipesChanged)
        recipesChanged(recipeId);
    // This reload is not awaited, so the task completes once the membership is saved and the
    // recipe is flagged.
    reload();
}
