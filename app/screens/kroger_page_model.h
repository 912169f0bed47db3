#pragma once

#include "screens/page_model.h"

#include <QString>
#include <QTimer>

// The store's cart page and sign-in page on the desktop, which has no embedded browser: both
// hand the store's page to the system browser. The sign-in page then asks the household server
// every few seconds whether the sign-in has arrived.
class KrogerPageModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString cartUrl READ cartUrl NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(QString chain READ chain NOTIFY changed)

public:
    static inline int pollMs = 3000;

    explicit KrogerPageModel(QObject *parent = nullptr);

    QString cartUrl() const { return m_cartUrl; }
    bool connected() const { return m_connected; }
    QString chain() const { return m_chain; }

    // Reads the status once (the cart address; failures keep the chain's web cart).
    Q_INVOKABLE void load();
    // Watches for the shopper's sign-in to arrive; signedIn() once it has.
    Q_INVOKABLE void watchSignIn();
    // Opens a web address of the store in the system browser (http and https only).
    Q_INVOKABLE bool openInBrowser(const QString &url);

signals:
    void changed();
    void signedIn();

private:
    void poll();

    QString m_cartUrl;
    QString m_chain;
    bool m_connected = false;
    bool m_watching = false;
    bool m_polling = false;
    QTimer m_timer;
};
