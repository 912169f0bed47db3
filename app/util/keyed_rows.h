#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QVariantList>

// A list of rows for a ListView that changes by moves, inserts and removals instead of a reset,
// so the view keeps its place when one row is ticked or removed. Each row is a map with a unique
// "key"; a delegate reads the whole row as its `modelData`.
class KeyedRows : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(const QVariantList &rows);
    const QVariantList &rows() const { return m_rows; }

private:
    static QString keyOf(const QVariant &row);
    QVariantList m_rows;
    QStringList m_keys; // m_rows' keys, in the same order
};
