#pragma once

#include <QtQml/qqmlregistration.h>
#include "client_source.h"
#include "load.h"
#include "models/plan.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <map>
#include <memory>

class PreferenceStore;

// The auto-planner's wishes that outlive its sheet; the quick pick reads them too.
struct AutoPlanPrefs
{
    static inline const QString overlapKey = QStringLiteral("autoplan_overlap");
    static inline const QString seasonalKey = QStringLiteral("autoplan_seasonal");
    static inline const QString salesKey = QStringLiteral("autoplan_sales");
    static inline const QString budgetKey = QStringLiteral("autoplan_budget");

    double overlap = 0;
    bool seasonal = true;
    bool sales = false;
    double budget = 0;

    // A key that cannot be read keeps its default.
    static AutoPlanPrefs read(const std::shared_ptr<PreferenceStore> &store);
    // Failures are ignored.
    void write(const std::shared_ptr<PreferenceStore> &store) const;
};

// The meal plan as the pages see it: the week shown, and each week's entries and metadata,
// read from the server one week at a time. Nothing is kept on disk.
class PlanNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container")
    Q_PROPERTY(QString shownWeek READ shownWeekKey WRITE setShownWeekKey NOTIFY shownWeekChanged)

public:
    struct Week
    {
        LoadState<QList<PlanEntry>> plan;
        LoadState<PlanMeta> meta;
        bool planLoaded = false; // entries in from the last answer (a reload keeps them meanwhile)
        bool metaLoaded = false;
        Generation planGeneration;
        Generation metaGeneration;
        quint64 lastRead = 0;
    };

    // How many weeks stay held besides the one shown; older reads are dropped.
    static constexpr int keptWeeks = 6;

    explicit PlanNotifier(ClientSource *client, QObject *parent = nullptr);

    QDate shownWeek() const { return m_shownWeek; }
    QString shownWeekKey() const;
    // Any day: the week that holds it is shown.
    void setShownWeek(const QDate &day);
    void setShownWeekKey(const QString &key);

    // A week by its Monday's key, loading it on first read.
    const Week &week(const QString &key);
    bool isHeld(const QString &key) const { return m_weeks.count(key) > 0; }
    // Reloads one week, or every held week without a key.
    Q_INVOKABLE void invalidate(const QString &key = QString());
    // Reloads one week and completes when its entries are in.
    QCoro::Task<void> reloadAndWait(QString key);

    // The changes; each reloads what it touched and throws ApiException on failure.
    QCoro::Task<PlanEntry> add(QString day, std::optional<qint64> recipeId, QString slot,
                               std::optional<QString> title, std::optional<double> servings);
    QCoro::Task<PlanEntry> update(qint64 id, QJsonObject changes);
    QCoro::Task<void> remove(qint64 id);
    QCoro::Task<qint64> clearWeek(QString mondayKey);
    QCoro::Task<QList<PlanEntry>> leftovers(qint64 id, int days);
    // The day's count (none: back to the default); that day's week reloads.
    QCoro::Task<void> setDayPeople(QString day, std::optional<int> people);
    // The household default, optionally for every day of the shown week too; the shown week reloads.
    QCoro::Task<void> setDefaultPeople(int people, bool rescaleWeek);

    std::shared_ptr<ApiClient> client() const { return m_client->current(); }

signals:
    void shownWeekChanged();
    // A week's entries or metadata changed state.
    void weekChanged(const QString &key);

private:
    Week &hold(const QString &key);
    void loadPlan(const QString &key);
    void loadMeta(const QString &key);
    void prune();

    ClientSource *m_client;
    QDate m_shownWeek;
    std::map<QString, std::unique_ptr<Week>> m_weeks;
    quint64 m_reads = 0;
};
