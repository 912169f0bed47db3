/*
 * Backs the server settings page: load fetches the stored settings, save sends the page's boxes as
 * a draft, and test asks the server to try one stored connection. Each runs as a detached
 * coroutine that holds the model only through a QPointer, so an answer that arrives after the page
 * is gone is dropped; save still shows its toast through the app. A successful load or save ends
 * in apply, which replaces the kept settings and emits applied so the page refills its boxes. save
 * and test share m_busy, so neither starts while the other is running.
 */
#include "admin_settings_model.h"

#include "api/admin_api.h"
#include "api/api_exception.h"
#include "app.h"

// Keys are the names the page reads from the settings property; stored secrets appear only as
// has-key or has-secret flags, never as values.
QVariantMap AdminSettingsModel::mapFor(const ServerSettings &s)
{
    return {{QStringLiteral("allowRegistration"), s.allowRegistration},
            {QStringLiteral("krogerEnabled"), s.krogerEnabled},
            {QStringLiteral("defaultRedirectUri"), s.defaultRedirectUri},
            {QStringLiteral("krogerClientId"), s.krogerClientId},
            {QStringLiteral("krogerHasSecret"), s.krogerHasSecret},
            {QStringLiteral("krogerRedirectUri"), s.krogerRedirectUri},
            {QStringLiteral("krogerChain"), s.krogerChain},
            {QStringLiteral("krogerCartUrl"), s.krogerCartUrl},
            {QStringLiteral("krogerModality"), s.krogerModality},
            {QStringLiteral("llmProvider"), s.llmProvider},
            {QStringLiteral("llmModel"), s.llmModel},
            {QStringLiteral("llmBaseUrl"), s.llmBaseUrl},
            {QStringLiteral("llmDefaultModel"), s.llmDefaultModel},
            {QStringLiteral("llmHasKey"), s.llmHasKey},
            {QStringLiteral("instacartHasKey"), s.instacartHasKey}};
}

// Example: enabled with 1 shopper gives "Keys saved · 1 connected shopper account."; 0 or 3
// shoppers take the plural "s". The first part follows only the enabled flag.
QString AdminSettingsModel::krogerLineFor(const ServerSettings &s)
{
    return QStringLiteral("%1 · %2 connected shopper account%3.")
        .arg(s.krogerEnabled ? QStringLiteral("Keys saved") : QStringLiteral("No keys yet"))
        .arg(s.connectedShoppers)
        .arg(s.connectedShoppers == 1 ? QString() : QStringLiteral("s"));
}

// Missing keys become empty strings or false, except allowRegistration, which defaults to true
// when absent so that a map without it does not turn sign-ups off.
ServerSettingsDraft AdminSettingsModel::draftFrom(const QVariantMap &b)
{
    ServerSettingsDraft d;
    auto text = [&](const char *key) { return b.value(QLatin1String(key)).toString(); };
    d.allowRegistration = b.value(QStringLiteral("allowRegistration"), true).toBool();
    d.krogerClientId = text("krogerClientId");
    d.krogerSecret = text("krogerSecret");
    d.krogerRedirectUri = text("krogerRedirectUri");
    d.krogerChain = text("krogerChain");
    d.krogerModality = text("krogerModality");
    d.krogerCartUrl = text("krogerCartUrl");
    d.llmProvider = text("llmProvider");
    d.llmKey = text("llmKey");
    d.llmClearKey = b.value(QStringLiteral("llmClearKey")).toBool();
    d.llmModel = text("llmModel");
    d.llmBaseUrl = text("llmBaseUrl");
    d.instacartKey = text("instacartKey");
    d.instacartClearKey = b.value(QStringLiteral("instacartClearKey")).toBool();
    return d;
}

// changed comes before applied, so every property the page refills from already holds the new
// values when it reacts.
void AdminSettingsModel::apply(const ServerSettings &s)
{
    m_settings = s;
    emit changed();
    emit applied();
}

void AdminSettingsModel::load()
{
    // Without an app or a client there is nothing to ask, and m_loading keeps its value, which
    // starts true.
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    m_loading = true;
    emit changed();
    // The capture-less lambda is called at once; its parameters are copied into the coroutine
    // frame, so they outlive load's return.
    [](QPointer<AdminSettingsModel> self, std::shared_ptr<ApiClient> client) -> QCoro::Task<void> {
        std::optional<ServerSettings> settings;
        QString failure;
        try {
            settings = co_await api::adminSettings(client);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        // The page may have been destroyed during the await; self is then null and nothing is
        // touched.
        if (!self)
            co_return;
        self->m_loading = false;
        // On success failure stays empty, so an earlier error is cleared.
        self->m_error = failure;
        // apply emits changed itself; only the failure path needs its own emit.
        if (settings)
            self->apply(*settings);
        else
            emit self->changed();
    }(this, client);
}

void AdminSettingsModel::save(const QVariantMap &boxes)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // While a save or test runs, another save is ignored.
    if (!client || m_busy)
        return;
    m_busy = true;
    emit changed();
    // draftFrom(boxes) is evaluated before the coroutine starts, so the boxes are read at call
    // time.
    [](QPointer<AdminSettingsModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       ServerSettingsDraft draft) -> QCoro::Task<void> {
        std::optional<ServerSettings> settings;
        QString failure;
        try {
            settings = co_await api::adminSaveSettings(client, draft);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        // The toast goes through the app, so it appears even when the page has closed: the
        // confirmation on success, the failure text otherwise.
        if (app)
            app->toasts()->show(settings ? QStringLiteral("Settings saved.") : failure);
        if (!self)
            co_return;
        self->m_busy = false;
        // On success apply emits applied, so the page refills its boxes from the answer, where
        // secrets come back only as flags.
        if (settings)
            self->apply(*settings);
        else
            emit self->changed();
    }(this, m_app, client, draftFrom(boxes));
}

void AdminSettingsModel::test(const QString &which)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || m_busy)
        return;
    m_busy = true;
    emit changed();
    // Any value other than that exact string runs the language-model test.
    const bool kroger = which == QLatin1String("kroger");
    [](QPointer<AdminSettingsModel> self, std::shared_ptr<ApiClient> client, bool kroger) -> QCoro::Task<void> {
        const QString label = kroger ? QStringLiteral("Kroger connection") : QStringLiteral("Smart clean-up");
        std::optional<QString> message;
        QString failure;
        try {
            if (kroger)
                message = co_await api::adminKrogerTest(client);
            else
                message = co_await api::adminLlmTest(client);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        if (!self)
            co_return;
        self->m_busy = false;
        emit self->changed();
        // testFinished fires on success and on failure; on failure the title gains " failed" and
        // the message is the error text.
        if (message)
            emit self->testFinished(label, *message);
        else
            emit self->testFinished(label + QStringLiteral(" failed"), failure);
    }(this, client, kroger);
}
