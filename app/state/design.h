#pragma once

#include <QtQml/qqmlregistration.h>
#include "api/session_api.h"
#include "core/designs.h"
#include "core/platform.h"
#include "load.h"

#include <QObject>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

struct DesignState
{
    QString choice = QStringLiteral("auto"); // "auto" follows the server's default
    QString serverDefault = QStringLiteral("classic");
    std::optional<QString> siteDesign;
    std::optional<QString> appSetting;

    // The design shown: the server's default under "auto", else the device's choice.
    const AppDesign &design() const { return designFor(choice == QLatin1String("auto") ? serverDefault : choice); }
};

// The device's design choice and the household-wide default the server names.
class DesignNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container")
    Q_PROPERTY(QString choice READ choice NOTIFY changed)
    Q_PROPERTY(QString designId READ designId NOTIFY changed)
    Q_PROPERTY(QString designName READ designName NOTIFY changed)
    Q_PROPERTY(QString serverDefault READ serverDefault NOTIFY changed)
    Q_PROPERTY(QString siteDesign READ siteDesign NOTIFY changed)
    Q_PROPERTY(QString appSetting READ appSetting NOTIFY changed)
public:
    static inline const QString choiceKey = QStringLiteral("design.choice");
    static inline const QString serverKey = QStringLiteral("design.server");

    DesignNotifier(std::shared_ptr<PreferenceStore> prefs, QObject *parent = nullptr);

    const DesignState &state() const { return m_state; }
    QString choice() const { return m_state.choice; }
    QString designId() const { return m_state.design().id; }
    QString designName() const { return m_state.design().name; }
    QString serverDefault() const { return m_state.serverDefault; }
    QString siteDesign() const { return m_state.siteDesign.value_or(QString()); }
    QString appSetting() const { return m_state.appSetting.value_or(QString()); }

    void restore();
    // Asks the server at that address for its defaults (no sign-in needed); failures keep the
    // last. A newer refresh makes an older answer stale.
    void refresh(const QString &serverAddress);
    Q_INVOKABLE void choose(const QString &choice);
    // Sets the household-wide designs; none on success, else the failure's text.
    QCoro::Task<std::optional<QString>> adminSet(std::shared_ptr<ApiClient> client, std::optional<QString> app,
                                                 std::optional<QString> site);
    // Reads a "site" answer.
    void take(const api::SiteInfo &answer);

signals:
    void changed();

private:
    void publish(DesignState next);

    std::shared_ptr<PreferenceStore> m_prefs;
    DesignState m_state;
    Generation m_refreshes;
};
