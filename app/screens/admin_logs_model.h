#pragma once

#include "models/admin.h"
#include "screens/page_model.h"

#include <QTimer>
#include <QVariantList>

// "Logs": the server's combined log, filtered by level, source and text, 150 records at a time,
// optionally reloaded every 8 seconds while the page is shown.
class AdminLogsModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int levelIndex READ levelIndex WRITE setLevelIndex NOTIFY filtersChanged)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY filtersChanged)
    Q_PROPERTY(QString search READ search NOTIFY filtersChanged)
    Q_PROPERTY(bool autoRefresh READ autoRefresh WRITE setAutoRefresh NOTIFY filtersChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool loadingOlder READ loadingOlder NOTIFY changed)
    Q_PROPERTY(bool endReached READ endReached NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString statsLine READ statsLine NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)

public:
    static constexpr int refreshMs = 8000;
    static const QStringList levels; // debug, info, warn, error

    explicit AdminLogsModel(QObject *parent = nullptr);

    int levelIndex() const { return m_level; }
    void setLevelIndex(int index);
    QString source() const { return m_source; }
    void setSource(const QString &source);
    QString search() const { return m_search; }
    bool autoRefresh() const { return m_timer.isActive(); }
    void setAutoRefresh(bool on);
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    bool loadingOlder() const { return m_loadingOlder; }
    bool endReached() const { return m_end; }
    QString errorText() const { return m_error; }
    QString statsLine() const { return statsLineFor(m_stats); }
    QString emptyText() const;
    QVariantList rows() const;
    int count() const { return int(m_entries.size()); }

    static QString statsLineFor(const LogStats &s);
    // icon, colour role, message, meta, muted
    static QVariantMap rowFor(const LogEntry &e);
    // The details sheet's label/value rows, and its JSON.
    Q_INVOKABLE QVariantMap details(int index) const;
    static QString detailsJson(const QJsonObject &details);

    Q_INVOKABLE void applySearch(const QString &text);
    Q_INVOKABLE void load();
    Q_INVOKABLE void loadOlder();
    Q_INVOKABLE void clearLog();

signals:
    void changed();
    void rowsChanged();
    void filtersChanged();

protected:
    void connectHolders() override { load(); }

private:
    // Replaces the shown records; an auto-refresh that brings the same ones leaves the rows be.
    void setEntries(QList<LogEntry> entries);
    int m_level = 1;
    QString m_source;
    QString m_search;
    bool m_loading = false;
    bool m_loaded = false; // an answer (or a failure) has come
    bool m_loadingOlder = false;
    bool m_end = false;
    QString m_error;
    LogStats m_stats;
    QList<LogEntry> m_entries;
    QTimer m_timer;
    int m_generation = 0;
};
