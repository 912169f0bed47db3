#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <functional>

class Router;

// What reaches the program from outside on the desktop — files and links dropped on the
// window, files and links given on the command line — sent to the page that takes it: pictures
// to "/shared-images", other files and several links to "/import", one link or a text to "/add".
// Nothing is opened until someone is signed in and the program is not locked; until then the
// items wait.
class ShareIntake : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    ShareIntake(std::function<bool()> ready, Router *router, QObject *parent = nullptr);

    // Local paths or file: addresses, web links, or plain text.
    Q_INVOKABLE void hand(const QStringList &items);
    // The page an item list goes to; empty when there is nothing to open.
    static QString locationFor(const QStringList &items);

private:
    void tryOpen();

    std::function<bool()> m_ready;
    Router *m_router;
    QStringList m_pending;
    QTimer m_retry;
};
