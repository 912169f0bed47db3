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

} // namespace api
