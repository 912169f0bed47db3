/*
 * Test helpers for Qt Quick pages. A message handler records QML warnings and errors in a shared
 * list for the tests to check, and still passes every message on to the handler it replaced.
 * `takeQmlWarnings` empties that list. Searches walk both the QObject tree and the visual item
 * tree, because the two can differ. Other helpers load and show a view, check keyboard focus, send
 * clicks and save screenshots.
 */
#include "qml_test_util.h"

#include <QtGlobal>
#include <QTest>
#include <QSet>
#include <algorithm>

namespace {
QStringList g_warnings;
QtMessageHandler g_previous = nullptr;

// A message counts as QML when its source file ends in ".qml", its text contains a ".qml:"
// location, or its category starts with "qt.qml". A null file name is read as empty.
bool isQmlMessage(const QMessageLogContext &ctx, const QString &msg)
{
    const QString file = QString::fromUtf8(ctx.file ? ctx.file : "");
    return file.endsWith(QLatin1String(".qml")) || msg.contains(QLatin1String(".qml:"))
        || (ctx.category && QByteArray(ctx.category).startsWith("qt.qml"));
}

void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    // Debug and info messages are never recorded. Warnings, critical and fatal messages are
    // recorded when they come from QML.
    if (type != QtDebugMsg && type != QtInfoMsg && isQmlMessage(ctx, msg)) {
        g_warnings.append(msg);
        // QFAIL needs a running test function; record and let the tests check.
    }
    // Forwarding keeps the earlier output, so recorded messages are still printed.
    if (g_previous)
        g_previous(type, ctx, msg);
}
} // namespace

void installQmlWarningGuard() { g_previous = qInstallMessageHandler(handler); }

QStringList takeQmlWarnings()
{
    // The list is copied and then cleared, so each warning is returned by only one call.
    QStringList out = g_warnings;
    g_warnings.clear();
    return out;
}

#include <QQuickItem>

// Depth-first search where the first match wins; the root itself is checked before its children.
QObject *findByName(QObject *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QObject *child : root->children())
        if (QObject *hit = findByName(child, name))
            return hit;
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        // Items whose QObject parent is the root were already searched in the loop above. Only
        // visual children parented elsewhere are walked here, so no subtree is visited twice.
        for (QQuickItem *child : item->childItems())
            if (child->parent() != root)
                if (QObject *hit = findByName(child, name))
                    return hit;
    }
    return nullptr;
}

#include "app.h"

#include <QQuickView>

// The engine is prepared before `setSource`, so the source loads into an engine that is already
// set up.
bool showAppFrame(QQuickView &view, const QSize &size, const QUrl &source)
{
    kettlewise::prepareEngine(view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(size);
    view.setSource(source);
    if (view.status() != QQuickView::Ready) {
        for (const auto &e : view.errors())
            qWarning("%s", qPrintable(e.toString()));
        return false;
    }
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

#include <QQuickWindow>

bool focusWithin(QQuickItem *item)
{
    if (!item || !item->window())
        return false;
    // Walks up from the window's active focus item through its parent items. The result is true
    // when the item is the focus item or one of its ancestors.
    for (QQuickItem *f = item->window()->activeFocusItem(); f; f = f->parentItem())
        if (f == item)
            return true;
    return false;
}

void clickItemAt(QQuickWindow *window, QQuickItem *item, double x, double y)
{
    // x and y are in the item's own coordinates. They are mapped to the scene and rounded to whole
    // pixels.
    QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(x, y)).toPoint());
}

void clickItem(QQuickWindow *window, QQuickItem *item)
{
    clickItemAt(window, item, item->width() / 2, item->height() / 2);
}

static void collectNamed(QObject *o, const QString &name, QSet<QQuickItem *> &out)
{
    if (auto *item = qobject_cast<QQuickItem *>(o); item && o->objectName() == name && item->isVisible())
        out.insert(item);
    for (QObject *child : o->children())
        collectNamed(child, name, out);
    if (auto *item = qobject_cast<QQuickItem *>(o))
        for (QQuickItem *child : item->childItems())
            if (child->parent() != o)
                collectNamed(child, name, out);
}

QList<QQuickItem *> visibleItemsNamed(QObject *root, const QString &name)
{
    QSet<QQuickItem *> found;
    collectNamed(root, name, found);
    QList<QQuickItem *> out(found.begin(), found.end());
    // Sorts by scene y, then by x. For example, an item at (10,50) comes before one at (5,80), and
    // with equal y the smaller x comes first.
    std::sort(out.begin(), out.end(), [](QQuickItem *a, QQuickItem *b) {
        const QPointF pa = a->mapToScene({0, 0}), pb = b->mapToScene({0, 0});
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return out;
}

void shot(QQuickView &view, const char *name)
{
    const QString dir = qEnvironmentVariable("KW_SHOTS");
    if (dir.isEmpty())
        return;
    // Waits 400 ms so pending frames settle before the grab. When the variable is unset, the
    // function returns without waiting.
    QTest::qWait(400);
    view.grabWindow().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}
