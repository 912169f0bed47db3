#pragma once

#include <functional>

class QQuickView;

// The host's whole run: window, platform services, the app, the message loop. onFirstFrame runs
// once the window has drawn its first content (the start-up benchmark hooks in there).
int runHost(int argc, char *argv[], std::function<void(QQuickView &)> onFirstFrame = {});
