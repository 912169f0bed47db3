/*
 * Loads one cook's hub page by handle and runs follow and hide actions against it. open stores the
 * handle and clears the old page. reload then fetches the page in a detached coroutine, and a
 * generation counter makes sure only the newest answer lands. Each toggle goes through act, which
 * refuses overlapping actions through m_acting, shows a failure or success toast, and after a
 * success reloads the page so the flags come from the server.
 */
#include "hub_user_model.h"

#include "api/api_exception.h"
#include "api/hub_api.h"
#include "app.h"
#include "screens/hub_screen_model.h"
#include "util/keyed_rows.h"
#include "util/toasts.h"

#include <QPointer>

namespace {

// Discards a task's result, so subscribe and unsubscribe calls of any result type fit act's
// Task<void> signature.
template<typename T>
QCoro::Task<void> only(QCoro::Task<T> task)
{
    co_await std::move(task);
}

} // namespace

HubUserModel::HubUserModel(QObject *parent) : PageModel(parent), m_rows(new KeyedRows(this)) {}

// Nothing reloads before open, because until then there is no handle to ask for.
void HubUserModel::connectHolders()
{
    if (m_opened)
        reload();
}

QAbstractItemModel *HubUserModel::shares() const { return m_rows; }

void HubUserModel::open(const QString &handle)
{
    m_handle = handle;
    m_opened = true;
    // Clearing the page makes the view show Loading rather than the previous cook while the new
    // one loads.
    m_page.reset();
    reload();
}

HubUserModel::View HubUserModel::view() const
{
    if (m_page)
        return m_page->recipes.isEmpty() ? Empty : List;
    return m_loading || !m_opened ? Loading : Failed;
}

QString HubUserModel::countLine() const
{
    if (!m_page)
        return {};
    return QStringLiteral("%1 shared · ").arg(m_page->recipes.size()) + m_page->statsLine();
}

QString HubUserModel::muteTip() const
{
    return muted() ? QStringLiteral("Show this cook's shares again") : QStringLiteral("Hide this cook's shares");
}

void HubUserModel::reload()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || !m_opened)
        return;
    // Each reload bumps the counter; an answer carrying an older value is ignored at the check
    // below.
    const quint64 generation = ++m_generation;
    m_loading = true;
    emit changed();
    [](QPointer<HubUserModel> self, std::shared_ptr<ApiClient> client, QString handle, quint64 generation) -> QCoro::Task<void> {
        std::optional<HubUserPage> page;
        QString failure;
        try {
            page = co_await api::hubUser(client, handle);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        // A stale answer also leaves m_loading untouched, since the newer request still owns it.
        if (!self || self->m_generation != generation)
            co_return;
        self->m_loading = false;
        if (page) {
            self->m_page = std::move(page);
            self->m_error.clear();
            self->m_rows->setRows(hubEntryRows(self->m_page->recipes));
        } else {
            self->m_error = failure;
            if (self->m_app)
                self->m_app->toasts()->show(failure);
        }
        emit self->changed();
    }(QPointer<HubUserModel>(this), client, m_handle, generation);
}

void HubUserModel::act(std::function<QCoro::Task<void>(std::shared_ptr<ApiClient>)> call, QString done)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // Needs a loaded page, and refuses a second action while one is in flight.
    if (!client || m_acting || !m_page)
        return;
    m_acting = true;
    emit changed();
    [](QPointer<HubUserModel> self, std::shared_ptr<ApiClient> client,
       std::function<QCoro::Task<void>(std::shared_ptr<ApiClient>)> call, QString done) -> QCoro::Task<void> {
        QString failure;
        bool ok = false;
        try {
            QCoro::Task<void> task = call(client);
            co_await std::move(task);
            ok = true;
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        if (!self || !self->m_app)
            co_return;
        // m_acting is cleared before the toast and signal, so the buttons return before the reload
        // finishes.
        self->m_acting = false;
        if (!ok)
            self->m_app->toasts()->show(failure);
        else if (!done.isEmpty())
            self->m_app->toasts()->show(done);
        emit self->changed();
        // Only a success reloads, so flags such as subscribed change only once the server has
        // answered.
        if (ok)
            self->reload();
    }(QPointer<HubUserModel>(this), client, std::move(call), std::move(done));
}

void HubUserModel::toggleSubscribe()
{
    // The user's own page has no follow or hide action.
    if (!m_page || mine())
        return;
    const QString who = m_page->handle;
    if (subscribed())
        act([who](std::shared_ptr<ApiClient> c) { return only(api::hubUnsubscribe(c, who)); }, QString());
    else
        act([who](std::shared_ptr<ApiClient> c) { return only(api::hubSubscribe(c, who)); }, QString());
}

void HubUserModel::toggleMute()
{
    if (!m_page || mine())
        return;
    const QString who = m_page->handle;
    // Only hiding gives a success toast; following, unfollowing and showing again stay silent.
    if (muted())
        act([who](std::shared_ptr<ApiClient> c) { return api::hubUnmute(c, who); }, QString());
    else
        act([who](std::shared_ptr<ApiClient> c) { return api::hubMute(c, who); },
            QStringLiteral("Hidden — %1's shares no longer appear in your hub.").arg(who));
}
