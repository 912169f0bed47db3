#pragma once

#include "models/household.h"
#include "screens/page_model.h"

#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class ApiClient;

// "Household": start or join one, or see who is in it (rename, invite, remove, leave or
// disband), with the household's recent activity below.
class HouseholdScreenModel : public PageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasHousehold READ hasHousehold NOTIFY changed)
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString inviteCode READ inviteCode NOTIFY changed)
    Q_PROPERTY(QVariantList members READ members NOTIFY changed)
    Q_PROPERTY(QString leaveText READ leaveText NOTIFY changed)
    Q_PROPERTY(QString leaveNote READ leaveNote NOTIFY changed)
    Q_PROPERTY(QString nameHint READ nameHint NOTIFY changed)
    // The two boxes, each with a signal of its own so that typing is never overwritten.
    Q_PROPERTY(QString createName READ createName WRITE setCreateName NOTIFY createNameChanged)
    Q_PROPERTY(QString joinCode READ joinCode WRITE setJoinCode NOTIFY joinCodeChanged)
    Q_PROPERTY(bool canJoin READ canJoin NOTIFY joinCodeChanged)
    Q_PROPERTY(bool activityLoading READ activityLoading NOTIFY activityChanged)
    Q_PROPERTY(QString activityError READ activityError NOTIFY activityChanged)
    Q_PROPERTY(QVariantList activity READ activityRows NOTIFY activityChanged)

public:
    static constexpr int activityLimit = 40;
    static constexpr int nameLimit = 60;

    explicit HouseholdScreenModel(QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool running() const { return m_running; }
    QString errorText() const { return m_error; }
    bool hasHousehold() const { return m_household.has_value(); }
    bool isOwner() const { return m_household && m_household->isOwner; }
    QString name() const { return m_household ? m_household->name : QString(); }
    // Shown to the owner only, and only when the server sent one.
    QString inviteCode() const;
    // One row per member in the server's order: id, initial, title, subtitle, removable.
    QVariantList members() const;
    QString leaveText() const;
    QString leaveNote() const;
    // The name box's hint: the user's first word (or "Our") and "'s household".
    QString nameHint() const;
    QString createName() const { return m_createName; }
    void setCreateName(const QString &text);
    QString joinCode() const { return m_joinCode; }
    // Kept in capitals, as codes are written.
    void setJoinCode(const QString &text);
    bool canJoin() const { return !m_running && !m_joinCode.trimmed().isEmpty(); }
    bool activityLoading() const { return m_activityLoading; }
    QString activityError() const { return m_activityError; }
    // icon, line (rich text: the actor in bold), text (the same, plain), meta, opens.
    QVariantList activityRows() const;

    // The household as the server has it now.
    Q_INVOKABLE void reload();
    // The recent activity (which counts as seen).
    Q_INVOKABLE void loadActivity();

    Q_INVOKABLE void create();
    // What a confirmation asks before an action ("join", "newCode", "remove", "leave"): title,
    // text and the confirming button's label; empty when there is nothing to confirm.
    Q_INVOKABLE QVariantMap confirmation(const QString &action, qint64 memberId = 0) const;
    // Runs a confirmed action.
    Q_INVOKABLE void confirm(const QString &action, qint64 memberId = 0);
    // Nothing happens for a name that is only spaces.
    Q_INVOKABLE void rename(const QString &name);
    Q_INVOKABLE void copyCode();
    Q_INVOKABLE void shareCode();
    // The text handed to the share service.
    QString shareText() const;
    Q_INVOKABLE void openActivity(int index);

signals:
    void changed();
    void createNameChanged();
    void joinCodeChanged();
    void activityChanged();

protected:
    void connectHolders() override;

private:
public:
    // What an action ends with: the household to show (none after leaving) and the closing
    // message ("" for none).
    struct Outcome
    {
        std::optional<Household> household;
        QString message;
    };

private:
    using Call = std::function<QCoro::Task<Outcome>(std::shared_ptr<ApiClient>)>;
    // One action at a time: the running flag, the call, the household-wide reload and the
    // closing message, or the failure in the error box with the household left as it was.
    void run(Call call);
    const HouseholdMember *member(qint64 id) const;
    bool isMe(const HouseholdMember &m) const;
    // A failure's text; a refused sign-in also ends the session, with the server's reason.
    QString failure(const std::exception &e);

    std::optional<Household> m_household;
    bool m_loading = false;
    bool m_running = false;
    QString m_error;
    QString m_createName;
    QString m_joinCode;
    QList<ActivityEvent> m_events;
    bool m_activityLoading = false;
    QString m_activityError;
    quint64 m_loadGeneration = 0;
    quint64 m_activityGeneration = 0;
};
