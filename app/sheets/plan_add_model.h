#pragma once

#include "screens/page_model.h"

#include <QVariantList>
#include <QVariantMap>
#include <optional>

// The "Add to meal plan" sheet: day, meal and servings for one recipe or note, and the add.
class PlanAddModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString subject READ subject NOTIFY changed)
    Q_PROPERTY(bool hasRecipe READ hasRecipe NOTIFY changed)
    Q_PROPERTY(QString dayKey READ dayKey WRITE chooseDay NOTIFY changed)
    Q_PROPERTY(QVariantList dayChips READ dayChips NOTIFY changed)
    Q_PROPERTY(bool otherDay READ otherDay NOTIFY changed)
    Q_PROPERTY(QString otherLabel READ otherLabel NOTIFY changed)
    Q_PROPERTY(QString slot READ slot WRITE setSlot NOTIFY changed)
    Q_PROPERTY(QString servingsText READ servingsText NOTIFY changed)
    Q_PROPERTY(bool canLower READ canLower NOTIFY changed)
    Q_PROPERTY(QString scaleLine READ scaleLine NOTIFY changed)
    Q_PROPERTY(QString addLabel READ addLabel NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit PlanAddModel(QObject *parent = nullptr);

    // A recipe (id above 0, its servings or below 0 for none) or a note; the first day (today when empty).
    Q_INVOKABLE void setup(double recipeId, const QString &title, double recipeServings, const QString &note,
                           const QString &initialDay);

    QString subject() const { return m_recipeId ? m_title : m_note; }
    bool hasRecipe() const { return m_recipeId.has_value(); }
    QString dayKey() const { return m_day; }
    void chooseDay(const QString &key);
    QVariantList dayChips() const;
    bool otherDay() const;
    QString otherLabel() const;
    QString slot() const { return m_slot; }
    void setSlot(const QString &slot);
    QString servingsText() const;
    bool canLower() const;
    QString scaleLine() const;
    QString addLabel() const;
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    std::optional<double> servings() const { return m_servings; }

    Q_INVOKABLE void more();
    Q_INVOKABLE void fewer();
    // On success `added` carries the new entry; on failure the sheet shows the error.
    Q_INVOKABLE void add();

signals:
    void changed();
    void added(const QVariantMap &entry);

private:
    double step() const;

    std::optional<qint64> m_recipeId;
    QString m_title;
    QString m_note;
    std::optional<double> m_recipeServings;
    std::optional<double> m_servings;
    QString m_day;
    QString m_slot = QStringLiteral("dinner");
    bool m_busy = false;
    QString m_error;
};
