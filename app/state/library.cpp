/*
 * Turns the library query into list request parameters and card text, and holds the notifiers
 * behind the recipe grid: the query, the card model, the recipe list, tags, cookbooks, recipes by
 * id, new household activity and the hub strip. LibraryQueryNotifier publishes a query only when
 * it differs, and LibraryNotifier reloads on each published query or client change. The list
 * loaders number their loads with m_generation so only the newest answer writes the state, and
 * each checks a QPointer after waiting so a destroyed notifier is never touched.
 */
#include "library.h"

#include "util/labels.h"

#include <QPointer>
#include <cmath>

api::RecipeListParams LibraryQuery::listParams() const
{
    api::RecipeListParams p;
    p.q = q;
    p.tag = tag;
    p.favorite = favorite;
    p.collectionId = collectionId;
    p.ingredients = ingredients;
    p.maxMin = maxMin;
    p.minRating = minRating;
    // No course is sent as an empty string.
    p.course = course.value_or(QString());
    // "Uses what I have" ranks by pantry coverage whatever the sort menu says.
    if (pantry) {
        p.sort = QStringLiteral("pantry");
        p.pantryMin = 0.5;
    } else {
        p.sort = sort;
    }
    return p;
}

const QList<QPair<QString, QString>> &librarySortLabels()
{
    // Sort key and menu label pairs in menu order, built once.
    static const QList<QPair<QString, QString>> labels{
        {QStringLiteral("updated"), QStringLiteral("Recently updated")},
        {QStringLiteral("created"), QStringLiteral("Recently added")},
        {QStringLiteral("title"), QStringLiteral("Title A–Z")},
        {QStringLiteral("time"), QStringLiteral("Quickest first")},
        {QStringLiteral("rating"), QStringLiteral("Best rated")},
        {QStringLiteral("cooked"), QStringLiteral("Made most often")},
        {QStringLiteral("stale"), QStringLiteral("Haven’t made in a while")},
    };
    return labels;
}

QString filterSummary(const LibraryQuery &q)
{
    QStringList parts;
    if (!q.ingredients.isEmpty())
        parts << QStringLiteral("with ") + q.ingredients;
    if (q.maxMin > 0)
        parts << QStringLiteral("≤ %1 min").arg(q.maxMin);
    if (q.pantry)
        parts << QStringLiteral("uses what I have");
    return parts.join(QStringLiteral(" · "));
}

QString recipeCardBadge(const Recipe &r)
{
    // Pantry coverage outranks rating and cooked count; 0.756 rounds to "76% at home".
    if (r.pantryCoverage)
        return QStringLiteral("%1% at home").arg(std::lround(*r.pantryCoverage * 100));
    if (r.rating) {
        QString s = QStringLiteral("★ ") + ratingText(*r.rating);
        // Next to a rating, the cooked count shows only from 2.
        if (r.cookedCount && *r.cookedCount >= 2)
            s += QStringLiteral(" · %1×").arg(*r.cookedCount);
        return s;
    }
    // Without a rating, a single cooking already shows, as "made 1×".
    if (r.cookedCount && *r.cookedCount >= 1)
        return QStringLiteral("made %1×").arg(*r.cookedCount);
    return {};
}

QString recipeCardFacts(const Recipe &r)
{
    QStringList parts;
    // The "main" course is left out, as is an empty one.
    if (r.course && !r.course->isEmpty() && *r.course != QLatin1String("main"))
        parts << courseLabel(r.course);
    if (r.sourceHost)
        parts << *r.sourceHost;
    if (r.totalMin) {
        const QString t = minutesLabel(r.totalMin);
        if (!t.isEmpty())
            parts << t;
    }
    // A count of zero is left out.
    if (r.ingredientCount && *r.ingredientCount > 0)
        parts << QStringLiteral("%1 ingredients").arg(*r.ingredientCount);
    return parts.join(QStringLiteral(" · "));
}

QString activityCardTitle(int count) { return QStringLiteral("%1 new in your household").arg(count); }

QString activityCardSubtitle(const ActivityEvent &first)
{
    QStringList parts{first.actorName};
    const QString verb = first.verb();
    if (!verb.isEmpty())
        parts << verb;
    parts << first.title;
    // Empty parts, such as a missing actor name or verb, are removed so the join leaves no double
    // spaces.
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' ')).trimmed();
}

// ---- LibraryQueryNotifier

void LibraryQueryNotifier::publish(LibraryQuery q)
{
    // An unchanged query emits nothing, so the list does not reload.
    if (q == m_state)
        return;
    m_state = std::move(q);
    emit changed();
}

void LibraryQueryNotifier::setQuery(const QString &text)
{
    LibraryQuery q = m_state;
    // Trimmed so a query differing only in spaces counts as the same.
    q.q = text.trimmed();
    publish(q);
}

void LibraryQueryNotifier::setTag(std::optional<QString> tag)
{
    LibraryQuery q = m_state;
    // An empty tag means no tag.
    q.tag = (tag && !tag->isEmpty()) ? tag : std::nullopt;
    publish(q);
}

void LibraryQueryNotifier::setCollection(std::optional<qint64> id)
{
    LibraryQuery q = m_state;
    q.collectionId = id;
    publish(q);
}

void LibraryQueryNotifier::toggleFavorite()
{
    LibraryQuery q = m_state;
    q.favorite = !q.favorite;
    publish(q);
}

void LibraryQueryNotifier::setSort(const QString &key)
{
    LibraryQuery q = m_state;
    q.sort = key;
    publish(q);
}

void LibraryQueryNotifier::setFilters(const QString &ingredients, int maxMin, bool pantry,
                                      std::optional<qint64> collectionId, double minRating,
                                      std::optional<QString> course)
{
    LibraryQuery q = m_state;
    q.ingredients = ingredients;
    q.maxMin = maxMin;
    q.pantry = pantry;
    q.collectionId = collectionId;
    q.minRating = minRating;
    q.course = (course && !course->isEmpty()) ? course : std::nullopt;
    publish(q);
}

void LibraryQueryNotifier::clearFilters()
{
    // Keeps the search text, tag, favourite and sort.
    setFilters(QString(), 0, false, std::nullopt, 0, std::nullopt);
}

void LibraryQueryNotifier::clear()
{
    LibraryQuery q;
    // Only the sort survives; every filter and the search text return to their defaults.
    q.sort = m_state.sort;
    publish(q);
}

void LibraryQueryNotifier::setTagText(const QString &tag)
{
    // QML passes an empty string for no tag.
    setTag(tag.isEmpty() ? std::nullopt : std::optional<QString>(tag));
}

void LibraryQueryNotifier::setCollectionId(qint64 id)
{
    // QML passes 0 or less for no cookbook.
    setCollection(id > 0 ? std::optional<qint64>(id) : std::nullopt);
}

void LibraryQueryNotifier::applyFilters(const QString &ingredients, int maxMin, bool pantry, qint64 collectionId,
                                        double minRating, const QString &course)
{
    // QML forms: ingredients are trimmed, 0 or less means no cookbook and an empty course means
    // none.
    setFilters(ingredients.trimmed(), maxMin, pantry, collectionId > 0 ? std::optional<qint64>(collectionId) : std::nullopt,
               minRating, course.isEmpty() ? std::nullopt : std::optional<QString>(course));
}

// ---- RecipeCardModel

int RecipeCardModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_cards.size()); }

QVariant RecipeCardModel::data(const QModelIndex &index, int role) const
{
    // An invalid index or one with a parent gives an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Card &c = m_cards.at(index.row());
    switch (role) {
    case IdRole: return c.id;
    // The display role gives the title as well.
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
    // The names QML delegates use for each role.
    return {{IdRole, "recipeId"}, {TitleRole, "title"}, {ImageRole, "imageUrl"},
            {FavoriteRole, "favorite"}, {BadgeRole, "badge"}, {FactsRole, "facts"}};
}

void RecipeCardModel::reset(const QList<Recipe> &recipes)
{
    // The whole model is reset, so views rebuild every delegate.
    beginResetModel();
    m_cards.clear();
    m_cards.reserve(recipes.size());
    for (const Recipe &r : recipes)
        m_cards.append({r.id.value_or(0), r.title, r.imageUrl.value_or(QString()), recipeCardBadge(r),
                        recipeCardFacts(r), r.isFavorite});
    endResetModel();
}

// ---- LibraryNotifier

LibraryNotifier::LibraryNotifier(ClientSource *client, LibraryQueryNotifier *query, QObject *parent)
    : QObject(parent), m_client(client), m_query(query)
{
    connect(m_client, &ClientSource::changed, this, &LibraryNotifier::reload);
    // Each published query change reloads, as does a client change.
    connect(m_query, &LibraryQueryNotifier::changed, this, &LibraryNotifier::reload);
    reload();
}

void LibraryNotifier::reload()
{
    // load() writes failures into the state, so the exception is dropped.
    [](QPointer<LibraryNotifier> self) -> QCoro::Task<void> {
        try {
            co_await self->load();
        } catch (...) {
            // load() reports its own failures in the state.
        }
    }(QPointer<LibraryNotifier>(this));
}

QCoro::Task<void> LibraryNotifier::refresh() { co_await load(); }

QCoro::Task<void> LibraryNotifier::load()
{
    QPointer<LibraryNotifier> self(this);
    // Each load takes a new number; the check after the wait drops any answer that is no longer
    // the newest.
    const quint64 generation = ++m_generation;
    // The grid empties at once and shows loading until the new query's answer arrives.
    m_recipes.clear();
    m_error.reset();
    auto client = m_client->current();
    // Without a client, loading stays false and the empty grid is final.
    m_loading = static_cast<bool>(client);
    m_cards.reset(m_recipes);
    emit changed();
    if (!client)
        co_return;

    std::optional<QList<Recipe>> result;
    std::optional<QString> error;
    try {
        // Only the answer's items are kept.
        result = (co_await api::listRecipes(client, m_query->state().listParams())).items;
    } catch (const std::exception &e) {
        error = failureText(e);
    }
    // An answer for an older query arriving late is dropped.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    // A failure leaves the list empty and keeps the error text.
    if (result)
        m_recipes = std::move(*result);
    m_error = error;
    m_cards.reset(m_recipes);
    emit changed();
}

// ---- TagListNotifier

TagListNotifier::TagListNotifier(ClientSource *client, QObject *parent) : QObject(parent), m_client(client)
{
    connect(m_client, &ClientSource::changed, this, &TagListNotifier::reload);
    reload();
}

void TagListNotifier::reload()
{
    // The number is taken before the client check, so signing out also makes a pending answer
    // stale.
    const quint64 generation = ++m_generation;
    auto client = m_client->current();
    if (!client) {
        m_state = {};
        emit changed();
        return;
    }
    // Loading is set without a changed signal; pages see it with the next change.
    m_state.loading = true;
    [](QPointer<TagListNotifier> self, std::shared_ptr<ApiClient> client, quint64 generation) -> QCoro::Task<void> {
        std::optional<QList<TagCount>> tags;
        std::optional<QString> error;
        try {
            tags = co_await api::tags(client);
        } catch (const std::exception &e) {
            error = failureText(e);
        }
        // A late answer, or one for a destroyed notifier, is dropped.
        if (!self || generation != self->m_generation)
            co_return;
        self->m_state.loading = false;
        self->m_state.error = error;
        // A failed load empties the tags and keeps the error text.
        self->m_state.items = tags.value_or(QList<TagCount>());
        emit self->changed();
    }(QPointer<TagListNotifier>(this), client, generation);
}

// ---- CookbookListNotifier

CookbookListNotifier::CookbookListNotifier(ClientSource *client, QObject *parent) : QObject(parent), m_client(client)
{
    // A client change reloads; with a new client the old list shows while loading, and signed out
    // empties it.
    connect(m_client, &ClientSource::changed, this, &CookbookListNotifier::reload);
    reload();
}

std::optional<Collection> CookbookListNotifier::find(qint64 id) const
{
    for (const Collection &c : m_state.items)
        if (c.id == id)
            return c;
    return std::nullopt;
}

void CookbookListNotifier::reload()
{
    [](QPointer<CookbookListNotifier> self) -> QCoro::Task<void> {
        try {
            co_await self->reloadAndWait();
        } catch (...) {
        }
    }(QPointer<CookbookListNotifier>(this));
}

QCoro::Task<void> CookbookListNotifier::reloadAndWait()
{
    QPointer<CookbookListNotifier> self(this);
    // Newest-only numbering, as in the other loaders.
    const quint64 generation = ++m_generation;
    auto client = m_client->current();
    if (!client) {
        m_state = {};
        emit changed();
        co_return;
    }
    // Keep showing the last list while a reload runs; the first load shows the ring.
    m_state.loading = true;
    m_state.error.reset();
    emit changed();
    std::optional<QList<Collection>> books;
    std::optional<QString> error;
    try {
        books = co_await api::collections(client);
    } catch (const std::exception &e) {
        error = failureText(e);
    }
    // The notifier may be gone or a newer reload may have started.
    if (!self || generation != m_generation)
        co_return;
    m_state.loading = false;
    m_state.error = error;
    // A failure empties the list and keeps the error.
    m_state.items = books.value_or(QList<Collection>());
    emit changed();
}

// ---- RecipeByIdNotifier

RecipeByIdNotifier::RecipeByIdNotifier(ClientSource *client, QObject *parent) : QObject(parent), m_client(client)
{
    // A client change empties the cache and tells pages for each recipe it held.
    connect(m_client, &ClientSource::changed, this, &RecipeByIdNotifier::invalidateAll);
}

QCoro::Task<Recipe> RecipeByIdNotifier::recipe(qint64 id)
{
    QPointer<RecipeByIdNotifier> self(this);
    auto client = m_client->current();
    // Raised before any request, into the awaiting caller.
    if (!client)
        throw ApiException::notLoggedIn();
    Recipe r = co_await api::getRecipe(client, id);
    // Each fetch replaces the cached copy of that recipe.
    if (self)
        self->m_cache.insert(id, r);
    co_return r;
}

std::optional<Recipe> RecipeByIdNotifier::cached(qint64 id) const
{
    auto it = m_cache.constFind(id);
    // Gives the cached copy or none; it never fetches.
    return it == m_cache.cend() ? std::nullopt : std::optional<Recipe>(*it);
}

void RecipeByIdNotifier::invalidate(qint64 id)
{
    m_cache.remove(id);
    // recipeChanged is emitted even when the recipe was not cached.
    emit recipeChanged(id);
}

void RecipeByIdNotifier::invalidateAll()
{
    // The ids are taken before clearing so each recipe that was cached gets its signal.
    const auto ids = m_cache.keys();
    m_cache.clear();
    for (qint64 id : ids)
        emit recipeChanged(id);
}

// ---- NewActivityNotifier

NewActivityNotifier::NewActivityNotifier(ClientSource *client, std::shared_ptr<PreferenceStore> prefs, QObject *parent)
    : QObject(parent), m_client(client), m_prefs(std::move(prefs))
{
    connect(m_client, &ClientSource::changed, this, &NewActivityNotifier::reload);
    reload();
}

// No new events means no title, so the card can be left out.
QString NewActivityNotifier::title() const { return count() ? activityCardTitle(count()) : QString(); }

QString NewActivityNotifier::subtitle() const
{
    return m_feed.events.isEmpty() ? QString() : activityCardSubtitle(m_feed.events.first());
}

void NewActivityNotifier::reload()
{
    const quint64 generation = ++m_generation;
    auto client = m_client->current();
    if (!client) {
        m_feed = {};
        emit changed();
        return;
    }
    std::optional<QString> since;
    // An empty stored stamp counts as never seen, so no since value is sent.
    if (auto stored = m_prefs->value(seenKey); stored && !stored->toString().isEmpty())
        since = stored->toString();
    [](QPointer<NewActivityNotifier> self, std::shared_ptr<ApiClient> client, std::optional<QString> since,
       quint64 generation) -> QCoro::Task<void> {
        std::optional<ActivityFeed> feed;
        try {
            feed = co_await api::activity(client, limit, since, true);
        } catch (...) {
            // The card is simply left out.
        }
        if (!self || generation != self->m_generation)
            co_return;
        // Only the newest answer, for a live notifier, replaces the feed.
        self->m_feed = feed.value_or(ActivityFeed{});
        emit self->changed();
    }(QPointer<NewActivityNotifier>(this), client, since, generation);
}

void NewActivityNotifier::markSeen()
{
    // Stores the feed's now value as seen, then reloads so the count starts from there; with no
    // value nothing is stored but the reload still runs.
    if (!m_feed.now.isEmpty())
        m_prefs->setValue(seenKey, m_feed.now);
    reload();
}

// ---- HubStripNotifier

HubStripNotifier::HubStripNotifier(ClientSource *client, std::shared_ptr<PreferenceStore> prefs, QObject *parent)
    : QObject(parent), m_client(client), m_prefs(std::move(prefs))
{
    connect(m_client, &ClientSource::changed, this, &HubStripNotifier::reload);
    reload();
}

bool HubStripNotifier::hidden() const
{
    if (!m_hidden) {
        const auto stored = m_prefs->value(hiddenKey);
        // A missing stored value counts as not hidden.
        m_hidden = stored && stored->toBool();
    }
    return *m_hidden;
}

void HubStripNotifier::setHidden(bool hidden)
{
    m_hidden = hidden;
    // Stored at once so the next run starts collapsed or open as left.
    m_prefs->setValue(hiddenKey, hidden);
    emit changed();
}

void HubStripNotifier::resetFeedNew()
{
    m_feedNew = 0;
    emit changed();
}

QVariantList HubStripNotifier::cards() const
{
    QVariantList out;
    for (const HubEntry &e : m_entries) {
        QString who = e.mine ? QStringLiteral("you") : e.handle;
        // One save or more adds the count after the name.
        if (e.downloads >= 1)
            who += QStringLiteral(" · saved %1×").arg(e.downloads);
        out.append(QVariantMap{{QStringLiteral("id"), e.id},
                               {QStringLiteral("title"), (e.hot ? QStringLiteral("🔥 ") : QString()) + e.title},
                               {QStringLiteral("who"), who},
                               {QStringLiteral("image"), e.image.value_or(QString())}});
    }
    return out;
}

void HubStripNotifier::reload()
{
    // The number is taken even when signed out, so a pending answer goes stale.
    const quint64 generation = ++m_generation;
    auto client = m_client->current();
    // Signed out, the entries already shown stay.
    if (!client)
        return;
    [](QPointer<HubStripNotifier> self, std::shared_ptr<ApiClient> client, quint64 generation) -> QCoro::Task<void> {
        try {
            HubStrip strip = co_await api::hubStrip(client);
            // A stale answer, or one for a destroyed notifier, leaves the strip unchanged.
            if (!self || generation != self->m_generation)
                co_return;
            self->m_feedNew = int(strip.feedNew);
            // Only the first maxEntries entries are kept.
            self->m_entries = strip.items.mid(0, maxEntries);
            emit self->changed();
        } catch (...) {
            // A failed load leaves the strip as it was, silently.
        }
    }(QPointer<HubStripNotifier>(this), client, generation);
}
