#pragma once

#include <QWindow>
#include <Qt>

// The five lifecycle states of the window.
enum class LifecycleState { Detached, Resumed, Inactive, Hidden, Paused };

// Which lifecycle state a window is in: hidden or minimised windows are hidden, a suspended
// application is paused, a visible window of the active application is resumed.
LifecycleState lifecycleFor(Qt::ApplicationState appState, QWindow::Visibility visibility);

const char *lifecycleName(LifecycleState s);
