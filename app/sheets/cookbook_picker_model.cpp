/*
 * Drives a sheet that files one recipe into cookbooks. CookbookChoiceModel holds one row per
 * cookbook in the app's list, each with a tick. CookbookPickerModel keeps the chosen ids in
 * m_chosen and pushes them to the rows with setChosen, and it rebuilds the rows only when the
 * cookbook list changes. A recipe is opened from the cache or fetched; create adds a cookbook and
 * ticks it, and save sends the sorted ids. m_generation drops fetch results for a recipe that is
 * no longer open, and m_busy blocks choosing, creating and saving while one is under way.
 */
#include "cookbook_picker_model.h"

#include "api/recipe_api.h"
#include "app.h"
#include "cookbook_labels.h"

#include <algorithm>

// ---- CookbookChoiceModel

int CookbookChoiceModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant CookbookChoiceModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes and any index with a parent, since the list is flat.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &r = m_rows.at(index.row());
    switch (role) {
    case IdRole: return r.id;
    // DisplayRole falls through to the label, so views that do not use the custom roles still show
    // the name.
    case Qt::DisplayRole:
    case LabelRole: return r.label;
    case SubtitleRole: return r.subtitle;
    case CheckedRole: return r.checked;
    default: return {};
    }
}

QHash<int, QByteArray> CookbookChoiceModel::roleNames() const
{
    // The checked role is named "ticked" in QML, not "checked".
    return {{IdRole, "cookbookId"}, {LabelRole, "label"}, {SubtitleRole, "subtitle"}, {CheckedRole, "ticked"}};
}

void CookbookChoiceModel::reset(const QList<Collection> &books, const QSet<qint64> &chosen)
{
    // A full reset is used only when the cookbook list itself changes. It loses view state such as
    // focus, which is why tick changes go through setChosen instead.
    beginResetModel();
    m_rows.clear();
    for (const Collection &c : books)
        m_rows.append({c.id, QStringLiteral("📖 ") + c.name, cookbookRecipeCount(c.count), chosen.contains(c.id)});
    endResetModel();
}

void CookbookChoiceModel::setChosen(const QSet<qint64> &chosen)
{
    // Only the ticks change, so the rows (and the keyboard focus in them) stay.
    for (int i = 0; i < m_rows.size(); ++i) {
        const bool checked = chosen.contains(m_rows[i].id);
        // Only rows whose tick actually flips emit dataChanged, and only for CheckedRole.
        if (checked != m_rows[i].checked) {
            m_rows[i].checked = checked;
            emit dataChanged(index(i), index(i), {CheckedRole});
        }
    }
}

// ---- CookbookPickerModel

CookbookPickerModel::CookbookPickerModel(QObject *parent) : PageModel(parent) {}

void CookbookPickerModel::connectHolders()
{
    // The rows are rebuilt whenever the app's cookbook list changes, and once now for the list
    // already loaded.
    connect(m_app->cookbooks(), &CookbookListNotifier::changed, this, &CookbookPickerModel::refreshRows);
    refreshRows();
}

void CookbookPickerModel::refreshRows()
{
    // The current m_chosen is carried into the fresh rows, so ticks survive a refresh of the list.
    m_rows.reset(m_app ? m_app->cookbooks()->cookbooks() : QList<Collection>(), m_chosen);
    emit listChanged();
}

CookbookPickerModel::View CookbookPickerModel::listView() const
{
    // Without an app, the list part reads as loading.
    if (!m_app)
        return Loading;
    const auto *list = m_app->cookbooks();
    return pageView<View>(list->count() > 0, list->loading(), list->failed());
}

QString CookbookPickerModel::listError() const { return m_app ? m_app->cookbooks()->error() : QString(); }

QList<qint64> CookbookPickerModel::chosenIds() const
{
    QList<qint64> ids(m_chosen.cbegin(), m_chosen.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

void CookbookPickerModel::setNewName(const QString &name)
{
    if (name == m_newName)
        return;
    m_newName = name;
    emit newNameChanged();
}

void CookbookPickerModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void CookbookPickerModel::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void CookbookPickerModel::setRecipe(const Recipe &recipe)
{
    ++m_generation; // a fetch still under way is for an earlier recipe
    m_recipe = recipe;
    m_chosen.clear();
    // The picker starts from the cookbooks the recipe is already in.
    for (const CollectionRef &c : recipe.collections)
        m_chosen.insert(c.id);
    setNewName(QString());
    setError(QString());
    // Clears the busy flag that openRecipe set while fetching.
    setBusy(false);
    m_rows.setChosen(m_chosen);
    emit recipeChanged();
    emit chosenChanged();
}

void CookbookPickerModel::openRecipe(qint64 id)
{
    if (!m_app)
        return;
    // A cached recipe opens at once, with no fetch.
    if (auto cached = m_app->recipes()->cached(id)) {
        setRecipe(*cached);
        return;
    }
    // This fetch's generation. A later openRecipe or setRecipe bumps the counter, and this fetch's
    // result is then dropped.
    const quint64 generation = ++m_generation;
    m_recipe.reset();
    m_chosen.clear();
    m_rows.setChosen(m_chosen);
    setNewName(QString());
    setError(QString());
    setBusy(true); // nothing can be chosen before the recipe's own cookbooks are known
    emit recipeChanged();
    emit chosenChanged();
    // The coroutine gets guarded pointers and copies of its values, because the model may be
    // destroyed before the fetch returns; a destroyed model leaves self null.
    [](QPointer<CookbookPickerModel> self, QPointer<AppState> app, qint64 id, quint64 generation) -> QCoro::Task<void> {
        std::optional<Recipe> recipe;
        QString error;
        try {
            recipe = co_await app->recipes()->recipe(id);
        } catch (const std::exception &e) {
            error = failureText(e);
        }
        // The result is dropped when the model is gone or a newer recipe has been opened.
        if (!self || generation != self->m_generation)
            co_return;
        if (recipe) {
            self->setRecipe(*recipe);
        } else {
            // On failure busy is cleared but no recipe is set, so recipeId stays 0 and save does
            // nothing.
            self->setBusy(false);
            self->setError(error);
        }
    }(QPointer<CookbookPickerModel>(this), m_app, id, generation);
}

void CookbookPickerModel::setChosen(qint64 id, bool chosen)
{
    // Ignored while busy and when the tick would not change, so chosenChanged fires only on real
    // changes.
    if (m_busy || chosen == m_chosen.contains(id))
        return;
    if (chosen)
        m_chosen.insert(id);
    else
        m_chosen.remove(id);
    m_rows.setChosen(m_chosen);
    emit chosenChanged();
}

void CookbookPickerModel::create()
{
    const QString name = m_newName.trimmed();
    // The name is trimmed, and blank names or a request made while busy are ignored.
    if (m_busy || name.isEmpty() || !m_app || !m_app->apiClient())
        return;
    setBusy(true);
    setError(QString());
    [](QPointer<CookbookPickerModel> self, QPointer<AppState> app, QString name) -> QCoro::Task<void> {
        std::optional<Collection> made;
        QString error;
        try {
            made = co_await app->cookbooks()->create(name);
        } catch (const std::exception &e) {
            error = failureText(e);
        }
        if (!self)
            co_return;
        if (made) {
            // The new cookbook is ticked for this recipe but not yet saved; save sends it along
            // with the other chosen ids.
            self->m_chosen.insert(made->id);
            self->m_rows.setChosen(self->m_chosen);
            emit self->chosenChanged();
            // Only a successful create empties the name field; a failure keeps the name for
            // another try.
            self->setNewName(QString());
        } else {
            self->setError(error);
        }
        self->setBusy(false);
        emit self->finished();
    }(QPointer<CookbookPickerModel>(this), m_app, name);
}

void CookbookPickerModel::save()
{
    // Needs a recipe with a positive id, so a recipe whose fetch failed or is unfinished cannot be
    // saved.
    if (m_busy || !m_app || !m_app->apiClient() || recipeId() <= 0)
        return;
    setBusy(true);
    setError(QString());
    // The sorted ids are taken when save is called and copied into the coroutine.
    [](QPointer<CookbookPickerModel> self, QPointer<AppState> app, qint64 id, QList<qint64> ids) -> QCoro::Task<void> {
        QString error;
        bool ok = false;
        try {
            co_await app->cookbooks()->setRecipeCookbooks(id, ids);
            ok = true;
        } catch (const std::exception &e) {
            error = failureText(e);
        }
        if (!self)
            co_return;
        // After the request, busy is cleared before saved or the error, and finished follows on
        // both outcomes. Neither happens if the model is gone.
        self->setBusy(false);
        if (ok)
            emit self->saved();
        else
            self->setError(error);
        emit self->finished();
    }(QPointer<CookbookPickerModel>(this), m_app, recipeId(), chosenIds());
}
