#pragma once

#include <QtQml/qqmlregistration.h>
#include "client_source.h"
#include "library_query.h"
#include "load.h"

#include <QAbstractListModel>
#include <QObject>
#include <optional>

// The recipe cards of the current list.
class RecipeCardModel : public QAbstractListModel
{
    Q_OBJECT
    // Named in QML, so pages can type their properties; made in C++ only.
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container or its page model")
public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, ImageRole, FavoriteRole, BadgeRole, FactsRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void reset(const QList<Recipe> &recipes);
    void append(const QList<Recipe> &recipes);

private:
    struct Card
    {
        qint64 id;
        QString title, image, badge, facts;
        bool favorite;
    };
    static Card cardFor(const Recipe &r);
    QList<Card> m_cards;
};

// The recipes of the current query, a page at a time: loading, the list, or a failure.
class LibraryNotifier : public QObject
{
    Q_OBJECT
    // Named in QML, so pages can type their properties; made in C++ only.
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container or its page model")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(QString countLabel READ countLabel NOTIFY changed)
    Q_PROPERTY(QString moreError READ moreError NOTIFY changed)
    Q_PROPERTY(RecipeCardModel *cards READ cards CONSTANT)

public:
    static constexpr int pageSize = 100;

    LibraryNotifier(ClientSource *client, LibraryQueryNotifier *query, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    bool failed() const { return m_error.has_value(); }
    QString error() const { return m_error.value_or(QString()); }
    int count() const { return int(m_recipes.size()); }
    int total() const { return int(m_total); }
    bool hasMore() const { return m_recipes.size() < m_total; }
    // "12 recipes" for the summary line; empty while the first page loads.
    QString countLabel() const;
    QString moreError() const { return m_moreError.value_or(QString()); }
    const QList<Recipe> &recipes() const { return m_recipes; }
    RecipeCardModel *cards() { return &m_cards; }

    // Reloads the list and completes when the new list (or failure) is there. A reload of the
    // query already shown keeps its list on screen meanwhile.
    QCoro::Task<void> refresh();
    Q_INVOKABLE void reload();
    // The next page, as the grid nears its end.
    Q_INVOKABLE void loadMore();

signals:
    void changed();
    // The server refused the stored sign-in, with its reason.
    void unauthorized(const QString &reason);

private:
    QCoro::Task<void> load();
    void show(QList<Recipe> recipes, qint64 total);

    ClientSource *m_client;
    LibraryQueryNotifier *m_query;
    Generation m_generation;
    bool m_loading = false;
    bool m_loadingMore = false;
    std::optional<QString> m_error;
    std::optional<QString> m_moreError;
    std::optional<LibraryQuery> m_shownQuery;
    QList<Recipe> m_recipes;
    qint64 m_total = 0;
    int m_page = 1;
    RecipeCardModel m_cards;
};
