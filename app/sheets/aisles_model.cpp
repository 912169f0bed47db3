/*
 * Fetches the household's aisle order into m_sections, lets the sheet reorder it locally, and
 * sends that order or a reset to the server, after which the grocery list is refreshed. Each
 * request runs in a coroutine that holds QPointers, so answers arriving after the model or app
 * state is gone are dropped.
 */
#include "aisles_model.h"

#include "api/grocery_api.h"
#include "app.h"

#include <QPointer>

QVariantList AislesModel::sections() const
{
    QVariantList out;
    for (const auto &[key, label] : m_sections)
        out.append(QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("label"), label.isEmpty() ? key : label}});
    return out;
}

QStringList AislesModel::keys() const
{
    QStringList out;
    for (const auto &s : m_sections)
        out.append(s.first);
    return out;
}

void AislesModel::load()
{
    // Skipped while a fetch is running, so repeated taps do not start a second one.
    if (!m_app || !m_app->grocery()->client() || m_loading)
        return;
    m_loading = true;
    emit loadingChanged();
    // The lambda takes its values as parameters, not captures, so they live in the coroutine frame
    // after load returns.
    [](QPointer<AislesModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client) -> QCoro::Task<void> {
        std::optional<Sections> got;
        try {
            got = co_await api::groceryAisles(client);
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
        if (!self)
            co_return;
        self->m_loading = false;
        emit self->loadingChanged();
        // On failure the sections stay as they were and ready is not emitted.
        if (got) {
            self->m_sections = *got;
            emit self->sectionsChanged();
            emit self->ready();
        }
    }(QPointer<AislesModel>(this), m_app, m_app->grocery()->client());
}

void AislesModel::move(int from, int to)
{
    const int n = int(m_sections.size());
    if (from < 0 || from >= n || from == to)
        return;
    // With five sections, move(1, 9) moves the second one to the end.
    m_sections.move(from, std::clamp(to, 0, n - 1));
    emit sectionsChanged();
}

void AislesModel::save() { send(keys()); }
// An empty order asks the server to go back to its own order.
void AislesModel::reset() { send(std::nullopt); }

void AislesModel::send(std::optional<QStringList> order)
{
    if (!m_app || !m_app->grocery()->client())
        return;
    // m_sections is not changed here; the new order arrives through the grocery refresh and the
    // next load.
    [](QPointer<AppState> app, std::shared_ptr<ApiClient> client, std::optional<QStringList> order) -> QCoro::Task<void> {
        try {
            co_await api::groceryAislesSet(client, order);
            if (app)
                co_await app->grocery()->refresh();
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(m_app, m_app->grocery()->client(), std::move(order));
}
