#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// The recipe records as the server sends them. Readers are lenient (missing or odd scalars
// take the defaults); a list key holding something other than a list throws
// json::JsonShapeError and fails the whole read.

// One ingredient line.
struct Ingredient
{
    QString raw;
    QString item; // falls back to `raw`
    std::optional<double> qty;
    std::optional<double> qtyHigh; // upper end of a range
    std::optional<QString> unit;
    std::optional<QString> note;
    std::optional<QString> section;

    static Ingredient fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    bool operator==(const Ingredient &) const = default;
};

// One step of the method.
struct RecipeStep
{
    QString text;
    std::optional<QString> section;

    static RecipeStep fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    bool operator==(const RecipeStep &) const = default;
};

// Nutrition facts per serving.
struct Nutrition
{
    qint64 calories = 0;
    std::optional<double> proteinG;
    std::optional<double> carbsG;
    std::optional<double> fatG;
    QString source = QStringLiteral("llm"); // "site" when taken from the recipe's own page
    std::optional<QString> confidence;

    static Nutrition fromJson(const QJsonObject &o);
    // "≈ 540 kcal · 32 g protein · 41.5 g carbs · 22 g fat"
    QString label() const;
    // "from the source page" or "model estimate (high confidence)"
    QString sourceLabel() const;
    bool operator==(const Nutrition &) const = default;
};

// A recipe's membership in one cookbook.
struct CollectionRef
{
    qint64 id = 0;
    QString name;
    bool operator==(const CollectionRef &) const = default;
};

struct TagCount
{
    QString name;
    qint64 count = 0;

    static TagCount fromJson(const QJsonObject &o);
    bool operator==(const TagCount &) const = default;
};

// A cookbook ("collection" on the wire).
struct Collection
{
    qint64 id = 0;
    QString name;
    std::optional<QString> description;
    std::optional<QString> coverUrl;
    qint64 count = 0;

    static Collection fromJson(const QJsonObject &o);
    bool operator==(const Collection &) const = default;
};

// A saved earlier state of a recipe.
struct RecipeVersion
{
    qint64 id = 0;
    QString label;
    QString createdAt;
    QString title;
    qint64 ingredientCount = 0;
    qint64 stepCount = 0;

    static RecipeVersion fromJson(const QJsonObject &o);
    bool operator==(const RecipeVersion &) const = default;
};

struct Recipe
{
    std::optional<qint64> id; // none for a recipe not yet saved
    QString title = QStringLiteral("Untitled recipe");
    std::optional<QString> sourceUrl;
    std::optional<QString> sourceHost;
    std::optional<QString> imageUrl;
    std::optional<QString> description;
    std::optional<QString> yieldText;
    std::optional<double> servings;
    std::optional<qint64> prepMin;
    std::optional<qint64> cookMin;
    std::optional<qint64> totalMin;
    QList<Ingredient> ingredients;
    QList<RecipeStep> steps;
    QJsonObject extra;
    std::optional<QString> notes;
    bool isFavorite = false;
    QList<QString> tags;
    std::optional<qint64> ingredientCount;
    QList<CollectionRef> collections;
    std::optional<double> pantryCoverage; // share of the ingredients at home, 0 to 1
    std::optional<qint64> cookedCount;
    bool hubShared = false;
    std::optional<double> rating;
    std::optional<QString> lastCooked;
    std::optional<QString> course;
    bool courseSet = false; // chosen by a person, not by automatic sorting
    std::optional<Nutrition> nutrition;

    static Recipe fromJson(const QJsonObject &o);
    // The writable part only: no id, tags, cookbooks, nutrition or course.
    QJsonObject toJson() const;

    // "6 servings", "1 loaf", "2.5 servings" or "".
    QString yieldLabel() const;
    std::optional<QString> author() const;

    bool operator==(const Recipe &) const = default;
};

// The course keys and their labels, in the order every course picker offers them.
const QList<QPair<QString, QString>> &courseLabels();
// The label of a course key; none, empty or unknown keys give "Main".
QString courseLabel(const std::optional<QString> &key);

// "45 min", "1 hr", "1 hr 35 min"; none or not above 0 gives "".
QString minutesLabel(std::optional<qint64> minutes);

Q_DECLARE_METATYPE(Recipe)
