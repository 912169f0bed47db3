/*
 * Declares the offered update, the UpdateState snapshot, and the controller that exposes both to
 * QML. Every QML property is computed from m_state when read and shares the single changed signal,
 * emitted by each publish(). ownVersion and clock are public function members that can be replaced
 * to fix the version or the time.
 */
#pragma once

#include "core/platform.h"
#include "state/client_source.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

// A newer build of the program, as the household's server offers it.
struct AppUpdate
{
    QString versionName;
    // Compared with UpdateState::currentCode to decide whether the offer is newer.
    qint64 versionCode = 0;
    QString url;
    qint64 size = 0;
    QString sha256;
    QString notes;
    static AppUpdate fromJson(const QJsonObject &o);
};

struct UpdateState
{
    // UpdateController::Phase repeats these values in the same order; the two lists must stay in
    // step.
    enum Phase { Idle, Checking, UpToDate, Available, Failed };
    Phase phase = Idle;
    std::optional<AppUpdate> update;
    std::optional<QString> error;
    QString currentVersion;
    qint64 currentCode = 0;
    bool dismissed = false;
    std::optional<QDateTime> lastCheck;

    bool showBanner() const
    {
        // A Failed phase still shows an offer kept from an earlier check; only UpToDate, a
        // dismissal or a code that is not higher hides it.
        return update && currentCode < update->versionCode && !dismissed && phase != UpToDate;
    }
};

// Asks the server whether a newer build exists; the library's banner and the settings row show
// the answer. Installing opens the download in the browser.
class UpdateController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the state container")
    Q_PROPERTY(int phase READ phase NOTIFY changed)
    Q_PROPERTY(bool showBanner READ showBanner NOTIFY changed)
    Q_PROPERTY(bool newerKnown READ newerKnown NOTIFY changed)
    Q_PROPERTY(QString versionName READ versionName NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
public:
    // Only Idle is tied explicitly; the rest match because they follow in the same order.
    enum Phase { Idle = UpdateState::Idle, Checking, UpToDate, Available, Failed };
    Q_ENUM(Phase)
    static constexpr qint64 staleAfterSeconds = 30 * 60;
    // Holds the versionCode of the last dismissed update.
    static inline const QString dismissedKey = QStringLiteral("update_dismissed_code");
    // What the server is asked for: builds of this platform.
    static inline const QString platformName = QStringLiteral("linux");

    UpdateController(ClientSource *clients, std::shared_ptr<PreferenceStore> prefs, std::shared_ptr<UrlOpener> urls,
                     QObject *parent = nullptr);

    const UpdateState &state() const { return m_state; }
    int phase() const { return m_state.phase; }
    bool showBanner() const { return m_state.showBanner(); }
    // Unlike showBanner, this ignores the dismissal and the phase.
    bool newerKnown() const { return m_state.update && m_state.currentCode < m_state.update->versionCode; }
    QString versionName() const { return m_state.update ? m_state.update->versionName : QString(); }
    QString notes() const { return m_state.update ? m_state.update->notes : QString(); }
    QString errorText() const { return m_state.error.value_or(QString()); }
    QString currentVersion() const;

    Q_INVOKABLE void checkOnce();
    Q_INVOKABLE void checkIfStale();
    // A manual check shows its error and ignores an earlier dismissal.
    Q_INVOKABLE void checkNow() { check(true); }
    QCoro::Task<void> check(bool manual);
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void install();

    // The program's own version text and build number; none when they cannot be read.
    std::function<std::optional<std::pair<QString, QString>>()> ownVersion;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };

signals:
    void changed();

private:
    void publish(UpdateState next);

    // Not owned and may be null; each use checks it.
    ClientSource *m_clients;
    std::shared_ptr<PreferenceStore> m_prefs;
    std::shared_ptr<UrlOpener> m_urls;
    UpdateState m_state;
    bool m_checkedOnce = false;
};
