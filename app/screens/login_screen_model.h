/*
 * Declares the sign-in page's QML element. The four text fields are written straight from QML
 * through MEMBER, while busy, codeMode and errorText are read-only and change only through the
 * methods; all of them share the one changed signal. QQmlParserStatus lets componentComplete run
 * once every property is set.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

class AppState;

// The sign-in page's state and its submit.
class LoginScreenModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString serverUrl MEMBER m_serverUrl NOTIFY changed)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY changed)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY changed)
    Q_PROPERTY(QString code MEMBER m_code NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool codeMode READ codeMode NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    explicit LoginScreenModel(QObject *parent = nullptr);

    // The device name sent with every sign-in: the desktop platform's name.
    static QString deviceName();

    AppState *appState() const { return m_app; }
    void setAppState(AppState *app);
    bool busy() const { return m_busy; }
    bool codeMode() const { return m_codeMode; }
    QString errorText() const { return m_error; }

    Q_INVOKABLE void submit();
    Q_INVOKABLE void openRegister();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void appStateChanged();
    void changed();
    void codeRequested();
    // ok is true only when logIn returned without throwing.
    void finished(bool ok);

private:
    void setBusy(bool b);

    QPointer<AppState> m_app;
    QString m_serverUrl, m_email, m_password, m_code;
    bool m_busy = false;
    // Set once the server asks for a code; nothing in the shown methods turns it off again.
    bool m_codeMode = false;
    QString m_error;
};
