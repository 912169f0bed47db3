#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// A home-automation key as listed: never the key itself.
struct ApiKeyInfo
{
    qint64 id = 0;
    QString name;
    QString hint;
    QStringList can;
    QString timezone = QStringLiteral("UTC");
    std::optional<QDateTime> lastUsed; // UTC

    static ApiKeyInfo fromJson(const QJsonObject &o);
    // "used 5 min ago" and the like, against `now`.
    static QString ago(const std::optional<QDateTime> &lastUsed, const QDateTime &now);
};

// What a new key is made with.
struct ApiKeyDraft
{
    QString name;
    QStringList scopes;
    QString timezone;
    QJsonObject toJson() const;
};

// The permissions a key may have besides reading, in the order they are offered.
namespace keyscopes {
inline const QStringList keys{QStringLiteral("grocery"), QStringLiteral("pantry"), QStringLiteral("plan"),
                              QStringLiteral("reviews")};
QString label(const QString &scope);
} // namespace keyscopes

// The time-zone database's names and a guess at the local zone.
namespace zones {
// "UTC", then every zone under the continents and oceans, sorted.
QStringList names();
// The local zone's likeliest name; "UTC" when nothing fits.
QString guessLocal(const QDateTime &now = QDateTime::currentDateTime());
// The same, for a given offset and abbreviation (the test's way in).
QString guess(int offsetSeconds, const QString &abbreviation, const QDateTime &nowUtc, const QStringList &all);
} // namespace zones
