#pragma once

#include "models/recipe_site.h"
#include "screens/page_model.h"

#include <QHash>
#include <QSet>
#include <QVariantList>

// "Search your sites": one query against every searchable site of the household at once, the
// answers side by side as they arrive.
class WebSearchModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(bool searched READ searched NOTIFY changed)
    Q_PROPERTY(bool hasSearchable READ hasSearchable NOTIFY changed)
    Q_PROPERTY(bool sitesLoading READ sitesLoading NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)

public:
    explicit WebSearchModel(QObject *parent = nullptr);

    QString query() const { return m_query; }
    bool searched() const { return m_searched; }
    bool hasSearchable() const { return !searchable().isEmpty(); }
    bool sitesLoading() const;
    QVariantList chips() const;
    QVariantList sections() const;

    Q_INVOKABLE void run(const QString &text);
    Q_INVOKABLE void toggleSite(qint64 id);
    Q_INVOKABLE void openResult(const QString &url);
    Q_INVOKABLE void openSite(qint64 id);

signals:
    void changed();
    // Only when a search puts its text in the box: the box must not lose what is being typed.
    void queryChanged();
    // The search box gives up the keyboard when a search starts.
    void searchStarted();

protected:
    void connectHolders() override;

private:
    struct Hit
    {
        RecipeSite site;
        std::optional<QList<WebResult>> results;
        std::optional<QString> error;
    };
    QList<RecipeSite> searchable() const;

    QString m_query;
    bool m_searched = false;
    QList<qint64> m_order;
    QHash<qint64, Hit> m_hits;
    QSet<qint64> m_off;
    quint64 m_generation = 0;
};
