#pragma once

#include "api_client.h"
#include "models/duplicates.h"
#include "models/import_job.h"

#include <QByteArray>
#include <QJsonObject>
#include <memory>
#include <optional>

namespace api {

// An unsaved recipe made by the server from a page, a text or pictures.
struct Extracted
{
    QJsonObject recipe;
    std::optional<qint64> existingId; // the library already holds it under this id
    QString via;                      // "client", "ocr", "text" or ""
    std::optional<QString> text;      // the text the server worked from
};

// A list of links as typed; filename names what it came from (or none).
QCoro::Task<ImportJob> importStart(std::shared_ptr<ApiClient> client, QString text, std::optional<QString> filename,
                                   QStringList tags);
QCoro::Task<ImportJob> importStartFile(std::shared_ptr<ApiClient> client, QByteArray bytes,
                                       std::optional<QString> fileName, QStringList tags);
QCoro::Task<ImportJob> importStatus(std::shared_ptr<ApiClient> client, qint64 id);
QCoro::Task<ImportJob> importRun(std::shared_ptr<ApiClient> client, qint64 id);
QCoro::Task<void> importDelete(std::shared_ptr<ApiClient> client, qint64 id);

// html: the page fetched on this device, or none to let the server fetch it.
QCoro::Task<Extracted> extract(std::shared_ptr<ApiClient> client, QString url, std::optional<QString> html);
// source: "text" for text handed over, "photo" for text read from pictures.
QCoro::Task<Extracted> extractText(std::shared_ptr<ApiClient> client, QString text, QString source);
QCoro::Task<QString> extractImageText(std::shared_ptr<ApiClient> client, QByteArray bytes, QString name);

struct Merged
{
    qint64 kept = 0;
    qint64 removed = 0;
};

// Groups of look-alike recipes in the library.
QCoro::Task<QList<DuplicateGroup>> duplicates(std::shared_ptr<ApiClient> client);
// Merges the copies into the kept recipe and deletes them.
QCoro::Task<Merged> mergeRecipes(std::shared_ptr<ApiClient> client, qint64 keepId, QList<qint64> removeIds);

} // namespace api
