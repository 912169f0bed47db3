/*
 * Each check fetches the grocery list's change stamp in a coroutine that reaches the watch only
 * through a QPointer, because the watch may be destroyed while the request is out. m_checking
 * keeps ticks from overlapping. The first stamp is only stored; a later, different stamp awaits a
 * grocery refresh and is then stored.
 */
#include "stamp_watch.h"

#include "api/grocery_api.h"
#include "grocery.h"

StampWatch::StampWatch(GroceryNotifier *grocery, std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent), m_grocery(grocery)
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &StampWatch::check);
}

void StampWatch::check()
{
    if (m_paused || m_checking || !m_grocery)
        return;
    auto client = m_grocery->client();
    if (!client)
        return;
    m_checking = true;
    [](QPointer<StampWatch> self, std::shared_ptr<ApiClient> client) -> QCoro::Task<void> {
        try {
            const QString stamp = co_await api::groceryStamp(client);
            if (!self || !self->m_grocery) {
                co_return;
            }
            // With no earlier stamp, moved is false, so the first check never refreshes.
            const bool moved = self->m_seen && *self->m_seen != stamp;
            if (moved)
                co_await self->m_grocery->refresh();
            if (self)
                self->m_seen = stamp;
        } catch (...) {
            // The next tick tries again.
        }
        if (self)
            self->m_checking = false;
    }(QPointer<StampWatch>(this), client);
}
