/*
 * Reads key records from the server's JSON, turns a last-use time into a short relative phrase,
 * writes a new key's draft as JSON, labels the scopes, and lists and guesses time-zone names.
 * fromJson and ago work as a pair: fromJson stores last_used_at as a UTC QDateTime, and ago
 * measures it against a `now` the caller passes in. guessLocal feeds guess with the local offset
 * and abbreviation and with the list that names() builds once.
 */
#include "api_key.h"

#include "json_read.h"

#include <QJsonArray>
#include <QTimeZone>

ApiKeyInfo ApiKeyInfo::fromJson(const QJsonObject &o)
{
    ApiKeyInfo k;
    // An id that does not read as an integer becomes 0.
    k.id = json::integerCut(o.value(QStringLiteral("id"))).value_or(0);
    k.name = json::text(o.value(QStringLiteral("name")));
    k.hint = json::text(o.value(QStringLiteral("hint")));
    k.can = json::texts(o.value(QStringLiteral("can")));
    // The field's own default is passed as the fallback; the check below also turns an empty
    // string from the server into UTC.
    k.timezone = json::text(o.value(QStringLiteral("timezone")), k.timezone);
    if (k.timezone.isEmpty())
        k.timezone = QStringLiteral("UTC");
    QString used = json::text(o.value(QStringLiteral("last_used_at"))).trimmed();
    if (!used.isEmpty()) {
        // A space between date and time becomes T so the text parses as ISO. It is tried with
        // milliseconds first, then as plain ISODate. A time that parses neither way leaves
        // lastUsed empty, so ago reports "never used".
        used.replace(QLatin1Char(' '), QLatin1Char('T'));
        QDateTime t = QDateTime::fromString(used, Qt::ISODateWithMs);
        if (!t.isValid())
            t = QDateTime::fromString(used, Qt::ISODate);
        if (t.isValid()) {
            // The server's times have no zone and are UTC.
            t.setTimeZone(QTimeZone::utc());
            k.lastUsed = t;
        }
    }
    return k;
}

QString ApiKeyInfo::ago(const std::optional<QDateTime> &lastUsed, const QDateTime &now)
{
    if (!lastUsed)
        return QStringLiteral("never used");
    // Seconds from the last use to now. A last use in the future gives a negative count and reads
    // as "used just now". For example, 150 s gives "used 2 min ago" (150 / 60), 7200 s gives "used
    // 2 h ago", and 3 days gives "used 3 d ago".
    const qint64 s = lastUsed->secsTo(now);
    if (s < 120)
        return QStringLiteral("used just now");
    if (s < 3600)
        return QStringLiteral("used %1 min ago").arg(s / 60);
    if (s < 86400)
        return QStringLiteral("used %1 h ago").arg(s / 3600);
    if (s < 60 * 86400)
        return QStringLiteral("used %1 d ago").arg(s / 86400);
    // From 60 days on, the date itself is shown in the machine's local zone as year-month-day,
    // with month and day zero-padded to two digits.
    const QDate d = lastUsed->toLocalTime().date();
    return QStringLiteral("used %1-%2-%3").arg(d.year()).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
}

QJsonObject ApiKeyDraft::toJson() const
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("scopes"), QJsonArray::fromStringList(scopes)},
            {QStringLiteral("timezone"), timezone}};
}

// Any scope not listed here is returned as its own label.
QString keyscopes::label(const QString &scope)
{
    if (scope == QLatin1String("grocery"))
        return QStringLiteral("Change the grocery list");
    if (scope == QLatin1String("pantry"))
        return QStringLiteral("Change the pantry");
    if (scope == QLatin1String("plan"))
        return QStringLiteral("Change the meal plan");
    if (scope == QLatin1String("reviews"))
        return QStringLiteral("Read receipt-scan review copies");
    return scope;
}

QStringList zones::names()
{
    // The function-local static is built once, on the first call. Only ids under the listed region
    // prefixes are kept, so ids without one of these prefixes are left out.
    static const QStringList all = [] {
        static const char *const prefixes[] = {"Africa/", "America/", "Antarctica/", "Asia/", "Atlantic/",
                                               "Australia/", "Europe/", "Indian/", "Pacific/"};
        QStringList out;
        for (const QByteArray &id : QTimeZone::availableTimeZoneIds()) {
            for (const char *p : prefixes) {
                if (id.startsWith(p)) {
                    out.append(QString::fromLatin1(id));
                    break;
                }
            }
        }
        out.sort();
        // Removing duplicates after sorting keeps each name once. UTC is put in front only
        // afterwards, so it stays first and is not sorted in.
        out.removeDuplicates();
        out.prepend(QStringLiteral("UTC"));
        return out;
    }();
    return all;
}

// There are three passes, from strictest to loosest: the common names matching both offset and
// abbreviation, then the common names by offset alone, then every name by offset. Within a pass
// the earlier name wins, so the order of the array decides between zones that match alike.
QString zones::guess(int offsetSeconds, const QString &abbreviation, const QDateTime &nowUtc, const QStringList &all)
{
    static const char *const common[] = {
        "America/Los_Angeles", "America/Denver",   "America/Phoenix",    "America/Chicago",  "America/New_York",
        "America/Anchorage",   "Pacific/Honolulu", "America/Halifax",    "America/St_Johns", "Europe/London",
        "Europe/Dublin",       "Europe/Paris",     "Europe/Berlin",      "Europe/Athens",    "Europe/Moscow",
        "Asia/Dubai",          "Asia/Kolkata",     "Asia/Singapore",     "Asia/Shanghai",    "Asia/Tokyo",
        "Australia/Perth",     "Australia/Adelaide", "Australia/Brisbane", "Australia/Sydney", "Pacific/Auckland",
        "America/Mexico_City", "America/Bogota",   "America/Sao_Paulo",  "Africa/Johannesburg", "Africa/Lagos"};
    // The offset is taken at nowUtc, so the daylight-saving rule in force at that instant decides
    // the match.
    auto offsetOf = [&](const QTimeZone &z) { return z.offsetFromUtc(nowUtc); };
    for (const char *name : common) {
        const QTimeZone z(name);
        if (z.isValid() && offsetOf(z) == offsetSeconds && z.abbreviation(nowUtc) == abbreviation)
            return QString::fromLatin1(name);
    }
    for (const char *name : common) {
        const QTimeZone z(name);
        if (z.isValid() && offsetOf(z) == offsetSeconds)
            return QString::fromLatin1(name);
    }
    for (const QString &name : all) {
        // UTC is skipped here so it comes back only as the last fallback.
        if (name == QLatin1String("UTC"))
            continue;
        const QTimeZone z(name.toLatin1());
        if (z.isValid() && offsetOf(z) == offsetSeconds)
            return name;
    }
    return QStringLiteral("UTC");
}

QString zones::guessLocal(const QDateTime &now)
{
    // The offset and abbreviation come from local time, while candidate zones are judged at the
    // same instant in UTC.
    const QDateTime local = now.toLocalTime();
    return guess(local.offsetFromUtc(), local.timeZoneAbbreviation(), now.toUTC(), names());
}
