#pragma once

#include "api/kroger_direct.h"
#include "models/kroger.h"
#include "screens/page_model.h"

#include <QAbstractListModel>
#include <QLoggingCategory>
#include <QVariantList>
#include <memory>
#include <optional>

class QNetworkAccessManager;

Q_DECLARE_LOGGING_CATEGORY(lcKroger)

// The matched lines of the store sheet, one row per line (duplicates are kept as rows but
// marked hidden, so the row numbers stay those of the server's answer).
class KrogerLinesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        LabelRole = Qt::UserRole + 1,
        HiddenRole,
        HasProductRole,
        CheckedRole,
        QuantityRole,
        SubtitleRole,  // without a product: why; with one: staple or pantry words
        UsualRole,     // the remembered choice is the pick
        DescriptionRole,
        DetailRole,    // brand · size · price
        ImageRole,
        OnSaleRole,
        CanChangeRole, // more than one candidate
        OptionsOpenRole,
        CandidatesRole, // [{description, detail, image, onSale, picked}]
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<KrogerMatchItem> &items() const { return m_items; }
    void reset(QList<KrogerMatchItem> items);
    KrogerMatchItem &at(int row) { return m_items[row]; }
    void changed(int row);
    void changedAll();
    std::optional<int> openRow() const { return m_open; }
    void setOpenRow(std::optional<int> row);

private:
    QList<KrogerMatchItem> m_items;
    std::optional<int> m_open;
};

// The store-cart sheet: checks the household's connection, lets the shopper sign in or pick a
// store, matches a recipe, the list or pantry things to products, and fills the cart, through
// the server or, when the store refuses the server, from this device.
class KrogerSheetModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString chain READ chain NOTIFY statusChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY statusChanged)
    Q_PROPERTY(bool hasStore READ hasStore NOTIFY statusChanged)
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY statusChanged)
    Q_PROPERTY(QString storeName READ storeName NOTIFY statusChanged)
    Q_PROPERTY(QString modalityWord READ modalityWord NOTIFY statusChanged)
    Q_PROPERTY(QString note READ note NOTIFY noteChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY phaseChanged)
    // [{name, address}] nearest first.
    Q_PROPERTY(QVariantList stores READ stores NOTIFY storesChanged)
    Q_PROPERTY(bool searchedStores READ searchedStores NOTIFY storesChanged)
    Q_PROPERTY(bool searchingStores READ searchingStores NOTIFY storesChanged)
    Q_PROPERTY(KrogerLinesModel *lines READ lines CONSTANT)
    Q_PROPERTY(int toAdd READ toAdd NOTIFY selectionChanged)
    Q_PROPERTY(bool anySelectable READ anySelectable NOTIFY selectionChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)
    Q_PROPERTY(QString doneTitle READ doneTitle NOTIFY phaseChanged)
    Q_PROPERTY(QString doneText READ doneText NOTIFY phaseChanged)
    Q_PROPERTY(QString cartUrl READ cartUrl NOTIFY phaseChanged)

public:
    explicit KrogerSheetModel(QObject *parent = nullptr);
    ~KrogerSheetModel() override;

    QString phase() const { return m_phase; }
    QString chain() const { return m_status ? m_status->chain : QStringLiteral("Fred Meyer"); }
    bool connected() const { return m_status && m_status->connected; }
    bool hasStore() const { return m_status && m_status->hasLocation(); }
    bool canConnect() const { return m_status && m_status->connectUrl && !m_status->connectUrl->isEmpty(); }
    QString storeName() const;
    QString modalityWord() const;
    QString note() const { return m_note; }
    QString errorText() const { return m_error; }
    QVariantList stores() const;
    bool searchedStores() const { return m_searched; }
    bool searchingStores() const { return m_searching; }
    KrogerLinesModel *lines() const { return m_lines; }
    int toAdd() const;
    bool anySelectable() const;
    bool allSelected() const;
    QString doneTitle() const;
    QString doneText() const;
    QString cartUrl() const { return m_cartUrl; }

    // What to match: pantry ids, else the list, else a recipe at a scale. With pick, every line
    // starts unticked (buying again chooses from things bought before).
    Q_INVOKABLE void start(const QVariantMap &source);
    Q_INVOKABLE void tryAgain() { check(); }
    // The sheet closed: the device's tokens are let go.
    Q_INVOKABLE void closed();
    Q_INVOKABLE void changeStore();
    Q_INVOKABLE void findStores(const QString &zip);
    Q_INVOKABLE void chooseStore(int index);
    Q_INVOKABLE void toggle(int row);
    Q_INVOKABLE void setQuantity(int row, int quantity);
    Q_INVOKABLE void toggleOptions(int row);
    Q_INVOKABLE void choose(int row, int candidate);
    Q_INVOKABLE void selectAllOrNone();
    // The words the search dialog starts with, and its "For: …" line.
    Q_INVOKABLE QString searchTermOf(int row) const;
    Q_INVOKABLE QString labelOf(int row) const;
    Q_INVOKABLE void searchLine(int row, const QString &text);
    Q_INVOKABLE void addToCart();
    Q_INVOKABLE void signInAgain();
    // The sign-in page's route, or "" without an address to sign in at.
    Q_INVOKABLE QString connectRoute() const;
    Q_INVOKABLE void connectInBrowser();
    Q_INVOKABLE void openCartInBrowser();

    // The store's API address where the server names none.
    static inline const QString defaultApiBase = QStringLiteral("https://api.kroger.com");

signals:
    void phaseChanged();
    void statusChanged();
    void noteChanged();
    void storesChanged();
    void selectionChanged();

private:
    struct Source
    {
        QList<qint64> pantryIds;
        bool list = false;
        std::optional<qint64> recipeId;
        double factor = 1;
        bool pick = false;
    };

    void setPhase(const QString &phase);
    void setNote(const QString &note);
    void setStatus(std::optional<KrogerStatus> status);
    void check();
    void match();
    void fillFromDevice();
    void sendThroughDevice(QList<KrogerCartItem> items);
    void done(qint64 added, const QString &cartUrl);
    void prefer(const QString &term, const KrogerProduct &product);
    void openExternal(const QString &url);
    void logStatus() const;
    // The device's client, asked of the server once per opening; none when it cannot be had.
    QCoro::Task<std::optional<KrogerDirect>> direct();
    bool fresh(quint64 generation) const { return generation == m_generation; }

    KrogerLinesModel *m_lines;
    std::unique_ptr<QNetworkAccessManager> m_network;
    Source m_source;
    QString m_phase = QStringLiteral("loading");
    std::optional<KrogerStatus> m_status;
    QList<KrogerLocation> m_stores;
    bool m_searched = false;
    bool m_searching = false;
    QString m_note;
    QString m_error;
    qint64 m_added = 0;
    QString m_cartUrl = KrogerStatus::webCartUrl;
    std::optional<KrogerDirect> m_direct;
    // Each opening and each sign-in again starts a new generation: answers of an older one are
    // let go.
    quint64 m_generation = 0;
};
