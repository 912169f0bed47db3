#pragma once

#include "models/grocery.h"
#include "screens/page_model.h"

#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class KeyedRows;
class QAbstractItemModel;
class StampWatch;

// One grocery line as the pages draw it.
QVariantMap groceryRowMap(const GroceryItem &i);

// The grocery list page: its sections in the household's aisle order, the ticked lines, the
// summary, every change made from a row or its menu, and the 5-second check for other devices.
class GroceryScreenModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(View view READ view NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    // [{key, label, heading, count, items: [row]}], unticked lines only.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QVariantList ticked READ ticked NOTIFY changed)
    // The list as drawn, one entry per row: {kind: "heading", label, count}, {kind: "line", …row}
    // or {kind: "ticked", count} before the ticked lines.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The same rows for the list view, changed row by row so it keeps its place.
    Q_PROPERTY(QAbstractItemModel *rowModel READ rowModel CONSTANT)
    // [{key, label}] of every section, for the item menu's chips.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    Q_PROPERTY(bool anyTicked READ anyTicked NOTIFY changed)
    Q_PROPERTY(bool hasLines READ hasLines NOTIFY changed)
    Q_PROPERTY(bool canShop READ canShop NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    // Set while an add of typed text runs: the stamp check waits.
    Q_PROPERTY(bool addBusy READ addBusy WRITE setAddBusy NOTIFY addBusyChanged)

public:
    enum View { Loading, Failed, Empty, List };
    Q_ENUM(View)

    explicit GroceryScreenModel(QObject *parent = nullptr);
    ~GroceryScreenModel() override;

    View view() const;
    QString error() const;
    QString summary() const;
    QVariantList sections() const { return m_sections; }
    QVariantList ticked() const { return m_ticked; }
    QVariantList rows() const { return m_rows; }
    QAbstractItemModel *rowModel() const;
    QVariantList categories() const { return m_categories; }
    bool anyTicked() const;
    bool hasLines() const;
    bool canShop() const;
    bool signedIn() const;
    bool addBusy() const { return m_addBusy; }
    void setAddBusy(bool busy);

    // A line by id, as drawn; empty when it is gone.
    Q_INVOKABLE QVariantMap line(qint64 id) const;
    Q_INVOKABLE void retry();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void toggle(qint64 id);
    Q_INVOKABLE void remove(qint64 id);
    // Delete from the keyboard: removes, with a way back in the message.
    Q_INVOKABLE void removeWithUndo(qint64 id);
    Q_INVOKABLE void setCategory(qint64 id, const QString &category);
    Q_INVOKABLE void updateText(qint64 id, const QString &text);
    Q_INVOKABLE void clearTicked();
    Q_INVOKABLE void clearAll();
    Q_INVOKABLE void moveTickedToPantry();
    Q_INVOKABLE void copyList();
    Q_INVOKABLE void shareList();
    // What the clipboard holds, for a paste of many lines into the add field.
    Q_INVOKABLE QString clipboardText() const;
    // One stamp check now (the timer runs them every 5 seconds while the page lives).
    Q_INVOKABLE void checkStamp();

    // "4 to buy · 2 done".
    static QString summaryOf(const GroceryList &l);

signals:
    void changed();
    void addBusyChanged();

protected:
    void connectHolders() override;

private:
    void rebuild();
    void run(std::function<QCoro::Task<void>()> work);
    void listText(bool share);

    StampWatch *m_watch = nullptr;
    KeyedRows *m_rowModel = nullptr;
    bool m_addBusy = false;
    QVariantList m_sections;
    QVariantList m_ticked;
    QVariantList m_rows;
    QVariantList m_categories;
};
