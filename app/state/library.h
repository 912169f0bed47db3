#pragma once

#include "api/hub_api.h"
#include "api/household_api.h"
#include "api/recipe_api.h"
#include "client_source.h"
#include "core/platform.h"
#include "models/household.h"
#include "models/hub.h"
#include "models/recipe.h"

#include <QAbstractListModel>
#include <QHash>
#include <QObject>
#include <optional>

struct LibraryQuery
{
    QString q;
    std::optional<QString> tag;
    bool favorite = false;
    QString sort = QStringLiteral("updated");
    std::optional<qint64> collectionId;
    QString ingredients;
    int maxMin = 0;
    bool pantry = false;
    double minRating = 0;
    std::optional<QString> course;

    bool hasAdvanced() const
    {
        return collectionId || !ingredients.isEmpty() || maxMin > 0 || pantry || minRating > 0 || course;
    }
    bool isFiltered() const { return !q.isEmpty() || tag || favorite || hasAdvanced(); }
    bool operator==(const LibraryQuery &) const = default;

    // What listRecipes is asked for this query.
    api::RecipeListParams listParams() const;
};

// The sort keys in menu order with their labels.
const QList<QPair<QString, QString>> &librarySortLabels();
// "with rice · ≤ 30 min · uses what I have"; cookbook, course and rating do not show.
QString filterSummary(const LibraryQuery &q);
// The dark label on a recipe card, or "" for none.
QString recipeCardBadge(const Recipe &r);
// The facts line under a card's title.
QString recipeCardFacts(const Recipe &r);
// The "new in your household" card's title and subtitle.
QString activityCardTitle(int count);
QString activityCardSubtitle(const ActivityEvent &first);

class LibraryQueryNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString q READ q NOTIFY changed)
    Q_PROPERTY(QString tag READ tag NOTIFY changed)
    Q_PROPERTY(bool favorite READ favorite NOTIFY changed)
    Q_PROPERTY(QString sort READ sort NOTIFY changed)
    Q_PROPERTY(qint64 collectionId READ collectionId NOTIFY changed)
    Q_PROPERTY(bool hasCollection READ hasCollection NOTIFY changed)
    Q_PROPERTY(QString ingredients READ ingredients NOTIFY changed)
    Q_PROPERTY(int maxMin READ maxMin NOTIFY changed)
    Q_PROPERTY(bool pantry READ pantry NOTIFY changed)
    Q_PROPERTY(double minRating READ minRating NOTIFY changed)
    Q_PROPERTY(QString course READ course NOTIFY changed)
    Q_PROPERTY(bool hasAdvanced READ hasAdvanced NOTIFY changed)
    Q_PROPERTY(bool isFiltered READ isFiltered NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)

public:
    using QObject::QObject;
    const LibraryQuery &state() const { return m_state; }

    QString q() const { return m_state.q; }
    QString tag() const { return m_state.tag.value_or(QString()); }
    bool favorite() const { return m_state.favorite; }
    QString sort() const { return m_state.sort; }
    qint64 collectionId() const { return m_state.collectionId.value_or(0); }
    bool hasCollection() const { return m_state.collectionId.has_value(); }
    QString ingredients() const { return m_state.ingredients; }
    int maxMin() const { return m_state.maxMin; }
    bool pantry() const { return m_state.pantry; }
    double minRating() const { return m_state.minRating; }
    QString course() const { return m_state.course.value_or(QString()); }
    bool hasAdvanced() const { return m_state.hasAdvanced(); }
    bool isFiltered() const { return m_state.isFiltered(); }
    QString summary() const { return filterSummary(m_state); }

    Q_INVOKABLE void setQuery(const QString &text);
    void setTag(std::optional<QString> tag);
    void setCollection(std::optional<qint64> id);
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void setSort(const QString &key);
    void setFilters(const QString &ingredients, int maxMin, bool pantry, std::optional<qint64> collectionId,
                    double minRating, std::optional<QString> course);
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE void clear();

    // QML forms: an empty tag, 0 cookbook or empty course clear the field.
    Q_INVOKABLE void setTagText(const QString &tag);
    Q_INVOKABLE void setCollectionId(qint64 id);
    Q_INVOKABLE void applyFilters(const QString &ingredients, int maxMin, bool pantry, qint64 collectionId,
                                  double minRating, const QString &course);

signals:
    void changed();

private:
    void publish(LibraryQuery q);
    LibraryQuery m_state;
};

// The recipe cards of the current list.
class RecipeCardModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, ImageRole, FavoriteRole, BadgeRole, FactsRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void reset(const QList<Recipe> &recipes);

private:
    struct Card
    {
        qint64 id;
        QString title, image, badge, facts;
        bool favorite;
    };
    QList<Card> m_cards;
};

// The recipes of the current query: loading, the list, or a failure.
class LibraryNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(RecipeCardModel *cards READ cards CONSTANT)

public:
    LibraryNotifier(ClientSource *client, LibraryQueryNotifier *query, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool failed() const { return m_error.has_value(); }
    QString error() const { return m_error.value_or(QString()); }
    int count() const { return int(m_recipes.size()); }
    const QList<Recipe> &recipes() const { return m_recipes; }
    RecipeCardModel *cards() { return &m_cards; }

    // Drops the list, reloads it and completes when the new list (or failure) is there.
    QCoro::Task<void> refresh();
    Q_INVOKABLE void reload();

signals:
    void changed();

private:
    QCoro::Task<void> load();

    ClientSource *m_client;
    LibraryQueryNotifier *m_query;
    quint64 m_generation = 0;
    bool m_loading = false;
    std::optional<QString> m_error;
    QList<Recipe> m_recipes;
    RecipeCardModel m_cards;
};

// A list loaded from the server with a loading and a failed state; silent for callers that say so.
template<typename T>
struct LoadState
{
    bool loading = false;
    std::optional<QString> error;
    QList<T> items;
};

class TagListNotifier : public QObject
{
    Q_OBJECT
public:
    TagListNotifier(ClientSource *client, QObject *parent = nullptr);
    const QList<TagCount> &tags() const { return m_state.items; }
    Q_INVOKABLE void reload();
signals:
    void changed();

private:
    ClientSource *m_client;
    quint64 m_generation = 0;
    LoadState<TagCount> m_state;
};

class CookbookListNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    CookbookListNotifier(ClientSource *client, QObject *parent = nullptr);
    const QList<Collection> &cookbooks() const { return m_state.items; }
    std::optional<Collection> find(qint64 id) const;
    bool loading() const { return m_state.loading; }
    bool failed() const { return m_state.error.has_value(); }
    QString error() const { return m_state.error.value_or(QString()); }
    int count() const { return int(m_state.items.size()); }
    Q_INVOKABLE void reload();
    // Completes when the reload started now has finished.
    QCoro::Task<void> reloadAndWait();
signals:
    void changed();

private:
    ClientSource *m_client;
    quint64 m_generation = 0;
    LoadState<Collection> m_state;
};

// Single recipes by id, loaded on demand and reloaded when invalidated.
class RecipeByIdNotifier : public QObject
{
    Q_OBJECT
public:
    RecipeByIdNotifier(ClientSource *client, QObject *parent = nullptr);
    QCoro::Task<Recipe> recipe(qint64 id);
    std::optional<Recipe> cached(qint64 id) const;
    void invalidate(qint64 id);
    void invalidateAll();
signals:
    void recipeChanged(qint64 id);

private:
    ClientSource *m_client;
    QHash<qint64, Recipe> m_cache;
};

// Other members' events since the user last looked.
class NewActivityNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
public:
    static constexpr int limit = 20;
    static inline const QString seenKey = QStringLiteral("activity_seen_at");

    NewActivityNotifier(ClientSource *client, std::shared_ptr<PreferenceStore> prefs, QObject *parent = nullptr);
    const ActivityFeed &feed() const { return m_feed; }
    int count() const { return int(m_feed.events.size()); }
    QString title() const;
    QString subtitle() const;
    Q_INVOKABLE void reload();
    // Stores the answer's "now" as seen (when not empty) and reloads.
    Q_INVOKABLE void markSeen();
signals:
    void changed();

private:
    ClientSource *m_client;
    std::shared_ptr<PreferenceStore> m_prefs;
    quint64 m_generation = 0;
    ActivityFeed m_feed;
};

// The hub strip above the grid, and the hub's count of new feed items.
class HubStripNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hidden READ hidden NOTIFY changed)
    Q_PROPERTY(int feedNew READ feedNew NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
public:
    static constexpr int maxEntries = 10;
    static inline const QString hiddenKey = QStringLiteral("hub_strip_collapsed");

    HubStripNotifier(ClientSource *client, std::shared_ptr<PreferenceStore> prefs, QObject *parent = nullptr);
    bool hidden() const;
    int feedNew() const { return m_feedNew; }
    int count() const { return int(m_entries.size()); }
    bool showing() const { return !m_entries.isEmpty() && !hidden(); }
    const QList<HubEntry> &entries() const { return m_entries; }
    Q_INVOKABLE QVariantList cards() const;

    Q_INVOKABLE void setHidden(bool hidden);
    Q_INVOKABLE void reload();
    // The hub's feed has been seen.
    void resetFeedNew();
signals:
    void changed();

private:
    ClientSource *m_client;
    std::shared_ptr<PreferenceStore> m_prefs;
    mutable std::optional<bool> m_hidden;
    int m_feedNew = 0;
    quint64 m_generation = 0;
    QList<HubEntry> m_entries;
};
