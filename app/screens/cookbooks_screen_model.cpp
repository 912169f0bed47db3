/*
 * Turns the app's cookbook list into grid cards and runs the page's cookbook changes.
 * connectHolders subscribes to the list holder's changed signal, and refreshCards rebuilds the
 * whole card model, then signals listChanged so view and error are read again. create, rename and
 * remove each call begin before starting a coroutine, and that coroutine calls end when it
 * finishes, so busy stays true while any change is still running. Failures in those coroutines
 * become toasts rather than escaping.
 */
#include "cookbooks_screen_model.h"

#include "api/recipe_api.h"
#include "app.h"
#include "sheets/cookbook_labels.h"

// ---- CookbookCardModel

int CookbookCardModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_cards.size()); }

// Invalid indexes and child indexes return nothing, so the row used below is always within
// m_cards.
QVariant CookbookCardModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Card &c = m_cards.at(index.row());
    switch (role) {
    case IdRole: return c.id;
    // DisplayRole and NameRole both give the name.
    case Qt::DisplayRole:
    case NameRole: return c.name;
    case CoverRole: return c.cover;
    case LineRole: return c.line;
    default: return {};
    }
}

QHash<int, QByteArray> CookbookCardModel::roleNames() const
{
    return {{IdRole, "cookbookId"}, {NameRole, "name"}, {CoverRole, "coverUrl"}, {LineRole, "line"}};
}

// Replaces every card inside one model reset, so views drop and reread all rows; a missing cover
// becomes an empty string.
void CookbookCardModel::reset(const QList<Collection> &books)
{
    beginResetModel();
    m_cards.clear();
    m_cards.reserve(books.size());
    for (const Collection &c : books)
        m_cards.append({c.id, c.name, c.coverUrl.value_or(QString()), cookbookCardLine(c)});
    endResetModel();
}

// ---- CookbooksScreenModel

CookbooksScreenModel::CookbooksScreenModel(QObject *parent) : PageModel(parent) {}

void CookbooksScreenModel::connectHolders()
{
    // m_app is used unchecked here, so it must be set before this runs.
    connect(m_app->cookbooks(), &CookbookListNotifier::changed, this, &CookbooksScreenModel::refreshCards);
    // Fills the cards at once from whatever the list already holds, without waiting for its next
    // change.
    refreshCards();
}

void CookbooksScreenModel::refreshCards()
{
    // Without an app the grid is emptied rather than left stale.
    m_cards.reset(m_app ? m_app->cookbooks()->cookbooks() : QList<Collection>());
    emit listChanged();
}

CookbooksScreenModel::View CookbooksScreenModel::view() const
{
    // Loading until an app is set; after that the list's count, loading and failed flags choose
    // the view through pageView.
    if (!m_app)
        return Loading;
    const auto *list = m_app->cookbooks();
    return pageView<View>(list->count() > 0, list->loading(), list->failed());
}

QString CookbooksScreenModel::error() const { return m_app ? m_app->cookbooks()->error() : QString(); }

// An id of zero means there is no menu target, so the count stays empty.
QString CookbooksScreenModel::menuCount() const { return m_menu.id ? cookbookRecipeCount(m_menu.count) : QString(); }

QString CookbooksScreenModel::deleteTitle() const
{
    return QStringLiteral("Delete “") + m_menu.name + QStringLiteral("”?");
}

bool CookbooksScreenModel::signedIn() const { return m_app && m_app->apiClient(); }

void CookbooksScreenModel::begin()
{
    // Counts overlapping changes: busyChanged fires only on the step from zero to one here, and
    // from one to zero in end.
    if (m_busy++ == 0)
        emit busyChanged();
}

void CookbooksScreenModel::end()
{
    if (--m_busy == 0)
        emit busyChanged();
    // finished fires after every change, even while other changes are still running.
    emit finished();
}

void CookbooksScreenModel::open(qint64 id)
{
    if (!m_app)
        return;
    LibraryQueryNotifier *q = m_app->libraryQuery();
    q->clear();
    q->setCollection(id);
    m_app->router()->go(QStringLiteral("/"));
}

bool CookbooksScreenModel::showMenu(qint64 id)
{
    const auto book = m_app ? m_app->cookbooks()->find(id) : std::nullopt;
    // An id that is not found leaves an empty Collection as the target, and the false return tells
    // the page.
    m_menu = book.value_or(Collection{});
    emit menuChanged();
    return book.has_value();
}

void CookbooksScreenModel::menuChosen(const QString &key)
{
    if (!signedIn() || !m_menu.id)
        return;
    // Other keys are ignored.
    if (key == QLatin1String("rename") || key == QLatin1String("delete"))
        emit dialogRequested(key);
}

void CookbooksScreenModel::create(const QString &name, const QString &description)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !signedIn())
        return;
    const QString desc = description.trimmed();
    // The coroutine takes guarded pointers and copied values, because the page or the app may be
    // gone before the server answers; a blank description is sent as no description.
    begin();
    [](QPointer<CookbooksScreenModel> self, QPointer<AppState> app, QString name,
       std::optional<QString> desc) -> QCoro::Task<void> {
        std::optional<QString> error;
        try {
            co_await app->cookbooks()->create(name, desc);
        } catch (const std::exception &e) {
            error = failureText(e);
        }
        // Unlike runChange, this success path shows its own toast naming the new cookbook.
        if (app)
            app->toasts()->show(error ? *error
                                      : QStringLiteral("Cookbook “") + name
                                            + QStringLiteral("” created — open a recipe → ⋮ → Cookbooks… to fill it."));
        if (self)
            self->end();
    }(QPointer<CookbooksScreenModel>(this), m_app, trimmed, desc.isEmpty() ? std::nullopt : std::optional<QString>(desc));
}

void CookbooksScreenModel::rename(qint64 id, const QString &name, const QString &description)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !signedIn())
        return;
    begin();
    runChange([](QPointer<AppState> app, qint64 id, QString name, QString desc) -> QCoro::Task<void> {
        co_await app->cookbooks()->rename(id, name, desc);
    }(m_app, id, trimmed, description.trimmed()));
}

void CookbooksScreenModel::remove(qint64 id)
{
    if (!signedIn())
        return;
    begin();
    runChange([](QPointer<AppState> app, qint64 id) -> QCoro::Task<void> {
        co_await app->cookbooks()->remove(id);
    }(m_app, id));
}

void CookbooksScreenModel::runChange(QCoro::Task<void> change)
{
    // A failure is the toast; the list reloads inside the holder.
    [](QPointer<CookbooksScreenModel> self, QPointer<AppState> app, QCoro::Task<void> change) -> QCoro::Task<void> {
        try {
            co_await std::move(change);
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(failureText(e));
        }
        if (self)
            self->end();
    }(QPointer<CookbooksScreenModel>(this), m_app, std::move(change));
}
