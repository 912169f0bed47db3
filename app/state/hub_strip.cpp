/*
 * Loads the hub strip for the current client, keeping at most maxEntries entries and the count of
 * new feed items, and turns the entries into card maps for QML. A client change clears both before
 * reloading, and a signed-out reload clears them too. The collapsed setting is read from the
 * preferences on first use and written on every change.
 */
#include "hub_strip.h"

#include "api/hub_api.h"

HubStripNotifier::HubStripNotifier(ClientSource *client, std::shared_ptr<PreferenceStore> prefs, QObject *parent)
    : QObject(parent), m_client(client), m_prefs(std::move(prefs))
{
    connect(m_client, &ClientSource::changed, this, [this] {
        m_entries.clear();
        m_feedNew = 0;
        reload();
    });
    reload();
}

bool HubStripNotifier::hidden() const
{
    if (!m_hidden) {
        const auto stored = m_prefs->value(hiddenKey);
        // A missing stored value counts as not hidden.
        m_hidden = stored && stored->toBool();
    }
    return *m_hidden;
}

void HubStripNotifier::setHidden(bool hidden)
{
    m_hidden = hidden;
    // Held here and stored at once, so later hidden() calls skip the store.
    m_prefs->setValue(hiddenKey, hidden);
    emit changed();
}

void HubStripNotifier::resetFeedNew()
{
    m_feedNew = 0;
    emit changed();
}

QVariantList HubStripNotifier::cards() const
{
    QVariantList out;
    for (const HubEntry &e : m_entries) {
        QString who = e.mine ? QStringLiteral("you") : e.handle;
        // One save or more is shown, e.g. 3 saves by someone else gives "handle · saved 3×"; your
        // own shows "you" first.
        if (e.downloads >= 1)
            who += QStringLiteral(" · saved %1×").arg(e.downloads);
        out.append(QVariantMap{{QStringLiteral("id"), e.id},
                               {QStringLiteral("title"), (e.hot ? QStringLiteral("🔥 ") : QString()) + e.title},
                               {QStringLiteral("who"), who},
                               {QStringLiteral("image"), e.image.value_or(QString())}});
    }
    return out;
}

void HubStripNotifier::reload()
{
    auto client = m_client->current();
    if (!client) {
        // Signed out: nothing of the previous user stays.
        m_generation.drop();
        m_entries.clear();
        m_feedNew = 0;
        emit changed();
        return;
    }
    // A newer reload makes this one's answer stale through m_generation.
    startLoad<HubStrip>(this, m_generation, [client] { return api::hubStrip(client); },
                        [this](std::optional<HubStrip> strip, std::optional<ApiException>) {
                            // A failed load shows no strip rather than somebody else's.
                            m_feedNew = strip ? int(strip->feedNew) : 0;
                            // Only the first maxEntries entries are kept; a shorter list stays
                            // whole.
                            m_entries = strip ? strip->items.mid(0, maxEntries) : QList<HubEntry>();
                            emit changed();
                        });
}
