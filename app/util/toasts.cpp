/*
 * Keeps the one visible toast: its message, an optional action label with its callback, and a
 * single-shot timer that hides it. Each show raises the serial, so clearShown removes a message
 * only if no newer one has replaced it.
 */
#include "toasts.h"

ToastController::ToastController(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ToastController::clear);
}

void ToastController::show(const QString &message, std::optional<QString> actionLabel, std::function<void()> onAction)
{
    m_timer.stop();
    m_visible = true;
    m_message = message;
    m_actionLabel = std::move(actionLabel);
    m_onAction = std::move(onAction);
    ++m_serial;
    // The display time depends on the label alone, even when no callback came with it.
    m_timer.start(m_actionLabel ? withActionMs : shortMs);
    emit changed();
}

int ToastController::showFor(const QString &message, int ms)
{
    show(message);
    // Restarts the timer with the caller's time, replacing the one show chose.
    m_timer.start(ms);
    return m_serial;
}

void ToastController::clearShown(int serial)
{
    if (serial == m_serial)
        clear();
}

void ToastController::clear()
{
    m_timer.stop();
    // Calling clear again emits nothing; the message and label stay, but the callback is dropped.
    if (!m_visible)
        return;
    m_visible = false;
    m_onAction = nullptr;
    emit changed();
}

void ToastController::triggerAction()
{
    // The callback is copied first because clear resets it; it runs after the toast is hidden, so
    // it may show a new one.
    auto action = m_onAction;
    clear();
    if (action)
        action();
}
