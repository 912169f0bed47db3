/*
 * Runs the profile page's account actions against the server: saving name and e-mail, changing the
 * password, and deleting the account. Each action is a detached coroutine that holds weak pointers
 * to the page and the app, so it can finish, and show its toast, after either is gone. The busy
 * flag goes up before each request and comes down when the request ends. Every action returns
 * early while the flag is up, so only one runs at a time. connectHolders copies the session's name
 * and e-mail into the start values once the app is set.
 */
#include "profile_screen_model.h"

#include "app.h"
#include "models/user.h"

#include <QJsonObject>

void ProfileScreenModel::connectHolders()
{
    // The start values are read once from the session here and never follow later session changes,
    // so the boxes keep what the user typed.
    m_startName = m_app->session()->userName();
    m_startEmail = m_app->session()->userEmail();
    emit startChanged();
}

void ProfileScreenModel::setBusy(bool on)
{
    // The signal fires only on a real change, so a repeated setBusy(false) after a refused action
    // does not wake the page.
    if (m_busy == on)
        return;
    m_busy = on;
    emit busyChanged();
}

void ProfileScreenModel::saveProfile(const QString &name, const QString &email)
{
    // Without an app or an API client, or while another action runs, the call is a no-op and busy
    // is left untouched.
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || m_busy)
        return;
    setBusy(true);
    // Only the e-mail is trimmed; the name goes out exactly as typed.
    const QJsonObject body{{QStringLiteral("name"), name}, {QStringLiteral("email"), email.trimmed()}};
    [](QPointer<ProfileScreenModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       QJsonObject body) -> QCoro::Task<void> {
        try {
            const QString route = QStringLiteral("auth/profile");
            const QJsonObject answer = co_await client->call(QStringLiteral("POST"), route, ApiBody(body));
            // The answer's user object replaces the session user only when one is present; the
            // toast shows whether or not it was.
            if (app) {
                const QJsonValue user = answer.value(QStringLiteral("user"));
                // Every page shows the new name at once.
                if (user.isObject())
                    app->session()->updateUser(AppUser::fromJson(user.toObject()));
                app->toasts()->show(QStringLiteral("Profile saved."));
            }
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
        if (self)
            self->setBusy(false);
    }(this, m_app, client, body);
}

bool ProfileScreenModel::changePassword(const QString &current, const QString &next, const QString &again)
{
    // This check comes before anything else, so mismatched boxes return false even without a
    // client or while busy, and the page can keep the dialog open.
    if (next != again) {
        if (m_app)
            m_app->toasts()->show(QStringLiteral("The new passwords do not match."));
        return false;
    }
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // Returns true although nothing is sent, because false is kept for the mismatch alone.
    if (!client || m_busy)
        return true;
    setBusy(true);
    const QJsonObject body{{QStringLiteral("current"), current}, {QStringLiteral("new"), next}};
    [](QPointer<ProfileScreenModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       QJsonObject body) -> QCoro::Task<void> {
        bool changed = false;
        try {
            const QString route = QStringLiteral("auth/password");
            co_await client->call(QStringLiteral("POST"), route, ApiBody(body));
            changed = true;
            if (app)
                app->toasts()->show(QStringLiteral("Password changed — your other devices were signed out."));
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
        // The toasts already went through the app; only the busy flag and the signal need the page
        // to still exist.
        if (!self)
            co_return;
        self->setBusy(false);
        // passwordChanged fires only after a successful call, once busy is already false.
        if (changed)
            emit self->passwordChanged();
    }(this, m_app, client, body);
    return true;
}

void ProfileScreenModel::deleteAccount(const QString &password)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || m_busy)
        return;
    setBusy(true);
    const QJsonObject body{{QStringLiteral("password"), password}};
    [](QPointer<ProfileScreenModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       QJsonObject body) -> QCoro::Task<void> {
        bool deleted = false;
        try {
            const QString route = QStringLiteral("auth/delete");
            co_await client->call(QStringLiteral("POST"), route, ApiBody(body));
            deleted = true;
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
        if (self)
            self->setBusy(false);
        // Gone: the sign-in page follows.
        if (deleted && app)
            app->signOut();
    }(this, m_app, client, body);
}

void ProfileScreenModel::openTwoFactor()
{
    // Does nothing where the platform offers no URL opener.
    if (!m_app || !m_app->platform().urlOpener)
        return;
    const QString server = m_app->session()->serverUrl();
    m_app->platform().urlOpener->openUrl(QUrl(server + QStringLiteral("/profile.php#two-factor")));
}
