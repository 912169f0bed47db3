#pragma once

#include "screens/page_model.h"

#include <QString>

// "Your profile": name and e-mail, the password, the server's two-factor page and deleting the
// account. One action at a time; the boxes keep what was typed when the server refuses.
class ProfileScreenModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // What the boxes start with, read once when the page opens.
    Q_PROPERTY(QString startName READ startName NOTIFY startChanged)
    Q_PROPERTY(QString startEmail READ startEmail NOTIFY startChanged)

public:
    explicit ProfileScreenModel(QObject *parent = nullptr) : PageModel(parent) {}

    bool busy() const { return m_busy; }
    QString startName() const { return m_startName; }
    QString startEmail() const { return m_startEmail; }

    Q_INVOKABLE void saveProfile(const QString &name, const QString &email);
    // False when the two new boxes differ (nothing is sent).
    Q_INVOKABLE bool changePassword(const QString &current, const QString &next, const QString &again);
    Q_INVOKABLE void deleteAccount(const QString &password);
    Q_INVOKABLE void openTwoFactor();

signals:
    void busyChanged();
    void startChanged();
    void passwordChanged();

protected:
    void connectHolders() override;

private:
    void setBusy(bool on);

    bool m_busy = false;
    QString m_startName;
    QString m_startEmail;
};
