/*
 * Calls the import, extract and duplicate endpoints and reads their answers. Every import call
 * answers with a job object, which jobOf reads. A job is started from text or from a file, then
 * checked with importStatus or run with importRun, all through one ImportJob. The extract calls
 * read an unsaved recipe and where it came from through extractedOf. Slow routes pass their own
 * timeouts of 180, 120 or 60 seconds as the call's last argument.
 */
#include "import_api.h"

#include "answer_read.h"
#include "models/json_read.h"

#include <QJsonArray>
#include <QMimeDatabase>

using namespace std::chrono_literals;

namespace api {

namespace {

// Method names built once and shared by every call below.
const QString kPost = QStringLiteral("POST");
const QString kGet = QStringLiteral("GET");
const QString kDelete = QStringLiteral("DELETE");

// Every import route answers with a job object; requiredObject requires it before it is parsed.
ImportJob jobOf(const QString &route, const QJsonObject &o)
{
    return detail::readAnswer(route, [&] {
        return ImportJob::fromJson(detail::requiredObject(route, o, QStringLiteral("job")));
    });
}

// defaultVia fills via when the answer's via is not a string. For example, extractText passes
// "text" and extract passes an empty string.
Extracted extractedOf(const QString &route, const QJsonObject &o, const QString &defaultVia)
{
    Extracted e;
    e.recipe = detail::requiredObject(route, o, QStringLiteral("recipe"));
    // existing_id stays empty when the answer does not have it.
    e.existingId = json::integer(o.value(QStringLiteral("existing_id")));
    const QJsonValue via = o.value(QStringLiteral("via"));
    e.via = via.isString() ? via.toString() : defaultVia;
    const QJsonValue text = o.value(QStringLiteral("text"));
    // text is set only when the answer holds a string, so a missing or null text stays empty.
    if (text.isString())
        e.text = text.toString();
    return e;
}

} // namespace

QCoro::Task<ImportJob> importStart(std::shared_ptr<ApiClient> client, QString text, std::optional<QString> filename,
                                   QStringList tags)
{
    // update_existing is always false from here, and a missing filename goes through json::orNull.
    const QJsonObject body{
        {QStringLiteral("text"), text},
        {QStringLiteral("filename"), json::orNull(filename)},
        {QStringLiteral("tags"), QJsonArray::fromStringList(tags)},
        {QStringLiteral("update_existing"), false},
    };
    const QString route = QStringLiteral("import");
    // Waits up to 180 seconds, with empty values for the query and progress slots.
    const QJsonObject o = co_await client->call(kPost, route, ApiBody(body), {}, {}, std::chrono::milliseconds(180s));
    co_return jobOf(route, o);
}

QCoro::Task<ImportJob> importStartFile(std::shared_ptr<ApiClient> client, QByteArray bytes,
                                       std::optional<QString> fileName, QStringList tags)
{
    MultipartForm form;
    // Tags go as one comma-separated field; for example, {"soup","quick"} becomes "soup, quick".
    form.fields.append({QStringLiteral("tags"), tags.join(QStringLiteral(", "))});
    form.fields.append({QStringLiteral("update_existing"), QStringLiteral("0")});
    // With no name, "import.bin" is used both as the file name and for guessing the type.
    const QString name = fileName.value_or(QStringLiteral("import.bin"));
    // The MIME type is guessed from the name and the bytes together.
    form.files.append({QStringLiteral("file"), name, QMimeDatabase().mimeTypeForFileNameAndData(name, bytes).name(), bytes});
    const QString route = QStringLiteral("import");
    const QJsonObject o = co_await client->call(kPost, route, ApiBody(form), {}, {}, std::chrono::milliseconds(180s));
    co_return jobOf(route, o);
}

QCoro::Task<ImportJob> importStatus(std::shared_ptr<ApiClient> client, qint64 id)
{
    const QString route = QStringLiteral("import/%1").arg(id);
    const QJsonObject o = co_await client->call(kGet, route);
    co_return jobOf(route, o);
}

QCoro::Task<ImportJob> importRun(std::shared_ptr<ApiClient> client, qint64 id)
{
    const QString route = QStringLiteral("import/%1/run").arg(id);
    // Running gets the same 180 seconds as starting.
    const QJsonObject o = co_await client->call(kPost, route, {}, {}, {}, std::chrono::milliseconds(180s));
    co_return jobOf(route, o);
}

QCoro::Task<void> importDelete(std::shared_ptr<ApiClient> client, qint64 id)
{
    const QString route = QStringLiteral("import/%1").arg(id);
    co_await client->call(kDelete, route);
}

QCoro::Task<Extracted> extract(std::shared_ptr<ApiClient> client, QString url, std::optional<QString> html)
{
    // html goes through json::orNull when there is none.
    const QJsonObject body{{QStringLiteral("url"), url}, {QStringLiteral("html"), json::orNull(html)}};
    const QString route = QStringLiteral("extract");
    const QJsonObject o = co_await client->call(kPost, route, ApiBody(body));
    co_return extractedOf(route, o, QString());
}

QCoro::Task<Extracted> extractText(std::shared_ptr<ApiClient> client, QString text, QString source)
{
    const QJsonObject body{{QStringLiteral("text"), text}, {QStringLiteral("source"), source}};
    const QString route = QStringLiteral("extract");
    // Text extraction waits up to 60 seconds.
    const QJsonObject o = co_await client->call(kPost, route, ApiBody(body), {}, {}, std::chrono::milliseconds(60s));
    co_return extractedOf(route, o, QStringLiteral("text"));
}

QCoro::Task<QString> extractImageText(std::shared_ptr<ApiClient> client, QByteArray bytes, QString name)
{
    MultipartForm form;
    // Sets ocr_only to "1"; only the answer's text field is read back.
    form.fields.append({QStringLiteral("ocr_only"), QStringLiteral("1")});
    form.files.append({QStringLiteral("image"), name, QMimeDatabase().mimeTypeForFileNameAndData(name, bytes).name(), bytes});
    const QString route = QStringLiteral("extract/image");
    const QJsonObject o = co_await client->call(kPost, route, ApiBody(form), {}, {}, std::chrono::milliseconds(180s));
    co_return json::text(o.value(QStringLiteral("text")));
}

QCoro::Task<QList<DuplicateGroup>> duplicates(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("recipes/duplicates");
    // The duplicate search waits up to 120 seconds.
    const QJsonObject o = co_await client->call(kGet, route, {}, {}, {}, std::chrono::milliseconds(120s));
    co_return detail::readAnswer(route, [&] {
        QList<DuplicateGroup> out;
        // Each group object becomes a DuplicateGroup, in the order given.
        for (const QJsonObject &g : json::objects(o.value(QStringLiteral("groups"))))
            out.append(DuplicateGroup::fromJson(g));
        return out;
    });
}

QCoro::Task<Merged> mergeRecipes(std::shared_ptr<ApiClient> client, qint64 keepId, QList<qint64> removeIds)
{
    QJsonArray ids;
    for (qint64 id : removeIds)
        ids.append(double(id));
    const QJsonObject body{{QStringLiteral("keep_id"), double(keepId)}, {QStringLiteral("remove_ids"), ids}};
    const QJsonObject o = co_await client->call(kPost, QStringLiteral("recipes/merge"), ApiBody(body));
    Merged m;
    // kept falls back to the requested keepId, and removed falls back to 0, when the answer lacks
    // them.
    m.kept = json::integer(o.value(QStringLiteral("kept"))).value_or(keepId);
    m.removed = json::integer(o.value(QStringLiteral("removed"))).value_or(0);
    co_return m;
}

} // namespace api
