/*
 * Holds the signed-in user's record and its JSON readers and writers; equality compares all four
 * fields.
 */
#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The signed-in user's record.
struct AppUser
{
    qint64 id = 0;
    QString email;
    std::optional<QString> name;
    bool isAdmin = false;

    static AppUser fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    bool operator==(const AppUser &) const = default;
};
