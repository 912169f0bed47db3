#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include "screens/page_model.h"
#include <QTimer>
#include <QVariantList>

class AppState;

// The chip row: "All", favourites, the cookbooks and the tags, each with whether it is chosen.
class ChipListModel : public QAbstractListModel
{
    Q_OBJECT
    // Named in QML, so pages can type their properties; made in C++ only.
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container or its page model")
public:
    enum Role { LabelRole = Qt::UserRole + 1, SelectedRole, KindRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_chips.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void reset(const QVariantList &chips);

private:
    QVariantList m_chips;
};

// The library page's own state: the search field's pause, the chips, the texts built from data.
class LibraryScreenModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    Q_PROPERTY(ChipListModel *chips READ chips CONSTANT)
    Q_PROPERTY(View view READ view NOTIFY textsChanged)
    Q_PROPERTY(QVariantList sortOptions READ sortOptions CONSTANT)
    Q_PROPERTY(QVariantList courseOptions READ courseOptions CONSTANT)
    Q_PROPERTY(QVariantList cookbookOptions READ cookbookOptions NOTIFY chipsChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY textsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY textsChanged)
    Q_PROPERTY(bool showImportButton READ showImportButton NOTIFY textsChanged)
    Q_PROPERTY(QString searchSitesLabel READ searchSitesLabel NOTIFY textsChanged)
    Q_PROPERTY(QString hubBadge READ hubBadge NOTIFY textsChanged)
    Q_PROPERTY(QString hubStripNewText READ hubStripNewText NOTIFY textsChanged)
    Q_PROPERTY(QString hubMenuLabel READ hubMenuLabel NOTIFY textsChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(QString summaryLine READ summaryLine NOTIFY textsChanged)

public:
    static constexpr int searchPauseMs = 350;

    // What the page shows below the search: the first load, its failure, no recipes, or cards.
    enum View { Loading, Failed, Empty, List };
    Q_ENUM(View)

    explicit LibraryScreenModel(QObject *parent = nullptr);

    QString searchText() const { return m_searchText; }
    ChipListModel *chips() { return &m_chips; }
    // The chips as records: kind, label, selected, value.
    QVariantList chipList() const;
    View view() const;
    QVariantList sortOptions() const;
    QVariantList courseOptions() const;
    QVariantList cookbookOptions() const;
    QString emptyTitle() const;
    QString emptyText() const;
    bool showImportButton() const;
    QString searchSitesLabel() const;
    QString hubBadge() const;
    QString hubStripNewText() const;
    QString hubMenuLabel() const;
    bool refreshing() const { return m_refreshing; }
    // The filters in words and how many recipes they find: "with rice · 12 recipes".
    QString summaryLine() const;

    // The field changed: query 350 ms after the last keystroke.
    Q_INVOKABLE void searchEdited(const QString &text);
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void tapChip(int index);
    // The desktop's pull to refresh.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openRecipe(qint64 id);
    Q_INVOKABLE void openHubEntry(qint64 id);
    Q_INVOKABLE void searchSites();
    // Library menu and title-bar actions, by key; acted on after the sheet closes.
    Q_INVOKABLE void menuAction(const QString &key);
    Q_INVOKABLE void hideHubStrip();
    Q_INVOKABLE void seeActivity();
    // Index of a cookbook in cookbookOptions (0 is "Any"); "Any" when it is not in the list.
    Q_INVOKABLE int cookbookIndex(qint64 id) const;
    // Where a sort key stands in sortOptions (0 when unknown).
    Q_INVOKABLE int sortIndex(const QString &key) const;

signals:
    void searchTextChanged();
    void chipsChanged();
    void textsChanged();
    void refreshingChanged();

private:
    void connectHolders() override;

    ChipListModel m_chips;
    QString m_searchText;
    QTimer m_searchTimer;
    bool m_refreshing = false;
};
