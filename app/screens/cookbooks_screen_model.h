#pragma once

#include "models/recipe.h"

#include <QAbstractListModel>
#include <QObject>
#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QQmlEngine>
#include "screens/page_model.h"

class AppState;

// The cards of the cookbook grid.
class CookbookCardModel : public QAbstractListModel
{
    Q_OBJECT
    // Named in QML, so pages can type their properties; made in C++ only.
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container or its page model")
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, CoverRole, LineRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void reset(const QList<Collection> &books);

private:
    struct Card
    {
        qint64 id;
        QString name, cover, line;
    };
    QList<Card> m_cards;
};

// The Cookbooks page: the grid's cards and what shows instead of them, the cookbook menu's
// target, and creating, renaming, deleting and opening cookbooks.
class CookbooksScreenModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CookbookCardModel *cards READ cards CONSTANT)
    Q_PROPERTY(View view READ view NOTIFY listChanged)
    Q_PROPERTY(QString error READ error NOTIFY listChanged)
    Q_PROPERTY(double menuId READ menuId NOTIFY menuChanged) // ids travel as numbers in QML
    Q_PROPERTY(QString menuName READ menuName NOTIFY menuChanged)
    Q_PROPERTY(QString menuDescription READ menuDescription NOTIFY menuChanged)
    Q_PROPERTY(QString menuCount READ menuCount NOTIFY menuChanged)
    Q_PROPERTY(QString deleteTitle READ deleteTitle NOTIFY menuChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    static constexpr int nameMax = 80;
    static constexpr int descriptionMax = 500;

    // What the page shows: the first load, its failure, no cookbooks, or the cards.
    enum View { Loading, Failed, Empty, List };
    Q_ENUM(View)

    explicit CookbooksScreenModel(QObject *parent = nullptr);

    CookbookCardModel *cards() { return &m_cards; }
    View view() const;
    QString error() const;
    qint64 menuId() const { return m_menu.id; }
    QString menuName() const { return m_menu.name; }
    QString menuDescription() const { return m_menu.description.value_or(QString()); }
    QString menuCount() const;
    QString deleteTitle() const;
    bool busy() const { return m_busy > 0; }

    // A tap on a card: the library, filtered by this cookbook.
    Q_INVOKABLE void open(qint64 id);
    // The cookbook the menu is about; false when it is no longer in the list.
    Q_INVOKABLE bool showMenu(qint64 id);
    // The menu's choice ("rename" or "delete") after the sheet has closed: asks the page
    // for the matching dialog while someone is signed in.
    Q_INVOKABLE void menuChosen(const QString &key);

    // The dialogs' answers. Blank names do nothing.
    Q_INVOKABLE void create(const QString &name, const QString &description);
    Q_INVOKABLE void rename(qint64 id, const QString &name, const QString &description);
    Q_INVOKABLE void remove(qint64 id);

signals:
    void listChanged();
    void menuChanged();
    void busyChanged();
    void dialogRequested(const QString &kind);
    // A create, rename or delete has finished (whatever its outcome).
    void finished();

private:
    void runChange(QCoro::Task<void> change);
    void connectHolders() override;
    void refreshCards();
    bool signedIn() const;
    void begin();
    void end();

    CookbookCardModel m_cards;
    Collection m_menu;
    int m_busy = 0;
};
