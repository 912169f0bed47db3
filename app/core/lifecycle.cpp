/*
 * Maps Qt's application state and window visibility to a lifecycle state, and gives each state a
 * lowercase name.
 */
#include "lifecycle.h"

LifecycleState lifecycleFor(Qt::ApplicationState appState, QWindow::Visibility visibility)
{
    // Checked first, so a suspended application counts as paused even with a visible window.
    // Detached is never returned here.
    if (appState == Qt::ApplicationSuspended)
        return LifecycleState::Paused;
    if (visibility == QWindow::Hidden || visibility == QWindow::Minimized || appState == Qt::ApplicationHidden)
        return LifecycleState::Hidden;
    if (appState == Qt::ApplicationActive)
        return LifecycleState::Resumed;
    return LifecycleState::Inactive;
}

const char *lifecycleName(LifecycleState s)
{
    switch (s) {
    case LifecycleState::Detached: return "detached";
    case LifecycleState::Resumed: return "resumed";
    case LifecycleState::Inactive: return "inactive";
    case LifecycleState::Hidden: return "hidden";
    case LifecycleState::Paused: return "paused";
    }
    // Reached only by a value outside the enum.
    return "?";
}
