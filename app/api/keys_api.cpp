/*
 * Calls the household server's integrations/keys route through the shared ApiClient to list keys,
 * make one and revoke one by id. The list and create answers are read into models inside
 * detail::readAnswer, with the route passed along, while revoke ignores its answer.
 */
#include "keys_api.h"

#include "answer_read.h"

namespace api {

QCoro::Task<QList<ApiKeyInfo>> apiKeys(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("integrations/keys");
    const QJsonObject o = co_await client->call(QStringLiteral("GET"), route);
    co_return detail::readAnswer(route, [&] {
        QList<ApiKeyInfo> keys;
        for (const QJsonObject &k : json::objects(o.value(QStringLiteral("keys"))))
            keys.append(ApiKeyInfo::fromJson(k));
        return keys;
    });
}

QCoro::Task<NewApiKey> apiKeyCreate(std::shared_ptr<ApiClient> client, ApiKeyDraft draft)
{
    const QString route = QStringLiteral("integrations/keys");
    const ApiBody body(draft.toJson());
    const QJsonObject o = co_await client->call(QStringLiteral("POST"), route, body);
    co_return detail::readAnswer(route, [&] {
        // The secret key string is read only from this create answer; the listing builds
        // ApiKeyInfo values alone.
        return NewApiKey{json::text(o.value(QStringLiteral("key"))),
                         ApiKeyInfo::fromJson(o.value(QStringLiteral("info")).toObject())};
    });
}

QCoro::Task<void> apiKeyRevoke(std::shared_ptr<ApiClient> client, qint64 id)
{
    co_await client->call(QStringLiteral("DELETE"), QStringLiteral("integrations/keys/%1").arg(id));
}

} // namespace api
