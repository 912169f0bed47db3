#pragma once

#include "models/pantry.h"
#include "screens/page_model.h"

#include <QVariantList>
#include <QVariantMap>

class KeyedRows;
class QAbstractItemModel;

// The pantry page: what is at home by section, typed adds, amounts, removals, emptying, and
// reading a photo of a shelf or of the shopping.
class PantryScreenModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(View view READ view NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // {kind: "heading", label, count} or {kind: "item", id, name, subtitle, image}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *rowModel READ rowModel CONSTANT)
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
    Q_PROPERTY(bool adding READ adding NOTIFY busyChanged)
    Q_PROPERTY(bool reading READ reading NOTIFY busyChanged)

public:
    enum View { Loading, Failed, List };
    Q_ENUM(View)

    // Pictures are sent at most this size, re-encoded like the camera would.
    static constexpr int maxPictureSide = 2000;
    static constexpr int pictureQuality = 85;

    explicit PantryScreenModel(QObject *parent = nullptr);

    View view() const;
    QAbstractItemModel *rowModel() const;
    QString error() const;
    QVariantList rows() const { return m_rows; }
    QString countLine() const;
    bool adding() const { return m_adding; }
    bool reading() const { return m_reading; }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void add(const QString &text);
    Q_INVOKABLE void remove(qint64 id);
    // The amount editor's content for one item: name, size, productLine, image, stepperLabel, qty, unit.
    Q_INVOKABLE QVariantMap amountOf(qint64 id) const;
    // "Done" in the amount editor: sent when the item had no amount or it changed.
    Q_INVOKABLE void amountChosen(qint64 id, double value);
    Q_INVOKABLE void empty();
    // "Buy again": the ids of things bought at a store, in pantry order, at most 100; none shows
    // how to get some.
    Q_INVOKABLE QVariantList boughtIds() const;
    static constexpr int maxBuyAgain = 100;
    // Picks a picture and has the server read it; scanned() then carries what it saw.
    Q_INVOKABLE void scanPhoto();
    // The names kept in the scan sheet go into the pantry.
    Q_INVOKABLE void addScanned(const QStringList &names);

    // The picture as sent: no larger than 2000 by 2000, JPEG at quality 85 (PNG kept when small).
    static QByteArray preparedPicture(const QByteArray &bytes, QString *name);

signals:
    void changed();
    void busyChanged();
    // [{name, detail, already, keep}] for the scan sheet.
    void scanned(const QVariantList &items);
    void textAdded();

protected:
    void connectHolders() override;

private:
    void rebuild();
    void setBusy(bool *flag, bool on);

    QVariantList m_rows;
    KeyedRows *m_rowModel = nullptr;
    bool m_adding = false;
    bool m_reading = false;
};
