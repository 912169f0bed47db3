#pragma once

#include "models/grocery.h"

#include <QByteArray>
#include <QDate>

// The grocery list on paper, for taking to the store: what is still to buy, section by section in
// the household's aisle order, two columns to a page with a box to tick by pen. Ticked lines are
// left out. Throws std::runtime_error when the PDF cannot be written.
QByteArray renderGroceryPdf(const GroceryList &list, const QDate &date);

// "Thursday 17 December 2026 · 23 to buy": the line under the document's title.
QString groceryPdfSubtitle(const GroceryList &list, const QDate &date);
