#pragma once

#include "models/plan.h"
#include "screens/page_model.h"

#include <QVariantList>

// "Suggest a meal" for one day: a few options from the auto-planner for one slot, more on
// request without repeating what was shown, and adding one of them.
class QuickPickModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString dayKey READ dayKey WRITE setDayKey NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString slot READ slot WRITE setSlot NOTIFY changed)
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(int adding READ adding NOTIFY changed)

public:
    explicit QuickPickModel(QObject *parent = nullptr);

    QString dayKey() const { return m_day; }
    void setDayKey(const QString &key);
    QString title() const;
    QString slot() const { return m_slot; }
    // A new slot starts the seen list afresh.
    void setSlot(const QString &slot);
    QVariantList options() const;
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QString emptyText() const;
    int adding() const { return m_adding; }
    QList<qint64> seen() const { return m_seen; }

    Q_INVOKABLE void load(bool more = false);
    // Emits `done` with the message once planned.
    Q_INVOKABLE void add(int index);

signals:
    void changed();
    void done(const QString &message);

private:
    QString m_day;
    QString m_slot = QStringLiteral("dinner");
    QList<PlanOption> m_options;
    QList<qint64> m_seen;
    bool m_loading = false;
    QString m_error;
    qint64 m_mains = -1;
    int m_adding = -1;
    quint64 m_loadSerial = 0;
};
