/*
 * AppLockController keeps one AppLockState and hands every change to listeners through changed(),
 * mostly via publish(). restore() reads the stored on/off setting and asks the device whether it
 * can check identity at all. onPaused() and onResumed() time each absence and lock again after a
 * long enough one. unlock() and setEnabled() show the device prompt with busy set so that a second
 * request meanwhile is turned away. PasswordPrompt turns the window's dialog into an awaitable
 * answer: ask() waits for the answered signal, which answer() and cancel() emit.
 */
#include "app_lock.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

AppLockController::AppLockController(std::shared_ptr<PreferenceStore> prefs, std::shared_ptr<DeviceAuthentication> auth,
                                     QObject *parent)
    : QObject(parent), m_prefs(std::move(prefs)), m_auth(std::move(auth))
{
}

void AppLockController::publish(AppLockState next)
{
    m_state = std::move(next);
    emit changed();
}

QCoro::Task<void> AppLockController::restore()
{
    QPointer<AppLockController> self(this);
    bool stored = false;
    // With no preference store, or no stored value, the lock counts as off.
    if (m_prefs)
        if (auto v = m_prefs->value(storeKey))
            stored = v->toBool();
    bool supported = false;
    try {
        if (m_auth)
            supported = co_await m_auth->supported();
    } catch (...) {
        // A device check that throws is treated the same as one that is not supported.
        supported = false;
    }
    if (!self)
        co_return;
    // A lock that was turned on stays on when the device's check stops answering: the program
    // stays locked and says why rather than opening to anyone.
    std::optional<QString> error;
    if (stored && !supported)
        error = checkDownText;
    publish({supported, stored, stored, false, error});
}

void AppLockController::sessionEnded()
{
    // The absence is forgotten, so the next resume after signing out cannot lock again; changed()
    // fires only when a lock or an error was actually cleared.
    m_leftAt.reset();
    if (!m_state.locked && !m_state.error)
        return;
    m_state.locked = false;
    m_state.error.reset();
    emit changed();
}

void AppLockController::onPaused()
{
    // Only the first pause of an absence is kept, so a hide followed by a pause still measures
    // from the earliest moment.
    if (!m_leftAt)
        m_leftAt = clock();
}

void AppLockController::onResumed()
{
    // exchange() clears the mark, so each absence is judged once; one that lasts exactly
    // relockAfterSeconds already locks, because the test is >=.
    const std::optional<QDateTime> left = std::exchange(m_leftAt, std::nullopt);
    if (!m_state.enabled || m_state.locked || !left)
        return;
    if (left->secsTo(clock()) >= relockAfterSeconds) {
        m_state.locked = true;
        m_state.error.reset();
        emit changed();
    }
}

QCoro::Task<AppLockController::Answer> AppLockController::prompt(std::shared_ptr<DeviceAuthentication> auth, QString reason)
{
    Answer answer;
    try {
        // A missing authenticator takes the same path as an error with empty text, which gives the
        // general "not available" message.
        if (!auth)
            throw DeviceAuthenticationError(QString());
        answer.confirmed = co_await auth->authenticate(reason);
    } catch (const DeviceAuthenticationError &e) {
        answer.error = e.text().isEmpty() ? QStringLiteral("Biometric authentication is not available.") : e.text();
    } catch (const std::exception &e) {
        answer.error = QStringLiteral("Authentication failed: ") + QString::fromUtf8(e.what());
    }
    co_return answer;
}

QCoro::Task<bool> AppLockController::unlock()
{
    if (!m_state.locked)
        co_return true;
    // A second unlock while the prompt is still open answers false at once rather than opening
    // another prompt.
    if (m_state.busy)
        co_return false;
    QPointer<AppLockController> self(this);
    AppLockState next = m_state;
    next.busy = true;
    next.error.reset();
    publish(next);
    const Answer answer = co_await prompt(m_auth, QStringLiteral("Unlock Kettlewise"));
    if (!self)
        co_return false;
    // The state is read again after the await, because sessionEnded() or other calls may have
    // changed it while the prompt was open.
    next = m_state;
    next.busy = false;
    next.locked = !answer.confirmed;
    if (!answer.confirmed)
        next.error = answer.error.value_or(QStringLiteral("Not recognised — try again."));
    publish(next);
    co_return answer.confirmed;
}

QCoro::Task<std::optional<QString>> AppLockController::setEnabled(bool on)
{
    QPointer<AppLockController> self(this);
    // Only turning the lock on needs a working device and a confirmation; turning it off goes
    // straight to saving.
    if (on && !m_state.available)
        co_return QStringLiteral("This device has no biometrics or screen lock set up.");
    if (on) {
        if (m_state.busy)
            co_return std::nullopt;
        AppLockState next = m_state;
        next.busy = true;
        next.error.reset();
        publish(next);
        const Answer answer = co_await prompt(m_auth, QStringLiteral("Confirm to enable the app lock"));
        if (!self)
            co_return std::nullopt;
        next = m_state;
        next.busy = false;
        publish(next);
        if (!answer.confirmed)
            co_return answer.error.value_or(QStringLiteral("Could not verify — the lock was not enabled."));
    }
    // The setting is saved only once any confirmation has succeeded, so a refused prompt leaves
    // the stored value as it was.
    if (m_prefs)
        m_prefs->setValue(storeKey, on);
    AppLockState next = m_state;
    next.enabled = on;
    next.locked = false;
    next.error.reset();
    publish(next);
    co_return std::nullopt;
}

void AppLockController::requestUnlock()
{
    [](QPointer<AppLockController> self) -> QCoro::Task<void> {
        if (self)
            co_await self->unlock();
    }(this);
}

void AppLockController::requestEnabled(bool on)
{
    [](QPointer<AppLockController> self, bool on) -> QCoro::Task<void> {
        if (!self)
            co_return;
        const std::optional<QString> refusal = co_await self->setEnabled(on);
        if (self && refusal) {
            emit self->refused(*refusal);
            // The state itself has not changed, but the signal makes a bound switch read the value
            // again.
            emit self->changed(); // the switch goes back to what holds
        }
    }(this, on);
}

QCoro::Task<std::optional<QString>> PasswordPrompt::ask(QString reason, QString account)
{
    // While a question is already open, a second ask() gets no password rather than replacing the
    // first.
    if (m_asking)
        co_return std::nullopt;
    QPointer<PasswordPrompt> self(this);
    m_asking = true;
    m_reason = reason;
    m_account = account;
    emit changed();
    const auto [given, password] = co_await qCoro(this, &PasswordPrompt::answered);
    // The dialog may be destroyed while waiting; members are touched only if it still exists.
    if (self) {
        m_asking = false;
        emit changed();
    }
    if (!given)
        co_return std::nullopt;
    co_return password;
}

// The answer goes out after the dialog's own handler has returned: what it unlocks may replace
// the whole page the dialog was opened over.
void PasswordPrompt::answer(const QString &password)
{
    if (m_asking)
        QMetaObject::invokeMethod(this, [this, password] { emit answered(true, password); }, Qt::QueuedConnection);
}

void PasswordPrompt::cancel()
{
    if (m_asking)
        QMetaObject::invokeMethod(this, [this] { emit answered(false, QString()); }, Qt::QueuedConnection);
}
