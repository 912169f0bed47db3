/*
 * Drives sign-in end to end against a test server started once and shared by every case. Most
 * cases build a fresh AppState and LoginScreenModel on a fake platform, set the model's
 * properties, call submit() and then check errorText, busy, codeMode and the session. One case
 * loads the whole app into a view and works the page with the keyboard and mouse. The fixture
 * seeds the stored server address before the state restores. The fake platform's stores and URL
 * opener record what the app wrote or opened, and a scripted peer gives the malformed answer that
 * one case needs.
 */
#include <QAccessible>
#include "app.h"
#include "fake_platform.h"
#include "qml_test_util.h"
#include "scripted_peer.h"
#include "screens/login_screen_model.h"
#include "test_server.h"

#include <QDateTime>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include "wait.h"

// Sends each character as its own key click to the window, so the text lands in whichever item has
// active focus, as it would for a person typing.
static void typeText(QWindow *w, const QString &text)
{
    for (QChar c : text)
        QTest::keyClick(w, c.toLatin1());
}

// Sign-in against the real kettlewise-server, through the page model and the page itself.
class LoginTest : public QObject
{
    Q_OBJECT

    TestServer server;

    // Members are destroyed in reverse order, so the model goes before the state it points at, and
    // the state goes before the fake platform whose services it was built from.
    struct Fixture
    {
        FakePlatform platform;
        std::unique_ptr<AppState> state;
        std::unique_ptr<LoginScreenModel> model;
    };

    // The address must be in the preferences before AppState is built and restored. waitTask
    // blocks until the restore finishes, and only then is the model attached, so every case starts
    // from a settled state.
    std::unique_ptr<Fixture> fixture(const QString &serverUrl)
    {
        auto f = std::make_unique<Fixture>();
        f->platform.prefs->values.insert(QStringLiteral("serverUrl"), serverUrl);
        f->state = std::make_unique<AppState>(f->platform.services());
        waitTask(f->state->restore());
        f->model = std::make_unique<LoginScreenModel>();
        f->model->setAppState(f->state.get());
        return f;
    }

    // The spy is created before submit() so that a finish emitted at any point is counted. busy
    // must be true right after submit() and false again once finished arrives, which it must do
    // within 15 seconds.
    static void submitAndWait(LoginScreenModel &m)
    {
        QSignalSpy done(&m, &LoginScreenModel::finished);
        m.submit();
        QVERIFY(m.busy());
        QVERIFY(done.wait(15000));
        QVERIFY(!m.busy()); // never stays busy
    }

private slots:
    // The QML warning guard goes in before anything loads QML. A server that fails to start stops
    // the whole run with its error text, instead of letting each case time out.
    void initTestCase()
    {
        installQmlWarningGuard();
        QVERIFY2(server.start(), qPrintable(server.error()));
    }

    // Whitespace-only fields count as empty, and the address is checked before the credentials.
    // The "nothing" row has all three fields empty, yet it gets only the address message.
    void missingFieldsAreRequired_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        const QString both = QStringLiteral("Email and password are required.");
        QTest::newRow("no email") << "http://h" << "   " << "pw" << both;
        QTest::newRow("no password") << "http://h" << "a@b" << "" << both;
        QTest::newRow("no address") << "  " << "a@b" << "pw" << QStringLiteral("Enter the server's address.");
        QTest::newRow("nothing") << "" << "" << "" << QStringLiteral("Enter the server's address.");
    }
    // busy stays false because validation fails before any request. The fixture points at the real
    // server, so a validation slip would show up as a busy model.
    void missingFieldsAreRequired()
    {
        QFETCH(QString, address);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, error);
        auto f = fixture(server.url());
        f->model->setProperty("serverUrl", address);
        f->model->setProperty("email", email);
        f->model->setProperty("password", password);
        f->model->submit();
        QVERIFY(!f->model->busy());
        QCOMPARE(f->model->errorText(), error);
    }

    void signInWithPasswordStoresTheSession()
    {
        auto f = fixture(QStringLiteral("https://elsewhere.example"));
        // The address is typed without a scheme and with a trailing "/"; the e-mail with spaces.
        f->model->setProperty("serverUrl", QStringLiteral("127.0.0.1:%1/").arg(server.port()));
        // The session's userEmail is compared with the bare address, so the spaces around the
        // typed e-mail must be trimmed.
        f->model->setProperty("email", QStringLiteral("  ") + TestServer::memberEmail + QStringLiteral(" "));
        f->model->setProperty("password", QString::fromLatin1(TestServer::password));
        submitAndWait(*f->model);
        QCOMPARE(f->model->errorText(), QString());
        QVERIFY(f->state->session()->isLoggedIn());
        QCOMPARE(f->state->session()->serverUrl(), server.url());
        QCOMPARE(f->state->session()->userEmail(), QString::fromLatin1(TestServer::memberEmail));
        // The token goes to the secret store, not to the plain preferences, and an API client
        // exists once the user is signed in.
        QVERIFY(f->platform.secrets->values.contains(QStringLiteral("token")));
        QVERIFY(f->state->apiClient());
    }

    void wrongPasswordShowsTheServersText()
    {
        // A rejected password leaves no session and does not switch to the code field. Only the
        // presence of an error is checked, because its text comes from the server.
        auto f = fixture(server.url());
        f->model->setProperty("email", QString::fromLatin1(TestServer::memberEmail));
        f->model->setProperty("password", QStringLiteral("kettlewise ")); // spaces are part of a password
        submitAndWait(*f->model);
        QVERIFY(!f->state->session()->isLoggedIn());
        QVERIFY(!f->model->errorText().isEmpty());
        QVERIFY(!f->model->codeMode());
    }

    void unreachableServerEndsBusy()
    {
        // No server answers on this address, so the request fails at connection, and the message
        // names the address as it is stored.
        auto f = fixture(QStringLiteral("http://127.0.0.1:1"));
        f->model->setProperty("email", QStringLiteral("a@b"));
        f->model->setProperty("password", QStringLiteral("pw"));
        submitAndWait(*f->model);
        QCOMPARE(f->model->errorText(), QStringLiteral("Could not reach the server at http://127.0.0.1:1."));
    }

    void twoFactorFlow()
    {
        // The two-factor account answers the password with a request for a code, which the model
        // shows as codeMode without an error.
        auto f = fixture(server.url());
        f->model->setProperty("email", QString::fromLatin1(TestServer::twoFactorEmail));
        f->model->setProperty("password", QString::fromLatin1(TestServer::password));
        submitAndWait(*f->model);
        // First answer: the code field appears, no error.
        QVERIFY(f->model->codeMode());
        QCOMPARE(f->model->errorText(), QString());
        QVERIFY(!f->state->session()->isLoggedIn());

        // A code of spaces is not sent: the server asks again, and now that is an error.
        f->model->setProperty("code", QStringLiteral("   "));
        submitAndWait(*f->model);
        QVERIFY(f->model->codeMode());
        QVERIFY(!f->model->errorText().isEmpty());

        // The wrong code is chosen so that it never equals the code for the current moment.
        // Normally it is "000000", but if the current code happens to be "000000", "111111" is
        // sent instead.
        f->model->setProperty("code", QStringLiteral("000000") == totpCode(TestServer::totpSecret, QDateTime::currentSecsSinceEpoch())
                                          ? QStringLiteral("111111") : QStringLiteral("000000"));
        submitAndWait(*f->model);
        QVERIFY(f->model->codeMode());
        QVERIFY(!f->model->errorText().isEmpty());
        QVERIFY(f->model->property("code").toString().isEmpty()); // cleared for the next try

        // The leading space checks that the code is trimmed before it is sent.
        f->model->setProperty("code", QStringLiteral(" ") + unusedTotpCode(TestServer::totpSecret));
        submitAndWait(*f->model);
        QCOMPARE(f->model->errorText(), QString());
        QVERIFY(f->state->session()->isLoggedIn());
    }

    void registerOpensTheServersPage()
    {
        auto f = fixture(server.url());
        f->model->setProperty("serverUrl", QStringLiteral("kitchen.local/"));
        f->model->openRegister();
        QCOMPARE(f->platform.urls->opened.value(0), QUrl(QStringLiteral("http://kitchen.local/register.php")));
        QVERIFY(f->model->errorText().isEmpty());

        // No browser: the page says so, with the address to copy.
        f->platform.urls->noBrowser = true;
        // When the opener refuses, the same address goes into the error text instead.
        f->model->openRegister();
        QCOMPARE(f->model->errorText(), QStringLiteral("No browser could be opened for http://kitchen.local/register.php."));
    }

    // A sign-in answer without a token is a failure the user sees, not a silent nothing.
    void answerWithoutTokenIsRefused()
    {
        // The scripted peer replies with a 200 JSON answer that names a user but carries no token
        // field.
        ScriptedPeer peer;
        peer.answerSiteApart();
        QVERIFY(peer.listen());
        peer.push({200, "application/json", R"({"user":{"id":1,"email":"a@b"}})", false});
        auto f = fixture(peer.url());
        f->model->setProperty("email", QStringLiteral("a@b"));
        f->model->setProperty("password", QStringLiteral("pw"));
        f->model->submit();
        // The busy flag is polled here instead of waiting on a finished spy. It must drop and
        // leave the refusal message with no session.
        QTRY_VERIFY(!f->model->busy());
        QCOMPARE(f->model->errorText(), QStringLiteral("The server did not sign you in."));
        QVERIFY(!f->state->session()->isLoggedIn());
    }

    // The page itself: what a person sees, Enter-key behaviour and the switch to the signed-in page.
    void pageSignsInWithTheKeyboard()
    {
        FakePlatform platform;
        platform.prefs->values.insert(QStringLiteral("serverUrl"), server.url());
        AppState state(platform.services());
        // The state is registered as the app-wide instance before the view loads. It is
        // unregistered at the end because it lives on this function's stack.
        AppState::setInstance(&state);
        waitTask(state.restore());

        // The view is declared after the state, so it is destroyed first and never outlives the
        // state it shows.
        QQuickView view;
        QVERIFY(showAppFrame(view, QSize(900, 700)));

        auto *root = view.rootObject();
        auto find = [&](const char *name) { return qobject_cast<QQuickItem *>(findByName(root, QString::fromLatin1(name))); };
        QVERIFY(find("loginScreen"));
        // The address field shows the seeded address. Before any attempt, the code field and the
        // error line are hidden.
        QCOMPARE(find("serverField")->property("text").toString(), server.url());
        QVERIFY(!find("codeField")->isVisible());
        QVERIFY(!find("errorText")->isVisible());

        // The first empty field has the keyboard: the address is there, so the e-mail.
        QTRY_VERIFY(find("emailField")->hasActiveFocus());
        // The password field is named for a screen reader; the error line is an alert.
        QAccessibleInterface *password = QAccessible::queryAccessibleInterface(find("passwordField"));
        QVERIFY(password);
        QCOMPARE(password->text(QAccessible::Name), QStringLiteral("Password"));
        QAccessibleInterface *errorLine = QAccessible::queryAccessibleInterface(find("errorText"));
        QVERIFY(errorLine);
        QCOMPARE(errorLine->role(), QAccessible::AlertMessage);

        // Enter submits from any field, the e-mail field included.
        typeText(&view, QString::fromLatin1(TestServer::twoFactorEmail));
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_VERIFY(find("errorText")->isVisible());
        QCOMPARE(find("errorText")->property("text").toString(), QStringLiteral("Email and password are required."));
        QTest::keyClick(&view, Qt::Key_Tab);
        QVERIFY(find("passwordField")->hasActiveFocus());
        typeText(&view, QString::fromLatin1(TestServer::password));

        // Empty the address with the mouse and keyboard, then click "Log in".
        auto centre = [](QQuickItem *item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); };
        // Clicking the address field focuses it, Ctrl+A selects everything and Backspace deletes
        // it, leaving the address empty. Clicking Log in then fails on the address, and focus has
        // left the field.
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre(find("serverField")));
        QVERIFY(find("serverField")->hasActiveFocus());
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_Backspace);
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre(find("loginButton")));
        QTRY_COMPARE(find("errorText")->property("text").toString(), QStringLiteral("Enter the server's address."));
        QVERIFY(!find("serverField")->hasActiveFocus());

        // With the address back, Enter after that click still submits.
        findByName(root, QStringLiteral("loginModel"))->setProperty("serverUrl", server.url());
        QTest::keyClick(&view, Qt::Key_Return);
        // The two-factor account brings up the code field, which takes the keyboard, with no error
        // showing.
        QTRY_VERIFY_WITH_TIMEOUT(find("codeField")->isVisible(), 15000);
        QTRY_VERIFY(find("codeField")->hasActiveFocus());
        QVERIFY(!find("errorText")->isVisible());

        typeText(&view, unusedTotpCode(TestServer::totpSecret));
        QTest::keyClick(&view, Qt::Key_Return);
        // Success swaps the page for libraryScreen. The user name comes from the test server's
        // account.
        QTRY_VERIFY_WITH_TIMEOUT(find("libraryScreen") != nullptr, 15000);
        QVERIFY(state.session()->isLoggedIn());
        QCOMPARE(state.session()->userName(), QStringLiteral("Tess"));

        // Sign out returns to the sign-in page on the same server.
        state.signOut();
        QTRY_VERIFY_WITH_TIMEOUT(find("loginScreen") != nullptr, 15000);
        // The session keeps its server address after sign-out, and the e-mail field gets focus
        // again.
        QCOMPARE(state.session()->serverUrl(), server.url());
        QTRY_VERIFY(find("emailField") && find("emailField")->hasActiveFocus());

        // Any QML warning collected during the case fails it, and the failure lists each warning.
        const QStringList warnings = takeQmlWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        AppState::setInstance(nullptr);
    }
};

// The test class is declared in this .cpp, so the moc output included after it supplies the
// meta-object. QTEST_MAIN creates the application and runs the private slots in declaration order.
QTEST_MAIN(LoginTest)
#include "tst_login.moc"
