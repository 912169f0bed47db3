/*
 * Declares PantryNotifier, the QML-facing holder of the pantry list. Every property reads from one
 * LoadState plus a loaded flag, and all of them notify through the single changed() signal. The
 * asynchronous changes return tasks for callers to await. reload() is the invokable
 * fire-and-forget form of refresh().
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include "client_source.h"
#include "load.h"
#include "models/pantry.h"

#include <QObject>

class GroceryNotifier;

// What the household has at home. The grocery list reloads after changes that can change
// which of its lines the pantry already has.
class PantryNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    PantryNotifier(ClientSource *client, GroceryNotifier *grocery, QObject *parent = nullptr);

    const PantryList &pantry() const { return m_state.value; }
    std::optional<PantryItem> item(qint64 id) const;
    bool loading() const { return m_state.loading; }
    bool loaded() const { return m_loaded; }
    // Example: an error after a first successful load gives false; an error before any load, or
    // after a client change reset the state, gives true.
    bool failed() const { return m_state.error.has_value() && !m_loaded; }
    QString error() const { return m_state.error.value_or(QString()); }
    int count() const { return m_state.value.count(); }

    Q_INVOKABLE void reload();
    QCoro::Task<void> refresh();

    QCoro::Task<void> add(QString text);
    QCoro::Task<void> addItems(QList<QJsonObject> items);
    QCoro::Task<void> setQty(qint64 id, double qty);
    QCoro::Task<void> remove(qint64 id);
    QCoro::Task<qint64> clear();
    QCoro::Task<qint64> takeFromGrocery();

    std::shared_ptr<ApiClient> client() const { return m_client->current(); }

signals:
    void changed();

private:
    void setPantry(const PantryList &p);

    ClientSource *m_client;
    GroceryNotifier *m_grocery;
    Generation m_generation;
    LoadState<PantryList> m_state;
    // Set by each list taken from the server, and cleared only when the client changes or
    // disappears.
    bool m_loaded = false;
};
