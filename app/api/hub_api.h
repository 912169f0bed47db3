#pragma once

#include "api_client.h"
#include "models/hub.h"

#include <memory>

// The recipe hub endpoints.
namespace api {

QCoro::Task<HubStrip> hubStrip(std::shared_ptr<ApiClient> client);

} // namespace api
