#pragma once

#include "api/api_client.h"
#include "core/lifecycle.h"
#include "core/platform.h"
#include "core/router.h"
#include "core/session.h"
#include "state/client_source.h"
#include "core/theme.h"
#include "core/app_lock.h"
#include "core/update_controller.h"
#include "state/design.h"
#include "state/library.h"
#include "state/timers.h"
#include "state/narration.h"
#include "state/plan.h"
#include "state/grocery.h"
#include "state/pantry.h"
#include "services/share_intake.h"
#include "state/sites.h"
#include "util/toasts.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <memory>

class CookStateNotifier;
class QIcon;
class QImage;
class QQuickWindow;
class QQuickView;

// The one state container: every state holder of the process, created lazily, reached from here.
class AppState : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(SessionNotifier *session READ session CONSTANT)
    Q_PROPERTY(ToastController *toasts READ toasts CONSTANT)
    Q_PROPERTY(bool systemDark READ systemDark NOTIFY systemDarkChanged)
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY signingOutChanged)
    Q_PROPERTY(Router *router READ router CONSTANT)
    Q_PROPERTY(LibraryQueryNotifier *libraryQuery READ libraryQuery CONSTANT)
    Q_PROPERTY(LibraryNotifier *library READ library CONSTANT)
    Q_PROPERTY(CookbookListNotifier *cookbooks READ cookbooks CONSTANT)
    Q_PROPERTY(TagListNotifier *tags READ tags CONSTANT)
    Q_PROPERTY(NewActivityNotifier *newActivity READ newActivity CONSTANT)
    Q_PROPERTY(HubStripNotifier *hubStrip READ hubStrip CONSTANT)
    Q_PROPERTY(DesignNotifier *design READ design CONSTANT)
    Q_PROPERTY(AppLockController *appLock READ appLock CONSTANT)
    Q_PROPERTY(PasswordPrompt *passwordPrompt READ passwordPrompt CONSTANT)
    Q_PROPERTY(UpdateController *update READ update CONSTANT)
    Q_PROPERTY(TimersNotifier *timers READ timers CONSTANT)
    Q_PROPERTY(NarrationNotifier *narration READ narration CONSTANT)
    Q_PROPERTY(PlanNotifier *plan READ plan CONSTANT)
    Q_PROPERTY(GroceryNotifier *grocery READ grocery CONSTANT)
    Q_PROPERTY(PantryNotifier *pantry READ pantry CONSTANT)
    Q_PROPERTY(ShareIntake *shareIntake READ shareIntake CONSTANT)
    Q_PROPERTY(SitesNotifier *sites READ sites CONSTANT)

public:
    AppState(PlatformServices services, SessionConfig sessionConfig = SessionConfig::fromBuild(),
             QObject *parent = nullptr);
    ~AppState() override;

    // The instance QML sees as the App singleton.
    static AppState *instance();
    static void setInstance(AppState *s);
    static AppState *create(QQmlEngine *, QJSEngine *);

    const PlatformServices &platform() const { return m_services; }
    SessionNotifier *session() const { return m_session; }
    ToastController *toasts() const { return m_toasts; }

    // The client of the current session, or none while nobody is signed in.
    std::shared_ptr<ApiClient> apiClient() const { return m_client; }
    ClientSource *clientSource() const { return m_clientSource; }

    // Holders, created on first use.
    Router *router();
    LibraryQueryNotifier *libraryQuery();
    LibraryNotifier *library();
    CookbookListNotifier *cookbooks();
    TagListNotifier *tags();
    RecipeByIdNotifier *recipes();
    NewActivityNotifier *newActivity();
    HubStripNotifier *hubStrip();
    DesignNotifier *design();
    AppLockController *appLock() const { return m_appLock; }
    PasswordPrompt *passwordPrompt() const { return m_passwordPrompt; }
    UpdateController *update() const { return m_update; }
    // The kitchen timers of the whole program: they survive moving between pages.
    TimersNotifier *timers();
    NarrationNotifier *narration();
    // One recipe's cooking progress, shared by the recipe and cook pages for the whole run.
    CookStateNotifier *cookState(qint64 recipeId);
    // The meal plan: the week shown and the weeks read.
    PlanNotifier *plan();
    // The shared grocery list and the pantry, for every page that reads or changes them.
    GroceryNotifier *grocery();
    PantryNotifier *pantry();
    // The household's recipe websites and the catalogue of known ones.
    SitesNotifier *sites();
    // Files and links handed to the program from outside.
    ShareIntake *shareIntake();
    // The window's theme from the current design and the desktop's brightness.
    Theme *theme();

    // After any change to recipes: the list and tags reload; with an id that recipe too,
    // without one every loaded recipe, the cookbooks and the household activity.
    void invalidateLibrary(std::optional<qint64> recipeId = std::nullopt);
    Q_INVOKABLE void invalidateLibraryAll() { invalidateLibrary(); }
    // After joining, leaving or changing the household: everything the household shares
    // reloads (library, tags, recipes, cookbooks, activity, plan, grocery list, pantry, sites).
    void reloadHousehold();

    bool systemDark() const { return m_systemDark; }
    void setSystemDark(bool dark);
    bool signingOut() const { return m_signingOut; }

    // Start-up restores, in order; the frame is shown afterwards.
    QCoro::Task<void> restore();
    // After the first frame: asks the server for its design defaults.
    void shown();

    // Logout on the server (failure ignored), then the local sign-out.
    Q_INVOKABLE void signOut();
    // Signs in on that server; failures (needs_code among them) arrive as ApiException.
    QCoro::Task<void> logIn(QString address, QString email, QString password, QString device,
                            std::optional<QString> code);
    // Why the session ended on its own, for the sign-in page to say once.
    QString takeSignInMessage();
    // The server refused the stored sign-in: signed out here, with the reason kept.
    void endSession(const QString &why);
    // A call answered 401 with that text: the session ends with the server's own reason (a
    // removed member is told why), or the general one when it gave none.
    void signInRefused(const QString &serverText);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void apiClientChanged();
    void systemDarkChanged();
    void signingOutChanged();
    void resumed();
    void paused();

private:
    void rebuildClient();
    // Logout through that client (none: skip it), then the local sign-out.
    void signOutWith(std::shared_ptr<ApiClient> logoutClient);

    PlatformServices m_services;
    SessionNotifier *m_session;
    ToastController *m_toasts;
    std::shared_ptr<ApiClient> m_client;
    ClientSource *m_clientSource;
    Session m_clientSession;
    Router *m_router = nullptr;
    LibraryQueryNotifier *m_libraryQuery = nullptr;
    LibraryNotifier *m_library = nullptr;
    CookbookListNotifier *m_cookbooks = nullptr;
    TagListNotifier *m_tags = nullptr;
    RecipeByIdNotifier *m_recipes = nullptr;
    NewActivityNotifier *m_newActivity = nullptr;
    HubStripNotifier *m_hubStrip = nullptr;
    DesignNotifier *m_design = nullptr;
    PasswordPrompt *m_passwordPrompt = nullptr;
    AppLockController *m_appLock = nullptr;
    UpdateController *m_update = nullptr;
    TimersNotifier *m_timers = nullptr;
    NarrationNotifier *m_narration = nullptr;
    QHash<qint64, CookStateNotifier *> m_cookStates;
    PlanNotifier *m_plan = nullptr;
    GroceryNotifier *m_grocery = nullptr;
    PantryNotifier *m_pantry = nullptr;
    ShareIntake *m_shareIntake = nullptr;
    SitesNotifier *m_sites = nullptr;
    Theme *m_theme = nullptr;
    QString m_designServer; // the address the design defaults were last asked of
    bool m_shown = false; // the first frame is on screen
    bool m_systemDark = false;
    bool m_signingOut = false;
    QString m_signInMessage;
};

// The root application object: lives as long as the window and maps its lifecycle.
class KettlewiseApp : public QObject
{
    Q_OBJECT
public:
    KettlewiseApp(AppState *state, QQuickWindow *window, QObject *parent = nullptr);

    LifecycleState lifecycle() const { return m_lifecycle; }
    // Runs the actions of a lifecycle change; public so that tests can drive it.
    void setLifecycle(LifecycleState s);

signals:
    void lifecycleChanged(LifecycleState s);

private:
    void recompute();

    AppState *m_state;
    QPointer<QQuickWindow> m_window;
    LifecycleState m_lifecycle = LifecycleState::Inactive;
    bool m_wasAway = true; // not shown yet, or hidden since the last resume
};

namespace kettlewise {

// Follows the desktop's light or dark setting where the platform tells it.
bool desktopPrefersDark();

// Sets an engine up for the app's QML: the module's import path, the one picture cache and
// image://assets/<name>.svg for the module's own SVGs.
void prepareEngine(QQmlEngine *engine);

// One SVG of the module's assets (a plain file name) drawn at that size; an empty size means its
// own size, one empty side follows its shape. A null image for anything else.
QImage renderAsset(const QString &name, QSize size);

// The program's icon at the sizes the window system takes.
QIcon windowIcon();

// The app's entry: restores state and loads the application frame into the host's view.
// Calls done(true) once the frame is loaded, done(false) when it cannot be created.
void start(QQuickView *view, const QStringList &args, PlatformServices services,
           std::function<void(bool)> done);

} // namespace kettlewise
