/*
 * Backs the fix-queue page: recipes the server says need fixing, and proposals already made for
 * them, shown on two tabs through two KeyedRows models. load fetches both lists, run sends the
 * ticked recipes in batches for AI tidying, discard drops a proposal, and opening a proposal
 * records the router depth so that coming back reloads quietly. Every state change goes out
 * through changed, which the constructor wires to refreshRows, so both row models are rebuilt on
 * each emit. After leave, later loads, runs, navigation and coroutine results are ignored.
 */
#include "fix_queue_model.h"

#include "api/api_exception.h"
#include "api/fix_api.h"
#include "app.h"
#include "core/router.h"
#include "models/json_read.h"
#include "util/keyed_rows.h"
#include "util/toasts.h"

#include <QPointer>
#include <QSet>

namespace {

// The only two tab names setTab accepts.
const QString kNeeds = QStringLiteral("needs");
const QString kProposals = QStringLiteral("proposals");

// True when the error's data carries a truthy not_configured field.
bool notConfigured(const ApiException &e)
{
    return e.data() && json::flag(e.data()->value(QStringLiteral("not_configured")));
}

} // namespace

FixQueueModel::FixQueueModel(QObject *parent)
    : PageModel(parent), m_candidateList(new KeyedRows(this)), m_proposalList(new KeyedRows(this))
{
    // Rebuilding both row lists on every changed keeps them in step with the state, at the cost of
    // a full rebuild each time.
    connect(this, &FixQueueModel::changed, this, &FixQueueModel::refreshRows);
}

void FixQueueModel::connectHolders()
{
    // Watches navigation to notice when a pushed proposal review has been popped.
    connect(m_app->router(), &Router::locationChanged, this, &FixQueueModel::reviewMaybeClosed);
    load(false);
}

QAbstractItemModel *FixQueueModel::candidateList() const { return m_candidateList; }
QAbstractItemModel *FixQueueModel::proposalList() const { return m_proposalList; }

void FixQueueModel::setTab(const QString &tab)
{
    // Repeats and unknown names are ignored.
    if (tab == m_tab || (tab != kNeeds && tab != kProposals))
        return;
    m_tab = tab;
    emit tabChanged();
    emit changed();
}

QString FixQueueModel::needsLabel() const { return QStringLiteral("Needs fixing (%1)").arg(m_candidates.size()); }

QString FixQueueModel::proposalsLabel() const { return QStringLiteral("Proposals (%1)").arg(m_proposals.size()); }

FixQueueModel::View FixQueueModel::view() const
{
    // An error outranks everything; a quiet reload keeps the current list on screen instead of
    // showing Loading.
    if (!m_error.isEmpty())
        return Failed;
    if (!m_loaded || (m_loading && !m_quiet))
        return Loading;
    const bool empty = m_tab == kNeeds ? m_candidates.isEmpty() : m_proposals.isEmpty();
    return empty ? Empty : List;
}

// Candidates with no proposal yet; only these can be ticked or sent.
QList<qint64> FixQueueModel::open() const
{
    QList<qint64> out;
    for (const FixCandidate &c : m_candidates)
        if (!c.queued)
            out.append(c.id);
    return out;
}

bool FixQueueModel::showBar() const { return m_tab == kNeeds && !open().isEmpty(); }

QString FixQueueModel::allNoneText() const
{
    const QList<qint64> ids = open();
    // An empty open list reads "All".
    const bool all = !ids.isEmpty() && std::all_of(ids.begin(), ids.end(), [this](qint64 id) { return m_chosen.contains(id); });
    return all ? QStringLiteral("None") : QStringLiteral("All");
}

QString FixQueueModel::tidyText() const { return QStringLiteral("Tidy %1 with AI").arg(m_chosen.size()); }

// For example ready 1 and failed 2 give "1 proposal ready, 2 failed."; with nothing failed the
// clause is left out.
QString FixQueueModel::doneMessage(qint64 ready, qint64 failed)
{
    QString text = QStringLiteral("%1 proposal%2 ready").arg(ready).arg(ready == 1 ? "" : "s");
    if (failed >= 1)
        text += QStringLiteral(", %1 failed").arg(failed);
    return text + QLatin1Char('.');
}

void FixQueueModel::refreshRows()
{
    QVariantList candidates;
    for (const FixCandidate &c : m_candidates) {
        QStringList parts = c.reasons;
        if (c.queued)
            parts.append(QStringLiteral("proposal ready"));
        candidates.append(QVariantMap{{QStringLiteral("key"), QString::number(c.id)},
                                      {QStringLiteral("id"), c.id},
                                      {QStringLiteral("title"), c.title},
                                      {QStringLiteral("reasons"), parts.join(QStringLiteral(" · "))},
                                      {QStringLiteral("queued"), c.queued},
                                      {QStringLiteral("ticked"), c.queued || m_chosen.contains(c.id)},
                                      {QStringLiteral("usable"), !c.queued && !m_running}});
    }
    m_candidateList->setRows(candidates);

    QVariantList proposals;
    for (const FixQueueItem &p : m_proposals) {
        QString detail = p.summaryLabel();
        // At most the first two changes follow the summary, on a second line.
        if (!p.changes.isEmpty())
            detail += QLatin1Char('\n') + p.changes.mid(0, 2).join(QStringLiteral(" · "));
        proposals.append(QVariantMap{{QStringLiteral("key"), QString::number(p.id)},
                                     {QStringLiteral("id"), p.id},
                                     {QStringLiteral("title"), p.title},
                                     {QStringLiteral("detail"), detail}});
    }
    m_proposalList->setRows(proposals);
}

void FixQueueModel::reload() { load(false); }

void FixQueueModel::load(bool quiet)
{
    // After leave nothing more is fetched.
    if (m_left)
        return;
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // A newer load makes any load still in flight drop its answer.
    const quint64 generation = ++m_generation;
    m_error.clear();
    // Signed out: an empty, loaded page rather than an error.
    if (!client) {
        m_loading = false;
        m_loaded = true;
        emit changed();
        return;
    }
    m_loading = true;
    m_quiet = quiet;
    emit changed();
    [](QPointer<FixQueueModel> self, std::shared_ptr<ApiClient> client, quint64 generation) -> QCoro::Task<void> {
        std::optional<api::NeedsFixing> needs;
        std::optional<QList<FixQueueItem>> queue;
        QString failure;
        try {
            // The two requests run one after the other; a failure in either leaves its result
            // unset, so both must succeed for the lists to change.
            needs = co_await api::needsFixing(client);
            queue = co_await api::fixQueue(client);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        if (!self || self->m_left || self->m_generation != generation)
            co_return;
        self->m_loading = false;
        self->m_loaded = true;
        if (needs && queue) {
            self->m_candidates = needs->items;
            self->m_proposals = *queue;
            // Only what can still be sent stays ticked.
            const QList<qint64> open = self->open();
            self->m_chosen.removeIf([&](qint64 id) { return !open.contains(id); });
            // With only proposals left, the page switches to their tab.
            if (!self->m_proposals.isEmpty() && self->m_candidates.isEmpty())
                self->setTab(kProposals);
        } else {
            self->m_error = failure;
        }
        emit self->changed();
    }(QPointer<FixQueueModel>(this), client, generation);
}

void FixQueueModel::toggle(qint64 recipeId)
{
    // Only open candidates can be ticked, and not during a run; removeOne returning false means it
    // was not ticked, so it is added.
    if (m_running || !open().contains(recipeId))
        return;
    if (!m_chosen.removeOne(recipeId))
        m_chosen.append(recipeId);
    emit changed();
}

void FixQueueModel::allNone()
{
    if (m_running)
        return;
    const QList<qint64> ids = open();
    // Decides through allNoneText: when every open recipe is ticked, all ticks clear; otherwise
    // the missing ones are appended.
    if (allNoneText() == QLatin1String("None")) {
        m_chosen.clear();
    } else {
        for (qint64 id : ids)
            if (!m_chosen.contains(id))
                m_chosen.append(id);
    }
    emit changed();
}

void FixQueueModel::run()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || m_running || m_left || m_chosen.isEmpty())
        return;
    // The ticked ids are captured as they stand when the run starts.
    const QList<qint64> ids = m_chosen;
    m_running = true;
    m_progress = QStringLiteral("Tidying 0 of %1…").arg(ids.size());
    emit changed();
    [](QPointer<FixQueueModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       QList<qint64> ids) -> QCoro::Task<void> {
        qint64 ready = 0;
        qint64 failed = 0;
        std::optional<QString> error;
        // Sends the ids in slices of api::fixBatchSize; for instance 12 ids with a batch size of 5
        // go as 5, 5 and 2.
        for (qsizetype at = 0; at < ids.size(); at += api::fixBatchSize) {
            const QList<qint64> batch = ids.mid(at, api::fixBatchSize);
            std::optional<FixRunResult> answer;
            try {
                answer = co_await api::fixQueueRun(client, batch);
            } catch (const ApiException &e) {
                error = notConfigured(e) ? QStringLiteral("Needs the smart clean-up key (Settings → Server settings).")
                                         : e.error();
            } catch (const std::exception &e) {
                error = failureText(e);
            }
            // A page that has gone sends nothing more and says nothing.
            if (!self || self->m_left)
                co_return;
            // A failed batch stops the loop; batches already answered stay counted.
            if (!answer)
                break;
            // Skipped recipes count as ready, and the progress counts recipes answered, not
            // batches.
            ready += answer->done.size() + answer->skipped.size();
            failed += answer->failed.size();
            self->m_progress = QStringLiteral("Tidying %1 of %2…").arg(ready + failed).arg(ids.size());
            emit self->changed();
        }
        self->m_running = false;
        self->m_progress.clear();
        // On an error the ticks and the tab stay as they were, so the run can be tried again.
        if (error) {
            if (app)
                app->toasts()->show(*error);
            emit self->changed();
            co_return;
        }
        if (app)
            app->toasts()->show(doneMessage(ready, failed));
        // On success the ticks clear, the proposals tab opens and the lists reload quietly.
        self->m_chosen.clear();
        self->setTab(kProposals);
        self->load(true);
    }(QPointer<FixQueueModel>(this), m_app, client, ids);
}

void FixQueueModel::discard(qint64 itemId)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client || m_left)
        return;
    [](QPointer<FixQueueModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       qint64 itemId) -> QCoro::Task<void> {
        bool done = false;
        try {
            co_await api::fixQueueDiscard(client, itemId);
            done = true;
        } catch (const std::exception &e) {
            // The toast shows only while the page is still in use.
            if (app && self && !self->m_left)
                app->toasts()->show(failureText(e));
        }
        if (!done || !self || self->m_left)
            co_return;
        // Removing the proposal here shows it gone at once, before the quiet reload answers.
        self->m_proposals.removeIf([&](const FixQueueItem &p) { return p.id == itemId; });
        emit self->changed();
        // Its recipe can be ticked again.
        self->load(true);
    }(QPointer<FixQueueModel>(this), m_app, client, itemId);
}

void FixQueueModel::openRecipe(qint64 recipeId)
{
    if (m_app && !m_left)
        m_app->router()->push(QStringLiteral("/recipe/%1").arg(recipeId));
}

void FixQueueModel::openProposal(qint64 itemId)
{
    if (!m_app || m_left)
        return;
    // Records the router's page count before the push, for reviewMaybeClosed to compare against.
    m_reviewDepth = m_app->router()->pageCount();
    m_app->router()->push(QStringLiteral("/fixqueue/%1").arg(itemId));
}

void FixQueueModel::reviewMaybeClosed()
{
    // Nothing to do with no review recorded, or while the review or a page above it is still on
    // the stack.
    if (m_reviewDepth < 0 || !m_app || m_app->router()->pageCount() > m_reviewDepth)
        return;
    // Reloads only when back on exactly this page; for example with a depth of 3 the push makes 4,
    // going back to 3 reloads, while dropping to 2 only forgets the review.
    const bool backHere = m_app->router()->pageCount() == m_reviewDepth;
    m_reviewDepth = -1;
    if (backHere)
        load(true);
}

void FixQueueModel::leave()
{
    // Marks the page as gone for every pending coroutine and navigation check.
    m_left = true;
    m_reviewDepth = -1;
}
