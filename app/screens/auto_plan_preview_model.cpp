/*
 * Shows an automatic plan proposal for review before it is stored. setProposal copies the first
 * option of each proposed slot into AutoPlanRows, the list model the page binds to; skip, undo,
 * dropSide and dropLeftover edit one row, swap asks the server for one replacement for a single
 * slot, and apply sends every row not skipped and then goes back. Row edits go through
 * AutoPlanRows::replace, so views refresh just that row. m_closed is set once apply succeeds,
 * after which late answers raise no toast.
 */
#include "auto_plan_preview_model.h"

#include "app.h"
#include "util/plan_days.h"

#include <QPointer>
#include <cmath>

namespace {

// Adds "s" for any count other than 1, so 0 gives "0 slots".
QString plural(qint64 n, const QString &word)
{
    return QString::number(n) + QLatin1Char(' ') + word + (n == 1 ? QString() : QStringLiteral("s"));
}

// Rounds to the nearest whole number with no decimals: 12.5 gives "13".
QString wholeText(double v) { return QString::number(std::round(v), 'f', 0); }

} // namespace

QVariant AutoPlanRows::data(const QModelIndex &index, int role) const
{
    // Invalid indexes and indexes with a parent get an empty QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PreviewRow &r = m_rows.at(index.row());
    switch (role) {
    // Example: a row dated today reads "Today · " followed by the slot label.
    case HeadingRole:
        return (PlanDays::isToday(r.day) ? QStringLiteral("Today") : PlanDays::dayLabel(r.day)) + QStringLiteral(" · ")
            + plan::slotLabel(r.slot);
    case TitleRole: return r.main.title;
    case ImageUrlRole: return r.main.imageUrl.value_or(QString());
    case MetaRole: return r.main.meta();
    case HasSideRole: return r.side.has_value();
    case SideTitleRole: return r.side ? QStringLiteral("+ ") + r.side->title : QString();
    case SideImageUrlRole: return r.side ? r.side->imageUrl.value_or(QString()) : QString();
    case SideMetaRole: return r.side ? r.side->meta() : QString();
    // A skipped row never shows the leftover mark.
    case LeftoverRole: return r.leftover && !r.skipped;
    case SkippedRole: return r.skipped;
    // A side is offered only when the request asked for sides, the row has none and it is not
    // skipped.
    case CanAddSideRole: return !r.side && !r.skipped && m_sidesOn;
    // Only the row whose index equals m_busy reports busy; -1 marks none.
    case BusyRole: return m_busy == index.row();
    }
    return {};
}

QHash<int, QByteArray> AutoPlanRows::roleNames() const
{
    return {{HeadingRole, "heading"},          {TitleRole, "title"},
            {ImageUrlRole, "imageUrl"},        {MetaRole, "meta"},
            {HasSideRole, "hasSide"},          {SideTitleRole, "sideTitle"},
            {SideImageUrlRole, "sideImageUrl"}, {SideMetaRole, "sideMeta"},
            {LeftoverRole, "leftover"},        {SkippedRole, "skipped"},
            {CanAddSideRole, "canAddSide"},    {BusyRole, "busy"}};
}

void AutoPlanRows::reset(QList<PreviewRow> rows, bool sidesOn)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_sidesOn = sidesOn;
    // A reset always drops the busy mark.
    m_busy = -1;
    endResetModel();
}

void AutoPlanRows::replace(int index, const PreviewRow &row)
{
    // Callers check the index with valid() first; replace does no check of its own.
    m_rows[index] = row;
    // No roles are listed, so every role of that row is refreshed.
    emit dataChanged(this->index(index), this->index(index));
}

void AutoPlanRows::setBusy(int index)
{
    if (index == m_busy)
        return;
    const int before = m_busy;
    m_busy = index;
    const QList<int> roles{BusyRole};
    // The old mark is refreshed only when it names an existing row.
    if (before >= 0 && before < m_rows.size())
        emit dataChanged(this->index(before), this->index(before), roles);
    // Passing -1 clears the mark without announcing a new row.
    if (index >= 0)
        emit dataChanged(this->index(index), this->index(index), roles);
}

AutoPlanPreviewModel::AutoPlanPreviewModel(QObject *parent) : PageModel(parent) {}

void AutoPlanPreviewModel::setProposalValue(const QVariant &value)
{
    // Only a QVariant holding an AutoPlanProposal is taken; any other value leaves the rows as
    // they are.
    if (value.metaType() == QMetaType::fromType<AutoPlanProposal>())
        setProposal(value.value<AutoPlanProposal>());
}

void AutoPlanPreviewModel::setProposal(const AutoPlanProposal &proposal)
{
    m_proposal = proposal;
    QList<PreviewRow> rows;
    // Proposals with no options are left out, so there can be fewer rows than proposals; summary
    // counts rows.
    for (const PlanProposal &p : proposal.result.proposals) {
        if (p.options.isEmpty())
            continue;
        const PlanOption &first = p.options.first();
        rows.append({p.day, p.slot, first.recipe, first.side, first.leftoverNext, false});
    }
    m_rows.reset(rows, proposal.request.sides);
    m_replace = proposal.request.replace;
    emit changed();
}

// Example: 5 rows, 3 mains, sides on with 2, 1 skipped, 24 items, cost 61.4, budget 70, overlap
// 0.3 gives "5 slots from 3 mains and 2 sides · 1 left empty · ≈ 24 grocery items · ≈ $61 new
// groceries (target $70) (fewer groceries 30%)".
QString AutoPlanPreviewModel::summary() const
{
    const AutoPlanResult &r = m_proposal.result;
    const api::AutoPlanRequest &q = m_proposal.request;
    QString s = plural(m_rows.rowCount(), QStringLiteral("slot")) + QStringLiteral(" from ")
        + plural(r.mains, QStringLiteral("main"));
    if (q.sides)
        s += QStringLiteral(" and ") + plural(r.sides, QStringLiteral("side"));
    if (r.skipped >= 1)
        s += QStringLiteral(" · ") + QString::number(r.skipped) + QStringLiteral(" left empty");
    if (r.distinctItems >= 1)
        s += QStringLiteral(" · ≈ ") + QString::number(r.distinctItems) + QStringLiteral(" grocery items");
    if (r.estimatedCost && r.budget)
        s += QStringLiteral(" · ≈ $") + wholeText(*r.estimatedCost) + QStringLiteral(" new groceries (target $")
            + wholeText(*r.budget) + QLatin1Char(')');
    if (q.overlap > 0)
        s += QStringLiteral(" (fewer groceries ") + wholeText(q.overlap * 100) + QStringLiteral("%)");
    return s;
}

QString AutoPlanPreviewModel::emptyMessage() const
{
    // The result's message is shown only when no row was built.
    return m_rows.rowCount() == 0 ? m_proposal.result.message() : QString();
}

void AutoPlanPreviewModel::setReplace(bool on)
{
    if (on == m_replace)
        return;
    m_replace = on;
    emit changed();
}

int AutoPlanPreviewModel::mealCount() const
{
    // A row with a side counts as two meals and a skipped row as none; 3 rows with one side and
    // one skipped give 3.
    int n = 0;
    for (const PreviewRow &r : m_rows.rows())
        if (!r.skipped)
            n += r.side ? 2 : 1;
    return n;
}

QString AutoPlanPreviewModel::addLabel() const
{
    if (m_applying)
        return QStringLiteral("Adding…");
    return QStringLiteral("Add ") + plural(mealCount(), QStringLiteral("meal")) + QStringLiteral(" to the plan");
}

bool AutoPlanPreviewModel::canAdd() const
{
    if (m_applying)
        return false;
    for (const PreviewRow &r : m_rows.rows())
        if (!r.skipped)
            return true;
    return false;
}

void AutoPlanPreviewModel::setSkipped(int index, bool skipped)
{
    // An index out of range or a state that is already set changes nothing and emits nothing.
    if (!valid(index) || m_rows.rows().at(index).skipped == skipped)
        return;
    PreviewRow r = m_rows.rows().at(index);
    r.skipped = skipped;
    m_rows.replace(index, r);
    emit changed();
}

void AutoPlanPreviewModel::skip(int index) { setSkipped(index, true); }

void AutoPlanPreviewModel::undo(int index) { setSkipped(index, false); }

void AutoPlanPreviewModel::dropSide(int index)
{
    if (!valid(index) || !m_rows.rows().at(index).side)
        return;
    PreviewRow r = m_rows.rows().at(index);
    r.side.reset();
    m_rows.replace(index, r);
    emit changed();
}

void AutoPlanPreviewModel::dropLeftover(int index)
{
    if (!valid(index))
        return;
    PreviewRow r = m_rows.rows().at(index);
    r.leftover = false;
    m_rows.replace(index, r);
    emit changed();
}

api::AutoPlanRequest AutoPlanPreviewModel::swapRequest(int index) const
{
    const PreviewRow &row = m_rows.rows().at(index);
    // The kept request's wishes, narrowed to this one slot of this one day.
    api::AutoPlanRequest r = m_proposal.request;
    // One slot and one day, with replace following the page's current toggle rather than the kept
    // request.
    r.slotKeys = {row.slot};
    r.days = QStringList{row.day};
    r.replace = m_replace;
    // Only the first option of the answer is used, so one is enough.
    r.alternatives = 1;
    r.ignoreTaken = true;
    r.maxFreshPromos = 0;
    // Skipped rows too: a dropped recipe should not come back in this preview.
    r.excludeIds.clear();
    // Every row's main and side is excluded, this row's own included, so a swap never returns the
    // recipe it replaces; 3 rows with one side give 4 ids.
    for (const PreviewRow &other : m_rows.rows()) {
        r.excludeIds.append(other.main.id);
        if (other.side)
            r.excludeIds.append(other.side->id);
    }
    return r;
}

// Returns the text to toast; an empty string means nothing is to be shown.
QString AutoPlanPreviewModel::takeSwap(int index, bool sideOnly, const AutoPlanResult &answer)
{
    const PlanOption *option = nullptr;
    if (!answer.proposals.isEmpty() && !answer.proposals.first().options.isEmpty())
        option = &answer.proposals.first().options.first();
    if (!option)
        return sideOnly ? QStringLiteral("No other side fits.") : QStringLiteral("Nothing else fits this day — loosen the limits.");
    // The index is checked again because the rows may have changed while the request was waiting.
    if (!valid(index))
        return {};
    PreviewRow r = m_rows.rows().at(index);
    if (sideOnly) {
        // A side-only swap takes the answer's side, or its main recipe when it has no side, as the
        // new side; the main and leftover mark stay.
        r.side = option->side ? *option->side : option->recipe;
    } else {
        // A full swap replaces the main, the side (possibly with none) and the leftover mark.
        r.main = option->recipe;
        r.side = option->side;
        r.leftover = option->leftoverNext;
    }
    m_rows.replace(index, r);
    emit changed();
    return {};
}

QList<api::AppliedEntry> AutoPlanPreviewModel::appliedEntries() const
{
    QList<api::AppliedEntry> out;
    for (const PreviewRow &r : m_rows.rows())
        if (!r.skipped)
            out.append({r.day, r.slot, r.main.id, r.side ? r.side->id : 0, r.leftover});
    return out;
}

void AutoPlanPreviewModel::swap(int index, bool sideOnly)
{
    const auto client = m_app ? m_app->apiClient() : nullptr;
    // Skipped rows cannot be swapped.
    if (!client || !valid(index) || m_rows.rows().at(index).skipped)
        return;
    // One busy mark for the page: the latest swap's row.
    m_rows.setBusy(index);
    // swapRequest(index) is built now, from the rows as they are when the swap starts.
    [](QPointer<AutoPlanPreviewModel> self, std::shared_ptr<ApiClient> client, api::AutoPlanRequest request, int index,
       bool sideOnly) -> QCoro::Task<void> {
        std::optional<AutoPlanResult> answer;
        QString message;
        try {
            answer = co_await api::planAuto(client, request);
        } catch (const std::exception &e) {
            message = failureText(e);
        }
        if (!self)
            co_return;
        self->m_rows.setBusy(-1);
        if (answer)
            message = self->takeSwap(index, sideOnly, *answer);
        // A failure or a no-fit message is toasted unless the page was already closed by a
        // successful apply.
        if (!message.isEmpty() && !self->m_closed && self->m_app)
            self->m_app->toasts()->show(message);
    }(QPointer<AutoPlanPreviewModel>(this), client, swapRequest(index), index, sideOnly);
}

void AutoPlanPreviewModel::apply()
{
    const auto client = m_app ? m_app->apiClient() : nullptr;
    // canAdd is false while applying, so a second apply is ignored.
    if (!client || !canAdd())
        return;
    m_applying = true;
    emit changed();
    [](QPointer<AutoPlanPreviewModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       QList<api::AppliedEntry> entries, bool replace, QString from, QString to) -> QCoro::Task<void> {
        std::optional<api::AppliedPlan> applied;
        QString error;
        try {
            applied = co_await api::planAutoApply(client, entries, replace, from, to);
        } catch (const std::exception &e) {
            error = failureText(e);
        }
        if (applied && app) {
            // Stored whatever became of the page: the week and the feed show it.
            app->plan()->invalidate(from);
            app->newActivity()->reload();
        }
        // Without the app no toast or navigation can happen, so the page is left as it is.
        if (!self || !app)
            co_return;
        self->m_applying = false;
        emit self->changed();
        // Once a successful apply has closed the page, nothing more happens.
        if (self->m_closed)
            co_return;
        if (!applied) {
            app->toasts()->show(error);
            co_return;
        }
        // m_closed is set before going back, so swap answers still arriving stay silent.
        self->m_closed = true;
        // Going back clears the toasts, so the message comes after.
        app->router()->back();
        // The count comes from the server's added list, which may differ from mealCount.
        app->toasts()->show(QStringLiteral("Added ") + plural(applied->added.size(), QStringLiteral("meal"))
                            + QStringLiteral(" to the plan."));
    }(QPointer<AutoPlanPreviewModel>(this), m_app, client, appliedEntries(), m_replace, m_proposal.request.from,
      m_proposal.request.to);
}
