#pragma once

#include <QtQml/qqmlregistration.h>
#include "client_source.h"
#include "core/platform.h"
#include "load.h"
#include "models/household.h"

#include <QObject>
#include <memory>

// Other members' events since the user last looked.
class NewActivityNotifier : public QObject
{
    Q_OBJECT
    // Named in QML, so pages can type their properties; made in C++ only.
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container or its page model")
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
public:
    static constexpr int limit = 20;
    static inline const QString seenKey = QStringLiteral("activity_seen_at");

    NewActivityNotifier(ClientSource *client, std::shared_ptr<PreferenceStore> prefs, QObject *parent = nullptr);
    const ActivityFeed &feed() const { return m_feed; }
    int count() const { return int(m_feed.events.size()); }
    QString title() const;
    QString subtitle() const;
    Q_INVOKABLE void reload();
    // Stores the answer's "now" as seen (when not empty) and reloads.
    Q_INVOKABLE void markSeen();
    // Everything up to the server's `now` of another activity answer was seen (when not empty);
    // reloads.
    void markSeenAt(const QString &now);
signals:
    void changed();

private:
    ClientSource *m_client;
    std::shared_ptr<PreferenceStore> m_prefs;
    Generation m_generation;
    ActivityFeed m_feed;
};

