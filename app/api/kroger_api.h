#pragma once

#include "api_client.h"
#include "models/kroger.h"

#include <QJsonObject>
#include <QList>
#include <memory>
#include <optional>

// The household server's store-cart endpoints.
namespace api {

struct KrogerCartAnswer
{
    qint64 added = 0;
    QString cartUrl;
};

QCoro::Task<KrogerStatus> krogerStatus(std::shared_ptr<ApiClient> client, bool verify = false);
// Exactly one source: the pantry's items, else the grocery list, else a recipe at a scale.
QCoro::Task<KrogerMatch> krogerMatch(std::shared_ptr<ApiClient> client, bool list, QList<qint64> pantryIds,
                                     std::optional<qint64> recipeId, double factor);
QCoro::Task<KrogerStatus> krogerVerified(std::shared_ptr<ApiClient> client, bool active, QString detail,
                                         std::optional<QString> profileId, std::optional<int> status);
QCoro::Task<void> krogerPrefer(std::shared_ptr<ApiClient> client, QString term, KrogerProduct product);
QCoro::Task<QList<KrogerProduct>> krogerSearch(std::shared_ptr<ApiClient> client, QString term);
QCoro::Task<QList<KrogerLocation>> krogerLocations(std::shared_ptr<ApiClient> client, QString zip);
QCoro::Task<KrogerStatus> krogerSetLocation(std::shared_ptr<ApiClient> client, QString id, QString name);
QCoro::Task<KrogerStatus> krogerDisconnect(std::shared_ptr<ApiClient> client);
QCoro::Task<KrogerCartAnswer> krogerCart(std::shared_ptr<ApiClient> client, QList<QPair<QString, int>> items);
// The tokens and store for the program's own calls to the store (see KrogerDirect).
QCoro::Task<QJsonObject> krogerDirectInfo(std::shared_ptr<ApiClient> client);

} // namespace api
