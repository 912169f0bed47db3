#pragma once

#include <QString>
#include <QStringList>

// Fails the running test on any QML warning or error: install once in main().
void installQmlWarningGuard();
// Warnings seen since the last call (and clears them).
QStringList takeQmlWarnings();
