#pragma once

#include <QtQml/qqmlregistration.h>
#include "client_source.h"
#include "core/platform.h"
#include "load.h"
#include "models/hub.h"

#include <QObject>
#include <QVariantList>
#include <memory>

// The hub strip above the grid, and the hub's count of new feed items.
class HubStripNotifier : public QObject
{
    Q_OBJECT
    // Named in QML, so pages can type their properties; made in C++ only.
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container or its page model")
    Q_PROPERTY(bool hidden READ hidden NOTIFY changed)
    Q_PROPERTY(int feedNew READ feedNew NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
public:
    static constexpr int maxEntries = 10;
    static inline const QString hiddenKey = QStringLiteral("hub_strip_collapsed");

    HubStripNotifier(ClientSource *client, std::shared_ptr<PreferenceStore> prefs, QObject *parent = nullptr);
    bool hidden() const;
    int feedNew() const { return m_feedNew; }
    int count() const { return int(m_entries.size()); }
    bool showing() const { return !m_entries.isEmpty() && !hidden(); }
    const QList<HubEntry> &entries() const { return m_entries; }
    Q_INVOKABLE QVariantList cards() const;

    Q_INVOKABLE void setHidden(bool hidden);
    Q_INVOKABLE void reload();
    // The hub's feed has been seen.
    void resetFeedNew();
signals:
    void changed();

private:
    ClientSource *m_client;
    std::shared_ptr<PreferenceStore> m_prefs;
    mutable std::optional<bool> m_hidden;
    int m_feedNew = 0;
    Generation m_generation;
    QList<HubEntry> m_entries;
};
