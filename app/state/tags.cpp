/*
 * Holds the tags with their counts as one LoadState, loaded through startLoad with m_generation. A
 * session change resets the state and loads again; with no session the state stays empty and
 * changed is emitted at once.
 */
#include "tags.h"

#include "api/recipe_api.h"

TagListNotifier::TagListNotifier(ClientSource *client, QObject *parent) : QObject(parent), m_client(client)
{
    connect(m_client, &ClientSource::changed, this, [this] {
        m_state = {};
        reload();
    });
    reload();
}

void TagListNotifier::reload()
{
    auto client = m_client->current();
    if (!client) {
        m_generation.drop();
        m_state = {};
        emit changed();
        return;
    }
    m_state.loading = true;
    startLoad<QList<TagCount>>(this, m_generation, [client] { return api::tags(client); },
                               [this](std::optional<QList<TagCount>> tags, std::optional<ApiException> failure) {
                                   m_state.loading = false;
                                   m_state.error = failure ? std::optional<QString>(failure->error()) : std::nullopt;
                                   // Unlike the sites, a failure leaves an empty list with the
                                   // error set, and failed() reports that.
                                   m_state.value = tags.value_or(QList<TagCount>());
                                   emit changed();
                               });
}
