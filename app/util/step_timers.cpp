/*
 * Finds durations in a step's text with one case-insensitive pattern and turns each match into
 * seconds. It drops lengths outside the range and any length already found. durationLabel names
 * each timer; fmtDuration formats a running countdown.
 */
#include "step_timers.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace {

const QRegularExpression &durationPattern()
{
    // Group 1 is the amount, group 2 the upper end of a range, and group 3 the unit. From "10 to
    // 15 minutes" only the 10 is used.
    static const QRegularExpression re(
        QStringLiteral("(\\d+(?:[.,]\\d+)?|an?|one|two|three|four|five|six|ten|fifteen|twenty|thirty|forty|"
                       "forty-five|half an?)\\s*(?:(?:to|-|\u2013|or)\\s*(\\d+(?:[.,]\\d+)?)\\s*)?"
                       "(hours?|hrs?|h\\b|minutes?|mins?|min\\b|seconds?|secs?|sec\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The amount as a number; 0 when it does not read as one.
double amountOf(const QString &word)
{
    static const QHash<QString, double> words = {
        {QStringLiteral("a"), 1},         {QStringLiteral("an"), 1},       {QStringLiteral("one"), 1},
        {QStringLiteral("two"), 2},       {QStringLiteral("three"), 3},    {QStringLiteral("four"), 4},
        {QStringLiteral("five"), 5},      {QStringLiteral("six"), 6},      {QStringLiteral("ten"), 10},
        {QStringLiteral("fifteen"), 15},  {QStringLiteral("twenty"), 20},  {QStringLiteral("thirty"), 30},
        {QStringLiteral("forty"), 40},    {QStringLiteral("forty-five"), 45},
        {QStringLiteral("half a"), 0.5},  {QStringLiteral("half an"), 0.5},
    };
    // The keys are lower case, so the caller lowers the word first; "half an hour" captures "half
    // an" and gives 0.5.
    if (const auto it = words.constFind(word); it != words.cend())
        return *it;
    bool ok = false;
    // A decimal comma reads as a point: "1,5" gives 1.5.
    const double v = QString(word).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

} // namespace

QList<StepTimerHint> timersIn(const QString &text)
{
    QList<StepTimerHint> hints;
    QSet<qint64> seen;
    auto it = durationPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const double amount = amountOf(m.captured(1).toLower());
        if (!(amount > 0))
            continue;
        // The first letter of the unit decides: h is hours, s is seconds, and anything else is
        // minutes. "1.5 hrs" gives 5400.
        const QChar unit = m.captured(3).at(0).toLower();
        const double seconds = amount * (unit == QLatin1Char('h') ? 3600 : unit == QLatin1Char('s') ? 1 : 60);
        if (seconds < 10 || seconds > 86400)
            continue;
        // Rounded to the nearest second before the duplicate check, so "10 minutes" and a later
        // "10 min" give one timer.
        const auto whole = qint64(std::floor(seconds + 0.5));
        if (seen.contains(whole))
            continue;
        seen.insert(whole);
        hints.append({durationLabel(std::chrono::seconds(whole)), std::chrono::seconds(whole)});
    }
    return hints;
}

QString durationLabel(std::chrono::seconds duration)
{
    const qint64 s = duration.count();
    if (s < 60)
        return QStringLiteral("%1 sec").arg(s);
    // 5400 gives "1 hr 30 min", 7200 gives "2 hr", and 3630 gives "1 hr".
    const qint64 h = s / 3600;
    const qint64 m = (s % 3600) / 60;
    if (h >= 1 && m >= 1)
        return QStringLiteral("%1 hr %2 min").arg(h).arg(m);
    if (h == 0)
        return QStringLiteral("%1 min").arg(m);
    return QStringLiteral("%1 hr").arg(h);
}

QString fmtDuration(std::chrono::milliseconds remaining)
{
    // Integer division cuts the fraction: 4999 ms shows "0:04", and 3723000 ms shows "1:02:03".
    const qint64 s = remaining.count() / 1000;
    const QLatin1Char zero('0');
    if (s < 3600)
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, zero);
    return QStringLiteral("%1:%2:%3").arg(s / 3600).arg((s % 3600) / 60, 2, 10, zero).arg(s % 60, 2, 10, zero);
}
