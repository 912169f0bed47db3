#pragma once

#include <QString>
#include <QStringList>

// Fails the running test on any QML warning or error: install once in main().
void installQmlWarningGuard();
// Warnings seen since the last call (and clears them).
QStringList takeQmlWarnings();

class QQuickItem;
class QObject;
// Finds an object by objectName through both the object tree and the visual item tree
// (items made by a Repeater or Loader are not always QObject children of their parent).
QObject *findByName(QObject *root, const QString &name);
