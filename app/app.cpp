#include "app.h"

#include "api/session_api.h"
#include "core/app_log.h"
#include "state/cook_state.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QPainter>
#include <QPixmap>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickImageProvider>
#include <QStandardPaths>
#include <QPalette>
#include <QQmlContext>
#include <QQuickView>
#include <QQuickWindow>
#include "services/page_fetch.h"
#include "services/share_intake.h"

#include <QSvgRenderer>
#include <QTimer>

namespace {
QPointer<AppState> g_instance;
}

AppState::AppState(PlatformServices services, SessionConfig sessionConfig, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_session(new SessionNotifier(m_services.preferences, m_services.secrets, std::move(sessionConfig), this)),
      m_toasts(new ToastController(this)), m_clientSource(new ClientSource(this)),
      m_passwordPrompt(new PasswordPrompt(this)),
      m_appLock(new AppLockController(m_services.preferences, m_services.deviceAuthentication, this)),
      m_update(new UpdateController(m_clientSource, m_services.preferences, m_services.urlOpener, this))
{
    connect(m_session, &SessionNotifier::changed, this, &AppState::rebuildClient);
    // Before the router's redirect hears of it: signing out ends the lock.
    connect(m_session, &SessionNotifier::changed, m_appLock, [this] {
        if (!m_session->isLoggedIn())
            m_appLock->sessionEnded();
    });
    // The desktop asks for the account password in the window's own dialog.
    if (m_services.deviceAuthentication)
        m_services.deviceAuthentication->setPasswordPrompt(
            [prompt = QPointer<PasswordPrompt>(m_passwordPrompt)](QString reason, QString account)
                -> QCoro::Task<std::optional<QString>> {
                if (!prompt)
                    co_return std::nullopt;
                co_return co_await prompt->ask(reason, account);
            });
    connect(this, &AppState::paused, m_appLock, &AppLockController::onPaused);
    connect(this, &AppState::resumed, m_appLock, &AppLockController::onResumed);
    connect(this, &AppState::resumed, m_update, &UpdateController::checkIfStale);
    connect(m_appLock, &AppLockController::refused, m_toasts, [this](const QString &text) { m_toasts->show(text); });
    BlockedHosts::store = m_services.preferences;
}

Router *AppState::router()
{
    if (!m_router) {
        m_router = new Router(this);
        m_router->cookbookChosen = [this] { return libraryQuery()->state().collectionId.has_value(); };
        m_router->clearCookbook = [this] { libraryQuery()->setCollection(std::nullopt); };
        m_router->clearToast = [this] { m_toasts->clear(); };
        auto redirect = [this] { m_router->setAuth(m_session->isLoggedIn(), m_appLock->locked()); };
        connect(m_session, &SessionNotifier::changed, m_router, redirect);
        connect(m_appLock, &AppLockController::changed, m_router, redirect);
        redirect();
    }
    return m_router;
}

LibraryQueryNotifier *AppState::libraryQuery()
{
    if (!m_libraryQuery)
        m_libraryQuery = new LibraryQueryNotifier(this);
    return m_libraryQuery;
}

LibraryNotifier *AppState::library()
{
    if (!m_library) {
        m_library = new LibraryNotifier(m_clientSource, libraryQuery(), this);
        // A stored sign-in the server no longer honours leads back to the sign-in page.
        connect(m_library, &LibraryNotifier::unauthorized, this, &AppState::signInRefused);
    }
    return m_library;
}

CookbookListNotifier *AppState::cookbooks()
{
    if (!m_cookbooks) {
        m_cookbooks = new CookbookListNotifier(m_clientSource, this);
        m_cookbooks->recipesChanged = [this](std::optional<qint64> id) {
            if (id)
                invalidateLibrary(id);
            else
                recipes()->invalidateAll();
        };
    }
    return m_cookbooks;
}

TagListNotifier *AppState::tags()
{
    if (!m_tags)
        m_tags = new TagListNotifier(m_clientSource, this);
    return m_tags;
}

RecipeByIdNotifier *AppState::recipes()
{
    if (!m_recipes)
        m_recipes = new RecipeByIdNotifier(m_clientSource, this);
    return m_recipes;
}

NewActivityNotifier *AppState::newActivity()
{
    if (!m_newActivity)
        m_newActivity = new NewActivityNotifier(m_clientSource, m_services.preferences, this);
    return m_newActivity;
}

PlanNotifier *AppState::plan()
{
    if (!m_plan)
        m_plan = new PlanNotifier(m_clientSource, this);
    return m_plan;
}

GroceryNotifier *AppState::grocery()
{
    if (!m_grocery)
        m_grocery = new GroceryNotifier(m_clientSource, m_services.preferences, this);
    return m_grocery;
}

PantryNotifier *AppState::pantry()
{
    if (!m_pantry)
        m_pantry = new PantryNotifier(m_clientSource, grocery(), this);
    return m_pantry;
}

SitesNotifier *AppState::sites()
{
    if (!m_sites)
        m_sites = new SitesNotifier(m_clientSource, this);
    return m_sites;
}

ShareIntake *AppState::shareIntake()
{
    if (!m_shareIntake)
        m_shareIntake = new ShareIntake(
            [this] { return m_client != nullptr && router()->fullScreen().isEmpty(); }, router(), this);
    return m_shareIntake;
}

HubStripNotifier *AppState::hubStrip()
{
    if (!m_hubStrip)
        m_hubStrip = new HubStripNotifier(m_clientSource, m_services.preferences, this);
    return m_hubStrip;
}

DesignNotifier *AppState::design()
{
    if (!m_design) {
        m_design = new DesignNotifier(m_services.preferences, this);
        // The server's default is asked for again whenever the session's address changes.
        connect(m_session, &SessionNotifier::changed, m_design, [this] {
            if (m_session->serverUrl() != m_designServer) {
                m_designServer = m_session->serverUrl();
                m_design->refresh(m_designServer);
            }
        });
    }
    return m_design;
}

TimersNotifier *AppState::timers()
{
    if (!m_timers)
        m_timers = new TimersNotifier(std::make_shared<Notifications>(m_services.notifications), m_services.vibration,
                                      {}, this);
    return m_timers;
}

NarrationNotifier *AppState::narration()
{
    if (!m_narration)
        m_narration = new NarrationNotifier(m_services.textToSpeech, m_services.preferences, this);
    return m_narration;
}

CookStateNotifier *AppState::cookState(qint64 recipeId)
{
    CookStateNotifier *&holder = m_cookStates[recipeId];
    if (!holder)
        holder = new CookStateNotifier(recipeId, m_services.preferences, this);
    return holder;
}

Theme *AppState::theme()
{
    if (!m_theme) {
        m_theme = new Theme(this);
        auto follow = [this] { m_theme->show(design()->state().design(), m_systemDark); };
        connect(design(), &DesignNotifier::changed, m_theme, follow);
        connect(this, &AppState::systemDarkChanged, m_theme, follow);
        // The first look is shown at once; later changes move over 200 ms.
        m_theme->setAnimated(false);
        follow();
        m_theme->setAnimated(true);
    }
    return m_theme;
}

void AppState::shown()
{
    design()->refresh(m_designServer);
    // Later returns to the window ask again; the first show's own resume, before the first
    // frame, must not (it would put network and TLS set-up in front of the first frame).
    if (!m_shown) {
        m_shown = true;
        connect(this, &AppState::resumed, m_design, [this] { m_design->refresh(m_session->serverUrl()); });
    }
}

void AppState::invalidateLibrary(std::optional<qint64> recipeId)
{
    library()->reload();
    tags()->reload();
    if (recipeId) {
        recipes()->invalidate(*recipeId);
        return;
    }
    recipes()->invalidateAll();
    cookbooks()->reload();
    newActivity()->reload();
}

void AppState::reloadHousehold()
{
    invalidateLibrary();
    // Holders not made yet load fresh when first used.
    if (m_plan)
        m_plan->invalidate();
    if (m_grocery)
        m_grocery->reload();
    if (m_pantry)
        m_pantry->reload();
    if (m_sites)
        m_sites->invalidate();
}

AppState::~AppState()
{
    if (g_instance == this)
        g_instance = nullptr;
}

AppState *AppState::instance() { return g_instance; }
void AppState::setInstance(AppState *s) { g_instance = s; }

AppState *AppState::create(QQmlEngine *, QJSEngine *engine)
{
    AppState *s = g_instance;
    Q_ASSERT(s);
    engine->setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

bool AppState::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        setSystemDark(kettlewise::desktopPrefersDark());
    return QObject::eventFilter(watched, event);
}

void AppState::setSystemDark(bool dark)
{
    if (dark == m_systemDark)
        return;
    m_systemDark = dark;
    emit systemDarkChanged();
}

void AppState::rebuildClient()
{
    const Session &s = m_session->state();
    // Every new session value means a new client, and holders that depend on it reload.
    if (s == m_clientSession && (m_client != nullptr) == s.isLoggedIn())
        return;
    m_clientSession = s;
    m_client = s.isLoggedIn() ? ApiClient::create(s.serverUrl, *s.token) : nullptr;
    m_clientSource->set(m_client);
    emit apiClientChanged();
}

QCoro::Task<void> AppState::restore()
{
    QPointer<AppState> self(this);
    co_await m_session->restore();
    if (!self)
        co_return;
    co_await m_appLock->restore();
    if (!self)
        co_return;
    if (!m_session->isLoggedIn())
        m_appLock->sessionEnded();
    design()->restore();
    // The stored default already dresses the first frame; the server is asked after it (shown()).
    m_designServer = m_session->serverUrl();
}

QCoro::Task<void> AppState::logIn(QString address, QString email, QString password, QString device,
                                   std::optional<QString> code)
{
    QPointer<AppState> self(this);
    const api::LoginResult r = co_await api::login(ApiClient::create(address), email, password, device, code);
    if (r.token.isEmpty())
        throw ApiException(QStringLiteral("The server did not sign you in."));
    if (!self)
        co_return;
    m_signInMessage.clear();
    co_await m_session->signIn(address, r.token, r.user);
}

QString AppState::takeSignInMessage()
{
    return std::exchange(m_signInMessage, QString());
}

void AppState::endSession(const QString &why)
{
    if (!m_session->isLoggedIn() || m_signingOut)
        return;
    m_signInMessage = why;
    // The token is dead already: no logout call, only the local sign-out.
    signOutWith(nullptr);
}

void AppState::signInRefused(const QString &serverText)
{
    const QString text = serverText.trimmed();
    // "Not logged in." is what any unknown token gets: it says nothing about why.
    const bool general = text.isEmpty() || text == ApiException::notLoggedIn().error();
    endSession(general ? QStringLiteral("Your sign-in has ended — log in again.") : text);
}

void AppState::signOut()
{
    if (!m_signingOut)
        signOutWith(m_client);
}

void AppState::signOutWith(std::shared_ptr<ApiClient> logoutClient)
{
    m_signingOut = true;
    emit signingOutChanged();
    [](QPointer<AppState> self, std::shared_ptr<ApiClient> client) -> QCoro::Task<void> {
        if (client) {
            try {
                co_await api::logout(client);
            } catch (...) {
                // Sign-out goes on whatever the server says.
            }
        }
        if (!self)
            co_return;
        try {
            co_await self->m_session->signOut();
        } catch (const std::exception &e) {
            if (self)
                self->m_toasts->show(QString::fromUtf8(e.what()));
        }
        if (self) {
            self->m_signingOut = false;
            emit self->signingOutChanged();
        }
    }(QPointer<AppState>(this), std::move(logoutClient));
}

KettlewiseApp::KettlewiseApp(AppState *state, QQuickWindow *window, QObject *parent)
    : QObject(parent), m_state(state), m_window(window)
{
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &KettlewiseApp::recompute);
    if (window)
        connect(window, &QWindow::visibilityChanged, this, &KettlewiseApp::recompute);
}

void KettlewiseApp::recompute()
{
    const auto visibility = m_window ? m_window->visibility() : QWindow::Hidden;
    setLifecycle(lifecycleFor(QGuiApplication::applicationState(), visibility));
}

void KettlewiseApp::setLifecycle(LifecycleState s)
{
    if (s == m_lifecycle)
        return;
    m_lifecycle = s;
    switch (s) {
    case LifecycleState::Resumed:
        // App lock onResumed, app log flush, update check and design refresh join here. They
        // run when the window comes back (and once at the first show), not each time focus
        // moves between this window and another: the first show itself passes through
        // inactive on the way.
        if (m_wasAway) {
            m_wasAway = false;
            emit m_state->resumed();
        }
        break;
    case LifecycleState::Hidden:
    case LifecycleState::Paused:
        // App lock onPaused and the app log's send-then-save join here.
        m_wasAway = true;
        emit m_state->paused();
        break;
    case LifecycleState::Inactive:
    case LifecycleState::Detached:
        break;
    }
    emit lifecycleChanged(s);
}

namespace kettlewise {

namespace {
// Pictures from the network go through one disk cache.
class PictureCacheFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override
    {
        auto *nam = new QNetworkAccessManager(parent);
        auto *cache = new QNetworkDiskCache(nam);
        cache->setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                 + QStringLiteral("/pictures"));
        cache->setMaximumCacheSize(200LL * 1024 * 1024);
        nam->setCache(cache);
        return nam;
    }
};

// An Image with a file source (qrc included) makes Qt Quick load every image-format plug-in
// first; drawn here, the sign-in page shows without any of them.
class AssetProvider : public QQuickImageProvider
{
public:
    AssetProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override
    {
        QImage image = renderAsset(id, requestedSize);
        if (size)
            *size = image.size();
        return image;
    }
};
} // namespace

void prepareEngine(QQmlEngine *engine)
{
    engine->addImportPath(QStringLiteral("qrc:/"));
    if (!engine->networkAccessManagerFactory())
        engine->setNetworkAccessManagerFactory(new PictureCacheFactory);
    if (!engine->imageProvider(QStringLiteral("assets")))
        engine->addImageProvider(QStringLiteral("assets"), new AssetProvider);
}

QImage renderAsset(const QString &id, QSize size)
{
    // "name.svg?c=rrggbb" draws the icon in that colour instead of the file's black.
    QString name = id;
    QColor tint;
    if (const qsizetype q = id.indexOf(QLatin1Char('?')); q >= 0) {
        name = id.left(q);
        const QString query = id.mid(q + 1);
        if (query.startsWith(QLatin1String("c=")))
            tint = QColor(QLatin1Char('#') + query.mid(2));
        if (!tint.isValid())
            return {};
    }
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || !name.endsWith(QLatin1String(".svg")))
        return {};
    QSvgRenderer renderer(QStringLiteral(":/Kettlewise/assets/") + name);
    const QSize own = renderer.defaultSize();
    if (!renderer.isValid() || own.isEmpty())
        return {};
    if (size.width() <= 0 && size.height() <= 0)
        size = own;
    else if (size.width() <= 0)
        size.setWidth(qRound(double(own.width()) * size.height() / own.height()));
    else if (size.height() <= 0)
        size.setHeight(qRound(double(own.height()) * size.width() / own.width()));
    // As Qt's SVG image reader draws it: premultiplied, on transparent.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    if (tint.isValid()) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    return image;
}

QIcon windowIcon()
{
    // The sizes Qt hands the X window manager for a scalable icon.
    QIcon icon;
    for (int side : {16, 32, 64, 128})
        icon.addPixmap(QPixmap::fromImage(renderAsset(QStringLiteral("kettlewise.svg"), QSize(side, side))));
    return icon;
}

bool desktopPrefersDark()
{
    const QPalette p = QGuiApplication::palette();
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

void start(QQuickView *view, const QStringList &args, PlatformServices services, std::function<void(bool)> done)
{
    // First of all, so that nothing that goes wrong from here on goes unrecorded.
    AppLog::i().installErrorHandlers();
    // Dates, numbers and sorting are English (United States), whatever the desktop says.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    const std::shared_ptr<PreferenceStore> prefs = services.preferences;
    auto *state = new AppState(std::move(services), SessionConfig::fromBuild(), view);
    AppState::setInstance(state);
    state->setSystemDark(desktopPrefersDark());
    qApp->installEventFilter(state);

    [](QPointer<QQuickView> view, QPointer<AppState> state, std::function<void(bool)> done,
       QStringList args, std::shared_ptr<PreferenceStore> prefs) -> QCoro::Task<void> {
        try {
            co_await state->restore();
        } catch (const std::exception &e) {
            qWarning("start-up restore failed: %s", e.what());
        }
        if (!view || !state) {
            done(false);
            co_return;
        }
        // The log sends with whichever client the session has, and keeps what is left when the
        // window goes away.
        AppLog::i().start(prefs);
        AppLog::i().bind(state->apiClient());
        QObject::connect(state, &AppState::apiClientChanged, state, [state] { AppLog::i().bind(state->apiClient()); });
        QObject::connect(state, &AppState::paused, state, [prefs] { AppLog::watch(AppLog::i().onPaused(prefs)); });
        QObject::connect(state, &AppState::resumed, state, [] { AppLog::watch(AppLog::i().flush()); });
        prepareEngine(view->engine());
        view->setSource(QUrl(QStringLiteral("qrc:/Kettlewise/Main.qml")));
        if (view->status() != QQuickView::Ready || !view->rootObject()) {
            for (const auto &err : view->errors())
                qCritical("%s", qPrintable(err.toString()));
            done(false);
            co_return;
        }
        new KettlewiseApp(state, view, state);
        // Network work waits for the first frame: it costs start-up time and nothing on it needs it.
        auto first = std::make_shared<QMetaObject::Connection>();
        *first = QObject::connect(view, &QQuickWindow::frameSwapped, state, [state, first] {
            QObject::disconnect(*first);
            QTimer::singleShot(0, state, [state] { state->shown(); });
        });
        done(true);
        // Files and links given on the command line, as if dropped on the window.
        QStringList given;
        for (const QString &a : args)
            if (!a.startsWith(QLatin1Char('-')))
                given.append(a);
        if (!given.isEmpty())
            state->shareIntake()->hand(given);
    }(QPointer<QQuickView>(view), QPointer<AppState>(state), std::move(done), args, prefs);
}

} // namespace kettlewise
