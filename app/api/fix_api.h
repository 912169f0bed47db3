#pragma once

#include "api_client.h"
#include "models/fix_queue.h"

#include <memory>

// The fix queue: recipes that look messy, the model's proposals for them, and tidying one
// recipe on the spot.
namespace api {

struct NeedsFixing
{
    QList<FixCandidate> items;
    qint64 pending = 0;
};

// At most this many recipes go to the model in one call.
inline constexpr int fixBatchSize = 5;

QCoro::Task<NeedsFixing> needsFixing(std::shared_ptr<ApiClient> client);
QCoro::Task<QList<FixQueueItem>> fixQueue(std::shared_ptr<ApiClient> client);
// Asks for proposals for these recipes; a long call (the server asks a model for each).
QCoro::Task<FixRunResult> fixQueueRun(std::shared_ptr<ApiClient> client, QList<qint64> recipeIds);
QCoro::Task<FixQueueItem> fixQueueGet(std::shared_ptr<ApiClient> client, qint64 id);
// Saves the proposal over the recipe (the old state kept as a version); answers the recipe.
QCoro::Task<Recipe> fixQueueApply(std::shared_ptr<ApiClient> client, qint64 id);
QCoro::Task<void> fixQueueDiscard(std::shared_ptr<ApiClient> client, qint64 id);
// A proposal for one recipe, not queued and not saved.
QCoro::Task<TidyProposal> tidyRecipe(std::shared_ptr<ApiClient> client, qint64 recipeId);

} // namespace api
