/*
 * Keeps the count of other members' events newer than the stored "seen" time, reloading when the
 * signed-in client changes and whenever the seen time is updated; title and subtitle are empty
 * while there are no events.
 */
#include "activity.h"

#include "api/household_api.h"
#include "library_query.h"

NewActivityNotifier::NewActivityNotifier(ClientSource *client, std::shared_ptr<PreferenceStore> prefs, QObject *parent)
    : QObject(parent), m_client(client), m_prefs(std::move(prefs))
{
    // A new client first clears the old feed, so the previous account's events are not shown while
    // the new ones load.
    connect(m_client, &ClientSource::changed, this, [this] {
        m_feed = {};
        reload();
    });
    reload();
}

QString NewActivityNotifier::title() const { return count() ? activityCardTitle(count()) : QString(); }

QString NewActivityNotifier::subtitle() const
{
    return m_feed.events.isEmpty() ? QString() : activityCardSubtitle(m_feed.events.first());
}

void NewActivityNotifier::reload()
{
    auto client = m_client->current();
    if (!client) {
        m_generation.drop();
        m_feed = {};
        emit changed();
        return;
    }
    std::optional<QString> since;
    // A missing or empty stored time sends no since value.
    if (auto stored = m_prefs->value(seenKey); stored && !stored->toString().isEmpty())
        since = stored->toString();
    startLoad<ActivityFeed>(this, m_generation, [client, since] { return api::activity(client, limit, since, true); },
                            [this](std::optional<ActivityFeed> feed, std::optional<ApiException>) {
                                // A failed load simply leaves the card out.
                                m_feed = feed.value_or(ActivityFeed{});
                                emit changed();
                            });
}

void NewActivityNotifier::markSeen()
{
    markSeenAt(m_feed.now);
}

void NewActivityNotifier::markSeenAt(const QString &now)
{
    // An empty time is not stored, but the feed is reloaded either way.
    if (!now.isEmpty()) {
        try {
            m_prefs->setValue(seenKey, now);
        } catch (const std::exception &) {
            // Unsaved, the same events count as new once more: nothing is lost.
        }
    }
    reload();
}
