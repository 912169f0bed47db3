/*
 * Keeps the program's place: a full-screen address chosen by sign-in state, or the shell's current
 * tab with a stack of pages above it. Navigation calls parse locations with routes::match, then
 * change m_pages, m_tab and the TabHistory, emitting pagePushed, pagePopped and pagesCleared for
 * the view stack and, through landed, locationChanged. While a full-screen address is set, push,
 * go, replace, back and selectTab change nothing. The library and toast hooks are optional and
 * each is tested before it is called.
 */
#include "router.h"

#include <QFile>

Router::Router(QObject *parent) : QObject(parent) {}

QString Router::location() const
{
    // The full-screen address outranks the pages, which outrank the current tab's root.
    if (!m_fullScreen.isEmpty())
        return m_fullScreen;
    if (!m_pages.isEmpty())
        return m_pages.last().location;
    return routes::tabLocation(m_tab);
}

void Router::setAuth(bool loggedIn, bool locked)
{
    const bool wasInShell = m_fullScreen.isEmpty();
    m_loggedIn = loggedIn;
    m_locked = locked;
    QString target;
    if (!loggedIn)
        target = QStringLiteral("/login");
    else if (locked)
        target = QStringLiteral("/locked");
    // Since wasInShell mirrors m_fullScreen, this returns, without signals, whenever the target is
    // unchanged, such as signing in again while already in the shell.
    if (target == m_fullScreen && (wasInShell == target.isEmpty()))
        return;
    m_fullScreen = target;
    if (clearToast)
        clearToast();
    // Entering the sign-in or lock page drops the open pages but keeps the tab and its history.
    if (!target.isEmpty()) {
        clearPages();
    } else if (!wasInShell) {
        // Leaving the sign-in or lock page lands on the library with a fresh shell.
        clearPages();
        m_tab = routes::libraryTab;
        m_history.clear();
        setTabBarVisible(true);
    }
    emit locationChanged();
}

QVariantMap Router::toMap(const RouteMatch &m)
{
    return {{QStringLiteral("name"), m.name},
            {QStringLiteral("page"), m.page},
            {QStringLiteral("location"), m.location},
            {QStringLiteral("params"), m.params}};
}

QVariantMap Router::pageAt(int index) const
{
    if (index < 0 || index >= m_pages.size())
        return {};
    return toMap(m_pages.at(index));
}

QString Router::pageUrl(const QString &page) const
{
    // The route table names the file; one missing from the QML module reads as an unknown page.
    if (!page.isEmpty() && QFile::exists(QStringLiteral(":/Kettlewise/screens/%1.qml").arg(page)))
        return QStringLiteral("qrc:/Kettlewise/screens/%1.qml").arg(page);
    return QStringLiteral("qrc:/Kettlewise/screens/UnknownScreen.qml");
}

QString Router::tabPageUrl(int tab) const { return pageUrl(routes::match(routes::tabLocation(tab)).page); }

void Router::clearPages()
{
    // Returning early means pagesCleared fires only when pages were actually removed.
    if (m_pages.isEmpty())
        return;
    m_pages.clear();
    emit pagesCleared();
    if (clearToast)
        clearToast();
}

void Router::pushMatch(const RouteMatch &m)
{
    m_pages.append(m);
    emit pagePushed(toMap(m));
    if (clearToast)
        clearToast();
}

void Router::push(const QString &location) { push(location, {}); }

void Router::replace(const QString &location)
{
    if (!m_fullScreen.isEmpty())
        return;
    // The new location then goes through push, which may add its parent first: with "/add" on top,
    // replacing it with "/recipe/7/cook" leaves "/recipe/7" and then the cook page.
    if (!m_pages.isEmpty()) {
        m_pages.removeLast();
        emit pagePopped();
    }
    push(location);
}

void Router::push(const QString &location, const QVariantMap &values)
{
    if (!m_fullScreen.isEmpty())
        return; // the redirect keeps the user on the sign-in or lock page
    RouteMatch m = routes::match(location);
    // Values with the same name as an address parameter replace it.
    for (auto it = values.begin(); it != values.end(); ++it)
        m.params.insert(it.key(), it.value());
    if (m.name == QLatin1String("/login") || m.name == QLatin1String("/locked"))
        return;
    // Tab roots never go on the page stack; go clears the pages and switches tabs instead.
    if (m.tab >= 0) {
        go(location);
        return;
    }
    // A child opened without its parent directly beneath it gets the parent pushed first, so back
    // from "/recipe/7/cook" shows "/recipe/7".
    if (!m.parent.isEmpty() && (m_pages.isEmpty() || m_pages.last().location != m.parent))
        pushMatch(routes::match(m.parent));
    pushMatch(m);
    landed();
}

void Router::go(const QString &location)
{
    if (!m_fullScreen.isEmpty())
        return;
    const RouteMatch m = routes::match(location);
    if (m.name == QLatin1String("/login") || m.name == QLatin1String("/locked"))
        return;
    clearPages();
    if (m.tab >= 0) {
        switchTab(m.tab);
        if (clearToast)
            clearToast();
        landed();
        return;
    }
    // The stack is empty here, so the page lands directly above the tab, after its parent when it
    // has one.
    push(location);
}

void Router::switchTab(int to)
{
    const int from = m_tab;
    if (from == to)
        return;
    m_tab = to;
    // The history skips this move when it follows takePrevious or stepping, so a step back is not
    // recorded as a visit.
    m_history.moved(from, to);
}

bool Router::back()
{
    if (!m_fullScreen.isEmpty())
        return false;
    if (!m_pages.isEmpty()) {
        m_pages.removeLast();
        emit pagePopped();
        if (clearToast)
            clearToast();
        landed();
        return true;
    }
    // Order of the back action: close the top page, else possibly leave the shell from the
    // library, else return to the previous tab, else fall back to the library, else clear a chosen
    // cookbook.
    const bool chosen = cookbookChosen && cookbookChosen();
    if (m_tab == routes::libraryTab && backLeavesLibrary(m_history, chosen))
        return false;
    if (auto previous = m_history.takePrevious()) {
        // Example: on the library with a cookbook chosen and history [0], the cookbook is cleared
        // and the cookbooks tab shown.
        if (m_tab == routes::libraryTab && chosen && *previous == routes::cookbooksTab && clearCookbook)
            clearCookbook();
        switchTab(*previous);
    } else if (m_tab != routes::libraryTab) {
        // Marked as a step so the history does not record this move, letting a later back on the
        // library leave.
        m_history.stepping();
        switchTab(routes::libraryTab);
    } else if (chosen && clearCookbook) {
        clearCookbook();
    }
    if (clearToast)
        clearToast();
    landed();
    return true;
}

void Router::selectTab(int tab)
{
    // Only indices 0 to 4 are tabs.
    if (!m_fullScreen.isEmpty() || tab < 0 || tab > 4)
        return;
    if (clearToast)
        clearToast();
    setTabBarVisible(true);
    clearPages();
    // Tapping the tab already shown emits tabReset and leaves the history untouched.
    if (tab == m_tab) {
        emit tabReset(tab);
        landed();
        return;
    }
    switchTab(tab);
    landed();
}

void Router::landed()
{
    // Whatever the user lands on, the tab bar is there again.
    setTabBarVisible(true);
    emit locationChanged();
}

bool Router::appTakesBack() const
{
    // Mirrors back: pages first, then the full-screen page, then any tab but the library, then the
    // library's exit rule.
    if (!m_pages.isEmpty())
        return true;
    if (!m_fullScreen.isEmpty())
        return false;
    if (m_tab != routes::libraryTab)
        return true;
    return !backLeavesLibrary(m_history, cookbookChosen && cookbookChosen());
}

void Router::scrolled(double offset, double maxExtent, double delta)
{
    // Scrolling down hides the bar only on long pages scrolled past the start: offset 30, extent
    // 500, delta 5 hides it; offset 10 does not. Any upward step shows it; a zero step changes
    // nothing.
    if (delta > 0) {
        if (maxExtent > hideMinExtent && offset > hideMinOffset)
            setTabBarVisible(false);
    } else if (delta < 0) {
        setTabBarVisible(true);
    }
}

void Router::setTabBarVisible(bool v)
{
    if (v == m_tabBarVisible)
        return;
    m_tabBarVisible = v;
    emit tabBarVisibleChanged();
}
