#pragma once

#include "api_client.h"
#include "models/api_key.h"

#include <memory>

// Home-automation keys: listed without their secret, made (the key is shown once) and revoked.
namespace api {

struct NewApiKey
{
    QString key;
    ApiKeyInfo info;
};

QCoro::Task<QList<ApiKeyInfo>> apiKeys(std::shared_ptr<ApiClient> client);
QCoro::Task<NewApiKey> apiKeyCreate(std::shared_ptr<ApiClient> client, ApiKeyDraft draft);
QCoro::Task<void> apiKeyRevoke(std::shared_ptr<ApiClient> client, qint64 id);

} // namespace api
