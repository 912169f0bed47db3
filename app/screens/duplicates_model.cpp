/*
 * Loads groups of look-alike recipes from the server and keeps, per group key, which recipe is
 * kept and which of the others are ticked for merging. scan fetches the groups and resets those
 * choices, keep and toggle edit them, groupRows and mergeQuestion present them, and merge sends
 * the ticked ids and then scans again. A generation counter lets only the newest scan's answer
 * land, and m_busy blocks edits and further merges while a merge runs. Every change emits the one
 * changed signal, so all properties are read again.
 */
#include "duplicates_model.h"

#include "api/api_exception.h"
#include "api/import_api.h"
#include "app.h"
#include "core/router.h"
#include "util/toasts.h"

#include <QPointer>

DuplicatesModel::DuplicatesModel(QObject *parent) : PageModel(parent) {}

// Attaching to the app starts the first scan.
void DuplicatesModel::connectHolders() { scan(); }

QString DuplicatesModel::view() const
{
    // Groups on show win over any other state; without them, an error turns both loading and empty
    // into "failed".
    if (!m_groups.isEmpty())
        return QStringLiteral("list");
    if (m_loading || !m_loaded)
        return m_error.isEmpty() ? QStringLiteral("loading") : QStringLiteral("failed");
    return m_error.isEmpty() ? QStringLiteral("empty") : QStringLiteral("failed");
}

QString DuplicatesModel::headline() const
{
    const qsizetype n = m_groups.size();
    // For example one group reads "1 group of look-alikes…" and three read "3 groups…".
    return QStringLiteral("%1 group%2 of look-alikes. Pick the one to keep; the ticked copies are merged into it and deleted.")
        .arg(n)
        .arg(n == 1 ? "" : "s");
}

QVariantList DuplicatesModel::groupRows() const
{
    QVariantList out;
    for (const DuplicateGroup &g : m_groups) {
        // With no stored choice the group's best id is kept; the kept row is never shown ticked
        // even if its id is in the merge set.
        const qint64 kept = m_keep.value(g.key, g.bestId());
        const QSet<qint64> merge = m_merge.value(g.key);
        QVariantList rows;
        int ticked = 0;
        for (const DuplicateRecipe &r : g.recipes) {
            const bool isKept = r.id == kept;
            const bool tick = !isKept && merge.contains(r.id);
            // The group's ticked count feeds the button text, e.g. "Merge 2 into the kept one".
            ticked += tick ? 1 : 0;
            rows.append(QVariantMap{{QStringLiteral("id"), r.id},
                                    {QStringLiteral("title"), r.title},
                                    {QStringLiteral("meta"), r.meta()},
                                    {QStringLiteral("image"), r.imageUrl.value_or(QString())},
                                    {QStringLiteral("kept"), isKept},
                                    {QStringLiteral("ticked"), tick}});
        }
        out.append(QVariantMap{{QStringLiteral("key"), g.key},
                               {QStringLiteral("reason"), g.reason},
                               {QStringLiteral("ticked"), ticked},
                               {QStringLiteral("mergeText"), QStringLiteral("Merge %1 into the kept one").arg(ticked)},
                               {QStringLiteral("rows"), rows}});
    }
    return out;
}

void DuplicatesModel::resetChoices()
{
    // By default each group keeps its best recipe and ticks every other one.
    m_keep.clear();
    m_merge.clear();
    for (const DuplicateGroup &g : m_groups) {
        const qint64 best = g.bestId();
        m_keep.insert(g.key, best);
        QSet<qint64> others;
        for (const DuplicateRecipe &r : g.recipes)
            if (r.id != best)
                others.insert(r.id);
        m_merge.insert(g.key, others);
    }
}

void DuplicatesModel::scan()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // Bumping the generation before any await makes a scan still in flight drop its answer.
    const quint64 generation = ++m_generation;
    m_error.clear();
    m_keep.clear();
    m_merge.clear();
    // Signed out: an empty, loaded page rather than an error.
    if (!client) {
        m_groups.clear();
        m_loaded = true;
        emit changed();
        return;
    }
    m_loading = true;
    emit changed();
    [](QPointer<DuplicatesModel> self, std::shared_ptr<ApiClient> client, quint64 generation) -> QCoro::Task<void> {
        std::optional<QList<DuplicateGroup>> groups;
        QString failure;
        try {
            groups = co_await api::duplicates(client);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        // A destroyed page or a newer scan discards this answer.
        if (!self || self->m_generation != generation)
            co_return;
        self->m_loading = false;
        self->m_loaded = true;
        if (groups) {
            self->m_groups = *groups;
            // Each successful scan resets every choice to the defaults.
            self->resetChoices();
        } else {
            self->m_groups.clear();
            self->m_error = failure;
        }
        emit self->changed();
    }(QPointer<DuplicatesModel>(this), client, generation);
}

const DuplicateGroup *DuplicatesModel::group(const QString &key) const
{
    for (const DuplicateGroup &g : m_groups)
        if (g.key == key)
            return &g;
    return nullptr;
}

void DuplicatesModel::keep(const QString &key, qint64 id)
{
    const DuplicateGroup *g = group(key);
    // Ignored for unknown groups and while merging; a new keeper re-ticks every other recipe, so
    // earlier unticks are lost.
    if (!g || m_busy)
        return;
    m_keep.insert(key, id);
    QSet<qint64> others;
    for (const DuplicateRecipe &r : g->recipes)
        if (r.id != id)
            others.insert(r.id);
    m_merge.insert(key, others);
    emit changed();
}

void DuplicatesModel::toggle(const QString &key, qint64 id)
{
    // The kept recipe cannot be ticked or unticked.
    if (!group(key) || m_busy || m_keep.value(key) == id)
        return;
    // operator[] creates an empty set for a key that has none.
    QSet<qint64> &set = m_merge[key];
    if (set.contains(id))
        set.remove(id);
    else
        set.insert(id);
    emit changed();
}

QString DuplicatesModel::keptTitle(const DuplicateGroup &g) const
{
    const qint64 kept = m_keep.value(g.key, g.bestId());
    for (const DuplicateRecipe &r : g.recipes)
        if (r.id == kept)
            return r.title;
    // Falls back to the first recipe's title when the kept id is not in the group, and to an empty
    // string for an empty group.
    return g.recipes.isEmpty() ? QString() : g.recipes.first().title;
}

QString DuplicatesModel::mergeQuestion(const QString &key) const
{
    const DuplicateGroup *g = group(key);
    if (!g)
        return {};
    QSet<qint64> merge = m_merge.value(key);
    // The keeper is removed so it is never counted as merged.
    merge.remove(m_keep.value(key));
    if (merge.isEmpty())
        return {};
    return QStringLiteral("Merge %1 into “%2”?").arg(merge.size()).arg(keptTitle(*g));
}

void DuplicatesModel::merge(const QString &key)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    const DuplicateGroup *g = group(key);
    if (!client || !g || m_busy)
        return;
    const qint64 kept = m_keep.value(key, g->bestId());
    QSet<qint64> merge = m_merge.value(key);
    merge.remove(kept);
    if (merge.isEmpty())
        return;
    // Sorting gives the request a fixed order, since QSet iteration order is unspecified.
    QList<qint64> ids(merge.begin(), merge.end());
    std::sort(ids.begin(), ids.end());
    // The title is captured now, because the rescan afterwards may drop this group.
    const QString title = keptTitle(*g);
    m_busy = true;
    emit changed();
    [](QPointer<DuplicatesModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client, qint64 kept,
       QList<qint64> ids, QString title) -> QCoro::Task<void> {
        try {
            const api::Merged done = co_await api::mergeRecipes(client, kept, ids);
            if (app) {
                app->invalidateLibrary();
                // The toast uses the server's removed count: 1 gives "Merged 1 duplicate into …",
                // 2 gives "duplicates".
                app->toasts()->show(QStringLiteral("Merged %1 duplicate%2 into “%3”.")
                                        .arg(done.removed)
                                        .arg(done.removed == 1 ? "" : "s")
                                        .arg(title));
            }
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
        if (!self)
            co_return;
        // Success or failure, busy ends and the groups are fetched again, which also resets every
        // choice.
        self->m_busy = false;
        self->scan();
    }(QPointer<DuplicatesModel>(this), m_app, client, kept, ids, title);
}

void DuplicatesModel::openRecipe(qint64 id)
{
    if (m_app)
        m_app->router()->push(QStringLiteral("/recipe/%1").arg(id));
}
