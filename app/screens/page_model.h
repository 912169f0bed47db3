#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

class AppState;

// What a page that loads a list shows, from its holder's state (the model's own View enum with
// Loading, Failed, Empty and List). A reload keeps what is already shown.
template<typename View>
View pageView(bool hasItems, bool loading, bool failed)
{
    if (hasItems)
        return View::List;
    if (loading)
        return View::Loading;
    if (failed)
        return View::Failed;
    return View::Empty;
}

// The base of every page's C++ model: it takes the state container from QML and wires itself
// to the holders once, as soon as it has one.
class PageModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)

public:
    explicit PageModel(QObject *parent = nullptr) : QObject(parent) {}

    AppState *appState() const { return m_app; }
    void setAppState(AppState *app)
    {
        if (m_app == app)
            return;
        m_app = app;
        emit appStateChanged();
        attach();
    }

    void classBegin() override {}
    void componentComplete() override { attach(); }

signals:
    void appStateChanged();

protected:
    // Runs once, when the model first has its state container.
    virtual void connectHolders() {}

    QPointer<AppState> m_app;

private:
    void attach()
    {
        if (!m_app || m_connected)
            return;
        m_connected = true;
        connectHolders();
    }

    bool m_connected = false;
};
