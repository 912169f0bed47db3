/*
 * Calls for the fix queue. They list messy-looking candidates and queued proposals, ask the
 * server's model for new proposals, and fetch, apply or discard one proposal by id. List answers
 * are read inside readAnswer. Single-object answers go through requiredObject, so a missing key
 * fails the call and reaches the failure hook. The two model-backed calls pass their own long
 * receive time-outs.
 */
#include "fix_api.h"

#include "answer_read.h"
#include "models/json_read.h"

#include <QJsonArray>

using namespace std::chrono_literals;

namespace api {

namespace {

const QString kPost = QStringLiteral("POST");
const QString kGet = QStringLiteral("GET");

// For example, id 42 gives "fixqueue/42". Apply and discard append a suffix to this route.
QString itemRoute(qint64 id) { return QStringLiteral("fixqueue/") + QString::number(id); }

} // namespace

QCoro::Task<NeedsFixing> needsFixing(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("recipes/needs-fixing");
    const QJsonObject o = co_await client->call(kGet, route);
    co_return detail::readAnswer(route, [&] {
        NeedsFixing out;
        for (const QJsonObject &c : json::objects(o.value(QStringLiteral("items"))))
            out.items.append(FixCandidate::fromJson(c));
        // When integerCut yields nothing, pending stays 0.
        out.pending = json::integerCut(o.value(QStringLiteral("pending"))).value_or(0);
        return out;
    });
}

QCoro::Task<QList<FixQueueItem>> fixQueue(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("recipes/fix-queue");
    const QJsonObject o = co_await client->call(kGet, route);
    co_return detail::readAnswer(route, [&] {
        QList<FixQueueItem> out;
        for (const QJsonObject &i : json::objects(o.value(QStringLiteral("items"))))
            out.append(FixQueueItem::fromJson(i));
        return out;
    });
}

QCoro::Task<FixRunResult> fixQueueRun(std::shared_ptr<ApiClient> client, QList<qint64> recipeIds)
{
    QJsonArray ids;
    for (qint64 id : recipeIds)
        ids.append(double(id));
    // The body looks like {"ids":[3,9],"max":5}, with max taken from fixBatchSize.
    const QJsonObject body{{QStringLiteral("ids"), ids}, {QStringLiteral("max"), fixBatchSize}};
    const QString route = QStringLiteral("recipes/fix-queue");
    const ApiBody payload(body);
    const QVariantMap noQuery;
    const SendProgress noProgress;
    // 600 s replaces the client's 90 s default, since the server asks the model once per recipe.
    const std::optional<std::chrono::milliseconds> timeout = 600s;
    const QJsonObject o = co_await client->call(kPost, route, payload, noQuery, noProgress, timeout);
    co_return FixRunResult::fromJson(o);
}

QCoro::Task<FixQueueItem> fixQueueGet(std::shared_ptr<ApiClient> client, qint64 id)
{
    const QString route = itemRoute(id);
    const QJsonObject o = co_await client->call(kGet, route);
    co_return detail::readAnswer(route, [&] {
        // A missing or non-object "item" fails through failRead before FixQueueItem::fromJson
        // runs.
        return FixQueueItem::fromJson(detail::requiredObject(route, o, QStringLiteral("item")));
    });
}

QCoro::Task<Recipe> fixQueueApply(std::shared_ptr<ApiClient> client, qint64 id)
{
    const QString route = itemRoute(id) + QStringLiteral("/apply");
    const QJsonObject o = co_await client->call(kPost, route);
    co_return detail::readAnswer(route, [&] {
        return Recipe::fromJson(detail::requiredObject(route, o, QStringLiteral("recipe")));
    });
}

QCoro::Task<void> fixQueueDiscard(std::shared_ptr<ApiClient> client, qint64 id)
{
    const QString route = itemRoute(id) + QStringLiteral("/discard");
    co_await client->call(kPost, route);
}

QCoro::Task<TidyProposal> tidyRecipe(std::shared_ptr<ApiClient> client, qint64 recipeId)
{
    const QString route = QStringLiteral("recipes/%1/tidy").arg(recipeId);
    const ApiBody noBody;
    const QVariantMap noQuery;
    const SendProgress noProgress;
    // Tidying one recipe waits up to 180 s.
    const std::optional<std::chrono::milliseconds> timeout = 180s;
    const QJsonObject o = co_await client->call(kPost, route, noBody, noQuery, noProgress, timeout);
    co_return detail::readAnswer(route, [&] {
        // The result is discarded. The call only checks that "recipe" is an object before
        // TidyProposal::fromJson reads the whole answer.
        detail::requiredObject(route, o, QStringLiteral("recipe"));
        return TidyProposal::fromJson(o);
    });
}

} // namespace api
