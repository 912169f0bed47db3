#pragma once

#include "models/recipe.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A recipe of the library that the server thinks needs cleaning up.
struct FixCandidate
{
    qint64 id = 0; // the recipe's
    QString title;
    QStringList reasons;
    bool queued = false; // a proposal for it already waits in the queue

    static FixCandidate fromJson(const QJsonObject &o);
};

// A proposed clean-up, as the review page shows and applies it.
struct TidyProposal
{
    Recipe recipe;
    QStringList changes;
    qint64 ingredientsBefore = 0;
    qint64 ingredientsAfter = 0;
    qint64 stepsBefore = 0;
    qint64 stepsAfter = 0;
    bool titleChanged = false;

    // An answer (or a queue item) with "recipe", "changes" and "summary"; the caller has made
    // sure "recipe" holds an object.
    static TidyProposal fromJson(const QJsonObject &o);
    // The writable fields of the proposed recipe, missing ones as null; never notes, tags,
    // cookbooks or the favourite mark.
    QJsonObject patch() const;
    // "Ingredients 9 → 8 · steps 1 → 4 · title “Soup”"
    QString summaryText() const;
};

// A proposal waiting in the fix queue.
struct FixQueueItem
{
    qint64 id = 0; // the queue item's own, not the recipe's
    QString title;
    QStringList changes;
    QJsonObject summary;
    std::optional<Recipe> before;
    std::optional<Recipe> recipe;

    static FixQueueItem fromJson(const QJsonObject &o);
    // "ingredients 9 → 8 · steps 1 → 4 · new title"
    QString summaryLabel() const;
    // None when the item carries no proposed recipe.
    std::optional<TidyProposal> proposal() const;
};

// The answer of a run of the queue over some recipes.
struct FixRunResult
{
    QList<qint64> done; // recipes with a new proposal
    QList<qint64> skipped;
    QStringList failed; // "12: the model gave up"
    qint64 pending = 0;

    static FixRunResult fromJson(const QJsonObject &o);
};

// The review page's lines for one recipe: ingredient lines, some with a heading before them,
// and numbered steps.
struct TidyLines
{
    struct Line
    {
        QString heading; // "" when none stands before this line
        QString text;
    };
    QList<Line> ingredients;
    QStringList steps;

    static TidyLines of(const Recipe &recipe);
};
