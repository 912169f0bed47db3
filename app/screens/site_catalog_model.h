#pragma once

#include "models/recipe_site.h"
#include "screens/page_model.h"

#include <QAbstractItemModel>
#include <QSet>
#include <QVariantList>

class KeyedRows;

// "Recipe sites": the server's catalogue to add from, and the household's own list to edit.
class SiteCatalogModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY changed)
    Q_PROPERTY(QStringList categories READ categories NOTIFY changed)
    Q_PROPERTY(QVariantList catalogRows READ catalogRows NOTIFY catalogRowsChanged)
    // The same rows for the lists: they change row by row, so ticks keep the list's place and focus.
    Q_PROPERTY(QAbstractItemModel *catalogList READ catalogList CONSTANT)
    Q_PROPERTY(QAbstractItemModel *siteList READ siteList CONSTANT)
    Q_PROPERTY(bool catalogLoading READ catalogLoading NOTIFY changed)
    Q_PROPERTY(QString catalogError READ catalogError NOTIFY changed)
    Q_PROPERTY(bool catalogLoaded READ catalogLoaded NOTIFY changed)
    Q_PROPERTY(QString allNoneText READ allNoneText NOTIFY changed)
    Q_PROPERTY(bool allNoneEnabled READ allNoneEnabled NOTIFY changed)
    Q_PROPERTY(QString addText READ addText NOTIFY changed)
    Q_PROPERTY(int chosenCount READ chosenCount NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QVariantList siteRows READ siteRows NOTIFY siteRowsChanged)
    Q_PROPERTY(int siteCount READ siteCount NOTIFY changed)
    Q_PROPERTY(bool sitesLoading READ sitesLoading NOTIFY changed)
    Q_PROPERTY(QString sitesError READ sitesError NOTIFY changed)

public:
    explicit SiteCatalogModel(QObject *parent = nullptr);

    QString search() const { return m_search; }
    void setSearch(const QString &text);
    QString category() const { return m_category; }
    void setCategory(const QString &category);
    QStringList categories() const;
    QVariantList catalogRows() const { return m_catalogRows; }
    bool catalogLoading() const;
    QString catalogError() const;
    bool catalogLoaded() const;
    QString allNoneText() const;
    bool allNoneEnabled() const;
    QString addText() const;
    int chosenCount() const { return int(m_chosen.size()); }
    bool busy() const { return m_busy; }
    QVariantList siteRows() const { return m_siteRows; }
    QAbstractItemModel *catalogList() const;
    QAbstractItemModel *siteList() const;
    int siteCount() const;
    bool sitesLoading() const;
    QString sitesError() const;

    // The catalogue entries that pass a search text and a category ("" for all).
    static QList<CatalogSite> filtered(const QList<CatalogSite> &catalog, const QString &search, const QString &category);
    // "Added 2 sites (1 already there)."
    static QString addedMessage(qint64 added, qint64 skipped);

    Q_INVOKABLE void toggle(const QString &url);
    Q_INVOKABLE void allNone();
    Q_INVOKABLE void addChosen();
    Q_INVOKABLE void retryCatalog();
    // id 0: a new site.
    Q_INVOKABLE void saveSite(qint64 id, const QString &name, const QString &url, const QString &searchUrl,
                              const QString &tag);
    Q_INVOKABLE void removeSite(qint64 id);
    Q_INVOKABLE void openSite(const QString &url);

signals:
    void changed();
    // Only when the rows themselves differ, so that the lists keep their place and focus.
    void catalogRowsChanged();
    void siteRowsChanged();

protected:
    void connectHolders() override;

private:
    void refreshRows();
    QList<CatalogSite> notAddedFiltered() const;
    void showError(const std::exception &e);

    QString m_search;
    QString m_category;
    QSet<QString> m_chosen;
    bool m_busy = false;
    QVariantList m_catalogRows;
    QVariantList m_siteRows;
    KeyedRows *m_catalogList;
    KeyedRows *m_siteList;
};
