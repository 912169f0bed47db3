/*
 * Calendar helpers behind the plan pages: ymd writes a date as its zero-padded day key, parseYmd
 * reads one back leniently, and the rest derive week starts and short English labels for days,
 * weeks, months and meal slots. Every calculation works on QDate, so no time of day is involved.
 */
#include "plan_days.h"

namespace plan {

QString ymd(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QDate parseYmd(const QString &key, const QDate &today)
{
    const QStringList parts = key.split(QLatin1Char('-'));
    // Anything without exactly three dash-separated parts, such as a negative year, gives today.
    if (parts.size() != 3)
        return today;
    bool ok = false;
    int year = parts[0].trimmed().toInt(&ok);
    if (!ok)
        year = 2000;
    int month = parts[1].trimmed().toInt(&ok);
    if (!ok)
        month = 1;
    int day = parts[2].trimmed().toInt(&ok);
    if (!ok)
        day = 1;
    // Month 13 is January of the next year, day 30 of February early March, day 0 the month before's last.
    const QDate first(year, 1, 1);
    // QDate has no year 0, so a key like "0000-05-05" falls back to today.
    if (!first.isValid())
        return today;
    // Months are added to the 1st so no day gets clamped, then days overflow freely: "2026-13-05"
    // gives 2027-01-05 and "2026-03-00" gives 2026-02-28.
    const QDate d = first.addMonths(month - 1).addDays(day - 1);
    return d.isValid() ? d : today;
}

// dayOfWeek runs from 1 (Monday) to 7 (Sunday), so a Sunday steps back six days.
QDate weekStartOf(const QDate &date) { return date.addDays(-(date.dayOfWeek() - 1)); }

QDate weekStartOf(const QDateTime &moment) { return weekStartOf(moment.toLocalTime().date()); }

QString weekEndKey(const QDate &monday) { return ymd(monday.addDays(6)); }

bool isToday(const QDate &date, const QDate &today) { return ymd(date) == ymd(today); }

QString shortWeekday(const QDate &date)
{
    static const char *names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    // Shifts dayOfWeek 1..7 to indexes 0..6: Monday gives 0 and Sunday gives 6.
    return QString::fromLatin1(names[(date.dayOfWeek() + 6) % 7]);
}

QString longWeekday(int weekday)
{
    static const char *names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    if (weekday < 1 || weekday > 7)
        return {};
    return QString::fromLatin1(names[weekday - 1]);
}

QString shortMonth(int month)
{
    static const char *names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (month < 1 || month > 12)
        return {};
    return QString::fromLatin1(names[month - 1]);
}

QString dayLabel(const QDate &date)
{
    return shortWeekday(date) + QLatin1Char(' ') + QString::number(date.day()) + QLatin1Char(' ')
        + shortMonth(date.month());
}

QString weekLabel(const QDate &start)
{
    const QDate end = start.addDays(6);
    const QString tail = QLatin1Char(' ') + shortMonth(end.month()) + QLatin1Char(' ') + QString::number(end.year());
    // Only the end's year is shown, so the week from 29 Dec 2025 reads "29 Dec – 4 Jan 2026".
    if (start.month() == end.month() && start.year() == end.year())
        return QString::number(start.day()) + QStringLiteral(" – ") + QString::number(end.day()) + tail;
    return QString::number(start.day()) + QLatin1Char(' ') + shortMonth(start.month()) + QStringLiteral(" – ")
        + QString::number(end.day()) + tail;
}

QString slotLabel(const QString &slot)
{
    if (slot.isEmpty())
        return {};
    // Upper-cases just the first character: "dinner" becomes "Dinner".
    return slot.left(1).toUpper() + slot.mid(1);
}

QString plannedMessage(const QDate &day, const QString &slot)
{
    // The slot is written as given, without slotLabel's capital.
    return QStringLiteral("Planned for ") + dayLabel(day) + QStringLiteral(" (") + slot + QStringLiteral(").");
}

const QStringList &slotKeys()
{
    static const QStringList keys{QStringLiteral("breakfast"), QStringLiteral("lunch"), QStringLiteral("dinner"),
                                  QStringLiteral("snack")};
    return keys;
}

} // namespace plan
