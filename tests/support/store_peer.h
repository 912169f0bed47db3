#pragma once

#include "scripted_peer.h"

#include <QList>
#include <QString>
#include <QStringList>

// The store's public API played on the loopback interface: tokens, stores near 97201, two
// products for every search word, the shopper's profile and the cart. The server's client names
// itself cpp-httplib and Qt's does not, which tells the two apart.
class StorePeer
{
public:
    static constexpr const char *storeId = "70100123";
    static constexpr const char *storeName = "Fred Meyer - Hawthorne";

    ScriptedPeer peer;
    bool refuseServer = false; // the store's edge answers the server with a web page

    StorePeer();

    static bool fromDevice(const ScriptedPeer::Request &r);
    static QString upcOf(const QString &kind, const QString &term);
    ScriptedPeer::Reply answer(const ScriptedPeer::Request &r);

    QList<ScriptedPeer::Request> carts() const;
    // The search words the store was asked for, by the server or by this device.
    QStringList searched(bool byDevice) const;

    // The store's settings, put in the server's database by hand as an administrator would.
    bool setUp(const QString &serverDbPath) const;
    // The store sends the browser back to the server with the sign-in's state, as after a
    // sign-in; the HTTP status of the server's answer, 0 without one.
    static int finishSignIn(const QString &serverUrl, const QString &connectUrl);
};
