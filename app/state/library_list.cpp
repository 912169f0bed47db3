/*
 * Keeps the current query's recipe list for QML, one page at a time. LibraryNotifier loads pages
 * through api::listRecipes and mirrors each one into RecipeCardModel, which turns recipes into
 * card rows. A client change, a query change, reload or refresh starts a fresh first page, and
 * loadMore appends the next page of the query last shown. m_shownQuery records which query the
 * list belongs to, so reloading that query keeps its list while another query starts empty. Every
 * property change is announced through the single changed signal.
 */
#include "library_list.h"

#include <QPointer>

// ---- RecipeCardModel

int RecipeCardModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_cards.size()); }

QVariant RecipeCardModel::data(const QModelIndex &index, int role) const
{
    // checkIndex turns away rows that are out of range, indexes of other models and child indexes,
    // so at() below stays in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Card &c = m_cards.at(index.row());
    switch (role) {
    case IdRole: return c.id;
    // Plain views that ask for DisplayRole get the title as well.
    case Qt::DisplayRole:
    case TitleRole: return c.title;
    case ImageRole: return c.image;
    case FavoriteRole: return c.favorite;
    case BadgeRole: return c.badge;
    case FactsRole: return c.facts;
    default: return {};
    }
}

QHash<int, QByteArray> RecipeCardModel::roleNames() const
{
    return {{IdRole, "recipeId"}, {TitleRole, "title"}, {ImageRole, "imageUrl"},
            {FavoriteRole, "favorite"}, {BadgeRole, "badge"}, {FactsRole, "facts"}};
}

// A recipe with no id becomes card 0, and one with no image gets an empty URL. Badge and facts are
// computed here once, so a card changes only through reset or append.
RecipeCardModel::Card RecipeCardModel::cardFor(const Recipe &r)
{
    return {r.id.value_or(0), r.title, r.imageUrl.value_or(QString()), recipeCardBadge(r), recipeCardFacts(r), r.isFavorite};
}

void RecipeCardModel::reset(const QList<Recipe> &recipes)
{
    // A whole-model reset is used because the entire list is replaced.
    beginResetModel();
    m_cards.clear();
    m_cards.reserve(recipes.size());
    for (const Recipe &r : recipes)
        m_cards.append(cardFor(r));
    endResetModel();
}

void RecipeCardModel::append(const QList<Recipe> &recipes)
{
    // An empty page returns early, because beginInsertRows needs last >= first.
    if (recipes.isEmpty())
        return;
    // New rows go at the end: with 100 cards and 100 recipes, rows 100 to 199 are announced.
    beginInsertRows({}, int(m_cards.size()), int(m_cards.size() + recipes.size() - 1));
    for (const Recipe &r : recipes)
        m_cards.append(cardFor(r));
    endInsertRows();
}

// ---- LibraryNotifier

LibraryNotifier::LibraryNotifier(ClientSource *client, LibraryQueryNotifier *query, QObject *parent)
    : QObject(parent), m_client(client), m_query(query)
{
    // Clearing m_shownQuery makes load() start from an empty list, even when the query is
    // unchanged.
    connect(m_client, &ClientSource::changed, this, [this] {
        // A new client (or none) shows nothing of the previous one's list.
        m_shownQuery.reset();
        reload();
    });
    connect(m_query, &LibraryQueryNotifier::changed, this, &LibraryNotifier::reload);
    reload();
}

QString LibraryNotifier::countLabel() const
{
    // A reload of the shown query keeps the old total in the label until the answer comes.
    if (m_loading && m_recipes.isEmpty())
        return {};
    return m_total == 1 ? QStringLiteral("1 recipe") : QStringLiteral("%1 recipes").arg(m_total);
}

void LibraryNotifier::reload()
{
    // The coroutine holds a QPointer, and the catch stops any exception from escaping the task
    // that nobody awaits.
    [](QPointer<LibraryNotifier> self) -> QCoro::Task<void> {
        try {
            co_await self->load();
        } catch (...) {
            // load() reports its own failures in the state.
        }
    }(QPointer<LibraryNotifier>(this));
}

QCoro::Task<void> LibraryNotifier::refresh() { co_await load(); }

void LibraryNotifier::show(QList<Recipe> recipes, qint64 total)
{
    m_recipes = std::move(recipes);
    m_total = total;
    m_cards.reset(m_recipes);
}

QCoro::Task<void> LibraryNotifier::load()
{
    QPointer<LibraryNotifier> self(this);
    // The generation is taken before any await and checked again after it.
    const quint64 generation = m_generation.next();
    const LibraryQuery query = m_query->state();
    auto client = m_client->current();
    m_error.reset();
    m_moreError.reset();
    // Any loadMore still in flight stops counting as loading.
    m_loadingMore = false;
    // The same query again keeps its list on screen while it reloads; another query starts empty.
    if (!client || m_shownQuery != query)
        show({}, 0);
    m_loading = static_cast<bool>(client);
    emit changed();
    if (!client) {
        m_shownQuery.reset();
        co_return;
    }

    std::optional<api::RecipeList> result;
    std::optional<ApiException> failure;
    try {
        api::RecipeListParams params = query.listParams();
        params.perPage = pageSize;
        result = co_await api::listRecipes(client, params);
    } catch (const ApiException &e) {
        failure = e;
    } catch (const std::exception &e) {
        // Failures that are not API errors still come out as an ApiException with a readable text.
        failure = ApiException(failureText(e));
    }
    // An answer for an older query arriving late is dropped.
    if (!self || !m_generation.is(generation))
        co_return;
    m_loading = false;
    m_page = 1;
    if (result) {
        m_shownQuery = query;
        // The total is never below what is shown: if the server says 0 but sends 3 items, the
        // total is 3 and hasMore is false.
        show(std::move(result->items), std::max<qint64>(result->total, result->items.size()));
    } else {
        m_shownQuery.reset();
        show({}, 0);
        m_error = failure->error();
    }
    emit changed();
    // unauthorized is sent after changed, so the failed state is visible first.
    if (failure && failure->status() == 401)
        emit unauthorized(failure->error());
}

void LibraryNotifier::loadMore()
{
    auto client = m_client->current();
    // There is no next page without a client, while another load runs, when everything is shown,
    // or when no query's list is shown (none or failed).
    if (!client || m_loading || m_loadingMore || !hasMore() || !m_shownQuery)
        return;
    m_loadingMore = true;
    m_moreError.reset();
    emit changed();
    api::RecipeListParams params = m_shownQuery->listParams();
    params.perPage = pageSize;
    // The page number is m_page + 1, taken from the shown query and not the current one.
    params.page = m_page + 1;
    startLoad<api::RecipeList>(this, m_generation, [client, params] { return api::listRecipes(client, params); },
                               [this, page = params.page](std::optional<api::RecipeList> more, std::optional<ApiException> failure) {
                                   m_loadingMore = false;
                                   if (more) {
                                       // m_page moves on only when the page succeeds, so a failed
                                       // page is asked for again under the same number.
                                       m_page = page;
                                       // For example, with 100 shown, a server total of 150 and
                                       // 100 new items, the total becomes 200.
                                       m_total = std::max<qint64>(more->total, m_recipes.size() + more->items.size());
                                       // An empty page means the server has nothing more, whatever it counted.
                                       if (more->items.isEmpty())
                                           m_total = m_recipes.size();
                                       m_recipes.append(more->items);
                                       m_cards.append(more->items);
                                   } else {
                                       // A failed page leaves the list as it was, and its failure
                                       // shows only in moreError.
                                       m_moreError = failure->error();
                                   }
                                   emit changed();
                               });
}
