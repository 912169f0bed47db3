#include "host_main.h"

#include "app.h"
#include "core/app_log.h"
#include "services/linux_services.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQuickView>
#include <QTimer>

namespace {

// A failure thrown out of an event handler is recorded and the program goes on, rather than
// taking the user's unsaved work down with it.
class GuardedApplication : public QGuiApplication
{
public:
    using QGuiApplication::QGuiApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QGuiApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            AppLog::i().uncaught(QString::fromUtf8(e.what()));
        } catch (...) {
            AppLog::i().uncaught(QStringLiteral("unknown failure"));
        }
        return false;
    }
};

} // namespace

int runHost(int argc, char *argv[], std::function<void(QQuickView &)> onFirstFrame)
{
    // Before Qt's accessibility bridge or the secret storage reach for the session bus.
    preventSessionBusAutolaunch();
    GuardedApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kettlewise"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kettlewise"));

    PlatformServices services = registerLinuxServices();

    QQuickView view;
    view.setTitle(QStringLiteral("Kettlewise"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // Logical units: Qt scales them by the screen's DPI.
    view.setGeometry(10, 10, 1280, 720);
    QObject::connect(view.engine(), &QQmlEngine::quit, &application, &QGuiApplication::quit);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&view, onFirstFrame, connection] {
        if (!view.rootObject())
            return;
        QObject::disconnect(*connection);
        if (onFirstFrame)
            onFirstFrame(view);
        // Drawing the icon is not worth delaying the first frame for.
        QTimer::singleShot(0, &view, [] { QGuiApplication::setWindowIcon(kettlewise::windowIcon()); });
    });

    QStringList args = QGuiApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();

    kettlewise::start(&view, args, std::move(services), [&](bool ok) {
        if (!ok) {
            qCritical("Kettlewise: the main window could not be created.");
            // exit() before the loop runs is ignored, so leave from inside it.
            QTimer::singleShot(0, [] { QGuiApplication::exit(1); });
            return;
        }
        view.show();
        view.requestActivate();
    });
    return QGuiApplication::exec();
}
