#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// Plan days and weeks. A day is a local calendar date written as its day key (2026-03-07);
// weeks run Monday to Sunday and are named by their Monday's key. All arithmetic is on
// calendar dates, so clock changes never shift a day.
namespace plan {

QString ymd(const QDate &date);
// Three parts separated by "-": each read as a whole number (2000, 1 and 1 when one does not
// read), rolled over as calendar arithmetic does. Anything else is today.
QDate parseYmd(const QString &key, const QDate &today = QDate::currentDate());
QDate weekStartOf(const QDate &date);
QDate weekStartOf(const QDateTime &moment);
// The key of the week's last day (its Monday plus six).
QString weekEndKey(const QDate &monday);
bool isToday(const QDate &date, const QDate &today = QDate::currentDate());

QString shortWeekday(const QDate &date);
QString longWeekday(int weekday); // 1 = Monday
QString shortMonth(int month);
// "Mon 3 Feb".
QString dayLabel(const QDate &date);
// "3 – 9 Feb 2026", or "29 Dec – 4 Jan 2026" across months.
QString weekLabel(const QDate &start);
// "Dinner"; "" for "".
QString slotLabel(const QString &slot);
// "Planned for Mon 3 Feb (dinner)." after a meal was added.
QString plannedMessage(const QDate &day, const QString &slot);
// The four slots, in the order they are always offered.
const QStringList &slotKeys();

} // namespace plan

// The day rules for the pages, by day key.
class PlanDays : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit PlanDays(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE static QString today() { return plan::ymd(QDate::currentDate()); }
    Q_INVOKABLE static QString addDays(const QString &key, int n) { return plan::ymd(plan::parseYmd(key).addDays(n)); }
    Q_INVOKABLE static bool isToday(const QString &key) { return key == today(); }
    Q_INVOKABLE static QString dayLabel(const QString &key) { return plan::dayLabel(plan::parseYmd(key)); }
    // "today" or the day's label, as the sheets' titles say it.
    Q_INVOKABLE static QString todayOrLabel(const QString &key) { return isToday(key) ? QStringLiteral("today") : dayLabel(key); }
    Q_INVOKABLE static QString slotLabel(const QString &slot) { return plan::slotLabel(slot); }
    Q_INVOKABLE static QStringList slotKeys() { return plan::slotKeys(); }
    Q_INVOKABLE static QString longWeekday(int weekday) { return plan::longWeekday(weekday); }
    Q_INVOKABLE static QString weekStartOf(const QString &key) { return plan::ymd(plan::weekStartOf(plan::parseYmd(key))); }
    Q_INVOKABLE static QDate dateOf(const QString &key) { return plan::parseYmd(key); }
    Q_INVOKABLE static QString keyOf(const QDate &date) { return plan::ymd(date); }
};
