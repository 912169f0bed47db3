#pragma once

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// The meal plan's records, read tolerantly: wrong types and missing keys take their defaults.

struct PlanEntry
{
    qint64 id = 0;
    QString day;
    QString slot = QStringLiteral("dinner");
    std::optional<qint64> recipeId;
    QString title;
    std::optional<QString> imageUrl;
    std::optional<double> servings;
    std::optional<double> recipeServings;
    std::optional<qint64> totalMin;
    std::optional<QString> note;
    std::optional<qint64> position;
    std::optional<qint64> leftoverOf;
    std::optional<qint64> cookId;
    std::optional<QString> cookName;

    static PlanEntry fromJson(const QJsonObject &o);
    bool isRecipe() const { return recipeId.has_value(); }
    bool isLeftovers() const { return leftoverOf.has_value(); }
    std::optional<double> effectiveServings() const { return servings ? servings : recipeServings; }
    // What buying this meal's ingredients scales by: chosen servings over the recipe's own.
    double groceryFactor() const;
    // "Dinner · 4 servings · 45 min · note · 👤 Sam".
    QString subtitle() const;
    bool operator==(const PlanEntry &) const = default;
};

struct DayNutrition
{
    qint64 calories = 0;
    double proteinG = 0;
    qint64 known = 0;
    qint64 unknown = 0;

    static DayNutrition fromJson(const QJsonObject &o);
    // "620 kcal · 31 g protein per person (1 meal without data)".
    QString tip() const;
    bool operator==(const DayNutrition &) const = default;
};

struct PlanPeople
{
    std::optional<qint64> defaultCount;
    QMap<QString, qint64> days;

    static PlanPeople fromJson(const QJsonValue &v);
    std::optional<qint64> forDay(const QString &day) const;
    bool operator==(const PlanPeople &) const = default;
};

struct PlanMeta
{
    PlanPeople people;
    QMap<QString, DayNutrition> nutrition;
    bool operator==(const PlanMeta &) const = default;
};

struct PlanPick
{
    qint64 id = 0;
    QString title;
    std::optional<QString> imageUrl;
    std::optional<qint64> totalMin;
    std::optional<double> rating;
    qint64 cookedCount = 0;
    std::optional<QString> lastCooked;
    bool inSeason = false;
    bool onSale = false;

    static PlanPick fromJson(const QJsonObject &o);
    QString meta(const QDate &today = QDate::currentDate()) const;
    bool operator==(const PlanPick &) const = default;
};

struct PlanOption
{
    PlanPick recipe;
    std::optional<PlanPick> side;
    bool leftoverNext = false;

    // Fails (JsonShapeError) without a recipe object: the one required record.
    static PlanOption fromJson(const QJsonObject &o);
    bool operator==(const PlanOption &) const = default;
};

struct PlanProposal
{
    QString day;
    QString slot = QStringLiteral("dinner");
    QList<PlanOption> options;

    static PlanProposal fromJson(const QJsonObject &o);
};

struct AutoPlanResult
{
    QList<PlanEntry> added;
    QList<PlanProposal> proposals;
    qint64 skipped = 0;
    qint64 pool = 0;
    qint64 mains = 0;
    qint64 sides = 0;
    bool dryRun = false;
    qint64 distinctItems = 0;
    std::optional<double> estimatedCost;
    std::optional<double> budget;

    static AutoPlanResult fromJson(const QJsonObject &o);
    QString message() const;
};

struct PlanRule
{
    int weekday = 1;
    QString slot = QStringLiteral("dinner");
    QString kind = QStringLiteral("tag");
    QString value;
    QString label;

    static PlanRule fromJson(const QJsonObject &o);
    // Without the label: the server makes that.
    QJsonObject toJson() const;
    bool operator==(const PlanRule &) const = default;
};

namespace planjson {
// Objects of a list; anything that is not a list is an empty list.
QList<QJsonObject> objects(const QJsonValue &v);
} // namespace planjson
