/*
 * Backs the household page. It loads the caller's household and the household's activity feed from
 * the server, and builds the rows and texts the page binds to. Create, join, new-code, remove,
 * leave and rename all go through one runner, run(), which lets one action through at a time and
 * turns each answer into an Outcome using the helpers below. Every request runs as a detached
 * coroutine that holds a QPointer to the model, so answers arriving after the page is gone skip
 * the page updates. reload and loadActivity each bump their own generation counter so that only
 * the newest answer is applied.
 */
#include "household_screen_model.h"

#include "api/api_exception.h"
#include "api/household_api.h"
#include "app.h"
#include "core/router.h"
#include "state/activity.h"
#include "util/toasts.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

using Outcome = HouseholdScreenModel::Outcome;

// Wraps a call that answers with the household into an Outcome with no message, so run() shows no
// toast for it.
QCoro::Task<Outcome> shown(QCoro::Task<Household> change)
{
    Outcome out;
    out.household = co_await std::move(change);
    co_return out;
}

// The same, with a message that run() shows as a toast on success; the message is taken by value
// because the coroutine outlives the caller's frame.
QCoro::Task<Outcome> shown(QCoro::Task<Household> change, QString message)
{
    Outcome out;
    out.household = co_await std::move(change);
    out.message = message;
    co_return out;
}

// A join answers with the household and a result of its own; the toast reads "Welcome to <name>. "
// followed by that result's summary text.
QCoro::Task<Outcome> joined(QCoro::Task<HouseholdJoinResult> join)
{
    const HouseholdJoinResult r = co_await std::move(join);
    Outcome out;
    out.household = r.household;
    out.message = QStringLiteral("Welcome to %1. ").arg(r.household.name) + r.summary();
    co_return out;
}

// Leaving returns no household, so the Outcome's household stays empty and run() then clears
// m_household, which makes hasHousehold false.
QCoro::Task<Outcome> left(QCoro::Task<void> leave, QString message)
{
    co_await std::move(leave);
    Outcome out;
    out.message = message;
    co_return out;
}

} // namespace

HouseholdScreenModel::HouseholdScreenModel(QObject *parent) : PageModel(parent) {}

void HouseholdScreenModel::connectHolders()
{
    // The name hint and the "(you)" mark follow the signed-in user.
    connect(m_app->session(), &SessionNotifier::changed, this, &HouseholdScreenModel::changed);
    // Both fetches start side by side; they have separate generation counters and busy flags, so
    // neither cancels or hides the other.
    reload();
    loadActivity();
}

QString HouseholdScreenModel::inviteCode() const
{
    // A non-owner gets an empty string even if the server sent a code; isOwner() also guards the
    // dereference of m_household.
    return isOwner() ? m_household->inviteCode.value_or(QString()) : QString();
}

bool HouseholdScreenModel::isMe(const HouseholdMember &m) const
{
    // Without a signed-in user, no member is marked as the user.
    if (!m_app || !m_app->session()->state().user)
        return false;
    const AppUser &me = *m_app->session()->state().user;
    // Ids decide whenever both sides have a nonzero one; only otherwise does a case-insensitive
    // email match stand in, and an empty own email never matches.
    if (me.id != 0 && m.id != 0)
        return me.id == m.id;
    return !me.email.isEmpty() && me.email.compare(m.email, Qt::CaseInsensitive) == 0;
}

const HouseholdMember *HouseholdScreenModel::member(qint64 id) const
{
    // The returned pointer points into m_household's member list and is only valid until
    // m_household is next replaced.
    if (!m_household)
        return nullptr;
    for (const HouseholdMember &m : m_household->members)
        if (m.id == id)
            return &m;
    return nullptr;
}

QVariantList HouseholdScreenModel::members() const
{
    QVariantList out;
    if (!m_household)
        return out;
    for (const HouseholdMember &m : m_household->members) {
        // The subtitle lists the email only when the member also has a name, then "owner" for the
        // owner, joined by " · ". For example, a named owner gives "ann@host · owner".
        QStringList second;
        if (!m.name.isEmpty() && !m.email.isEmpty())
            second << m.email;
        if (m.isOwner)
            second << QStringLiteral("owner");
        const bool me = isMe(m);
        // Only the owner sees removable rows, and never on the owner's row or on the signed-in
        // user's own row.
        out.append(QVariantMap{{QStringLiteral("id"), m.id},
                               {QStringLiteral("initial"), m.initial()},
                               {QStringLiteral("title"), m.shownName() + (me ? QStringLiteral(" (you)") : QString())},
                               {QStringLiteral("subtitle"), second.join(QStringLiteral(" · "))},
                               {QStringLiteral("removable"), isOwner() && !m.isOwner && !me}});
    }
    return out;
}

QString HouseholdScreenModel::leaveText() const
{
    return isOwner() ? QStringLiteral("Disband household") : QStringLiteral("Leave household");
}

QString HouseholdScreenModel::leaveNote() const
{
    // isOwner() is checked first, so m_household is set before its member count is read.
    if (isOwner() && m_household->members.size() > 1)
        return QStringLiteral("Remove the other members first — the library stays with you as the owner.");
    return {};
}

QString HouseholdScreenModel::nameHint() const
{
    QString first;
    if (m_app && m_app->session()->state().user) {
        const QString name = m_app->session()->state().user->name.value_or(QString());
        // The regex is static, so it is compiled once. Splitting on whitespace runs with
        // SkipEmptyParts ignores leading spaces, e.g. "  Ann Lee" gives "Ann".
        static const QRegularExpression space(QStringLiteral("\\s+"));
        first = name.split(space, Qt::SkipEmptyParts).value(0);
    }
    return (first.isEmpty() ? QStringLiteral("Our") : first) + QStringLiteral("'s household");
}

void HouseholdScreenModel::setCreateName(const QString &text)
{
    // The text is capped at nameLimit (60) before comparing, so a longer paste stores only the
    // first 60 characters, and a write that changes nothing emits no signal.
    const QString capped = text.left(nameLimit);
    if (capped == m_createName)
        return;
    m_createName = capped;
    emit createNameChanged();
}

void HouseholdScreenModel::setJoinCode(const QString &text)
{
    // The code is uppercased before comparing, so typing "ab12" stores "AB12", and retyping the
    // same code in lower case emits nothing. canJoin shares this signal.
    const QString upper = text.toUpper();
    if (upper == m_joinCode)
        return;
    m_joinCode = upper;
    emit joinCodeChanged();
}

QVariantList HouseholdScreenModel::activityRows() const
{
    QVariantList out;
    // One timestamp is taken for all rows, so every row's age is measured from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    for (const ActivityEvent &e : m_events) {
        // A missing actor reads "Someone", and the verb is optional. For example, actor "Ann",
        // verb "added" and title "Soup" give "Ann added Soup"; without a verb this gives "Ann
        // Soup".
        const QString actor = e.actorName.isEmpty() ? QStringLiteral("Someone") : e.actorName;
        const QString verb = e.verb();
        const QString rest = (verb.isEmpty() ? QString() : verb + QLatin1Char(' ')) + e.title;
        QStringList meta;
        if (e.detail)
            meta << *e.detail;
        meta << e.ago(now);
        // Only recipe or plan additions that carry a referenced id can be opened; openActivity
        // applies the same test, so the two must stay in step.
        const bool opens = e.refId && (e.kind == QLatin1String("recipe_add") || e.kind == QLatin1String("plan_add"));
        // "line" is rich text, so both of its parts are HTML-escaped, while "text" carries the
        // same words unescaped.
        out.append(QVariantMap{{QStringLiteral("icon"), e.icon()},
                               {QStringLiteral("text"), actor + QLatin1Char(' ') + rest},
                               {QStringLiteral("line"), QStringLiteral("<b>%1</b> %2").arg(actor.toHtmlEscaped(), rest.toHtmlEscaped())},
                               {QStringLiteral("meta"), meta.join(QStringLiteral(" · "))},
                               {QStringLiteral("opens"), opens}});
    }
    return out;
}

QString HouseholdScreenModel::failure(const std::exception &e)
{
    const QString text = failureText(e);
    // A 401 from the API also reports a refused sign-in to the app with the same text that goes in
    // the error box; any other exception only yields its text.
    if (auto *api = dynamic_cast<const ApiException *>(&e); api && api->status() == 401 && m_app)
        m_app->signInRefused(text);
    return text;
}

void HouseholdScreenModel::reload()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    // Bumping the generation makes any earlier reload that is still in flight drop its answer, so
    // a slow old response can't overwrite a newer one.
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    m_error.clear();
    emit changed();
    // The coroutine takes everything by value, plus a QPointer to the model, because it outlives
    // this call; its copy of the client keeps the API client alive until it finishes.
    [](QPointer<HouseholdScreenModel> self, std::shared_ptr<ApiClient> client, quint64 generation) -> QCoro::Task<void> {
        std::optional<Household> household;
        std::exception_ptr error;
        // Any exception is parked here and only handled after the model is known to still exist
        // and to still be current.
        try {
            household = co_await api::household(client);
        } catch (...) {
            error = std::current_exception();
        }
        // If the model is gone or a newer reload has started, this answer is dropped, and
        // m_loading stays as the newer call set it.
        if (!self || self->m_loadGeneration != generation)
            co_return;
        self->m_loading = false;
        if (error) {
            try {
                // Rethrowing turns the stored pointer back into a std::exception that failure()
                // can read, including its 401 check.
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                self->m_error = self->failure(e);
            }
        } else {
            // On failure m_household is left as it was, so the page keeps the last known household
            // next to the error.
            self->m_household = household;
        }
        emit self->changed();
    }(QPointer<HouseholdScreenModel>(this), client, generation);
}

void HouseholdScreenModel::loadActivity()
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    const quint64 generation = ++m_activityGeneration;
    m_activityLoading = true;
    m_activityError.clear();
    emit activityChanged();
    [](QPointer<HouseholdScreenModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       quint64 generation) -> QCoro::Task<void> {
        std::optional<ActivityFeed> feed;
        QString failure;
        try {
            // The request passes activityLimit (40) as its limit.
            feed = co_await api::activity(client, activityLimit);
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        // What is shown here counts as seen, even when the page has gone meanwhile.
        if (feed && app)
            app->newActivity()->markSeenAt(feed->now);
        // Staleness is checked only after marking the feed seen, so the seen mark also holds for
        // an answer that a newer loadActivity supersedes.
        if (!self || self->m_activityGeneration != generation)
            co_return;
        self->m_activityLoading = false;
        // A failure keeps the previous events on screen along with the error text; a success
        // replaces them.
        if (feed)
            self->m_events = feed->events;
        else
            self->m_activityError = failure;
        emit self->activityChanged();
    }(QPointer<HouseholdScreenModel>(this), m_app, client, generation);
}

void HouseholdScreenModel::run(Call call)
{
    const std::shared_ptr<ApiClient> client = m_app ? m_app->apiClient() : nullptr;
    // A second action while one is running is ignored rather than queued.
    if (!client || m_running)
        return;
    m_running = true;
    m_error.clear();
    emit changed();
    emit joinCodeChanged(); // canJoin
    [](QPointer<HouseholdScreenModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       Call call) -> QCoro::Task<void> {
        std::optional<Outcome> outcome;
        std::exception_ptr error;
        try {
            // call builds its task from the client. Any exception, from the API or not, is
            // captured for handling after the liveness check.
            outcome = co_await call(client);
        } catch (...) {
            error = std::current_exception();
        }
        // App-wide effects happen even when the page is gone: on success the app reloads the
        // household and shows the closing message if there is one.
        if (outcome && app) {
            app->reloadHousehold();
            if (!outcome->message.isEmpty())
                app->toasts()->show(outcome->message);
        }
        if (!self)
            co_return;
        self->m_running = false;
        if (outcome) {
            // On success the household is replaced outright from the action's answer (empty after
            // leaving), both boxes are cleared, and the activity is refetched.
            self->m_household = outcome->household;
            self->m_createName.clear();
            // This change is announced by the joinCodeChanged emitted at the end.
            self->m_joinCode.clear();
            emit self->createNameChanged();
            self->loadActivity();
        } else {
            // Here outcome is empty and error is set; the household stays as it was.
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                self->m_error = self->failure(e);
            }
        }
        // Both signals fire on either path, so running, errorText and canJoin update together.
        emit self->changed();
        emit self->joinCodeChanged();
    }(QPointer<HouseholdScreenModel>(this), m_app, client, std::move(call));
}

void HouseholdScreenModel::create()
{
    // Ignored once a household exists. The name is trimmed and captured by value now, so later
    // typing doesn't change what is sent.
    if (m_household)
        return;
    const QString name = m_createName.trimmed();
    run([name](std::shared_ptr<ApiClient> c) {
        return shown(api::householdCreate(c, name), QStringLiteral("Household created — share the invite code."));
    });
}

QVariantMap HouseholdScreenModel::confirmation(const QString &action, qint64 memberId) const
{
    auto ask = [](const QString &title, const QString &text, const QString &button) {
        return QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("text"), text}, {QStringLiteral("button"), button}};
    };
    // Each action has its own precondition: join needs a non-blank code and no household, newCode
    // and remove need ownership, and leave needs a household. Any other case gives an empty map.
    if (action == QLatin1String("join") && !m_joinCode.trimmed().isEmpty() && !m_household)
        return ask(QStringLiteral("Join this household?"),
                   QStringLiteral("Your recipes, planned meals and grocery lines move into the shared library. You "
                                  "keep your own login and Fred Meyer account."),
                   QStringLiteral("Join"));
    if (action == QLatin1String("newCode") && isOwner())
        return ask(QStringLiteral("New invite code?"),
                   QStringLiteral("The current code stops working; people already in the household are unaffected."),
                   QStringLiteral("New code"));
    // A member id that isn't in the list falls through to the later checks and ends with an empty
    // map.
    if (action == QLatin1String("remove") && isOwner()) {
        if (const HouseholdMember *m = member(memberId))
            return ask(QStringLiteral("Remove %1?").arg(m->shownName()),
                       QStringLiteral("They start with an empty library; what they added stays here."),
                       QStringLiteral("Remove"));
    }
    // For the owner, leaving disbands the household, so it gets its own wording.
    if (action == QLatin1String("leave") && m_household) {
        if (isOwner())
            return ask(QStringLiteral("Disband the household?"),
                       QStringLiteral("You keep the library. (Remove the other members first if there are any.)"),
                       QStringLiteral("Disband"));
        return ask(QStringLiteral("Leave the household?"),
                   QStringLiteral("You start with an empty library — the shared recipes, plan and list stay with the "
                                  "household."),
                   QStringLiteral("Leave"));
    }
    return {};
}

void HouseholdScreenModel::confirm(const QString &action, qint64 memberId)
{
    // The same preconditions are checked again, so a confirm that arrives after the state has
    // changed, e.g. once the household is gone, does nothing.
    if (confirmation(action, memberId).isEmpty())
        return;
    if (action == QLatin1String("join")) {
        // The code is trimmed when the action is confirmed, since setJoinCode only uppercases it.
        const QString code = m_joinCode.trimmed();
        run([code](std::shared_ptr<ApiClient> c) { return joined(api::householdJoin(c, code)); });
    } else if (action == QLatin1String("newCode")) {
        run([](std::shared_ptr<ApiClient> c) { return shown(api::householdNewInvite(c)); });
    } else if (action == QLatin1String("remove")) {
        run([memberId](std::shared_ptr<ApiClient> c) { return shown(api::householdRemove(c, memberId)); });
    } else if (action == QLatin1String("leave")) {
        // The message is chosen now because once leave succeeds m_household is cleared and
        // isOwner() turns false.
        const QString message = isOwner() ? QStringLiteral("Household disbanded.") : QStringLiteral("You left the household.");
        run([message](std::shared_ptr<ApiClient> c) { return left(api::householdLeave(c), message); });
    }
}

void HouseholdScreenModel::rename(const QString &name)
{
    // The name is trimmed before capping, so "  Home  " sends "Home". A blank name, or a call from
    // a non-owner, does nothing.
    const QString trimmed = name.trimmed().left(nameLimit);
    if (trimmed.isEmpty() || !isOwner())
        return;
    run([trimmed](std::shared_ptr<ApiClient> c) { return shown(api::householdRename(c, trimmed)); });
}

QString HouseholdScreenModel::shareText() const
{
    // This uses name() and inviteCode(), so for a non-owner the code part is empty; copyCode and
    // shareCode both refuse in that case.
    return QStringLiteral("Join my Kettlewise household \"%1\": open the app → Settings → Household → Join, and enter %2")
        .arg(name(), inviteCode());
}

void HouseholdScreenModel::copyCode()
{
    if (!m_app || inviteCode().isEmpty())
        return;
    // With no clipboard service, nothing is copied and no toast appears.
    if (auto clipboard = m_app->platform().clipboard) {
        clipboard->setText(inviteCode());
        m_app->toasts()->show(QStringLiteral("Code copied."));
    }
}

void HouseholdScreenModel::shareCode()
{
    if (!m_app || inviteCode().isEmpty())
        return;
    // The coroutine holds only the app and the text, so the share finishes even if the page
    // closes; app is checked again after the share returns.
    [](QPointer<AppState> app, QString text) -> QCoro::Task<void> {
        try {
            if (auto sharing = app->platform().sharing) {
                co_await sharing->shareText(text, QStringLiteral("Kettlewise household"));
            } else if (auto clipboard = app->platform().clipboard) {
                // Where nothing shares, copying is the share.
                clipboard->setText(text);
            } else {
                co_return;
            }
            // The desktop's share puts the text on the clipboard; say so, or nothing seems to happen.
            if (app)
                app->toasts()->show(QStringLiteral("Invitation copied — paste it into a message."));
        } catch (const std::exception &e) {
            if (app)
                app->toasts()->show(QStringLiteral("Could not share: ") + failureText(e));
        }
    }(m_app, shareText());
}

void HouseholdScreenModel::openActivity(int index)
{
    // The index is into m_events, which activityRows() lists in the same order, so a row's index
    // maps straight to its event.
    if (!m_app || index < 0 || index >= m_events.size())
        return;
    const ActivityEvent &e = m_events[index];
    // Both kinds open the recipe with the referenced id, e.g. refId 12 pushes "/recipe/12".
    if (e.refId && (e.kind == QLatin1String("recipe_add") || e.kind == QLatin1String("plan_add")))
        m_app->router()->push(QStringLiteral("/recipe/%1").arg(*e.refId));
}
