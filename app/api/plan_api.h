#pragma once

#include "api_client.h"
#include "models/plan.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

// The meal plan's endpoints and the dinner conductor's.
namespace api {

struct PlanWeek
{
    QList<PlanEntry> entries;
    PlanMeta meta;
};

// What the auto-planner is asked; `body()` is exactly what is sent.
struct AutoPlanRequest
{
    QString from;
    QString to;
    QStringList slotKeys; // in the order breakfast, lunch, dinner, snack
    bool sales = false;
    bool seasonal = true;
    double overlap = 0;
    std::optional<QStringList> days;
    int maxMin = 0;
    int weekendMaxMin = 0;
    QList<qint64> collectionIds;
    bool pantry = false;
    bool favoritesOnly = false;
    int avoidDays = 14;
    bool replace = false;
    bool sides = true;
    int alternatives = 1;
    QList<qint64> excludeIds;
    bool ignoreTaken = false;
    std::optional<int> maxFreshPromos;
    bool batch = false;
    double budget = 0;

    QJsonObject body() const;
};

struct AppliedEntry
{
    QString day;
    QString slot;
    qint64 recipeId = 0;
    qint64 sideId = 0;
    std::optional<bool> leftover; // sent only from the preview
};

struct AppliedPlan
{
    QList<PlanEntry> added;
    qint64 removed = 0;
};

QCoro::Task<QList<PlanEntry>> planList(std::shared_ptr<ApiClient> client, QString from, QString to);
QCoro::Task<PlanWeek> planWeek(std::shared_ptr<ApiClient> client, QString from, QString to);
QCoro::Task<PlanEntry> planAdd(std::shared_ptr<ApiClient> client, QString day, std::optional<qint64> recipeId,
                               QString slot, std::optional<QString> title, std::optional<double> servings);
// `changes` holds only the changed keys: day, slot, servings, cook_id (null for nobody).
QCoro::Task<PlanEntry> planUpdate(std::shared_ptr<ApiClient> client, qint64 id, QJsonObject changes);
QCoro::Task<void> planDelete(std::shared_ptr<ApiClient> client, qint64 id);
QCoro::Task<qint64> planClear(std::shared_ptr<ApiClient> client, QString from, QString to);
QCoro::Task<QList<PlanEntry>> planLeftovers(std::shared_ptr<ApiClient> client, qint64 id, int days);
// `day` is a day key or "default"; no number returns a day to the default.
QCoro::Task<void> planPeopleSet(std::shared_ptr<ApiClient> client, QString day, std::optional<int> people);
QCoro::Task<QJsonObject> planTonight(std::shared_ptr<ApiClient> client, int maxMin);
QCoro::Task<AutoPlanResult> planAuto(std::shared_ptr<ApiClient> client, AutoPlanRequest request);
QCoro::Task<AppliedPlan> planAutoApply(std::shared_ptr<ApiClient> client, QList<AppliedEntry> entries, bool replace,
                                       std::optional<QString> from = std::nullopt,
                                       std::optional<QString> to = std::nullopt);
QCoro::Task<QList<PlanRule>> planRules(std::shared_ptr<ApiClient> client);
QCoro::Task<QList<PlanRule>> planRulesSet(std::shared_ptr<ApiClient> client, QList<PlanRule> rules);
// The schedule that has these recipes finish together.
QCoro::Task<QJsonObject> conduct(std::shared_ptr<ApiClient> client, QList<qint64> recipeIds);

inline constexpr std::chrono::milliseconds planAutoTimeout{120000};

} // namespace api
