/*
 * Builds the short texts shown with cookbook names. The count says "recipe" only when it is
 * exactly 1, so 0 reads "0 recipes". A blank or whitespace-only description adds nothing.
 */
#include "cookbook_labels.h"

QString cookbookRecipeCount(qint64 count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" recipe") : QStringLiteral(" recipes"));
}

QString cookbookCardLine(const Collection &c)
{
    QString line = cookbookRecipeCount(c.count);
    if (c.description && !c.description->trimmed().isEmpty())
        line += QStringLiteral(" · ") + *c.description;
    return line;
}
