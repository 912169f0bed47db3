/*
 * Keeps the store's cart address, chain name and connection flag in step with the household
 * server's status call. load() asks once, and watchSignIn() repeats the ask on a timer until a
 * status shows the connection newly made, then stops the timer and emits signedIn().
 * openInBrowser() hands store pages to the platform's URL opener.
 */
#include "kroger_page_model.h"

#include "api/kroger_api.h"
#include "app.h"

#include <QPointer>
#include <QUrl>

KrogerPageModel::KrogerPageModel(QObject *parent)
    : PageModel(parent), m_cartUrl(KrogerStatus::webCartUrl), m_chain(QStringLiteral("Fred Meyer"))
{
    m_timer.setInterval(pollMs);
    connect(&m_timer, &QTimer::timeout, this, &KrogerPageModel::poll);
}

void KrogerPageModel::load() { poll(); }

void KrogerPageModel::watchSignIn()
{
    m_watching = true;
    m_timer.setInterval(pollMs);
    m_timer.start();
}

void KrogerPageModel::poll()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // m_polling keeps at most one status request in flight, so a slow reply and the next timer
    // tick never overlap.
    if (!client || m_polling)
        return;
    m_polling = true;
    [](QPointer<KrogerPageModel> self, std::shared_ptr<ApiClient> client) -> QCoro::Task<void> {
        std::optional<KrogerStatus> status;
        try {
            status = co_await api::krogerStatus(client);
        } catch (const std::exception &) {
            // The cart stays at the chain's own page; the sign-in is asked again on the next tick.
        }
        // The page may be destroyed while the request waits; the guarded pointer is then null and
        // nothing of the page is touched.
        if (!self)
            co_return;
        // Cleared before the status check, so a failed request still lets the next tick ask again.
        self->m_polling = false;
        if (!status)
            co_return;
        // Only a change from not connected to connected counts; a status already connected before
        // watching began never emits signedIn().
        const bool arrived = !self->m_connected && status->connected;
        self->m_cartUrl = status->cartUrl;
        self->m_chain = status->chain;
        self->m_connected = status->connected;
        emit self->changed();
        if (arrived && self->m_watching) {
            self->m_timer.stop();
            emit self->signedIn();
        }
    }(QPointer<KrogerPageModel>(this), client);
}

bool KrogerPageModel::openInBrowser(const QString &url)
{
    const QUrl u(url);
    // An invalid address, any scheme but http and https, or a platform without an opener gives
    // false and opens nothing.
    if (!m_app || !m_app->platform().urlOpener || !u.isValid()
        || (u.scheme() != QLatin1String("https") && u.scheme() != QLatin1String("http")))
        return false;
    return m_app->platform().urlOpener->openUrl(u);
}
