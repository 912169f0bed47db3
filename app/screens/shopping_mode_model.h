#pragma once

#include "models/grocery.h"
#include "screens/page_model.h"

#include <QSet>
#include <QVariantList>

class KeyedRows;
class QAbstractItemModel;
class StampWatch;

// Shopping mode: the list in big rows for the store, sections in aisle order with finished ones
// folded, the display kept awake, and other shoppers' ticks picked up every 4 seconds.
class ShoppingModeModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // One entry per row: {kind: "section", key, label, finished, open, right} or
    // {kind: "line", id, label, checked}; folded sections have no line rows.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *rowModel READ rowModel CONSTANT)

public:
    explicit ShoppingModeModel(QObject *parent = nullptr);
    ~ShoppingModeModel() override;

    QString title() const;
    bool loaded() const;
    bool empty() const;
    QVariantList rows() const { return m_rows; }
    QAbstractItemModel *rowModel() const;

    Q_INVOKABLE void toggle(qint64 id);
    // A finished section's header opens or folds it; other headers do nothing.
    Q_INVOKABLE void flipSection(const QString &key);
    // Leaving the page: the display may sleep again, the checks stop.
    Q_INVOKABLE void close();
    Q_INVOKABLE void checkStamp();

    static QVariantList rowsOf(const GroceryList &list, const QSet<QString> &opened);

signals:
    void changed();

protected:
    void connectHolders() override;

private:
    void rebuild();

    StampWatch *m_watch = nullptr;
    KeyedRows *m_rowModel = nullptr;
    QSet<QString> m_opened;
    QVariantList m_rows;
    bool m_awake = false;
    bool m_closed = false;
};
