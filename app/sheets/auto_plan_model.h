#pragma once

#include "api/plan_api.h"
#include "screens/page_model.h"

#include <QSet>
#include <QStringList>
#include <QVariantList>

// The auto-plan sheet's wishes for one week, and asking the planner for a dry run of them:
// its answer goes to the preview page, or its message to the toasts when it proposes nothing.
class AutoPlanModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString weekKey READ weekKey NOTIFY changed)
    Q_PROPERTY(QStringList slotKeys READ slotKeys NOTIFY changed)
    Q_PROPERTY(int weekdayLimit READ weekdayLimit WRITE setWeekdayLimit NOTIFY changed)
    Q_PROPERTY(int weekendLimit READ weekendLimit WRITE setWeekendLimit NOTIFY changed)
    Q_PROPERTY(QVariantList cookbookOptions READ cookbookOptions NOTIFY cookbooksChanged)
    Q_PROPERTY(QVariantList chosenCookbooks READ chosenCookbooks NOTIFY changed)
    Q_PROPERTY(int avoidDays READ avoidDays WRITE setAvoidDays NOTIFY changed)
    Q_PROPERTY(double overlap READ overlap WRITE setOverlap NOTIFY changed)
    Q_PROPERTY(QString overlapWord READ overlapWord NOTIFY changed)
    Q_PROPERTY(QString overlapValue READ overlapValue NOTIFY changed)
    Q_PROPERTY(double budget READ budget WRITE setBudget NOTIFY changed)
    Q_PROPERTY(double budgetSlider READ budgetSlider NOTIFY changed)
    Q_PROPERTY(QString budgetWord READ budgetWord NOTIFY changed)
    Q_PROPERTY(QString budgetValue READ budgetValue NOTIFY changed)
    Q_PROPERTY(bool sides MEMBER m_sides NOTIFY changed)
    Q_PROPERTY(bool seasonal MEMBER m_seasonal NOTIFY changed)
    Q_PROPERTY(bool sales MEMBER m_sales NOTIFY changed)
    Q_PROPERTY(bool batch MEMBER m_batch NOTIFY changed)
    Q_PROPERTY(bool pantry MEMBER m_pantry NOTIFY changed)
    Q_PROPERTY(bool favoritesOnly MEMBER m_favoritesOnly NOTIFY changed)
    Q_PROPERTY(bool replace MEMBER m_replace NOTIFY changed)
    Q_PROPERTY(bool canSuggest READ canSuggest NOTIFY changed)
    Q_PROPERTY(bool asking READ asking NOTIFY askingChanged)
    Q_PROPERTY(bool askingSales READ askingSales NOTIFY askingChanged)

public:
    explicit AutoPlanModel(QObject *parent = nullptr);

    QString weekKey() const { return m_week; }
    // In the order the slots are always offered.
    QStringList slotKeys() const;
    int weekdayLimit() const { return m_weekdayLimit; }
    void setWeekdayLimit(int minutes);
    int weekendLimit() const { return m_weekendLimit; }
    void setWeekendLimit(int minutes);
    // The library's cookbooks as chips: id and label.
    QVariantList cookbookOptions() const;
    QVariantList chosenCookbooks() const;
    int avoidDays() const { return m_avoidDays; }
    void setAvoidDays(int days);
    double overlap() const { return m_overlap; }
    void setOverlap(double v);
    QString overlapWord() const;
    QString overlapValue() const;
    double budget() const { return m_budget; }
    void setBudget(double v);
    // Where the slider stands: a stored budget beyond its end sits at the end.
    double budgetSlider() const;
    QString budgetWord() const;
    QString budgetValue() const;
    bool canSuggest() const { return !m_slots.isEmpty(); }
    bool asking() const { return m_asking; }
    bool askingSales() const { return m_askingSales; }

    // Every wish at its first value for that week, then the stored preferences over them.
    Q_INVOKABLE void reset(const QString &weekKey);
    Q_INVOKABLE void toggleSlot(const QString &slot);
    Q_INVOKABLE void toggleCookbook(qint64 id);
    // Stores the four preferences and asks for the dry run (the sheet has closed).
    Q_INVOKABLE void suggest();

    // The dry run these wishes make.
    api::AutoPlanRequest request() const;

signals:
    void changed();
    void cookbooksChanged();
    void askingChanged();

protected:
    void connectHolders() override;

private:
    void ask(const api::AutoPlanRequest &request);
    void setAsking(bool on, bool sales);

    QString m_week;
    QSet<QString> m_slots;
    int m_weekdayLimit = 45;
    int m_weekendLimit = 0;
    QList<qint64> m_cookbooks;
    int m_avoidDays = 14;
    double m_overlap = 0;
    double m_budget = 0;
    bool m_sides = true;
    bool m_seasonal = true;
    bool m_sales = false;
    bool m_batch = false;
    bool m_pantry = false;
    bool m_favoritesOnly = false;
    bool m_replace = false;
    bool m_asking = false;
    bool m_askingSales = false;
};
