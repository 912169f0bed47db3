/*
 * Holds the sign-in form for QML and runs the sign-in itself. The server address is seeded from
 * the session by setAppState, or by componentComplete if it is still blank. submit checks the
 * fields, sets busy and starts a coroutine that outlives the call, so the model or the app may be
 * gone when the server answers. A reply asking for a code turns on code mode, and every ending
 * clears busy and emits finished.
 */
#include "login_screen_model.h"

#include "api/session_api.h"
#include "app.h"

LoginScreenModel::LoginScreenModel(QObject *parent) : QObject(parent) {}

QString LoginScreenModel::deviceName() { return QStringLiteral("linux"); }

void LoginScreenModel::setAppState(AppState *app)
{
    if (m_app == app)
        return;
    m_app = app;
    if (m_app) {
        m_serverUrl = m_app->session()->serverUrl();
        m_error = m_app->takeSignInMessage();
    }
    emit appStateChanged();
    emit changed();
}

void LoginScreenModel::componentComplete()
{
    // This runs after QML has set every property, so a serverUrl left blank after appState was
    // assigned falls back to the session's address.
    if (m_app && m_serverUrl.isEmpty()) {
        m_serverUrl = m_app->session()->serverUrl();
        emit changed();
    }
}

void LoginScreenModel::setBusy(bool b)
{
    m_busy = b;
    emit changed();
}

void LoginScreenModel::openRegister()
{
    if (!m_app || m_busy)
        return;
    const QString base = normalizeServerUrl(m_serverUrl);
    if (base.isEmpty()) {
        m_error = QStringLiteral("Enter the server's address.");
        emit changed();
        return;
    }
    const QString address = base + QStringLiteral("/register.php");
    const auto &opener = m_app->platform().urlOpener;
    // A missing opener and an opener that reports failure end the same way.
    if (!opener || !opener->openUrl(QUrl(address))) {
        // Say where the page is, so it can be copied into a browser by hand.
        m_error = QStringLiteral("No browser could be opened for ") + address + QStringLiteral(".");
        emit changed();
    }
}

void LoginScreenModel::submit()
{
    if (m_busy || !m_app)
        return;
    const QString address = normalizeServerUrl(m_serverUrl);
    const QString email = m_email.trimmed();
    if (address.isEmpty()) {
        m_error = QStringLiteral("Enter the server's address.");
        emit changed();
        return;
    }
    if (email.isEmpty() || m_password.isEmpty()) {
        m_error = QStringLiteral("Email and password are required.");
        emit changed();
        return;
    }
    // The normalised address goes back into the field; the changed signal from setBusy covers it
    // and the cleared error.
    m_serverUrl = address;
    m_error.clear();
    setBusy(true);

    std::optional<QString> code;
    if (m_codeMode && !m_code.trimmed().isEmpty())
        code = m_code.trimmed();

    // The coroutine starts at once and keeps its own copies of the arguments. Each use of self or
    // app is checked because either may be destroyed while logIn is awaited.
    [](QPointer<LoginScreenModel> self, QPointer<AppState> app, QString address, QString email,
       QString password, std::optional<QString> code) -> QCoro::Task<void> {
        bool ok = false;
        try {
            if (app) {
                co_await app->logIn(address, email, password, deviceName(), code);
                ok = true;
            }
        } catch (const ApiException &e) {
            if (self) {
                // Only a JSON true counts: a missing data object or key, or a value that is not a
                // bool, takes the else branch.
                const QJsonValue needs = e.data() ? e.data()->value(QStringLiteral("needs_code")) : QJsonValue();
                const bool needsCode = needs.isBool() && needs.toBool();
                if (needsCode) {
                    const bool wasCodeMode = self->m_codeMode;
                    self->m_codeMode = true;
                    self->m_code.clear();
                    // The code field appearing is the message the first time.
                    self->m_error = wasCodeMode ? e.error() : QString();
                    emit self->codeRequested();
                } else {
                    self->m_error = e.error();
                }
            }
        } catch (const std::exception &e) {
            if (self)
                self->m_error = QStringLiteral("Something went wrong: ") + QString::fromUtf8(e.what());
        }
        // Busy is cleared and finished is sent on every outcome; ok stays false when app was
        // already gone and logIn never ran.
        if (self) {
            self->setBusy(false);
            emit self->finished(ok);
        }
    }(QPointer<LoginScreenModel>(this), m_app, address, email, m_password, code);
}
