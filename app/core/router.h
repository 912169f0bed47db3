#pragma once

#include <QtQml/qqmlregistration.h>
#include "routes.h"
#include "tab_history.h"

#include <QObject>
#include <QSet>
#include <QVariantList>
#include <functional>

// Where the program is: the sign-in or lock page, or the shell with its five tabs and the full
// pages opened above it. Pages call push/go/back; the redirect follows the session and the lock.
class Router : public QObject
{
    Q_OBJECT
    // Named in QML, so pages can type their properties; made in C++ only.
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container or its page model")
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(QString fullScreen READ fullScreen NOTIFY locationChanged)
    Q_PROPERTY(int currentTab READ currentTab NOTIFY locationChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY locationChanged)
    Q_PROPERTY(bool tabBarVisible READ tabBarVisible NOTIFY tabBarVisibleChanged)
    Q_PROPERTY(QList<int> tabHistory READ tabHistory NOTIFY locationChanged)

public:
    static constexpr int maxRedirects = 5;
    static constexpr double hideMinExtent = 120;
    static constexpr double hideMinOffset = 24;

    explicit Router(QObject *parent = nullptr);

    // Hooks into the library query, which the router may not know directly.
    std::function<bool()> cookbookChosen;
    std::function<void()> clearCookbook;
    std::function<void()> clearToast;

    void setAuth(bool loggedIn, bool locked);

    QString location() const;
    QString fullScreen() const { return m_fullScreen; }
    int currentTab() const { return m_tab; }
    int pageCount() const { return int(m_pages.size()); }
    bool tabBarVisible() const { return m_tabBarVisible; }
    QList<int> tabHistory() const { return m_history.entries(); }
    const QList<RouteMatch> &pages() const { return m_pages; }
    const TabHistory &history() const { return m_history; }

    Q_INVOKABLE void push(const QString &location);
    // A page that takes values no address can carry (a proposal to review): they join its
    // parameters.
    void push(const QString &location, const QVariantMap &values);
    Q_INVOKABLE void go(const QString &location);
    // The top page gives way to another (a finished flow opening what it made).
    Q_INVOKABLE void replace(const QString &location);
    // The back action: true when the program took it, false when it would leave the shell.
    Q_INVOKABLE bool back();
    // A tap on a tab bar item.
    Q_INVOKABLE void selectTab(int tab);
    // Vertical scrolling in a tab's page: offset from the start, the scrollable extent, the step.
    Q_INVOKABLE void scrolled(double offset, double maxExtent, double delta);
    // Whether the program, not the platform, handles a back action now.
    Q_INVOKABLE bool appTakesBack() const;

    // The page file for a route's page; one missing from the module gets the unknown page.
    Q_INVOKABLE QString pageUrl(const QString &page) const;
    Q_INVOKABLE QString tabPageUrl(int tab) const;
    Q_INVOKABLE QVariantMap pageAt(int index) const;

signals:
    void locationChanged();
    void tabBarVisibleChanged();
    void pagePushed(const QVariantMap &page);
    void pagePopped();
    void pagesCleared();
    void tabReset(int tab);

private:
    void switchTab(int to);
    void pushMatch(const RouteMatch &m);
    void clearPages();
    void setTabBarVisible(bool v);
    void landed();
    static QVariantMap toMap(const RouteMatch &m);

    bool m_loggedIn = false;
    bool m_locked = false;
    QString m_fullScreen = QStringLiteral("/login");
    int m_tab = routes::libraryTab;
    QList<RouteMatch> m_pages;
    TabHistory m_history;
    bool m_tabBarVisible = true;
};
