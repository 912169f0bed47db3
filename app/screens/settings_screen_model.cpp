/*
 * Builds the Settings screen's texts from the session, app lock, update check and design the app
 * holds, and runs the course sort on the server. Each instance getter reads its inputs from a
 * holder and passes them to a static *For function, so the wording can be tested without an app;
 * with no app the getters return an empty string or false. connectHolders forwards every holder's
 * changed signal to this model's single changed signal, which all of its properties use.
 * sortCourses sets m_sorting, posts the request in a coroutine and, on success, emits sorted with
 * a title and one line per course.
 */
#include "settings_screen_model.h"

#include "app.h"
#include "models/json_read.h"

#include <chrono>

namespace {

// A value that integerCut yields nothing for counts as 0, so a missing key in the answer still
// prints a number.
int count(const QJsonValue &v) { return int(json::integerCut(v).value_or(0)); }

} // namespace

void SettingsScreenModel::connectHolders()
{
    connect(m_app->session(), &SessionNotifier::changed, this, &SettingsScreenModel::changed);
    connect(m_app->appLock(), &AppLockController::changed, this, &SettingsScreenModel::changed);
    connect(m_app->update(), &UpdateController::changed, this, &SettingsScreenModel::changed);
    connect(m_app->design(), &DesignNotifier::changed, this, &SettingsScreenModel::changed);
    // Emitted once on hookup, so bindings that read empty values before the app was set read the
    // holders now.
    emit changed();
}

QString SettingsScreenModel::accountTitleFor(const QString &name, const QString &email)
{
    // A name of only spaces falls through to the email, but a kept name is returned untrimmed; ("
    // ", "a@b") gives "a@b" and ("", "") gives "Signed in".
    if (!name.trimmed().isEmpty())
        return name;
    if (!email.isEmpty())
        return email;
    return QStringLiteral("Signed in");
}

QString SettingsScreenModel::accountTitle() const
{
    return m_app ? accountTitleFor(m_app->session()->userName(), m_app->session()->userEmail()) : QString();
}

QString SettingsScreenModel::accountLine() const
{
    // Without an app the email part is empty, so the line then starts with " · ".
    return (m_app ? m_app->session()->userEmail() : QString()) + QStringLiteral(" · name, email and password");
}

bool SettingsScreenModel::isAdmin() const { return m_app && m_app->session()->isAdmin(); }

QString SettingsScreenModel::lockLineFor(bool available, bool enabled)
{
    // Unavailability wins: the enabled flag is not looked at then.
    if (!available)
        return QStringLiteral("Not available — set up a screen lock or biometrics on this device first.");
    return enabled ? QStringLiteral("Asked when the app opens and after 5 minutes in the background.")
                   : QStringLiteral("Lock the app behind biometrics or your device PIN.");
}

QString SettingsScreenModel::lockLine() const
{
    return m_app ? lockLineFor(m_app->appLock()->available(), m_app->appLock()->enabled()) : QString();
}

QString SettingsScreenModel::designLineFor(const QString &name, const QString &choice)
{
    // Only the exact choice "auto" reads as the admin's default; any other choice, the empty one
    // included, reads as chosen on this device.
    return name + (choice == QLatin1String("auto") ? QStringLiteral(" — the default your admin picked")
                                                   : QStringLiteral(" — chosen on this device"));
}

QString SettingsScreenModel::designLine() const
{
    return m_app ? designLineFor(m_app->design()->designName(), m_app->design()->choice()) : QString();
}

QString SettingsScreenModel::updateLineFor(int phase, const QString &versionName, const QString &error)
{
    switch (phase) {
    case UpdateState::Checking:
        return QStringLiteral("Checking…");
    case UpdateState::UpToDate:
        return QStringLiteral("You are on the latest version.");
    case UpdateState::Available:
        return QStringLiteral("Version %1 is available.").arg(versionName);
    case UpdateState::Failed:
        // A Failed phase shows the controller's own error text when it has one.
        return error.isEmpty() ? QStringLiteral("Update check failed.") : error;
    default:
        return QStringLiteral("Tap to check for a new version.");
    }
}

QString SettingsScreenModel::updateLine() const
{
    if (!m_app)
        return {};
    const UpdateController *u = m_app->update();
    return updateLineFor(u->phase(), u->versionName(), u->errorText());
}

bool SettingsScreenModel::updateRunning() const { return m_app && m_app->update()->phase() == UpdateState::Checking; }

// The download offer is hidden while a check runs, even when a newer version is already known.
bool SettingsScreenModel::offerDownload() const { return m_app && m_app->update()->newerKnown() && !updateRunning(); }

QString SettingsScreenModel::aboutLineFor(const QString &version, const QString &build)
{
    // An empty version drops the whole prefix, so the build number is not shown either.
    if (version.isEmpty())
        return QStringLiteral("your kitchen assistant.");
    return QStringLiteral("v%1 (build %2) · your kitchen assistant.").arg(version, build);
}

QString SettingsScreenModel::aboutLine() const
{
    return aboutLineFor(QStringLiteral(KW_VERSION), QStringLiteral(KW_BUILD_NUMBER));
}

QString SettingsScreenModel::sortedTitle(const QJsonObject &answer)
{
    return QStringLiteral("Sorted %1 recipes — %2 changed")
        .arg(count(answer.value(QStringLiteral("classified"))))
        .arg(count(answer.value(QStringLiteral("changed"))));
}

QStringList SettingsScreenModel::sortedLines(const QJsonObject &answer)
{
    // The fixed order and labels of the result lines; a course in the answer that is not listed
    // here is not shown, and a listed one missing from counts shows 0.
    static const QList<std::pair<const char *, const char *>> courses{
        {"main", "Main"},   {"side", "Side"},   {"breakfast", "Breakfast"},         {"dessert", "Dessert"},
        {"snack", "Snack / appetizer"}, {"drink", "Drink"}, {"sauce", "Sauce / condiment"}, {"bread", "Bread"}};
    const QJsonObject counts = answer.value(QStringLiteral("counts")).toObject();
    QStringList lines;
    for (const auto &[key, label] : courses)
        lines << QStringLiteral("%1: %2").arg(QLatin1String(label)).arg(count(counts.value(QLatin1String(key))));
    return lines;
}

void SettingsScreenModel::sortCourses()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // A tap while a sort is running does nothing, so this model has at most one sort request in
    // flight.
    if (!client || m_sorting)
        return;
    m_sorting = true;
    emit changed();
    // The toast lasts 60 seconds; its id is kept so that only this message is cleared later.
    const int toast = m_app->toasts()->showFor(QStringLiteral("Sorting… this can take a minute."), 60000);
    // The coroutine holds QPointers and its own share of the client, so it may outlive the page or
    // the app; each pointer is checked after the await before use.
    [](QPointer<SettingsScreenModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       int toast) -> QCoro::Task<void> {
        std::optional<QJsonObject> answer;
        QString failure;
        try {
            // Ten minutes (600000 ms) for the server to answer, well past the toast's minute.
            const std::chrono::milliseconds timeout(600000);
            const ApiBody body(QJsonObject{{QStringLiteral("all"), false}});
            const QString route = QStringLiteral("recipes/classify-courses");
            answer = co_await client->call(QStringLiteral("POST"), route, body, {}, {}, timeout);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        if (app) {
            if (answer)
                app->invalidateLibrary();
            // Only the sort's own message: another may have come since.
            app->toasts()->clearShown(toast);
            if (!answer)
                app->toasts()->show(failure);
        }
        // The app side is handled even if the page is gone; the flag and the result dialog belong
        // only to a live page.
        if (!self)
            co_return;
        self->m_sorting = false;
        emit self->changed();
        if (answer)
            emit self->sorted(sortedTitle(*answer), sortedLines(*answer));
    }(this, m_app, client, toast);
}

void SettingsScreenModel::signOut()
{
    if (m_app)
        m_app->signOut();
}

void SettingsScreenModel::refreshDesigns()
{
    if (m_app)
        m_app->design()->refresh(m_app->session()->serverUrl());
}
