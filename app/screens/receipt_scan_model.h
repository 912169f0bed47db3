#pragma once

#include "api/grocery_api.h"
#include "screens/page_model.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QTimer>

// The lines read from a receipt, each with the name as the user fixed it.
class ReceiptItemsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { NameRole = Qt::UserRole + 1, KeptRole, SubtitleRole, QtyRole, UnitRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void reset(QList<PantryDetected> items);
    const QList<PantryDetected> &items() const { return m_items; }
    const QStringList &names() const { return m_names; }
    PantryDetected &at(int row) { return m_items[row]; }
    // A typed name is kept without telling the view: it is the view's own text.
    void setName(int row, const QString &name) { m_names[row] = name; }
    void changed(int row) { emit dataChanged(index(row), index(row)); }

private:
    QList<PantryDetected> m_items;
    QStringList m_names;
};

// "Receipt or order": pictures of a receipt or a store app's order go to the server, which
// reads the groceries; the user checks the list and adds what is right to the pantry.
class ReceiptScanModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY phaseChanged)
    Q_PROPERTY(QStringList pictures READ pictureUrls NOTIFY phaseChanged)
    Q_PROPERTY(double uploadFraction READ uploadFraction NOTIFY progressChanged)
    Q_PROPERTY(int elapsed READ elapsed NOTIFY progressChanged)
    Q_PROPERTY(ReceiptItemsModel *items READ items CONSTANT)
    Q_PROPERTY(int keptCount READ keptCount NOTIFY keptChanged)
    Q_PROPERTY(bool allKept READ allKept NOTIFY keptChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY phaseChanged)
    Q_PROPERTY(QString countLine READ countLine NOTIFY phaseChanged)
    Q_PROPERTY(QString unreadableText READ unreadableText NOTIFY phaseChanged)
    Q_PROPERTY(bool adding READ adding NOTIFY addingChanged)

public:
    static inline qint64 maxTotalBytes = 37748736; // 36 MiB
    static constexpr int maxPictures = 8;

    explicit ReceiptScanModel(QObject *parent = nullptr);

    QString phase() const { return m_phase; }
    QString errorText() const { return m_error; }
    QStringList pictureUrls() const;
    double uploadFraction() const { return m_fraction; }
    int elapsed() const { return m_elapsed; }
    ReceiptItemsModel *items() const { return m_items; }
    int keptCount() const;
    bool allKept() const;
    QString heading() const;
    QString countLine() const;
    QString unreadableText() const;
    bool adding() const { return m_adding; }

    // Asks for pictures and reads them.
    Q_INVOKABLE void choose();
    // Reads pictures given to the program (at most the first eight).
    Q_INVOKABLE void readShared(const QStringList &paths);
    // Reads these picture files.
    Q_INVOKABLE void read(const QStringList &paths, const QString &source = QStringLiteral("images"));
    Q_INVOKABLE void scanAnother();
    Q_INVOKABLE void toggle(int row);
    Q_INVOKABLE void setName(int row, const QString &name);
    Q_INVOKABLE void setQty(int row, double qty);
    Q_INVOKABLE void allOrNone();
    Q_INVOKABLE void add();

    // The notes for the server's review of its reading.
    QJsonObject clientNote(double roundTripSeconds) const;
    QJsonObject outcomeNote() const;

signals:
    void phaseChanged();
    void progressChanged();
    void keptChanged();
    void addingChanged();

private:
    void setPhase(const QString &phase);
    void fail(const QString &text);
    void review(std::optional<QJsonObject> clientNote, std::optional<QJsonObject> outcome);

    ReceiptItemsModel *m_items;
    QString m_phase = QStringLiteral("intro");
    QString m_error;
    QStringList m_paths;
    QList<qint64> m_sizes;
    QString m_source = QStringLiteral("images");
    double m_fraction = 0;
    QDateTime m_started;
    int m_elapsed = 0;
    QTimer m_clock;
    std::optional<api::ReceiptScan> m_scan;
    bool m_adding = false;
    quint64 m_generation = 0;
};
