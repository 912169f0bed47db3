#pragma once

#include <QList>
#include <optional>

// Previously visited tabs, most recent last, each at most once, at most 8.
class TabHistory
{
public:
    static constexpr int maxEntries = 8;

    void clear();
    void moved(int from, int to);
    void stepping() { m_stepping = true; }
    std::optional<int> takePrevious();

    const QList<int> &entries() const { return m_entries; }
    bool isStepping() const { return m_stepping; }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QList<int> m_entries;
    bool m_stepping = false;
};

// The back action may leave the library only with no history and no cookbook chosen.
inline bool backLeavesLibrary(const TabHistory &history, bool cookbookChosen)
{
    return history.isEmpty() && !cookbookChosen;
}
