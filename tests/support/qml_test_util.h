#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Fails the running test on any QML warning or error: install once in main().
void installQmlWarningGuard();
// Warnings seen since the last call (and clears them).
QStringList takeQmlWarnings();

class QQuickItem;
class QObject;
// Finds an object by objectName through both the object tree and the visual item tree
// (items made by a Repeater or Loader are not always QObject children of their parent).
QObject *findByName(QObject *root, const QString &name);

class QQuickView;
class QSize;
// Loads the application frame (or another QML file) into a view of the given size, shows it and
// waits for it to be exposed; false, with the errors printed, when it cannot.
bool showAppFrame(QQuickView &view, const QSize &size, const QUrl &source = QUrl(QStringLiteral("qrc:/Kettlewise/Main.qml")));

class QQuickWindow;
// Whether the window's keyboard focus is on the item or inside it.
bool focusWithin(QQuickItem *item);
// A real left click in the middle of an item (or at a point of it).
void clickItem(QQuickWindow *window, QQuickItem *item);
void clickItemAt(QQuickWindow *window, QQuickItem *item, double x, double y);
// Every item of that objectName that is visible, in reading order (top to bottom, left to right).
QList<QQuickItem *> visibleItemsNamed(QObject *root, const QString &name);

// With KW_SHOTS set to a folder, saves what the window shows there as name.png, to look at
// under Xvfb; without it, does nothing.
void shot(QQuickView &view, const char *name);
