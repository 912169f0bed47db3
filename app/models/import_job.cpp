/*
 * Reads an import job's answer and its per-recipe items. Unlike the other records, most fields are
 * checked against their JSON type directly: a value of the wrong type keeps the struct's default
 * instead of being turned into text. Local helpers read lists and count maps and give empty
 * results on a wrong shape rather than throwing. Counts and tag counts share one helper, so both
 * go through json::integer.
 */
#include "models/import_job.h"

#include "models/json_read.h"

#include <QJsonArray>

namespace {

// Each element of a list as its text; anything but a list is empty.
QStringList textsOf(const QJsonValue &v)
{
    QStringList out;
    if (!v.isArray())
        return out;
    for (const QJsonValue &e : v.toArray())
        out.append(json::asText(e));
    return out;
}

// Non-object elements are dropped; a non-list value gives no items.
QList<ImportItem> itemsOf(const QJsonValue &v)
{
    QList<ImportItem> out;
    if (!v.isArray())
        return out;
    for (const QJsonValue &e : v.toArray())
        if (e.isObject())
            out.append(ImportItem::fromJson(e.toObject()));
    return out;
}

QMap<QString, qint64> countsOf(const QJsonValue &v)
{
    QMap<QString, qint64> out;
    if (!v.isObject())
        return out;
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        out.insert(it.key(), it.value().isNull() ? 0 : json::integer(it.value()).value_or(0));
    return out;
}

} // namespace

ImportItem ImportItem::fromJson(const QJsonObject &o)
{
    ImportItem i;
    const QJsonValue url = o.value(QStringLiteral("url"));
    // Only a real string sets url; a number or null leaves it empty, and label moves on to its
    // next choice.
    if (url.isString())
        i.url = url.toString();
    const QJsonValue title = o.value(QStringLiteral("title"));
    if (title.isString())
        i.title = title.toString();
    i.tags = textsOf(o.value(QStringLiteral("tags")));
    const QJsonValue status = o.value(QStringLiteral("status"));
    if (status.isString())
        i.status = status.toString();
    const QJsonValue message = o.value(QStringLiteral("message"));
    if (message.isString())
        i.message = message.toString();
    return i;
}

QString ImportItem::label() const
{
    // An empty title counts as no title; url is returned whenever it is set.
    if (title && !title->isEmpty())
        return *title;
    if (url)
        return *url;
    return QStringLiteral("(untitled)");
}

ImportJob ImportJob::fromJson(const QJsonObject &o)
{
    ImportJob j;
    const QJsonValue id = o.value(QStringLiteral("id"));
    // A non-number id, numeric text included, leaves id at 0; a fractional id is cut toward zero
    // by the cast.
    if (id.isDouble())
        j.id = qint64(id.toDouble());
    const QJsonValue status = o.value(QStringLiteral("status"));
    if (status.isString())
        j.status = status.toString();
    const QJsonValue format = o.value(QStringLiteral("format"));
    if (format.isString())
        j.format = format.toString();
    j.warnings = textsOf(o.value(QStringLiteral("warnings")));
    j.counts = countsOf(o.value(QStringLiteral("counts")));
    const QMap<QString, qint64> tags = countsOf(o.value(QStringLiteral("tags")));
    // Tags come out sorted by category name, the order in which QMap iterates its keys.
    for (auto it = tags.begin(); it != tags.end(); ++it)
        j.tags.append({it.key(), it.value()});
    j.preview = itemsOf(o.value(QStringLiteral("preview")));
    j.failed = itemsOf(o.value(QStringLiteral("failed")));
    return j;
}
