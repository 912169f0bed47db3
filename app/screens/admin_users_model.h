#pragma once

#include "models/admin.h"
#include "screens/page_model.h"

#include <QVariantList>

// "User accounts": every account with its role and whether it may sign in; administrators make
// others administrators or members and turn their sign-in off and on.
class AdminUsersModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit AdminUsersModel(QObject *parent = nullptr) : PageModel(parent) {}

    bool loading() const { return m_loading; }
    QString errorText() const { return m_error; }
    // id, title, subtitle, badge ("block", "shield", "person"), disabled, own, roleAction, signInAction
    QVariantList rows() const;
    static QVariantMap rowFor(const AdminUser &u, qint64 me);

    Q_INVOKABLE void reload();
    // "admin", "member", "disable" or "enable".
    Q_INVOKABLE void change(qint64 userId, const QString &what);

signals:
    void changed();

protected:
    void connectHolders() override { reload(); }

private:
    bool m_loading = false;
    bool m_loaded = false;
    QString m_error;
    QList<AdminUser> m_users;
};
