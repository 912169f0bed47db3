#pragma once

#include "api/session_api.h"
#include "app.h"
#include "core/theme.h"
#include "util/toasts.h"

#include "fake_platform.h"
#include "qml_test_util.h"
#include "test_server.h"
#include "wait.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <algorithm>
#include <memory>

// The real frame, signed in to a fresh demo server, with the library loaded.
struct SignedIn
{
    TestServer server;
    FakePlatform platform;
    std::unique_ptr<AppState> state;
    QQuickView view;

    bool start()
    {
        if (!server.start())
            return false;
        signInAs(TestServer::adminEmail, platform.services());
        return showAppFrame(view, QSize(900, 700))
            && QTest::qWaitFor([&] { return state->library()->count() > 0; }, 10000);
    }
    // A fresh state container with these services, signed in as that demo account.
    void signInAs(const char *email, const PlatformServices &services)
    {
        state = std::make_unique<AppState>(services);
        AppState::setInstance(state.get());
        state->theme()->setAnimated(false);
        waitTask(state->restore());
        auto r = waitTask(api::login(ApiClient::create(server.url()), QString::fromLatin1(email),
                                     QString::fromLatin1(TestServer::password), QStringLiteral("linux"), std::nullopt));
        waitTask(state->session()->signIn(server.url(), r.token, r.user));
    }
    ~SignedIn()
    {
        AppState::setInstance(nullptr);
    }
    QQuickItem *find(const char *name) const
    {
        // From the window's own item: dialogs sit in its overlay, beside the frame.
        const auto items = visibleItemsNamed(view.contentItem(), QString::fromLatin1(name));
        return items.isEmpty() ? nullptr : items.first();
    }
};

// Types the text into whatever has the keyboard, a key at a time.
inline void type(SignedIn &page, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(&page.view, c.toLatin1());
}

// Waits until the sheet, dialog or menu of that name is open (or has closed).
inline bool opened(SignedIn &page, const char *name, int timeoutMs = 5000)
{
    return QTest::qWaitFor([&] {
        QObject *o = findByName(page.view.contentItem(), QString::fromLatin1(name));
        return o && o->property("opened").toBool();
    }, timeoutMs);
}

inline bool closed(SignedIn &page, const char *name, int timeoutMs = 5000)
{
    return QTest::qWaitFor([&] {
        QObject *o = findByName(page.view.contentItem(), QString::fromLatin1(name));
        return o && !o->property("visible").toBool();
    }, timeoutMs);
}

// Every message shown since it was made: a slow machine may replace or hide one before a check.
struct ToastLog
{
    QStringList seen;
    explicit ToastLog(SignedIn &page)
    {
        ToastController *t = page.state->toasts();
        QObject::connect(t, &ToastController::changed, t, [this, t] {
            if (t->visible() && (seen.isEmpty() || seen.last() != t->message()))
                seen.append(t->message());
        });
    }
    bool saw(const QString &part) const
    {
        return std::any_of(seen.begin(), seen.end(), [&](const QString &s) { return s.contains(part); });
    }
};

// The id of a recipe of the library by its title, or 0.
inline qint64 idOf(SignedIn &page, const QString &title)
{
    for (const Recipe &r : page.state->library()->recipes())
        if (r.title == title)
            return *r.id;
    return 0;
}

// Opens a recipe of the library by its title (a child page such as "/cook" after it).
inline void openRecipe(SignedIn &page, const QString &title, const QString &child = {})
{
    if (const qint64 id = idOf(page, title))
        page.state->router()->go(QStringLiteral("/recipe/") + QString::number(id) + child);
}

// Opens the recipe page's menu and walks down to the row with the arrow keys (the sheet scrolls
// along), then chooses it with Return, as a keyboard user would.
inline bool chooseFromRecipeMenu(SignedIn &page, const char *row)
{
    if (!QTest::qWaitFor([&] { return !page.find("menuMadeIt"); })) // the menu of the last time has gone
        return false;
    clickItem(&page.view, page.find("recipeMoreAction"));
    if (!QTest::qWaitFor([&] { return page.find("menuMadeIt") && page.find("menuMadeIt")->hasActiveFocus(); }))
        return false;
    auto *target = qobject_cast<QQuickItem *>(findByName(page.view.contentItem(), QString::fromLatin1(row)));
    if (!target)
        return false;
    for (int i = 0; i < 30 && !target->hasActiveFocus(); ++i)
        QTest::keyClick(&page.view, Qt::Key_Down);
    if (!target->hasActiveFocus())
        return false;
    QTest::keyClick(&page.view, Qt::Key_Return);
    return true;
}
