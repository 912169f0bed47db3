#pragma once

#include "models/api_key.h"
#include "screens/page_model.h"

#include <QVariantList>

// "Home automation": the user's keys for outside tools, making one with chosen permissions and
// a time zone, and revoking them. A new key's text lives only in the dialog that shows it.
class HomeAutomationModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool canMake READ canMake NOTIFY changed)
    Q_PROPERTY(QString startZone READ startZone NOTIFY changed)
    Q_PROPERTY(QVariantList scopeChoices READ scopeChoices CONSTANT)

public:
    static constexpr int maxKeys = 20;

    explicit HomeAutomationModel(QObject *parent = nullptr) : PageModel(parent) {}

    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    bool busy() const { return m_busy; }
    QString errorText() const { return m_error; }
    QVariantList rows() const;
    bool canMake() const { return m_loaded && m_error.isEmpty() && m_keys.size() < maxKeys; }
    // The first listed key's zone, else the guessed local one.
    QString startZone() const;
    QVariantList scopeChoices() const;

    static QVariantMap rowFor(const ApiKeyInfo &k, const QDateTime &now);
    // Zone names containing the typed text (spaces read as "_"), with "_" shown as spaces.
    Q_INVOKABLE QVariantList zoneChoices(const QString &typed) const;
    static QStringList zonesMatching(const QStringList &all, const QString &typed);

    Q_INVOKABLE void reload();
    Q_INVOKABLE void create(const QString &name, const QStringList &scopes, const QString &zone);
    Q_INVOKABLE void revoke(qint64 id);
    // `what` names it in the toast: "Key" or "Calendar address".
    Q_INVOKABLE void copy(const QString &text, const QString &what);
    // The set-up guide, or with "home-assistant" its Home Assistant part.
    Q_INVOKABLE void openGuide(const QString &section = {});

signals:
    void changed();
    void keyMade(const QString &key, const QString &name, const QString &calendarUrl);

protected:
    void connectHolders() override { reload(); }

private:
    QString serverUrl() const;

    bool m_loading = false;
    bool m_loaded = false;
    bool m_busy = false;
    QString m_error;
    QList<ApiKeyInfo> m_keys;
    mutable QString m_guessedZone;
};
