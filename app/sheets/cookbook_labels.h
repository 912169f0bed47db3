#pragma once

#include "models/recipe.h"

#include <QString>

// "1 recipe", "6 recipes".
QString cookbookRecipeCount(qint64 count);
// The line under a cookbook card's name: the count, then the description when there is one.
QString cookbookCardLine(const Collection &c);
