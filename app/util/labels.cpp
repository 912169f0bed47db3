#include "labels.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

// Beyond this a double no longer holds every integer exactly (and a qint64 cast may overflow).
constexpr double exactIntegerLimit = 9.0e15;

bool isWhole(double v) { return std::isfinite(v) && v == std::trunc(v); }

QString wholeText(double v)
{
    if (std::fabs(v) < exactIntegerLimit)
        return QString::number(static_cast<qint64>(v));
    return QString::number(v, 'f', 0);
}

// The calendar date a text names, in local time; invalid when it is not a date or date-time.
QDate localDateOf(const QString &text)
{
    const QString t = text.trimmed();
    // A calendar date alone: no time zone to convert.
    static const QRegularExpression dateOnly(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (dateOnly.match(t).hasMatch())
        return QDate::fromString(t, Qt::ISODate);
    QString iso = t;
    // Servers often write "YYYY-MM-DD HH:MM:SS"; ISO wants a "T" there.
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    const QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!dt.isValid())
        return {};
    // A time with a zone is moved into local time; one without is local already.
    return dt.toLocalTime().date();
}

} // namespace

QString numberText(double value)
{
    if (isWhole(value))
        return wholeText(value);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString ratingText(double rating)
{
    if (isWhole(rating))
        return wholeText(rating);
    return QString::number(rating, 'f', 1);
}

QString agoLabel(const QString &dateText, const QDate &today)
{
    if (dateText.isEmpty())
        return {};
    const QDate date = localDateOf(dateText);
    if (!date.isValid())
        return dateText;
    // Julian day numbers count calendar days, unaffected by daylight-saving shifts.
    const qint64 d = today.toJulianDay() - date.toJulianDay();
    if (d < 1)
        return QStringLiteral("today");
    if (d == 1)
        return QStringLiteral("yesterday");
    if (d < 14)
        return QString::number(d) + QStringLiteral(" d ago");
    if (d < 60)
        return QString::number(d / 7) + QStringLiteral(" wk ago");
    if (d < 365)
        return QString::number(d / 30) + QStringLiteral(" mo ago");
    return QString::number(d / 365) + QStringLiteral(" yr ago");
}

QString agoLabel(const QString &dateText) { return agoLabel(dateText, QDate::currentDate()); }
