/*
 * Drives the Smart fix review page. open records whether the route names a queue item and which
 * id, then run fetches in a coroutine either the queued proposal or a live proposal together with
 * the current recipe, and stores the result for the view, side and line getters. apply sends the
 * fix and closes the page only on success; keep discards a queued proposal and closes the page
 * whether or not the discard worked. m_left and m_generation are checked whenever a coroutine
 * resumes, so answers that arrive after the page has gone or after a newer run are dropped.
 */
#include "tidy_model.h"

#include "api/api_exception.h"
#include "api/fix_api.h"
#include "app.h"
#include "core/router.h"
#include "models/json_read.h"
#include "state/recipe_by_id.h"
#include "util/toasts.h"

#include <QPointer>

namespace {

// Shown in two cases: a queue route whose id did not read, and a fetch that succeeded but carried
// no proposal.
const QString kUnavailable = QStringLiteral("That proposal is no longer available.");

// What the review shows and applies: the recipe as it is, and the proposal for it.
struct Review
{
    // A queue item without its own recipe gets an empty Recipe here.
    Recipe before;
    std::optional<TidyProposal> proposal;
};

} // namespace

TidyModel::TidyModel(QObject *parent) : PageModel(parent) {}

TidyModel::View TidyModel::view() const
{
    // Working wins over everything else; otherwise only a held proposal gives Proposal, so a model
    // that has not run yet also reports Failed.
    if (m_working)
        return Working;
    return m_proposal ? Proposal : Failed;
}

QString TidyModel::summaryText() const { return m_proposal ? m_proposal->summaryText() : QString(); }

QStringList TidyModel::changeLines() const
{
    // Each change gets a bullet, so "Trimmed title" becomes "• Trimmed title"; without a proposal
    // the list is empty.
    QStringList out;
    if (m_proposal)
        for (const QString &c : m_proposal->changes)
            out.append(QStringLiteral("• ") + c);
    return out;
}

void TidyModel::setSide(const QString &side)
{
    // Only the two known sides are accepted; any other text, or the side already shown, is ignored
    // and no signal is sent.
    if (side == m_side || (side != QLatin1String("after") && side != QLatin1String("before")))
        return;
    m_side = side;
    emit sideChanged();
}

QVariantList TidyModel::ingredientLines() const
{
    QVariantList out;
    // m_before only means something once a proposal is held, so both line getters return nothing
    // without one.
    if (!m_proposal)
        return out;
    const TidyLines lines = TidyLines::of(m_side == QLatin1String("after") ? m_proposal->recipe : m_before);
    for (const TidyLines::Line &l : lines.ingredients)
        out.append(QVariantMap{{QStringLiteral("heading"), l.heading}, {QStringLiteral("text"), l.text}});
    return out;
}

QStringList TidyModel::stepLines() const
{
    if (!m_proposal)
        return {};
    return TidyLines::of(m_side == QLatin1String("after") ? m_proposal->recipe : m_before).steps;
}

void TidyModel::open(const QString &routeName, const QVariant &id)
{
    // The route decides the source: a queue route fetches by queue item id, and any other route
    // treats the id as a recipe id.
    m_queued = routeName == QLatin1String("/fixqueue/:id");
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    // Ids that are not numbers or are not positive become 0, e.g. "abc" or -3 gives 0, which run
    // turns into the unavailable message on a queue route.
    m_id = ok && n > 0 ? n : 0;
    run();
}

void TidyModel::retry()
{
    // Retrying is only offered from a failure that is not a missing configuration.
    if (!m_working && !m_notConfigured && !m_proposal)
        run();
}

void TidyModel::run()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || m_left)
        return;
    // A run that finishes after a newer one has started sees a different generation and discards
    // its answer.
    const quint64 generation = ++m_generation;
    m_working = true;
    m_error.clear();
    m_notConfigured = false;
    // The state is cleared before the coroutine starts, so the view shows Working at once and the
    // side goes back to "after".
    m_proposal.reset();
    m_side = QStringLiteral("after");
    emit changed();
    emit sideChanged();
    // The lambda captures nothing and takes everything by value, because the coroutine frame
    // outlives the temporary lambda; the QPointer tells the frame whether the model still exists.
    [](QPointer<TidyModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client, bool queued, qint64 id,
       quint64 generation) -> QCoro::Task<void> {
        std::optional<Review> review;
        QString error;
        bool notConfigured = false;
        try {
            if (queued) {
                if (id <= 0)
                    throw ApiException(kUnavailable);
                const FixQueueItem item = co_await api::fixQueueGet(client, id);
                review = Review{item.before.value_or(Recipe()), item.proposal()};
            } else {
                if (!app)
                    co_return;
                // The recipe is fetched first and the proposal second; if either one throws, the
                // catch runs and nothing is kept.
                const Recipe before = co_await app->recipes()->recipe(id);
                const TidyProposal proposal = co_await api::tidyRecipe(client, id);
                review = Review{before, proposal};
            }
        } catch (const ApiException &e) {
            error = e.error();
            // The not_configured flag in the error data blocks retry.
            notConfigured = e.data() && json::flag(e.data()->value(QStringLiteral("not_configured")));
        } catch (const std::exception &e) {
            error = failureText(e);
        }
        // The answer is dropped if the model is gone, the page has left, or a newer run has
        // started.
        if (!self || self->m_left || self->m_generation != generation)
            co_return;
        self->m_working = false;
        if (review && review->proposal) {
            self->m_before = review->before;
            self->m_proposal = review->proposal;
        } else {
            // A review without a proposal raised no exception, so error is empty and kUnavailable
            // is shown instead.
            self->m_error = review ? kUnavailable : error;
            self->m_notConfigured = notConfigured;
        }
        emit self->changed();
        emit self->sideChanged();
    }(QPointer<TidyModel>(this), m_app, client, m_queued, m_id, generation);
}

void TidyModel::apply()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || !m_proposal || busy() || m_left)
        return;
    m_applying = true;
    emit changed();
    // Only the direct update path sends this patch; the queue path applies by item id alone.
    QJsonObject patch = m_proposal->patch();
    patch.insert(QStringLiteral("version_label"), QStringLiteral("Before Smart fix"));
    [](QPointer<TidyModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client, bool queued, qint64 id,
       QJsonObject patch) -> QCoro::Task<void> {
        std::optional<qint64> saved;
        QString error;
        try {
            if (queued) {
                const Recipe recipe = co_await api::fixQueueApply(client, id);
                // A returned recipe without an id gives 0, which still counts as saved but passes
                // no id to invalidateLibrary.
                saved = recipe.id.value_or(0);
            } else if (app) {
                co_await app->recipes()->update(id, patch);
                saved = id;
            }
        } catch (const std::exception &e) {
            error = failureText(e);
        }
        // The library is invalidated even when the page has already gone, because the save itself
        // went through.
        if (saved && app)
            app->invalidateLibrary(*saved > 0 ? std::optional<qint64>(*saved) : std::nullopt);
        if (!self || self->m_left || !app)
            co_return;
        self->m_applying = false;
        emit self->changed();
        if (!saved) {
            // On failure the page stays open with its proposal, so the user can apply again.
            app->toasts()->show(error);
            co_return;
        }
        self->close();
        // Going back clears the messages, so this one comes after.
        app->toasts()->show(QStringLiteral("Tidied — notes, tags and cookbooks untouched."));
    }(QPointer<TidyModel>(this), m_app, client, m_queued, m_id, patch);
}

void TidyModel::keep()
{
    if (!m_app || busy() || m_left)
        return;
    const std::shared_ptr<ApiClient> client = m_app->apiClient();
    // A live proposal or a bad id leaves nothing to discard, so the page simply closes.
    if (!m_queued || m_id <= 0 || !client || !m_proposal) {
        close();
        return;
    }
    m_keeping = true;
    emit changed();
    [](QPointer<TidyModel> self, std::shared_ptr<ApiClient> client, qint64 id) -> QCoro::Task<void> {
        try {
            co_await api::fixQueueDiscard(client, id);
        } catch (const std::exception &) {
            // Kept either way: the proposal simply stays in the queue.
        }
        if (!self || self->m_left)
            co_return;
        self->m_keeping = false;
        emit self->changed();
        self->close();
    }(QPointer<TidyModel>(this), client, m_id);
}

void TidyModel::close()
{
    if (!m_app || m_left)
        return;
    // Setting m_left before navigating keeps close from running twice and stops pending coroutines
    // from writing to the model.
    m_left = true;
    m_app->router()->back();
}

// Unlike close, this only marks the page as gone and does not navigate.
void TidyModel::leave() { m_left = true; }
