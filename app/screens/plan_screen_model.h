#pragma once

#include "models/plan.h"
#include "screens/page_model.h"

#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

// One planned meal as the pages draw it.
QVariantMap planEntryMap(const PlanEntry &e);

// The plan page: the shown week's seven days with their meals and metadata, the week
// navigation, and every change made from a day card, its menu and the people sheets.
class PlanScreenModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString weekKey READ weekKey NOTIFY weekChanged)
    Q_PROPERTY(QString weekLabel READ weekLabel NOTIFY weekChanged)
    Q_PROPERTY(bool isCurrentWeek READ isCurrentWeek NOTIFY weekChanged)
    Q_PROPERTY(View view READ view NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY stateChanged)
    // The seven days with their meals; replaced only when something in them changed, so the
    // cards are not rebuilt when only the metadata arrives.
    Q_PROPERTY(QVariantList days READ days NOTIFY daysChanged)
    // Per day: energy, its tooltip and the people eating.
    Q_PROPERTY(QVariantList dayMeta READ dayMeta NOTIFY metaChanged)
    Q_PROPERTY(int defaultPeople READ defaultPeople NOTIFY metaChanged)

public:
    enum View { Loading, Failed, List };
    Q_ENUM(View)

    explicit PlanScreenModel(QObject *parent = nullptr);

    QString weekKey() const;
    QString weekLabel() const;
    bool isCurrentWeek() const;
    View view() const;
    QString error() const;
    QVariantList days() const { return m_days; }
    QVariantList dayMeta() const { return m_meta; }
    bool signedIn() const;
    // The household default of the shown week, 4 while unknown.
    int defaultPeople() const;

    Q_INVOKABLE void previousWeek();
    Q_INVOKABLE void nextWeek();
    Q_INVOKABLE void thisWeek();
    Q_INVOKABLE void retry();
    // A meal of the shown week by id; empty when it is gone.
    Q_INVOKABLE QVariantMap entry(qint64 id) const;

    Q_INVOKABLE void openRecipe(qint64 recipeId);
    Q_INVOKABLE void conduct(const QString &day);
    Q_INVOKABLE void remove(qint64 id);
    // The servings dialog's text: "," reads as "."; text that is no number changes nothing.
    Q_INVOKABLE void setServings(qint64 id, const QString &text);
    Q_INVOKABLE void setSlot(qint64 id, const QString &slot);
    Q_INVOKABLE void moveToDay(qint64 id, const QString &day);
    // A drop: the day and slot together, only what differs is sent.
    Q_INVOKABLE void moveTo(qint64 id, const QString &day, const QString &slot);
    Q_INVOKABLE void makeLeftovers(qint64 id, int days);
    // A cook id below 1 is nobody.
    Q_INVOKABLE void setCook(qint64 id, qint64 cookId);
    Q_INVOKABLE void clearWeek();
    // 0 returns the day to the default.
    Q_INVOKABLE void setDayPeople(const QString &day, int people);
    Q_INVOKABLE void setDefaultPeople(int people, bool rescaleWeek);
    // The "Planned for …" message after the plan-add sheet added a meal.
    Q_INVOKABLE void announcePlanned(const QString &day, const QString &slot);

    // Read by the page's pull to refresh: reloads and completes when the week is in.
    Q_INVOKABLE void refresh();

signals:
    void weekChanged();
    void stateChanged();
    void daysChanged();
    void metaChanged();

protected:
    void connectHolders() override;

private:
    void rebuild();
    void update(qint64 id, QJsonObject changes);
    void run(QCoro::Task<QString> change);

    QVariantList m_days;
    QVariantList m_meta;
    QList<PlanEntry> m_entries;
};
