#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// One recipe of an import job.
struct ImportItem
{
    std::optional<QString> url;
    std::optional<QString> title;
    QStringList tags;
    QString status = QStringLiteral("pending");
    std::optional<QString> message;

    static ImportItem fromJson(const QJsonObject &o);
    // The title, else the address, else "(untitled)".
    QString label() const;
};

// A server-side import job as its last answer showed it.
struct ImportJob
{
    qint64 id = 0;
    QString status = QStringLiteral("ready");
    QString format = QStringLiteral("text");
    QStringList warnings;
    QMap<QString, qint64> counts;
    QList<QPair<QString, qint64>> tags; // category → recipes in it, in the answer's order
    QList<ImportItem> preview;
    QList<ImportItem> failed;

    static ImportJob fromJson(const QJsonObject &o);

    qint64 count(const QString &key) const { return counts.value(key, 0); }
    qint64 total() const { return count(QStringLiteral("total")); }
    qint64 pending() const { return count(QStringLiteral("pending")); }
    qint64 imported() const { return count(QStringLiteral("imported")); }
    qint64 updated() const { return count(QStringLiteral("updated")); }
    qint64 skipped() const { return count(QStringLiteral("skipped")); }
    qint64 failedCount() const { return count(QStringLiteral("failed")); }
    qint64 done() const { return total() - pending(); }
    bool isDone() const { return status == QLatin1String("done"); }
};
