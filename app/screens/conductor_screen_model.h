#pragma once

#include "screens/page_model.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QTimer>
#include <QVariantList>
#include <functional>

// The dinner conductor: the day's dishes as one timeline that finishes together, in clock
// times, with the step that is due once cooking has started.
class ConductorScreenModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString day READ day WRITE setDay NOTIFY dayChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool started READ started NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QStringList trackLines READ trackLines NOTIFY changed)
    Q_PROPERTY(QVariantList steps READ steps NOTIFY changed)
    Q_PROPERTY(QString startLabel READ startLabel NOTIFY changed)

public:
    static constexpr int refreshMs = 20000;

    explicit ConductorScreenModel(QObject *parent = nullptr);
    ~ConductorScreenModel() override;

    QString day() const { return m_day; }
    void setDay(const QString &day);
    bool loading() const { return m_loading; }
    QString message() const { return m_message; }
    bool started() const { return m_startedAt.isValid(); }
    QString headline() const;
    QStringList trackLines() const;
    QVariantList steps() const;
    QString startLabel() const;

    // "6:05": m minutes after the start (or now, before it) on a 12-hour dial.
    QString clockAt(int minutes) const;
    // Whole minutes since the start; -1 before it.
    int elapsed() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void toggle(int position);
    // Leaving: the ticker stops and the display may sleep again. Once.
    Q_INVOKABLE void close();

    // Tests set the clock.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setSchedule(const QJsonObject &schedule);

signals:
    void dayChanged();
    void changed();

protected:
    void connectHolders() override;

private:
    void load();

    QString m_day;
    bool m_loading = true;
    QString m_message;
    std::optional<QJsonObject> m_schedule;
    QDateTime m_startedAt;
    QSet<int> m_ticked;
    QTimer m_ticker;
    bool m_awake = false;
    bool m_closed = false;
    quint64 m_serial = 0;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
};
