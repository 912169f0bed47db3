/*
 * Keeps recently left tabs, newest last; takePrevious pops one and flags the following move as a
 * step back, which moved then skips instead of recording.
 */
#include "tab_history.h"

void TabHistory::clear()
{
    m_entries.clear();
    m_stepping = false;
}

void TabHistory::moved(int from, int to)
{
    if (from == to)
        return;
    if (m_stepping) {
        m_stepping = false;
        return;
    }
    m_entries.removeAll(from);
    m_entries.removeAll(to);
    m_entries.append(from);
    while (m_entries.size() > maxEntries)
        m_entries.removeFirst();
}

std::optional<int> TabHistory::takePrevious()
{
    if (m_entries.isEmpty())
        return std::nullopt;
    m_stepping = true;
    return m_entries.takeLast();
}
