#pragma once

#include "models/grocery.h"
#include "screens/page_model.h"

#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

// Taking the grocery list elsewhere: which services the server offers, the store searches one
// line at a time, Instacart's pre-filled list, the plain-text copy, and the cost estimate.
class ShoppingServices : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool kroger READ kroger NOTIFY providersChanged)
    Q_PROPERTY(bool instacart READ instacart NOTIFY providersChanged)
    // [{name, home}] of the stores searched item by item.
    Q_PROPERTY(QVariantList stores READ stores CONSTANT)
    // [{id, label, name}] of the unticked lines, in list order.
    Q_PROPERTY(QVariantList openLines READ openLines NOTIFY linesChanged)
    Q_PROPERTY(bool costBusy READ costBusy NOTIFY costChanged)
    Q_PROPERTY(QString costTitle READ costTitle NOTIFY costChanged)
    Q_PROPERTY(QString costSummary READ costSummary NOTIFY costChanged)
    // [{label, price}] of the estimate's lines.
    Q_PROPERTY(QVariantList costLines READ costLines NOTIFY costChanged)

public:
    struct Store
    {
        const char *name;
        const char *host;
        const char *search; // "%s" stands for the URL-encoded item name
        const char *home;
    };
    static const QList<Store> &storeTable();
    // The store's search address for one item name.
    static QUrl searchUrl(int store, const QString &itemName);
    static QUrl homeUrl(int store);
    // "• 2 lb chicken thighs" per unticked line.
    static QString copyText(const GroceryList &list);

    // How often the cheap estimate is asked again before the full one, and the wait between.
    static constexpr int cachedAsks = 5;
    static inline std::chrono::milliseconds cachedWait{2000};

    using PageModel::PageModel;

    bool kroger() const { return m_kroger; }
    bool instacart() const { return m_instacart; }
    QVariantList stores() const;
    QVariantList openLines() const;
    bool costBusy() const { return m_costBusy; }
    QString costTitle() const { return m_cost ? m_cost->title() : QString(); }
    QString costSummary() const { return m_cost ? m_cost->summary() : QString(); }
    QVariantList costLines() const;

    // Asks which services there are, then providersReady() (a failure counts as none).
    Q_INVOKABLE void loadProviders();
    Q_INVOKABLE void copyList();
    Q_INVOKABLE void searchAt(int store, const QString &itemName);
    Q_INVOKABLE void openStore(int store);
    Q_INVOKABLE void toInstacart();
    // The cost flow: costChanged while it runs, costReady() when there is an estimate to show.
    Q_INVOKABLE void estimateCost();

signals:
    void providersChanged();
    void providersReady();
    void linesChanged();
    void costChanged();
    void costReady();

protected:
    void connectHolders() override;

private:
    void open(const QUrl &url);

    bool m_kroger = false;
    bool m_instacart = false;
    bool m_costBusy = false;
    std::optional<GroceryCost> m_cost;
};
