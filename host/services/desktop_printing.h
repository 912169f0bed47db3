#pragma once

#include "core/platform.h"

#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QVariantMap>
#include <memory>

// Printing through the desktop portal (org.freedesktop.portal.Print): the system's own print
// dialog on GNOME and KDE desktops, which takes the finished PDF as a file descriptor and prints
// it on whatever paper the person chooses. Where no portal answers on the session bus (or there
// is no session bus), hasSystemDialog() is false and the program shows its own dialog. Every
// D-Bus call is asynchronous; no session bus is ever started.
class PortalPrinting : public Printing
{
public:
    static constexpr const char *service = "org.freedesktop.portal.Desktop";
    static constexpr const char *path = "/org/freedesktop/portal/desktop";
    static constexpr const char *interface = "org.freedesktop.portal.Print";

    QCoro::Task<bool> hasSystemDialog() override;
    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override;
};

// The desktop has no share sheet: a text goes to the clipboard (the page says so), and files are
// not shared but offered for saving by the program's own dialog.
class DesktopSharing : public Sharing
{
public:
    explicit DesktopSharing(std::shared_ptr<Clipboard> clipboard) : m_clipboard(std::move(clipboard)) {}
    QCoro::Task<void> shareText(QString text, QString subject) override;
    bool sharesFiles() const override { return false; }
    QCoro::Task<void> shareFile(QString path, QString mimeType) override;

private:
    std::shared_ptr<Clipboard> m_clipboard;
};

// One portal request's answer: the Response signal on its request object, or the portal leaving
// the bus while its dialog was still open.
class PortalResponse : public QObject
{
    Q_OBJECT
public:
    bool done = false;
    uint code = 2; // 0 done, 1 cancelled, anything else failed
    QVariantMap results;

    // The portal's unique bus name, from its reply to the call: a Response from any other sender
    // is not the answer. One that came before the reply is judged now.
    void setPortal(const QString &uniqueName);

public slots:
    void response(uint code, const QVariantMap &results, const QDBusMessage &message);
    void portalGone();

signals:
    void finished();

private:
    void finish(uint code, const QVariantMap &results);

    struct Early
    {
        QString sender;
        uint code;
        QVariantMap results;
    };
    QString m_portal;
    QList<Early> m_early;
};
