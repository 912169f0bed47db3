// The toolkit's floor: a minimal Qt Quick window, reporting its first frame like the app does.
#include "bench_report.h"

#include <QGuiApplication>
#include <QQuickView>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setGeometry(10, 10, 1280, 720);
    view.setSource(QUrl(QStringLiteral("data:text/plain,import QtQuick; Rectangle { color: \"white\" }")));
    QObject::connect(&view, &QQuickWindow::frameSwapped, &app, [] { reportFirstFrameAndQuit(); });
    view.show();
    return app.exec();
}
