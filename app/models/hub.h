#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One share on the public recipe hub, as the library's hub strip shows it.
struct HubEntry
{
    qint64 id = 0;
    QString title;
    QString handle; // the sharing cook's handle
    qint64 downloads = 0; // saves into libraries
    bool mine = false;
    std::optional<QString> image;
    bool hot = false;

    static HubEntry fromJson(const QJsonObject &o);
    bool operator==(const HubEntry &) const = default;
};

// The hub strip answer: the newest shares and how many new ones followed cooks posted.
struct HubStrip
{
    QList<HubEntry> items;
    qint64 feedNew = 0;

    static HubStrip fromJson(const QJsonObject &o);
};
