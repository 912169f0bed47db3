#pragma once

#include <QDate>
#include <QString>

// Number and date texts shared by several pages.

// A whole number without decimals, else the shortest text that reads back as the same number.
QString numberText(double value);

// A rating without decimals when whole, else with exactly one decimal (3.67 gives 3.7).
QString ratingText(double rating);

// How long ago a date or date-time was, in whole calendar days to `today`: "today",
// "yesterday", "5 d ago", "3 wk ago", "4 mo ago", "2 yr ago". Text that is no date comes
// back unchanged; the empty text gives "".
QString agoLabel(const QString &dateText, const QDate &today);
QString agoLabel(const QString &dateText);
