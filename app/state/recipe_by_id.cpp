/*
 * Fetches recipes by id from the server and caches the last fetched copy of each. recipe() fills
 * the cache. invalidate() drops one entry and emits recipeChanged. A client change drops every
 * entry. The remaining calls pass straight to the API with the current client and leave the cache
 * as it is. Signed out, every call throws ApiException::notLoggedIn except cookLog(), which gives
 * an empty log.
 */
#include "recipe_by_id.h"

#include "api/recipe_api.h"

#include <QPointer>

RecipeByIdNotifier::RecipeByIdNotifier(ClientSource *client, QObject *parent) : QObject(parent), m_client(client)
{
    connect(m_client, &ClientSource::changed, this, &RecipeByIdNotifier::invalidateAll);
}

QCoro::Task<Recipe> RecipeByIdNotifier::recipe(qint64 id)
{
    // The guard keeps a fetch that finishes after the notifier is gone from writing into freed
    // memory; the recipe is still returned.
    QPointer<RecipeByIdNotifier> self(this);
    auto client = m_client->current();
    if (!client)
        throw ApiException::notLoggedIn();
    Recipe r = co_await api::getRecipe(client, id);
    // Only a successful fetch writes the cache, replacing any earlier copy for that id.
    if (self)
        self->m_cache.insert(id, r);
    co_return r;
}

std::optional<Recipe> RecipeByIdNotifier::cached(qint64 id) const
{
    auto it = m_cache.constFind(id);
    return it == m_cache.cend() ? std::nullopt : std::optional<Recipe>(*it);
}

void RecipeByIdNotifier::invalidate(qint64 id)
{
    m_cache.remove(id);
    emit recipeChanged(id);
}

void RecipeByIdNotifier::invalidateAll()
{
    // The ids are taken before clearing, so each dropped id still gets its signal.
    const auto ids = m_cache.keys();
    m_cache.clear();
    for (qint64 id : ids)
        emit recipeChanged(id);
}


QCoro::Task<void> RecipeByIdNotifier::update(qint64 id, QJsonObject changes)
{
    auto client = m_client->current();
    if (!client)
        throw ApiException::notLoggedIn();
    co_await api::updateRecipe(client, id, changes);
}

QCoro::Task<void> RecipeByIdNotifier::estimateNutrition(qint64 id, bool force)
{
    auto client = m_client->current();
    if (!client)
        throw ApiException::notLoggedIn();
    co_await api::nutritionEstimate(client, id, force);
}

QCoro::Task<void> RecipeByIdNotifier::remove(qint64 id)
{
    auto client = m_client->current();
    if (!client)
        throw ApiException::notLoggedIn();
    co_await api::deleteRecipe(client, id);
}

QCoro::Task<QList<RecipeVersion>> RecipeByIdNotifier::versions(qint64 id)
{
    auto client = m_client->current();
    if (!client)
        throw ApiException::notLoggedIn();
    co_return co_await api::versions(client, id);
}

QCoro::Task<void> RecipeByIdNotifier::restoreVersion(qint64 versionId)
{
    auto client = m_client->current();
    if (!client)
        throw ApiException::notLoggedIn();
    co_await api::versionRestore(client, versionId);
}

QCoro::Task<CookLog> RecipeByIdNotifier::cookLog(qint64 id)
{
    auto client = m_client->current();
    // Signed out, the caller gets an empty log instead of a failure.
    if (!client)
        co_return CookLog{};
    co_return co_await api::cookLog(client, id);
}

QCoro::Task<std::pair<CookLogEntry, CookLogSummary>> RecipeByIdNotifier::logCooking(qint64 id, QDate day,
                                                                                    std::optional<QString> note,
                                                                                    std::optional<int> rating)
{
    auto client = m_client->current();
    if (!client)
        throw ApiException::notLoggedIn();
    // Gives the new entry together with the summary the server sends back.
    co_return co_await api::cookLogAdd(client, id, day, note, rating);
}

QCoro::Task<void> RecipeByIdNotifier::removeCookLogEntry(qint64 entryId)
{
    auto client = m_client->current();
    if (!client)
        throw ApiException::notLoggedIn();
    co_await api::cookLogDelete(client, entryId);
}
