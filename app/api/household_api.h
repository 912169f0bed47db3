#pragma once

#include "api_client.h"
#include "models/household.h"

#include <memory>
#include <optional>

// The household endpoints.
namespace api {

// The newest `limit` events, only those after `since` when given, only other members'
// when `othersOnly`.
QCoro::Task<ActivityFeed> activity(std::shared_ptr<ApiClient> client, int limit,
                                   std::optional<QString> since = std::nullopt, bool othersOnly = false);

// The signed-in user's household; none when they belong to none.
QCoro::Task<std::optional<Household>> household(std::shared_ptr<ApiClient> client);

// The changes. Each answers the household as it is afterwards; an answer without one fails.
// An empty name lets the server name it after the user.
QCoro::Task<Household> householdCreate(std::shared_ptr<ApiClient> client, QString name);
QCoro::Task<Household> householdRename(std::shared_ptr<ApiClient> client, QString name);
QCoro::Task<HouseholdJoinResult> householdJoin(std::shared_ptr<ApiClient> client, QString code);
QCoro::Task<Household> householdNewInvite(std::shared_ptr<ApiClient> client);
QCoro::Task<Household> householdRemove(std::shared_ptr<ApiClient> client, qint64 userId);
// A member leaves; the owner alone disbands.
QCoro::Task<void> householdLeave(std::shared_ptr<ApiClient> client);

// Moving a whole library in can take a while.
inline constexpr std::chrono::milliseconds joinTimeout{120000};

} // namespace api
