/*
 * Backs the library page: a debounced search field, the chip row's list model, and texts and
 * choice lists built from the app's library query, tags, cookbooks, hub strip and library
 * notifiers. connectHolders() wires those notifiers to chipsChanged and textsChanged, and each
 * chipsChanged rebuilds the chip model from chipList(). Taps and menu keys go to the query
 * notifier or the router. Most methods check m_app first and give an empty or default value when
 * it is null.
 */
#include "library_screen_model.h"

#include "app.h"
#include "util/labels.h"

#include <QUrl>

LibraryScreenModel::LibraryScreenModel(QObject *parent) : PageModel(parent)
{
    // Each keystroke restarts this single-shot timer, so typing "rice" quickly sends one
    // setQuery("rice") 350 ms after the last key, with the text trimmed.
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(searchPauseMs);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] {
        if (m_app)
            m_app->libraryQuery()->setQuery(m_searchText.trimmed());
    });
}

void LibraryScreenModel::connectHolders()
{
    // The chips' selection and the texts both depend on the query, so every query change refreshes
    // both.
    auto chipsAndTexts = [this] {
        emit chipsChanged();
        emit textsChanged();
    };
    connect(m_app->libraryQuery(), &LibraryQueryNotifier::changed, this, chipsAndTexts);
    // The field always shows the query's text, whoever changed the query, unless the user is
    // in the middle of typing a new one.
    auto followQuery = [this] {
        const QString q = m_app->libraryQuery()->q();
        // A running timer means the user's newer text is still waiting to be sent; comparing the
        // trimmed text keeps "rice " from being cut back to "rice" mid-typing.
        if (m_searchTimer.isActive() || m_searchText.trimmed() == q)
            return;
        m_searchText = q;
        emit searchTextChanged();
    };
    connect(m_app->libraryQuery(), &LibraryQueryNotifier::changed, this, followQuery);
    // Run once so the field starts out showing whatever query is already set.
    followQuery();
    // Connected before the first emit below, so that emit already fills the chip model.
    connect(this, &LibraryScreenModel::chipsChanged, this, [this] { m_chips.reset(chipList()); });
    connect(m_app->tags(), &TagListNotifier::changed, this, &LibraryScreenModel::chipsChanged);
    connect(m_app->cookbooks(), &CookbookListNotifier::changed, this, &LibraryScreenModel::chipsChanged);
    connect(m_app->hubStrip(), &HubStripNotifier::changed, this, &LibraryScreenModel::textsChanged);
    connect(m_app->library(), &LibraryNotifier::changed, this, &LibraryScreenModel::textsChanged);
    // The hub strip and the activity card load with the page.
    m_app->newActivity();
    emit chipsChanged();
    emit textsChanged();
}

QVariant ChipListModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes that are invalid, from another model, have a parent, or whose row is past
    // rowCount, so at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariantMap c = m_chips.at(index.row()).toMap();
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole: return c.value(QStringLiteral("label"));
    case SelectedRole: return c.value(QStringLiteral("selected"));
    case KindRole: return c.value(QStringLiteral("kind"));
    default: return {};
    }
}

QHash<int, QByteArray> ChipListModel::roleNames() const
{
    return {{LabelRole, "label"}, {SelectedRole, "selected"}, {KindRole, "kind"}};
}

void ChipListModel::reset(const QVariantList &chips)
{
    // Same chips, other choices: change the rows in place so the row keeps its scroll position.
    if (chips.size() == m_chips.size()) {
        m_chips = chips;
        if (!m_chips.isEmpty())
            emit dataChanged(index(0), index(int(m_chips.size()) - 1));
        return;
    }
    beginResetModel();
    m_chips = chips;
    endResetModel();
}

LibraryScreenModel::View LibraryScreenModel::view() const
{
    if (!m_app)
        return Loading;
    const auto *list = m_app->library();
    return pageView<View>(list->count() > 0, list->loading(), list->failed());
}

QVariantList LibraryScreenModel::chipList() const
{
    QVariantList out;
    if (!m_app)
        return out;
    const LibraryQuery &q = m_app->libraryQuery()->state();
    auto chip = [](const QString &kind, const QString &label, bool selected, const QVariant &value) {
        return QVariantMap{{QStringLiteral("kind"), kind},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("selected"), selected},
                           {QStringLiteral("value"), value}};
    };
    // "All" is chosen only when no favourite, tag or cookbook filter is set; the search text does
    // not count.
    out << chip(QStringLiteral("all"), QStringLiteral("All"), !q.favorite && !q.tag && !q.collectionId, {});
    out << chip(QStringLiteral("favorite"), QStringLiteral("♥ Favorites"), q.favorite, {});
    for (const Collection &c : m_app->cookbooks()->cookbooks())
        out << chip(QStringLiteral("cookbook"), QStringLiteral("📖 ") + c.name, q.collectionId == c.id, c.id);
    for (const TagCount &t : m_app->tags()->tags())
        out << chip(QStringLiteral("tag"), QStringLiteral("#%1 %2").arg(t.name).arg(t.count), q.tag == t.name, t.name);
    return out;
}

void LibraryScreenModel::tapChip(int index)
{
    if (!m_app)
        return;
    // The index is checked against a fresh chipList(), built in the same order the chip row shows.
    const QVariantList all = chipList();
    if (index < 0 || index >= all.size())
        return;
    const QVariantMap c = all.at(index).toMap();
    const QString kind = c.value(QStringLiteral("kind")).toString();
    const bool selected = c.value(QStringLiteral("selected")).toBool();
    LibraryQueryNotifier *q = m_app->libraryQuery();
    // Cookbook and tag chips act as toggles: a selected one passes nullopt, clearing that filter,
    // and an unselected one passes its value.
    if (kind == QLatin1String("all"))
        q->clear();
    else if (kind == QLatin1String("favorite"))
        q->toggleFavorite();
    else if (kind == QLatin1String("cookbook"))
        q->setCollection(selected ? std::nullopt : std::optional<qint64>(c.value(QStringLiteral("value")).toLongLong()));
    else if (kind == QLatin1String("tag"))
        q->setTag(selected ? std::nullopt : std::optional<QString>(c.value(QStringLiteral("value")).toString()));
}

QVariantList LibraryScreenModel::sortOptions() const
{
    QVariantList out;
    for (const auto &[key, label] : librarySortLabels())
        out << QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("label"), label}};
    return out;
}

QVariantList LibraryScreenModel::courseOptions() const
{
    QVariantList out;
    for (const auto &[key, label] : courseLabels())
        out << QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("label"), label}};
    return out;
}

QVariantList LibraryScreenModel::cookbookOptions() const
{
    // "Any" holds slot 0 with id 0, so the cookbook at position i in the list sits at i + 1, which
    // cookbookIndex() relies on.
    QVariantList out{QVariantMap{{QStringLiteral("id"), 0}, {QStringLiteral("label"), QStringLiteral("Any")}}};
    if (!m_app)
        return out;
    for (const Collection &c : m_app->cookbooks()->cookbooks())
        out << QVariantMap{{QStringLiteral("id"), c.id},
                           {QStringLiteral("label"), QStringLiteral("📖 %1 (%2)").arg(c.name).arg(c.count)}};
    return out;
}

int LibraryScreenModel::sortIndex(const QString &key) const
{
    const auto &labels = librarySortLabels();
    for (int i = 0; i < labels.size(); ++i)
        if (labels[i].first == key)
            return i;
    // An unknown key falls back to the first sort option.
    return 0;
}

int LibraryScreenModel::cookbookIndex(qint64 id) const
{
    // An id of 0 or less means no cookbook and maps to "Any".
    if (!m_app || id <= 0)
        return 0;
    const auto &books = m_app->cookbooks()->cookbooks();
    for (int i = 0; i < books.size(); ++i)
        if (books[i].id == id)
            return i + 1;
    return 0;
}

QString LibraryScreenModel::summaryLine() const
{
    if (!m_app)
        return {};
    QStringList parts{m_app->libraryQuery()->summary(), m_app->library()->countLabel()};
    // Empty parts are dropped so no lone separator shows: an empty summary with "12 recipes" gives
    // just "12 recipes".
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

QString LibraryScreenModel::emptyTitle() const
{
    const bool filtered = m_app && m_app->libraryQuery()->isFiltered();
    return filtered ? QStringLiteral("No recipes match.") : QStringLiteral("Your library is empty");
}

QString LibraryScreenModel::emptyText() const
{
    const bool filtered = m_app && m_app->libraryQuery()->isFiltered();
    return filtered ? QStringLiteral("Try a different search or filter.")
                    : QStringLiteral("Tap “Add recipe” and paste a link to get started.");
}

// The import button is offered only when no filter is active, matching the unfiltered empty texts.
bool LibraryScreenModel::showImportButton() const { return !(m_app && m_app->libraryQuery()->isFiltered()); }

QString LibraryScreenModel::searchSitesLabel() const
{
    const QString q = m_app ? m_app->libraryQuery()->q() : QString();
    // With no query there is no label, so the page has nothing to show for searching sites.
    return q.isEmpty() ? QString() : QStringLiteral("Search your sites for “%1”").arg(q);
}

QString LibraryScreenModel::hubBadge() const
{
    const int n = m_app ? m_app->hubStrip()->feedNew() : 0;
    return n > 0 ? QString::number(n) : QString();
}

QString LibraryScreenModel::hubStripNewText() const
{
    const int n = m_app ? m_app->hubStrip()->feedNew() : 0;
    return n >= 1 ? QStringLiteral("%1 new").arg(n) : QString();
}

QString LibraryScreenModel::hubMenuLabel() const
{
    const bool hidden = m_app && m_app->hubStrip()->hidden();
    return hidden ? QStringLiteral("Show the 'From the Hub' strip") : QStringLiteral("Hide the 'From the Hub' strip");
}

void LibraryScreenModel::searchEdited(const QString &text)
{
    // The field shows the text at once while the query waits for the pause.
    m_searchText = text;
    emit searchTextChanged();
    m_searchTimer.start();
}

void LibraryScreenModel::clearSearch()
{
    // Stopping the timer keeps a pending keystroke from sending the old text after the clear.
    m_searchTimer.stop();
    m_searchText.clear();
    emit searchTextChanged();
    if (m_app)
        m_app->libraryQuery()->setQuery(QString());
}

void LibraryScreenModel::refresh()
{
    // m_refreshing stops a second refresh from starting while one is running.
    if (!m_app || m_refreshing)
        return;
    m_refreshing = true;
    emit refreshingChanged();
    // Everything the page shows comes again.
    m_app->newActivity()->reload();
    m_app->cookbooks()->reload();
    m_app->tags()->reload();
    m_app->hubStrip()->reload();
    // Both pointers are guarded, because the page or the app state may be gone by the time the
    // refresh returns.
    [](QPointer<LibraryScreenModel> self, QPointer<AppState> app) -> QCoro::Task<void> {
        try {
            if (app)
                co_await app->library()->refresh();
        } catch (...) {
            // The list shows its own failure.
        }
        // Reached after success or a caught failure, so refreshing is always cleared while the
        // page exists.
        if (self) {
            self->m_refreshing = false;
            emit self->refreshingChanged();
        }
    }(QPointer<LibraryScreenModel>(this), m_app);
}

void LibraryScreenModel::openRecipe(qint64 id)
{
    if (m_app)
        m_app->router()->push(QStringLiteral("/recipe/%1").arg(id));
}

void LibraryScreenModel::openHubEntry(qint64 id)
{
    if (m_app)
        m_app->router()->push(QStringLiteral("/hub/recipe/%1").arg(id));
}

void LibraryScreenModel::searchSites()
{
    if (!m_app)
        return;
    const QString q = m_app->libraryQuery()->q();
    // The query is percent-encoded for the route: "mac & cheese" becomes "mac%20%26%20cheese".
    m_app->router()->push(QStringLiteral("/search?q=") + QString::fromUtf8(QUrl::toPercentEncoding(q)));
}

void LibraryScreenModel::menuAction(const QString &key)
{
    if (!m_app)
        return;
    Router *router = m_app->router();
    if (key == QLatin1String("search"))
        router->push(QStringLiteral("/search"));
    else if (key == QLatin1String("import"))
        router->push(QStringLiteral("/import"));
    else if (key == QLatin1String("hub"))
        router->push(QStringLiteral("/hub"));
    else if (key == QLatin1String("toggleHubStrip"))
        m_app->hubStrip()->setHidden(!m_app->hubStrip()->hidden());
    else if (key == QLatin1String("pantry"))
        router->go(QStringLiteral("/pantry"));
    else if (key == QLatin1String("useItUp"))
        router->push(QStringLiteral("/use-it-up"));
    else if (key == QLatin1String("duplicates"))
        router->push(QStringLiteral("/duplicates"));
    else if (key == QLatin1String("fixQueue"))
        router->push(QStringLiteral("/fix-queue"));
    else if (key == QLatin1String("settings"))
        router->push(QStringLiteral("/settings"));
    else if (key == QLatin1String("add"))
        router->push(QStringLiteral("/add"));
}

void LibraryScreenModel::hideHubStrip()
{
    if (!m_app)
        return;
    m_app->hubStrip()->setHidden(true);
    m_app->toasts()->show(QStringLiteral("Hub strip hidden — bring it back any time from the ⋮ menu."));
}

void LibraryScreenModel::seeActivity()
{
    if (!m_app)
        return;
    // The activity is marked seen before leaving for the household settings.
    m_app->newActivity()->markSeen();
    m_app->router()->push(QStringLiteral("/settings/household"));
}
