/*
 * Feeds the sales banner. connectHolders listens for the grocery holder's banner switch and
 * fetches once. fetch asks the server for personal sales at most once per model and only while the
 * banner is on, then stores term and line pairs plus the count of new items today. rows shows
 * three unless expanded, and add puts a term on the grocery list.
 */
#include "sales_banner_model.h"

#include "api/grocery_api.h"
#include "app.h"

#include <QPointer>

void SalesBannerModel::connectHolders()
{
    connect(m_app->grocery(), &GroceryNotifier::salesBannerChanged, this, [this] {
        // When the switch flips, fetch is tried again; it does nothing if it already asked or the
        // banner is now off, and changed re-evaluates shown.
        fetch();
        emit changed();
    });
    fetch();
}

void SalesBannerModel::fetch()
{
    // Once per page, and only while suggestions are wanted.
    if (m_asked || !m_app || !m_app->grocery()->salesBanner() || !m_app->grocery()->client())
        return;
    // Set before the request, so repeated calls send nothing more; a failed fetch is never
    // retried.
    m_asked = true;
    [](QPointer<SalesBannerModel> self, std::shared_ptr<ApiClient> client) -> QCoro::Task<void> {
        try {
            const api::Sales s = co_await api::salesForYou(client);
            if (!self)
                co_return;
            // Each answer replaces the stored sales rather than adding to them.
            self->m_sales.clear();
            for (const api::SaleSuggestion &x : s.sales)
                self->m_sales.append({x.term, x.line()});
            self->m_newToday = s.newToday;
            emit self->changed();
        } catch (...) {
            // No banner then.
        }
    }(QPointer<SalesBannerModel>(this), m_app->grocery()->client());
}

bool SalesBannerModel::shown() const
{
    return m_app && m_app->grocery()->salesBanner() && !m_sales.isEmpty();
}

QString SalesBannerModel::heading() const
{
    QString h = QStringLiteral("On sale for you");
    // For example, 2 gives "On sale for you · 2 new today", and 0 adds nothing.
    if (m_newToday >= 1)
        h += QStringLiteral(" · ") + QString::number(m_newToday) + QStringLiteral(" new today");
    return h;
}

QVariantList SalesBannerModel::rows() const
{
    QVariantList out;
    // Collapsed shows at most three: five sales give three rows, or five when expanded.
    const qsizetype n = m_expanded ? m_sales.size() : std::min<qsizetype>(3, m_sales.size());
    for (qsizetype i = 0; i < n; ++i)
        out.append(QVariantMap{{QStringLiteral("term"), m_sales[i].term}, {QStringLiteral("line"), m_sales[i].line}});
    return out;
}

void SalesBannerModel::setExpanded(bool e)
{
    if (m_expanded == e)
        return;
    m_expanded = e;
    emit changed();
}

void SalesBannerModel::hide()
{
    // Only turns off the holder's switch, which shown requires.
    if (m_app)
        m_app->grocery()->setSalesBanner(false);
}

void SalesBannerModel::add(const QString &term)
{
    if (!m_app || !m_app->grocery()->client())
        return;
    [](QPointer<AppState> app, std::shared_ptr<ApiClient> client, QString term) -> QCoro::Task<void> {
        try {
            co_await api::groceryAddText(client, term, false);
            // The app may be gone after the await, so the toast and refresh are skipped.
            if (!app)
                co_return;
            app->toasts()->show(QStringLiteral("Added ") + term + QStringLiteral(" to the list."));
            // Refreshes so the list shows the new item; a failure in either step becomes a toast
            // instead.
            co_await app->grocery()->refresh();
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
    }(m_app, m_app->grocery()->client(), term);
}
