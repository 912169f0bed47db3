#pragma once

#include "core/platform.h"

#include <QDateTime>
#include <QString>
#include <memory>

// The system notification a kitchen timer asks for when it starts. Without the platform's
// notifications (the desktop) it is inert: a finished timer shows itself in the program only.
class Notifications
{
public:
    explicit Notifications(std::shared_ptr<SystemNotifications> system = nullptr);

    // Whether system notifications can be used.
    bool init();
    // A notification for that timer at that moment; failures are ignored, since the timer
    // itself still finishes in the program.
    void scheduleAt(int id, const QDateTime &time, const QString &text);
    void cancel(int id);

private:
    std::shared_ptr<SystemNotifications> m_system;
};
