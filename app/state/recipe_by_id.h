#pragma once

#include "client_source.h"
#include "models/cook_log.h"
#include "models/recipe.h"

#include <QHash>
#include <QObject>
#include <qcoro/qcorotask.h>

// Single recipes by id, loaded on demand and reloaded when invalidated.
class RecipeByIdNotifier : public QObject
{
    Q_OBJECT
public:
    RecipeByIdNotifier(ClientSource *client, QObject *parent = nullptr);
    QCoro::Task<Recipe> recipe(qint64 id);
    std::optional<Recipe> cached(qint64 id) const;
    // Changes and estimates; the caller reloads what they touched (AppState::invalidateLibrary).
    QCoro::Task<void> update(qint64 id, QJsonObject changes);
    QCoro::Task<void> estimateNutrition(qint64 id, bool force);
    QCoro::Task<void> remove(qint64 id);
    // Earlier states of a recipe, and putting one back (the current state is kept as one).
    QCoro::Task<QList<RecipeVersion>> versions(qint64 id);
    QCoro::Task<void> restoreVersion(qint64 versionId);
    // The cook log, loaded when asked; logging and removing entries.
    QCoro::Task<CookLog> cookLog(qint64 id);
    QCoro::Task<std::pair<CookLogEntry, CookLogSummary>> logCooking(qint64 id, QDate day, std::optional<QString> note,
                                                                    std::optional<int> rating);
    QCoro::Task<void> removeCookLogEntry(qint64 entryId);
    void invalidate(qint64 id);
    void invalidateAll();
signals:
    void recipeChanged(qint64 id);

private:
    ClientSource *m_client;
    QHash<qint64, Recipe> m_cache;
};

