#pragma once

#include "models/hub.h"
#include "screens/page_model.h"

#include <QAbstractItemModel>
#include <QVariantList>
#include <qcoro/qcorotask.h>

class ApiClient;
class KeyedRows;

// One share line per entry, for HubEntryRow: key, id, handle, title, line and route.
QVariantList hubEntryRows(const QList<HubEntry> &entries);

// "Recipe hub": searching the shares, the feed of followed cooks and the user's own shares and
// handle. Each tab loads when it is first shown and keeps what it has while the page is open.
class HubScreenModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    // The search box, with its own signal so that typing is never overwritten.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool popular READ popular WRITE setPopular NOTIFY searchChanged)
    Q_PROPERTY(bool pantry READ pantry WRITE setPantry NOTIFY searchChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchChanged)
    Q_PROPERTY(View searchView READ searchView NOTIFY searchChanged)
    Q_PROPERTY(QString searchError READ searchError NOTIFY searchChanged)
    Q_PROPERTY(QAbstractItemModel *searchResults READ searchResults CONSTANT)
    Q_PROPERTY(bool feedLoading READ feedLoading NOTIFY feedChanged)
    Q_PROPERTY(View feedView READ feedView NOTIFY feedChanged)
    Q_PROPERTY(QString feedError READ feedError NOTIFY feedChanged)
    Q_PROPERTY(QAbstractItemModel *feedResults READ feedResults CONSTANT)
    Q_PROPERTY(bool mineLoading READ mineLoading NOTIFY mineChanged)
    Q_PROPERTY(View mineView READ mineView NOTIFY mineChanged)
    Q_PROPERTY(QString mineError READ mineError NOTIFY mineChanged)
    Q_PROPERTY(QString handle READ handle NOTIFY mineChanged)
    Q_PROPERTY(QString appearAs READ appearAs NOTIFY mineChanged)
    Q_PROPERTY(QString statsLine READ statsLine NOTIFY mineChanged)
    Q_PROPERTY(QString renameStart READ renameStart NOTIFY mineChanged)
    Q_PROPERTY(QAbstractItemModel *mineShares READ mineShares CONSTANT)
    // handle and route of each cook the user follows.
    Q_PROPERTY(QVariantList subscriptions READ subscriptions NOTIFY mineChanged)

public:
    enum View { Loading, Failed, Empty, List };
    Q_ENUM(View)
    enum Tab { SearchTab, FeedTab, MineTab };
    Q_ENUM(Tab)

    explicit HubScreenModel(QObject *parent = nullptr);

    int tab() const { return m_tab; }
    // Showing a tab for the first time loads it.
    void setTab(int tab);

    QString query() const { return m_query; }
    void setQuery(const QString &text);
    bool popular() const { return m_popular; }
    // A change of sort or filter searches again at once.
    void setPopular(bool popular);
    bool pantry() const { return m_pantry; }
    void setPantry(bool pantry);
    bool searching() const { return m_search.loading; }
    View searchView() const { return viewOf(m_search, m_searchCount); }
    QString searchError() const { return m_search.error; }
    QAbstractItemModel *searchResults() const;

    bool feedLoading() const { return m_feed.loading; }
    View feedView() const { return viewOf(m_feed, m_feedCount); }
    QString feedError() const { return m_feed.error; }
    QAbstractItemModel *feedResults() const;

    bool mineLoading() const { return m_mine.loading; }
    View mineView() const { return viewOf(m_mine, m_page.recipes.size()); }
    QString mineError() const { return m_mine.error; }
    QString handle() const { return m_page.handle; }
    QString appearAs() const { return QStringLiteral("You appear as ") + m_page.handle; }
    QString statsLine() const { return m_page.statsLine(); }
    // What the rename box starts with: empty for the server's made-up "user…" handles.
    QString renameStart() const;
    QAbstractItemModel *mineShares() const;
    QVariantList subscriptions() const;

    // Runs the search with the box's text.
    Q_INVOKABLE void search();
    // Loads the tab shown again.
    Q_INVOKABLE void reload();
    // Nothing happens for a handle that is only spaces; the server judges the rest.
    Q_INVOKABLE void rename(const QString &handle);
    Q_INVOKABLE void unsubscribe(const QString &handle);

    // For tests: the mine tab's page as loaded.
    const HubUserPage &minePage() const { return m_page; }

signals:
    void tabChanged();
    void queryChanged();
    void searchChanged();
    void feedChanged();
    void mineChanged();

protected:
    void connectHolders() override;

public:
    // One tab's load: the newest request wins, an answer once seen stays until replaced.
    struct Load
    {
        quint64 generation = 0;
        bool started = false;
        bool loading = false;
        bool answered = false;
        QString error;
    };

private:
    static View viewOf(const Load &load, qsizetype count);
    void loadTab(int tab);
    void loadFeed();
    void loadMine();
    template<typename T>
    void run(Load HubScreenModel::*load, void (HubScreenModel::*changedSignal)(), QCoro::Task<T> task,
             void (HubScreenModel::*apply)(T));
    void showResults(QList<HubEntry> entries);
    void showFeed(QList<HubEntry> entries);
    void showMine(HubUserPage page);

    int m_tab = SearchTab;
    QString m_query;
    bool m_popular = false;
    bool m_pantry = false;
    Load m_search;
    Load m_feed;
    Load m_mine;
    qsizetype m_searchCount = 0;
    qsizetype m_feedCount = 0;
    HubUserPage m_page;
    KeyedRows *m_searchRows;
    KeyedRows *m_feedRows;
    KeyedRows *m_mineRows;
};
