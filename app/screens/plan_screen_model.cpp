/*
 * Turns the plan holder's state for the shown week into seven day maps, plus a matching list of
 * per-day calories and head counts, for QML. Rebuilds happen when the shown week changes, or when
 * the data of that same week changes. Week navigation only moves the holder's shown week, and the
 * holder's signals then drive the rebuild. Every edit is a coroutine passed to run, which awaits
 * it and shows its message or its failure as a toast.
 */
#include "plan_screen_model.h"

#include "app.h"
#include "models/recipe.h"
#include "util/plan_days.h"
#include "util/quantities.h"

#include <QPointer>

// Ids go out as doubles for QML. A missing recipe or cook id becomes 0. title carries the recycle
// mark for leftovers, while plainTitle stays bare.
QVariantMap planEntryMap(const PlanEntry &e)
{
    const QDate day = plan::parseYmd(e.day);
    return {
        {QStringLiteral("id"), double(e.id)},
        {QStringLiteral("day"), e.day},
        {QStringLiteral("dayLabel"), plan::dayLabel(day)},
        {QStringLiteral("slot"), e.slot},
        {QStringLiteral("slotLabel"), plan::slotLabel(e.slot)},
        {QStringLiteral("title"), (e.isLeftovers() ? QStringLiteral("♻ ") : QString()) + e.title},
        {QStringLiteral("plainTitle"), e.title},
        {QStringLiteral("subtitle"), e.subtitle()},
        {QStringLiteral("imageUrl"), e.imageUrl.value_or(QString())},
        {QStringLiteral("isRecipe"), e.isRecipe()},
        {QStringLiteral("recipeId"), double(e.recipeId.value_or(0))},
        {QStringLiteral("isLeftovers"), e.isLeftovers()},
        {QStringLiteral("servingsText"), e.effectiveServings() ? fmtQty(*e.effectiveServings()) : QString()},
        {QStringLiteral("recipeServingsText"), e.recipeServings ? fmtQty(*e.recipeServings) : QString()},
        {QStringLiteral("groceryFactor"), e.groceryFactor()},
        {QStringLiteral("cookId"), double(e.cookId.value_or(0))},
        {QStringLiteral("cookName"), e.cookName.value_or(QString())},
    };
}

PlanScreenModel::PlanScreenModel(QObject *parent) : PageModel(parent) {}

void PlanScreenModel::connectHolders()
{
    PlanNotifier *plan = m_app->plan();
    // A switch to another week announces the new week before the days are rebuilt.
    connect(plan, &PlanNotifier::shownWeekChanged, this, [this] {
        emit weekChanged();
        rebuild();
    });
    // Loads of other weeks are ignored; only the key shown now triggers a rebuild.
    connect(plan, &PlanNotifier::weekChanged, this, [this](const QString &key) {
        if (key == weekKey())
            rebuild();
    });
    // This first pass fills the page without waiting for a signal.
    emit weekChanged();
    rebuild();
}

QString PlanScreenModel::weekKey() const { return m_app ? m_app->plan()->shownWeekKey() : QString(); }

QString PlanScreenModel::weekLabel() const { return m_app ? plan::weekLabel(m_app->plan()->shownWeek()) : QString(); }

bool PlanScreenModel::isCurrentWeek() const
{
    // Without an app the shown week counts as the current one.
    return !m_app || m_app->plan()->shownWeek() == plan::weekStartOf(QDate::currentDate());
}

bool PlanScreenModel::signedIn() const { return m_app && m_app->apiClient(); }

PlanScreenModel::View PlanScreenModel::view() const
{
    if (!m_app)
        return Loading;
    const auto &w = m_app->plan()->week(weekKey());
    if (w.planLoaded)
        return List;
    if (w.plan.loading)
        return Loading;
    // Not loaded, not loading and no error still shows the list rather than a spinner.
    return w.plan.error ? Failed : List;
}

QString PlanScreenModel::error() const
{
    if (!m_app)
        return {};
    return m_app->plan()->week(weekKey()).plan.error.value_or(QString());
}

int PlanScreenModel::defaultPeople() const
{
    // 4 is used when there is no app, the week's meta is not loaded, or it has no default count.
    if (!m_app)
        return 4;
    const auto &w = m_app->plan()->week(weekKey());
    if (!w.metaLoaded || !w.meta.value.people.defaultCount)
        return 4;
    return int(*w.meta.value.people.defaultCount);
}

void PlanScreenModel::rebuild()
{
    if (!m_app)
        return;
    const QString key = weekKey();
    const auto &w = m_app->plan()->week(key);
    // This cached copy is what entry and moveTo search.
    m_entries = w.plan.value;
    // The week key is the Monday's date, so the loop covers Monday to Sunday.
    const QDate monday = plan::parseYmd(key);
    QVariantList days, meta;
    for (int i = 0; i < 7; ++i) {
        const QDate d = monday.addDays(i);
        const QString dayKey = plan::ymd(d);
        QVariantList entries;
        // Entries keep the holder's order within each day; entries on a day outside this week get
        // no row.
        for (const PlanEntry &e : m_entries)
            if (e.day == dayKey)
                entries.append(planEntryMap(e));
        // Unknown counts show "–" with peopleCount 0.
        QString kcal, kcalTip, people = QStringLiteral("–");
        int peopleCount = 0;
        if (w.metaLoaded) {
            const auto n = w.meta.value.nutrition.find(dayKey);
            // Calories show only when at least one value for that day is known.
            if (n != w.meta.value.nutrition.end() && n->known > 0) {
                kcal = QString::number(n->calories) + QStringLiteral(" kcal");
                kcalTip = n->tip();
            }
            if (const auto p = w.meta.value.people.forDay(dayKey)) {
                people = QString::number(*p);
                peopleCount = int(*p);
            }
        }
        days.append(QVariantMap{
            {QStringLiteral("key"), dayKey},
            {QStringLiteral("weekday"), plan::longWeekday(d.dayOfWeek())},
            {QStringLiteral("dayMonth"), QString::number(d.day()) + QLatin1Char(' ') + plan::shortMonth(d.month())},
            {QStringLiteral("dayLabel"), plan::dayLabel(d)},
            {QStringLiteral("isToday"), plan::isToday(d)},
            {QStringLiteral("entries"), entries},
        });
        meta.append(QVariantMap{
            {QStringLiteral("kcal"), kcal},
            {QStringLiteral("kcalTip"), kcalTip},
            {QStringLiteral("people"), people},
            {QStringLiteral("peopleCount"), peopleCount},
        });
    }
    // Equal lists are not re-assigned, so QML does not rebuild unchanged delegates; stateChanged
    // always fires.
    if (days != m_days) {
        m_days = days;
        emit daysChanged();
    }
    if (meta != m_meta) {
        m_meta = meta;
        emit metaChanged();
    }
    emit stateChanged();
}

void PlanScreenModel::previousWeek()
{
    if (m_app)
        m_app->plan()->setShownWeek(m_app->plan()->shownWeek().addDays(-7));
}

void PlanScreenModel::nextWeek()
{
    if (m_app)
        m_app->plan()->setShownWeek(m_app->plan()->shownWeek().addDays(7));
}

void PlanScreenModel::thisWeek()
{
    if (m_app)
        m_app->plan()->setShownWeek(QDate::currentDate());
}

void PlanScreenModel::retry()
{
    if (m_app)
        m_app->plan()->invalidate(weekKey());
}

// A refresh is the same as a retry: the shown week is invalidated.
void PlanScreenModel::refresh() { retry(); }

// This is a linear search of the shown week only; any other id gives an empty map.
QVariantMap PlanScreenModel::entry(qint64 id) const
{
    for (const PlanEntry &e : m_entries)
        if (e.id == id)
            return planEntryMap(e);
    return {};
}

void PlanScreenModel::openRecipe(qint64 recipeId)
{
    // Recipe id 0, which planEntryMap uses for no recipe, opens nothing.
    if (m_app && recipeId > 0)
        m_app->router()->push(QStringLiteral("/recipe/") + QString::number(recipeId));
}

void PlanScreenModel::conduct(const QString &day)
{
    if (m_app)
        m_app->router()->push(QStringLiteral("/conduct/") + day);
}

// run takes over the task; an empty message means nothing is shown.
void PlanScreenModel::run(QCoro::Task<QString> change)
{
    // The message (or the failure's) is shown only while the page is still there.
    [](QPointer<PlanScreenModel> self, QPointer<AppState> app, QCoro::Task<QString> change) -> QCoro::Task<void> {
        QString message;
        try {
            message = co_await std::move(change);
        } catch (const std::exception &e) {
            message = failureText(e);
        }
        if (self && app && !message.isEmpty())
            app->toasts()->show(message);
    }(QPointer<PlanScreenModel>(this), m_app, std::move(change));
}

void PlanScreenModel::remove(qint64 id)
{
    if (!signedIn())
        return;
    run([](QPointer<AppState> app, qint64 id) -> QCoro::Task<QString> {
        co_await app->plan()->remove(id);
        co_return QString();
    }(m_app, id));
}

void PlanScreenModel::update(qint64 id, QJsonObject changes)
{
    // Nothing is sent when there is no change, such as a move to the same day and slot.
    if (!signedIn() || changes.isEmpty())
        return;
    run([](QPointer<AppState> app, qint64 id, QJsonObject changes) -> QCoro::Task<QString> {
        co_await app->plan()->update(id, changes);
        co_return QString();
    }(m_app, id, changes));
}

void PlanScreenModel::setServings(qint64 id, const QString &text)
{
    bool ok = false;
    // A decimal comma is accepted, so "2,5" gives 2.5. Text that is not a number, or is not
    // finite, is dropped.
    const double v = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return;
    update(id, {{QStringLiteral("servings"), v}});
}

// An empty day or slot in moveTo means it stays as it is.
void PlanScreenModel::setSlot(qint64 id, const QString &slot) { moveTo(id, QString(), slot); }

void PlanScreenModel::moveToDay(qint64 id, const QString &day) { moveTo(id, day, QString()); }

void PlanScreenModel::moveTo(qint64 id, const QString &day, const QString &slot)
{
    // For an unknown id the map is empty, so any non-empty day or slot counts as a change.
    const QVariantMap e = entry(id);
    QJsonObject changes;
    if (!day.isEmpty() && day != e.value(QStringLiteral("day")).toString())
        changes.insert(QStringLiteral("day"), day);
    if (!slot.isEmpty() && slot != e.value(QStringLiteral("slot")).toString())
        changes.insert(QStringLiteral("slot"), slot);
    update(id, changes);
}

void PlanScreenModel::setCook(qint64 id, qint64 cookId)
{
    // A cook id of 0 or less sends JSON null, which takes the cook off.
    update(id, {{QStringLiteral("cook_id"), cookId > 0 ? QJsonValue(cookId) : QJsonValue(QJsonValue::Null)}});
}

void PlanScreenModel::makeLeftovers(qint64 id, int days)
{
    // Only 1 to 3 days of leftovers are accepted.
    if (!signedIn() || days < 1 || days > 3)
        return;
    run([](QPointer<AppState> app, qint64 id, int days) -> QCoro::Task<QString> {
        const QList<PlanEntry> made = co_await app->plan()->leftovers(id, days);
        // An empty result means nothing new was planned.
        if (made.isEmpty())
            co_return QStringLiteral("Those days already have it.");
        co_return QStringLiteral("Leftovers planned for ") + QString::number(made.size())
            + (made.size() == 1 ? QStringLiteral(" day.") : QStringLiteral(" days."));
    }(m_app, id, days));
}

void PlanScreenModel::clearWeek()
{
    if (!signedIn())
        return;
    run([](QPointer<AppState> app, QString monday) -> QCoro::Task<QString> {
        co_await app->plan()->clearWeek(monday);
        co_return QString();
    }(m_app, weekKey()));
}

void PlanScreenModel::setDayPeople(const QString &day, int people)
{
    if (!signedIn())
        return;
    run([](QPointer<AppState> app, QString day, int people) -> QCoro::Task<QString> {
        // People of 0 or less is sent as no value.
        co_await app->plan()->setDayPeople(day, people > 0 ? std::optional<int>(people) : std::nullopt);
        co_return QString();
    }(m_app, day, people));
}

void PlanScreenModel::setDefaultPeople(int people, bool rescaleWeek)
{
    if (!signedIn())
        return;
    // The count is kept between 1 and 50, so 0 becomes 1 and 80 becomes 50.
    people = std::clamp(people, 1, 50);
    run([](QPointer<AppState> app, int people, bool rescale) -> QCoro::Task<QString> {
        co_await app->plan()->setDefaultPeople(people, rescale);
        if (rescale)
            co_return QStringLiteral("Everyone this week: ") + QString::number(people) + QStringLiteral(" — meals rescaled.");
        co_return QStringLiteral("Default set to ") + QString::number(people) + QLatin1Char('.');
    }(m_app, people, rescaleWeek));
}

void PlanScreenModel::announcePlanned(const QString &day, const QString &slot)
{
    // This only shows a message; it changes nothing and needs no sign-in.
    if (m_app)
        m_app->toasts()->show(plan::plannedMessage(plan::parseYmd(day), slot));
}
