#pragma once

#include "api_client.h"
#include "models/cook_log.h"
#include "models/recipe.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <memory>
#include <optional>

// The recipe, tag, cookbook, version and course endpoints.
namespace api {

// What the library asks for; each parameter is sent only when it narrows the list.
struct RecipeListParams
{
    QString q;
    std::optional<QString> tag;
    bool favorite = false;
    QString sort = QStringLiteral("updated");
    int perPage = 100;
    int page = 1;
    std::optional<qint64> collectionId;
    QString ingredients;
    int maxMin = 0;
    std::optional<double> pantryMin;
    double minRating = 0;
    QString course;
};

struct RecipeList
{
    QList<Recipe> items;
    qint64 total = 0;
};

struct SavedRecipe
{
    Recipe recipe;
    bool duplicate = false; // the server already had it and returned the stored one
};

struct CourseSorting
{
    qint64 classified = 0;
    qint64 changed = 0;
    QMap<QString, qint64> counts; // course key to number of recipes
};

// The query `listRecipes` sends for these parameters (besides the route).
QVariantMap recipeListQuery(const RecipeListParams &params);

QCoro::Task<RecipeList> listRecipes(std::shared_ptr<ApiClient> client, RecipeListParams params);
QCoro::Task<Recipe> getRecipe(std::shared_ptr<ApiClient> client, qint64 id);
QCoro::Task<SavedRecipe> saveRecipe(std::shared_ptr<ApiClient> client, Recipe recipe);
// `changes` holds only the keys to change, in recipe-object form.
QCoro::Task<Recipe> updateRecipe(std::shared_ptr<ApiClient> client, qint64 id, QJsonObject changes);
QCoro::Task<void> deleteRecipe(std::shared_ptr<ApiClient> client, qint64 id);
// The cook log of a recipe, adding to it (the new entry and the new totals) and removing from it.
QCoro::Task<CookLog> cookLog(std::shared_ptr<ApiClient> client, qint64 recipeId);
QCoro::Task<std::pair<CookLogEntry, CookLogSummary>> cookLogAdd(std::shared_ptr<ApiClient> client, qint64 recipeId,
                                                                QDate day, std::optional<QString> note,
                                                                std::optional<int> rating);
QCoro::Task<void> cookLogDelete(std::shared_ptr<ApiClient> client, qint64 entryId);
// Nutrition per serving for a recipe; a long call (the server may ask a model).
QCoro::Task<Nutrition> nutritionEstimate(std::shared_ptr<ApiClient> client, qint64 id, bool force);

QCoro::Task<QList<TagCount>> tags(std::shared_ptr<ApiClient> client);

QCoro::Task<QList<Collection>> collections(std::shared_ptr<ApiClient> client);
QCoro::Task<Collection> collectionCreate(std::shared_ptr<ApiClient> client, QString name,
                                         std::optional<QString> description = std::nullopt);
QCoro::Task<Collection> collectionUpdate(std::shared_ptr<ApiClient> client, qint64 id, QString name,
                                         QString description);
QCoro::Task<void> collectionDelete(std::shared_ptr<ApiClient> client, qint64 id);
// Replaces the recipe's cookbooks with `ids`; answers the recipe's cookbooks afterwards.
QCoro::Task<QList<CollectionRef>> recipeSetCollections(std::shared_ptr<ApiClient> client, qint64 id,
                                                       QList<qint64> ids);

QCoro::Task<QList<RecipeVersion>> versions(std::shared_ptr<ApiClient> client, qint64 recipeId);
QCoro::Task<Recipe> versionRestore(std::shared_ptr<ApiClient> client, qint64 versionId);

// Sorts the recipes nobody pinned a course on; slow, so it waits up to ten minutes.
QCoro::Task<CourseSorting> classifyCourses(std::shared_ptr<ApiClient> client);
inline constexpr std::chrono::milliseconds classifyCoursesTimeout{600000};

} // namespace api
