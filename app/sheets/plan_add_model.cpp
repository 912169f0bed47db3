/*
 * Backs the add-to-meal-plan sheet for one recipe or one note. setup resets day, slot, servings,
 * busy and error, and the choosers and more/fewer then edit that state, each emitting the single
 * changed signal that every property listens to. The text getters derive their labels from that
 * state. add sends the entry through the app's plan holder in a detached coroutine, keeps busy set
 * until the answer arrives, and reports success through added. Servings are sent only for a recipe
 * whose count was changed.
 */
#include "plan_add_model.h"

#include "app.h"
#include "screens/plan_screen_model.h"
#include "util/plan_days.h"
#include "util/quantities.h"

#include <QPointer>
#include <cmath>

PlanAddModel::PlanAddModel(QObject *parent) : PageModel(parent), m_day(plan::ymd(QDate::currentDate())) {}

void PlanAddModel::setup(double recipeId, const QString &title, double recipeServings, const QString &note,
                         const QString &initialDay)
{
    // An id of 0 or below means a note, so subject falls back to the note and no servings are ever
    // sent.
    m_recipeId = recipeId > 0 ? std::optional<qint64>(qint64(recipeId)) : std::nullopt;
    m_title = title;
    m_note = note;
    m_recipeServings = recipeServings > 0 ? std::optional<double>(recipeServings) : std::nullopt;
    // Servings start at the recipe's own count, so scaleLine stays empty and add sends no servings
    // until the user changes it.
    m_servings = m_recipeServings;
    // Parsing and re-formatting normalises the key so it compares equal to the chip keys built by
    // dayChips.
    m_day = initialDay.isEmpty() ? plan::ymd(QDate::currentDate()) : plan::ymd(plan::parseYmd(initialDay));
    m_slot = QStringLiteral("dinner");
    m_busy = false;
    m_error.clear();
    emit changed();
}

void PlanAddModel::chooseDay(const QString &key)
{
    // Normalised before comparing, so a differently written but equal date emits nothing.
    const QString k = plan::ymd(plan::parseYmd(key));
    if (k == m_day)
        return;
    m_day = k;
    emit changed();
}

QVariantList PlanAddModel::dayChips() const
{
    QVariantList chips;
    const QDate today = QDate::currentDate();
    // Seven chips, today plus the next six days; any other date is reported through otherDay
    // instead.
    for (int i = 0; i < 7; ++i) {
        const QDate d = today.addDays(i);
        const QString key = plan::ymd(d);
        chips.append(QVariantMap{{QStringLiteral("key"), key},
                                 {QStringLiteral("label"), i == 0 ? QStringLiteral("Today") : plan::dayLabel(d)},
                                 {QStringLiteral("selected"), key == m_day}});
    }
    return chips;
}

bool PlanAddModel::otherDay() const
{
    const QDate d = plan::parseYmd(m_day);
    const qint64 ahead = QDate::currentDate().daysTo(d);
    // For example, yesterday (-1) or a week ahead (7) count as another day, while 0 to 6 match a
    // chip.
    return ahead < 0 || ahead > 6;
}

QString PlanAddModel::otherLabel() const
{
    return otherDay() ? plan::dayLabel(plan::parseYmd(m_day)) : QStringLiteral("Other date…");
}

void PlanAddModel::setSlot(const QString &slot)
{
    // Unknown keys are ignored, so m_slot always stays one of plan::slotKeys.
    if (slot == m_slot || !plan::slotKeys().contains(slot))
        return;
    m_slot = slot;
    emit changed();
}

// Half steps below 4 servings, whole steps from 4 up; with no count the step is 0.5. For example,
// 3.5 plus a step gives 4, and the next step gives 5.
double PlanAddModel::step() const { return m_servings.value_or(1) >= 4 ? 1.0 : 0.5; }

QString PlanAddModel::servingsText() const { return m_servings ? fmtQty(*m_servings) : QStringLiteral("–"); }

// The result must stay above zero. At 1 it may drop to 0.5, but at 0.5 it stops. This also
// guarantees m_servings holds a value before fewer dereferences it.
bool PlanAddModel::canLower() const { return m_servings.value_or(0) > step(); }

void PlanAddModel::more()
{
    // Without a count, the first press starts from 0 and gives 0.5.
    m_servings = m_servings.value_or(0) + step();
    emit changed();
}

void PlanAddModel::fewer()
{
    if (!canLower())
        return;
    m_servings = *m_servings - step();
    emit changed();
}

namespace {
bool sameServings(std::optional<double> a, std::optional<double> b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Two empty values count as equal; numbers are compared with a small tolerance so rounding in
    // the sums does not count as a change.
    return !a || std::abs(*a - *b) < 1e-9;
}
} // namespace

QString PlanAddModel::scaleLine() const
{
    // Shown only when both counts are known and differ, for example a recipe that makes 4 set to
    // 6.
    if (!m_recipeServings || !m_servings || sameServings(m_servings, m_recipeServings))
        return {};
    return QStringLiteral("Recipe makes ") + fmtQty(*m_recipeServings) + QStringLiteral(" — the grocery list scales to ")
        + fmtQty(*m_servings) + QLatin1Char('.');
}

QString PlanAddModel::addLabel() const
{
    if (m_busy)
        return QStringLiteral("Adding…");
    return QStringLiteral("Add to ") + plan::slotLabel(m_slot).toLower() + QStringLiteral(" · ")
        + (plan::isToday(plan::parseYmd(m_day)) ? QStringLiteral("today") : plan::dayLabel(plan::parseYmd(m_day)));
}

void PlanAddModel::add()
{
    // Repeated taps while a request runs, or taps without a client, do nothing.
    if (m_busy || !m_app || !m_app->apiClient())
        return;
    m_busy = true;
    m_error.clear();
    emit changed();
    std::optional<double> servings;
    // A servings value is sent only for a recipe, and only when it differs from the recipe's
    // count.
    if (m_recipeId && !sameServings(m_servings, m_recipeServings))
        servings = m_servings;
    std::optional<QString> title;
    if (!m_note.isEmpty())
        title = m_note;
    // The coroutine takes its values now and holds the sheet and app through QPointer, so later
    // edits or closing the sheet do not affect the request in flight.
    [](QPointer<PlanAddModel> self, QPointer<AppState> app, QString day, std::optional<qint64> recipeId, QString slot,
       std::optional<QString> title, std::optional<double> servings) -> QCoro::Task<void> {
        std::optional<PlanEntry> entry;
        QString error;
        try {
            entry = co_await app->plan()->add(day, recipeId, slot, title, servings);
        } catch (const std::exception &e) {
            error = failureText(e);
        }
        // If the sheet was destroyed meanwhile, nothing is touched.
        if (!self)
            co_return;
        self->m_busy = false;
        self->m_error = error;
        emit self->changed();
        // On failure entry stays empty, so only the error is shown.
        if (entry)
            emit self->added(planEntryMap(*entry));
    }(QPointer<PlanAddModel>(this), m_app, m_day, m_recipeId, m_slot, title, servings);
}
