#include "keyed_rows.h"

#include <QSet>

QVariant KeyedRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || role != Qt::UserRole)
        return {};
    return m_rows.at(index.row());
}

QHash<int, QByteArray> KeyedRows::roleNames() const
{
    return {{Qt::UserRole, "modelData"}};
}

QString KeyedRows::keyOf(const QVariant &row)
{
    return row.toMap().value(QStringLiteral("key")).toString();
}

void KeyedRows::setRows(const QVariantList &rows)
{
    QSet<QString> wanted;
    for (const QVariant &r : rows)
        wanted.insert(keyOf(r));
    // Rows that are gone.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (!wanted.contains(keyOf(m_rows[i]))) {
            beginRemoveRows({}, int(i), int(i));
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    // Then each place in turn: the row already there, one moved up from further down, or a new one.
    for (qsizetype j = 0; j < rows.size(); ++j) {
        const QString key = keyOf(rows[j]);
        qsizetype at = -1;
        for (qsizetype k = j; k < m_rows.size(); ++k)
            if (keyOf(m_rows[k]) == key) {
                at = k;
                break;
            }
        if (at < 0) {
            beginInsertRows({}, int(j), int(j));
            m_rows.insert(j, rows[j]);
            endInsertRows();
            continue;
        }
        if (at != j) {
            beginMoveRows({}, int(at), int(at), {}, int(j));
            m_rows.move(at, j);
            endMoveRows();
        }
        if (m_rows[j] != rows[j]) {
            m_rows[j] = rows[j];
            emit dataChanged(index(int(j)), index(int(j)));
        }
    }
    // Duplicate keys in the new rows can leave extras at the end.
    if (m_rows.size() > rows.size()) {
        beginRemoveRows({}, int(rows.size()), int(m_rows.size() - 1));
        m_rows.erase(m_rows.begin() + rows.size(), m_rows.end());
        endRemoveRows();
    }
}
