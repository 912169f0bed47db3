/*
 * Backs the user accounts page: reload fetches the account list, and change sends one role or
 * sign-in change and then reloads. rows turns each account into a map for the page through rowFor,
 * marking the signed-in user's own account. Both requests run as detached coroutines holding only
 * a QPointer to the model, so an answer for a closed page is dropped; change's failures show as a
 * toast through the app.
 */
#include "admin_users_model.h"

#include "api/admin_api.h"
#include "api/api_exception.h"
#include "app.h"

// Example: the caller's own admin account with 3 recipes gets " (you)" after its title, subtitle
// "email · 3 recipes · admin", badge "shield" and roleKey "member". With an empty name the email
// is the title. A disabled admin shows role "disabled", but roleAction still follows isAdmin.
QVariantMap AdminUsersModel::rowFor(const AdminUser &u, qint64 me)
{
    const bool own = u.id == me;
    const QString role = u.disabled ? QStringLiteral("disabled") : u.isAdmin ? QStringLiteral("admin") : QStringLiteral("member");
    return {{QStringLiteral("id"), u.id},
            {QStringLiteral("title"), (u.name.isEmpty() ? u.email : u.name) + (own ? QStringLiteral(" (you)") : QString())},
            {QStringLiteral("subtitle"), QStringLiteral("%1 · %2 recipe%3 · %4")
                                             .arg(u.email)
                                             .arg(u.recipes)
                                             .arg(u.recipes == 1 ? QString() : QStringLiteral("s"), role)},
            {QStringLiteral("badge"), u.disabled ? QStringLiteral("block") : u.isAdmin ? QStringLiteral("shield") : QStringLiteral("person")},
            {QStringLiteral("disabled"), u.disabled},
            {QStringLiteral("own"), own},
            {QStringLiteral("roleAction"), u.isAdmin ? QStringLiteral("Make member") : QStringLiteral("Make admin")},
            {QStringLiteral("roleKey"), u.isAdmin ? QStringLiteral("member") : QStringLiteral("admin")},
            {QStringLiteral("signInAction"), u.disabled ? QStringLiteral("Enable sign-in") : QStringLiteral("Disable sign-in")},
            {QStringLiteral("signInKey"), u.disabled ? QStringLiteral("enable") : QStringLiteral("disable")}};
}

QVariantList AdminUsersModel::rows() const
{
    QVariantList out;
    // With no signed-in user me is 0, so own is true only for an account whose id is 0.
    const qint64 me = m_app && m_app->session()->state().user ? m_app->session()->state().user->id : 0;
    for (const AdminUser &u : m_users)
        out.append(rowFor(u, me));
    return out;
}

void AdminUsersModel::reload()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    m_loading = true;
    emit changed();
    [](QPointer<AdminUsersModel> self, std::shared_ptr<ApiClient> client) -> QCoro::Task<void> {
        std::optional<QList<AdminUser>> users;
        QString failure;
        try {
            users = co_await api::adminUsers(client);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        if (!self)
            co_return;
        self->m_loading = false;
        // On failure m_users keeps the previous list, so the old rows stay beside the error.
        if (users) {
            self->m_users = *users;
            self->m_error.clear();
        } else {
            self->m_error = failure;
        }
        emit self->changed();
    }(this, client);
}

void AdminUsersModel::change(qint64 userId, const QString &what)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    [](QPointer<AdminUsersModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client, qint64 userId,
       QString what) -> QCoro::Task<void> {
        try {
            // Any other value goes to the sign-in branch, where only "disable" turns sign-in off
            // and every other value turns it on.
            if (what == QLatin1String("admin") || what == QLatin1String("member"))
                co_await api::adminSetAdmin(client, userId, what == QLatin1String("admin"));
            else
                co_await api::adminSetDisabled(client, userId, what == QLatin1String("disable"));
            // The list is reloaded only after the server accepts the change; it is never patched
            // locally, and a failure leaves it as it was.
            if (self)
                self->reload();
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(this, m_app, client, userId, what);
}
