/*
 * Holds the auto-plan sheet's choices, turns them into an api::AutoPlanRequest and asks the
 * server; the answer becomes a toast or opens the preview page. reset restores the defaults and
 * the remembered preferences, and suggest writes those preferences back before asking. Setters
 * keep values in range and emit the shared changed signal.
 */
#include "auto_plan_model.h"

#include "app.h"
#include "screens/auto_plan_preview_model.h"
#include "state/cookbooks.h"
#include "util/plan_days.h"

#include <QPointer>
#include <cmath>

namespace {
// The budget slider ends at $300; larger budgets are kept, with the slider pinned at its end.
constexpr double budgetSliderEnd = 300;
} // namespace

AutoPlanModel::AutoPlanModel(QObject *parent) : PageModel(parent)
{
    m_slots.insert(QStringLiteral("dinner"));
}

void AutoPlanModel::connectHolders()
{
    connect(m_app->cookbooks(), &CookbookListNotifier::changed, this, &AutoPlanModel::cookbooksChanged);
    // Bindings may have read the list before the state container was set.
    emit cookbooksChanged();
}

QStringList AutoPlanModel::slotKeys() const
{
    QStringList out;
    // Slots come out in plan::slotKeys order, not the order they were toggled in.
    for (const QString &s : plan::slotKeys())
        if (m_slots.contains(s))
            out.append(s);
    return out;
}

void AutoPlanModel::setWeekdayLimit(int minutes)
{
    if (minutes == m_weekdayLimit)
        return;
    // A negative time is stored as 0.
    m_weekdayLimit = std::max(0, minutes);
    emit changed();
}

void AutoPlanModel::setWeekendLimit(int minutes)
{
    if (minutes == m_weekendLimit)
        return;
    m_weekendLimit = std::max(0, minutes);
    emit changed();
}

QVariantList AutoPlanModel::cookbookOptions() const
{
    QVariantList out;
    if (!m_app)
        return out;
    for (const Collection &c : m_app->cookbooks()->cookbooks())
        out.append(QVariantMap{{QStringLiteral("id"), double(c.id)}, {QStringLiteral("label"), QStringLiteral("📖 ") + c.name}});
    return out;
}

QVariantList AutoPlanModel::chosenCookbooks() const
{
    QVariantList out;
    for (qint64 id : m_cookbooks)
        out.append(double(id));
    return out;
}

void AutoPlanModel::setAvoidDays(int days)
{
    if (days == m_avoidDays)
        return;
    m_avoidDays = std::max(0, days);
    emit changed();
}

void AutoPlanModel::setOverlap(double v)
{
    // Whole percents: the slider's tenths arrive as 0.30000000000000004.
    v = std::clamp(std::round(v * 100) / 100, 0.0, 1.0);
    if (v == m_overlap)
        return;
    m_overlap = v;
    emit changed();
}

QString AutoPlanModel::overlapWord() const
{
    if (m_overlap <= 0)
        return QStringLiteral("Off — most variety");
    // 0.3 reads "A little", 0.5 "Quite a lot" and 0.8 "As much as possible".
    if (m_overlap < 0.4)
        return QStringLiteral("A little");
    if (m_overlap < 0.8)
        return QStringLiteral("Quite a lot");
    return QStringLiteral("As much as possible");
}

QString AutoPlanModel::overlapValue() const
{
    if (m_overlap <= 0)
        return QStringLiteral("off");
    // 0.35 shows as "35%".
    return QString::number(std::round(m_overlap * 100), 'f', 0) + QLatin1Char('%');
}

void AutoPlanModel::setBudget(double v)
{
    v = std::max(0.0, v);
    if (v == m_budget)
        return;
    m_budget = v;
    emit changed();
}

// A $450 budget puts the slider at 300.
double AutoPlanModel::budgetSlider() const { return std::clamp(m_budget, 0.0, budgetSliderEnd); }

QString AutoPlanModel::budgetWord() const
{
    if (m_budget <= 0)
        return QStringLiteral("Off");
    // The full budget is shown here, so $450 reads "$450" while budgetValue reads "$300".
    return QLatin1Char('$') + QString::number(std::round(m_budget), 'f', 0);
}

QString AutoPlanModel::budgetValue() const
{
    const double shown = budgetSlider();
    if (shown <= 0)
        return QStringLiteral("off");
    return QLatin1Char('$') + QString::number(std::round(shown), 'f', 0);
}

void AutoPlanModel::reset(const QString &weekKey)
{
    // Any date in a week maps to that week's first day.
    m_week = plan::ymd(plan::weekStartOf(plan::parseYmd(weekKey)));
    m_slots = {QStringLiteral("dinner")};
    m_weekdayLimit = 45;
    m_weekendLimit = 0;
    m_cookbooks.clear();
    m_avoidDays = 14;
    m_sides = true;
    m_batch = false;
    m_pantry = false;
    m_favoritesOnly = false;
    m_replace = false;
    // Without an app state there are no preferences to read.
    const AutoPlanPrefs prefs = AutoPlanPrefs::read(m_app ? m_app->platform().preferences : nullptr);
    m_overlap = prefs.overlap;
    m_seasonal = prefs.seasonal;
    m_sales = prefs.sales;
    m_budget = prefs.budget;
    emit changed();
}

void AutoPlanModel::toggleSlot(const QString &slot)
{
    if (!plan::slotKeys().contains(slot))
        return;
    // remove returns false when the slot is absent, so the call toggles; keys plan::slotKeys does
    // not list are ignored.
    if (!m_slots.remove(slot))
        m_slots.insert(slot);
    emit changed();
}

void AutoPlanModel::toggleCookbook(qint64 id)
{
    // Chosen cookbooks keep the order they were picked in.
    if (!m_cookbooks.removeOne(id))
        m_cookbooks.append(id);
    emit changed();
}

api::AutoPlanRequest AutoPlanModel::request() const
{
    api::AutoPlanRequest r;
    r.from = m_week;
    // The request covers one week, from its first day to weekEndKey.
    r.to = plan::weekEndKey(plan::parseYmd(m_week));
    r.slotKeys = slotKeys();
    r.sales = m_sales;
    r.seasonal = m_seasonal;
    r.overlap = m_overlap;
    r.maxMin = m_weekdayLimit;
    r.weekendMaxMin = m_weekendLimit;
    // Only cookbooks the library still lists.
    if (m_app)
        for (const Collection &c : m_app->cookbooks()->cookbooks())
            if (m_cookbooks.contains(c.id))
                r.collectionIds.append(c.id);
    r.pantry = m_pantry;
    r.favoritesOnly = m_favoritesOnly;
    r.avoidDays = m_avoidDays;
    r.replace = m_replace;
    r.sides = m_sides;
    r.batch = m_batch;
    r.budget = m_budget;
    return r;
}

void AutoPlanModel::suggest()
{
    if (!canSuggest() || !m_app)
        return;
    AutoPlanPrefs prefs;
    prefs.overlap = m_overlap;
    prefs.seasonal = m_seasonal;
    prefs.sales = m_sales;
    prefs.budget = m_budget;
    // The preferences are remembered only when a suggestion actually goes ahead.
    prefs.write(m_app->platform().preferences);
    ask(request());
}

void AutoPlanModel::setAsking(bool on, bool sales)
{
    m_asking = on;
    m_askingSales = sales;
    emit askingChanged();
}

void AutoPlanModel::ask(const api::AutoPlanRequest &request)
{
    const auto client = m_app ? m_app->apiClient() : nullptr;
    // Without a client nothing is asked and asking stays off.
    if (!client)
        return;
    setAsking(true, request.sales);
    // The model lives with the plan page: once that has gone, the answer is dropped unseen.
    [](QPointer<AutoPlanModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       api::AutoPlanRequest request) -> QCoro::Task<void> {
        std::optional<AutoPlanResult> result;
        QString error;
        try {
            result = co_await api::planAuto(client, request);
        } catch (const std::exception &e) {
            error = failureText(e);
        }
        // The app is needed too, because the toast and the router come from it.
        if (!self || !app)
            co_return;
        self->setAsking(false, false);
        // A failure shows its error, an empty answer shows the server's message, and otherwise the
        // preview page gets the result together with the request.
        if (!result) {
            app->toasts()->show(error);
        } else if (result->proposals.isEmpty()) {
            app->toasts()->show(result->message());
        } else {
            const QVariantMap values{{QStringLiteral("proposal"), QVariant::fromValue(AutoPlanProposal{*result, request})}};
            app->router()->push(QStringLiteral("/plan/preview"), values);
        }
    }(QPointer<AutoPlanModel>(this), m_app, client, request);
}
