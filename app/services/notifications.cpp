/*
 * Wraps the platform's notification service so that a missing service gives false or does nothing,
 * and any exception it throws is swallowed.
 */
#include "notifications.h"

Notifications::Notifications(std::shared_ptr<SystemNotifications> system) : m_system(std::move(system)) {}

bool Notifications::init()
{
    if (!m_system)
        return false;
    try {
        return m_system->available();
    } catch (...) {
        return false;
    }
}

void Notifications::scheduleAt(int id, const QDateTime &time, const QString &text)
{
    if (!init())
        return;
    try {
        // The service receives the time in UTC.
        m_system->schedule(id, time.toUTC(), text);
    } catch (...) {
    }
}

void Notifications::cancel(int id)
{
    if (!m_system)
        return;
    try {
        m_system->cancel(id);
    } catch (...) {
    }
}
