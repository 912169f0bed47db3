#pragma once

#include <QList>
#include <QString>
#include <chrono>

// Durations found in a step's text, offered as ready-made kitchen timers.
struct StepTimerHint
{
    QString label;                 // for people: "25 min", "1 hr 30 min", "30 sec"
    std::chrono::seconds duration; // what the timer counts down

    friend bool operator==(const StepTimerHint &, const StepTimerHint &) = default;
};

// The durations a step mentions, in order of appearance, each length once. A range gives its
// lower end; anything under 10 seconds or over a day is left out.
QList<StepTimerHint> timersIn(const QString &text);

// A duration for people: "45 sec" under a minute, else "1 hr 20 min", "25 min" or "2 hr"
// (seconds past the minute are dropped).
QString durationLabel(std::chrono::seconds duration);

// The countdown text: "4:05", "0:42" under an hour, "1:05:00" from an hour. Fractions of a
// second are cut, not rounded, so the display never shows a second that has not begun.
QString fmtDuration(std::chrono::milliseconds remaining);
