#include "keyed_rows.h"

#include <QHash>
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
    QStringList keys;
    keys.reserve(rows.size());
    for (const QVariant &r : rows)
        keys.append(keyOf(r));
    const QSet<QString> wanted(keys.cbegin(), keys.cend());
    // Rows that are gone, a run at a time.
    for (qsizetype i = m_keys.size() - 1; i >= 0; --i) {
        if (wanted.contains(m_keys[i]))
            continue;
        qsizetype first = i;
        while (first > 0 && !wanted.contains(m_keys[first - 1]))
            --first;
        beginRemoveRows({}, int(first), int(i));
        m_rows.remove(first, i - first + 1);
        m_keys.remove(first, i - first + 1);
        endRemoveRows();
        i = first;
    }
    QSet<QString> present(m_keys.cbegin(), m_keys.cend());
    QHash<QString, qsizetype> newIndex;
    for (qsizetype k = keys.size() - 1; k >= 0; --k)
        newIndex.insert(keys[k], k);
    // Then each place in turn: the row already there, one moved up from further down, or new
    // ones, inserted a run at a time (a first load is one insert, not one per row).
    for (qsizetype j = 0; j < rows.size(); ++j) {
        const QString &key = keys[j];
        if (!present.contains(key)) {
            QSet<QString> run{key};
            qsizetype end = j + 1;
            while (end < rows.size() && !present.contains(keys[end]) && !run.contains(keys[end]))
                run.insert(keys[end++]);
            beginInsertRows({}, int(j), int(end - 1));
            for (qsizetype k = j; k < end; ++k) {
                m_rows.insert(k, rows[k]);
                m_keys.insert(k, keys[k]);
                present.insert(keys[k]);
            }
            endInsertRows();
            j = end - 1;
            continue;
        }
        const qsizetype at = m_keys.indexOf(key, j);
        if (at < 0) {
            // A key given twice: the second one is a row of its own.
            beginInsertRows({}, int(j), int(j));
            m_rows.insert(j, rows[j]);
            m_keys.insert(j, key);
            endInsertRows();
            continue;
        }
        if (at == j + 1) {
            // One row in the way: it is the one that moved (down, as a ticked line does), so it
            // goes to its new place in one move rather than every row after it moving up.
            const qsizetype next = newIndex.value(m_keys[j], -1) + 1;
            qsizetype before = next > 0 && next < keys.size() ? m_keys.indexOf(keys[next], j + 2) : -1;
            if (before < 0)
                before = m_keys.size();
            beginMoveRows({}, int(j), int(j), {}, int(before));
            m_rows.move(j, before - 1);
            m_keys.move(j, before - 1);
            endMoveRows();
        } else if (at != j) {
            beginMoveRows({}, int(at), int(at), {}, int(j));
            m_rows.move(at, j);
            m_keys.move(at, j);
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
        m_keys.erase(m_keys.begin() + rows.size(), m_keys.end());
        endRemoveRows();
    }
}
