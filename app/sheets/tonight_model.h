#pragma once

#include "screens/page_model.h"
#include "state/load.h"

#include <QJsonObject>
#include <QVariantList>

// "What should we have tonight?": a few quick dinners from the server and planning one.
class TonightModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY changed)
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(bool planning READ planning NOTIFY changed)

public:
    explicit TonightModel(QObject *parent = nullptr);

    int limit() const { return m_limit; }
    void setLimit(int minutes);
    QVariantList options() const { return m_options; }
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QString emptyText() const;
    bool planning() const { return m_planning; }

    // Back to 60 minutes, loaded afresh.
    Q_INVOKABLE void reset();
    Q_INVOKABLE void load();
    // `planned` carries the message once the dinner is on today's plan.
    Q_INVOKABLE void planIt(int index);

signals:
    void changed();
    void planned(const QString &message);

private:
    int m_limit = 60;
    QVariantList m_options;
    bool m_loading = false;
    QString m_error;
    bool m_planning = false;
    Generation m_generation;
};
