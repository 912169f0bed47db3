#pragma once

#include "models/duplicates.h"
#include "screens/page_model.h"

#include <QHash>
#include <QSet>
#include <QVariantList>

// "Duplicates": groups of look-alike recipes, which copy to keep, and merging the others into it.
class DuplicatesModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QVariantList groups READ groupRows NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit DuplicatesModel(QObject *parent = nullptr);

    QString view() const;
    QString errorText() const { return m_error; }
    QString headline() const;
    QVariantList groupRows() const;
    bool busy() const { return m_busy; }

    // Forgets every choice and asks the server again.
    Q_INVOKABLE void scan();
    Q_INVOKABLE void keep(const QString &key, qint64 id);
    Q_INVOKABLE void toggle(const QString &key, qint64 id);
    // The confirmation's title for a group ("Merge 2 into “Soup”?"); "" when nothing is ticked.
    Q_INVOKABLE QString mergeQuestion(const QString &key) const;
    Q_INVOKABLE void merge(const QString &key);
    Q_INVOKABLE void openRecipe(qint64 id);

signals:
    void changed();

protected:
    void connectHolders() override;

private:
    const DuplicateGroup *group(const QString &key) const;
    QString keptTitle(const DuplicateGroup &g) const;
    void resetChoices();

    bool m_loading = false;
    bool m_loaded = false;
    bool m_busy = false;
    QString m_error;
    QList<DuplicateGroup> m_groups;
    QHash<QString, qint64> m_keep;
    QHash<QString, QSet<qint64>> m_merge;
    quint64 m_generation = 0;
};
