#pragma once

#include "api_client.h"
#include "models/hub.h"

#include <memory>

// The recipe hub endpoints.
namespace api {

QCoro::Task<HubStrip> hubStrip(std::shared_ptr<ApiClient> client);
QCoro::Task<QList<HubEntry>> hubFeed(std::shared_ptr<ApiClient> client, int page = 0);
// sort is "new" or "popular"; the pantry filter is sent only when on.
QCoro::Task<QList<HubEntry>> hubSearch(std::shared_ptr<ApiClient> client, QString text, QString course,
                                       QString sort, bool pantry, int page = 0);
QCoro::Task<HubUserPage> hubMine(std::shared_ptr<ApiClient> client);
QCoro::Task<HubRecipeView> hubGet(std::shared_ptr<ApiClient> client, qint64 id);
QCoro::Task<HubUserPage> hubUser(std::shared_ptr<ApiClient> client, QString handle);
// The handle the recipe is shared under. The photo goes as Base64 only when there is one.
QCoro::Task<QString> hubShare(std::shared_ptr<ApiClient> client, qint64 recipeId, QByteArray photo = {});
// Whether the recipe was on the hub.
QCoro::Task<bool> hubUnshare(std::shared_ptr<ApiClient> client, qint64 recipeId);
// The id of the new library copy (0 when absent).
QCoro::Task<qint64> hubSave(std::shared_ptr<ApiClient> client, qint64 id);
QCoro::Task<bool> hubSubscribe(std::shared_ptr<ApiClient> client, QString handle);
QCoro::Task<bool> hubUnsubscribe(std::shared_ptr<ApiClient> client, QString handle);
QCoro::Task<void> hubMute(std::shared_ptr<ApiClient> client, QString handle);
QCoro::Task<void> hubUnmute(std::shared_ptr<ApiClient> client, QString handle);
// The handle now in force.
QCoro::Task<QString> hubRename(std::shared_ptr<ApiClient> client, QString handle);
// Posts or replaces the user's photo (bytes given), or removes it (none).
QCoro::Task<QList<HubPhoto>> hubMadePhoto(std::shared_ptr<ApiClient> client, qint64 id, QByteArray photo,
                                          SendProgress onProgress = {});

} // namespace api
