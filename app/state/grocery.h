#pragma once

#include <QtQml/qqmlregistration.h>
#include "client_source.h"
#include "load.h"
#include "models/grocery.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class PreferenceStore;

// The household's shared grocery list, as every page sees it. Adds take the server's list from
// their answer; ticks and removals show at once and are taken back when the server refuses them.
class GroceryNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int unchecked READ unchecked NOTIFY changed)
    Q_PROPERTY(int ticked READ ticked NOTIFY changed)
    // Sale suggestions shown on the list; read once from the preferences, then held here.
    Q_PROPERTY(bool salesBanner READ salesBanner WRITE setSalesBanner NOTIFY salesBannerChanged)

public:
    static inline const QString salesBannerKey = QStringLiteral("grocery_sales_banner");

    GroceryNotifier(ClientSource *client, std::shared_ptr<PreferenceStore> prefs, QObject *parent = nullptr);

    const GroceryList &list() const { return m_state.value; }
    std::optional<GroceryItem> item(qint64 id) const;
    bool loading() const { return m_state.loading; }
    bool loaded() const { return m_loaded; }
    bool failed() const { return m_state.error.has_value() && !m_loaded; }
    QString error() const { return m_state.error.value_or(QString()); }
    int count() const { return m_state.value.count(); }
    int unchecked() const { return m_state.value.unchecked(); }
    int ticked() const { return count() - unchecked(); }

    Q_INVOKABLE void reload();
    // Reloads and waits; a failure is raised (the list shown stays as it was).
    QCoro::Task<void> refresh();

    // None without a client.
    QCoro::Task<std::optional<GroceryAddResult>> addPlan(QString from, QString to, bool confirm = false);
    QCoro::Task<std::optional<GroceryAddResult>> addRecipe(qint64 recipeId, double factor, bool confirm = false);
    QCoro::Task<std::optional<GroceryAddResult>> addText(QString text, bool confirm = false);
    QCoro::Task<void> toggle(qint64 id);
    QCoro::Task<void> updateText(qint64 id, QString text);
    QCoro::Task<void> setCategory(qint64 id, QString category);
    QCoro::Task<void> remove(qint64 id);
    QCoro::Task<qint64> clear(bool all);
    void replace(const GroceryList &list);

    bool salesBanner();
    void setSalesBanner(bool on);

    std::shared_ptr<ApiClient> client() const { return m_client->current(); }

signals:
    void changed();
    void salesBannerChanged();

private:
    QCoro::Task<std::optional<GroceryAddResult>> take(QCoro::Task<GroceryAddResult> call);
    void setList(const GroceryList &list);
    // Sends a change already shown on the list; when it fails, takeBack() undoes it on the list
    // and the failure goes on to the caller.
    QCoro::Task<void> sendShown(std::function<QCoro::Task<void>()> send, std::function<void()> takeBack);
    // Inside a catch block: reloads when the failure says the line no longer exists.
    void reloadIfGone();
    // Changes under way: a load that raced one of them would show a list from before it.
    void beginChange() { ++m_inFlight; ++m_changes; }
    void endChange();

    ClientSource *m_client;
    std::shared_ptr<PreferenceStore> m_prefs;
    Generation m_generation;
    LoadState<GroceryList> m_state;
    bool m_loaded = false;
    int m_inFlight = 0;
    quint64 m_changes = 0;
    bool m_reloadWanted = false;
    std::optional<bool> m_salesBanner;
};
