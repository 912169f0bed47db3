#pragma once

#include <QtQml/qqmlregistration.h>
#include "api/recipe_api.h"
#include "models/household.h"
#include "models/recipe.h"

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
    // Named in QML, so pages can type their properties; made in C++ only.
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container or its page model")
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

