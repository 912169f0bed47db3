#pragma once

#include "api_client.h"
#include "models/admin.h"

#include <memory>
#include <optional>

// The administrators' endpoints: the combined log, the server's settings and the accounts.
namespace api {

inline constexpr int logPageSize = 150;

// Records at `level` and above, newest first; older than `before` when paging.
QCoro::Task<LogPage> adminLogs(std::shared_ptr<ApiClient> client, QString level, std::optional<QString> source,
                               std::optional<QString> search, std::optional<qint64> before);
QCoro::Task<int> adminLogsClear(std::shared_ptr<ApiClient> client);

QCoro::Task<ServerSettings> adminSettings(std::shared_ptr<ApiClient> client);
QCoro::Task<ServerSettings> adminSaveSettings(std::shared_ptr<ApiClient> client, ServerSettingsDraft draft);
// The checks run against what the server has stored; their answer's words.
QCoro::Task<QString> adminLlmTest(std::shared_ptr<ApiClient> client);
QCoro::Task<QString> adminKrogerTest(std::shared_ptr<ApiClient> client);

QCoro::Task<QList<AdminUser>> adminUsers(std::shared_ptr<ApiClient> client);
// Exactly one of the two changes.
QCoro::Task<void> adminSetAdmin(std::shared_ptr<ApiClient> client, qint64 userId, bool admin);
QCoro::Task<void> adminSetDisabled(std::shared_ptr<ApiClient> client, qint64 userId, bool disabled);

} // namespace api
