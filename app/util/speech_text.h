#pragma once

#include <QString>
#include <optional>

struct Ingredient;

// Recipe text and amounts turned into words a speech engine says well: 350°F is read as
// "350 degrees Fahrenheit", 1 ½ cups as "1 and a half cups".

// The text with temperatures, fractions and abbreviated units written out, white space
// collapsed and trimmed.
QString speakText(const QString &text);

// An amount in words ("1 and a half", "three quarters", "2", "0.3"); "" when not above 0.
QString speakQty(double amount);

// A unit in words, plural above 1 ("tablespoons", "gram", "cups"); "" for none.
QString speakUnit(const std::optional<QString> &unit, double amount);

// One spoken line for an ingredient at that scale: "2 to 3 cloves of garlic, minced".
QString speakIngredient(const Ingredient &ingredient, double factor);
