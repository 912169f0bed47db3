/*
 * Edits the planner's dinner themes: setUp turns the server's rules plus the library's cookbooks
 * and tags into one choice string per weekday and a list of drop-down options, choose changes a
 * day's choice, and rulesToSend rebuilds the rules from the choices. load and save run the server
 * round trips in coroutines that check that this object and the app state still exist after the
 * await.
 */
#include "themes_model.h"

#include "api/plan_api.h"
#include "app.h"
#include "state/cookbooks.h"
#include "state/tags.h"

#include <QPointer>

namespace {
const QString dinner = QStringLiteral("dinner");
const QString collectionKind = QStringLiteral("collection");
} // namespace

// Seven empty choices, one per weekday, so every index 0–6 is valid before anything loads.
ThemesModel::ThemesModel(QObject *parent) : PageModel(parent), m_choices(7) {}

QVariantList ThemesModel::options() const
{
    QVariantList out;
    for (const Option &o : m_options)
        out.append(QVariantMap{{QStringLiteral("label"), o.label}, {QStringLiteral("value"), o.value}});
    return out;
}

QVariantList ThemesModel::shownIndexes() const
{
    QVariantList out;
    // A choice no option carries keeps index 0, "Anything"; the choice itself is left untouched,
    // so saving sends it back unchanged. For options [Anything, c:4, t:soup] and choice "t:soup"
    // the entry is 2.
    for (const QString &choice : m_choices) {
        int shown = 0;
        for (int i = 0; i < m_options.size() && shown == 0; ++i)
            if (m_options.at(i).value == choice)
                shown = i;
        out.append(shown);
    }
    return out;
}

void ThemesModel::setUp(const QList<PlanRule> &rules, const QList<Collection> &cookbooks, const QList<TagCount> &tags)
{
    m_rules = rules;
    m_choices = QStringList(7);
    for (const PlanRule &r : rules) {
        // Only dinner rules with a weekday in 1–7 fill a day; a later rule for the same day
        // replaces an earlier one.
        if (r.slot != dinner || r.weekday < 1 || r.weekday > 7)
            continue;
        m_choices[r.weekday - 1] = (r.kind == collectionKind ? QStringLiteral("c:") : QStringLiteral("t:")) + r.value;
    }
    m_options = {{QStringLiteral("Anything"), QString()}};
    for (const Collection &c : cookbooks)
        m_options.append({QStringLiteral("📖 ") + c.name, QStringLiteral("c:") + QString::number(c.id)});
    for (const TagCount &t : tags)
        m_options.append({QLatin1Char('#') + t.name, QStringLiteral("t:") + t.name});
    emit changed();
}

void ThemesModel::choose(int weekday, int optionIndex)
{
    if (weekday < 1 || weekday > 7 || optionIndex < 0 || optionIndex >= m_options.size())
        return;
    m_choices[weekday - 1] = m_options.at(optionIndex).value;
    emit changed();
}

QList<PlanRule> ThemesModel::rulesToSend() const
{
    QList<PlanRule> out;
    // Rules for other slots pass through as read; every dinner rule is rebuilt from the seven
    // choices, and an empty choice sends no rule for that day.
    for (const PlanRule &r : m_rules)
        if (r.slot != dinner)
            out.append(r);
    for (int day = 1; day <= 7; ++day) {
        const QString &choice = m_choices.at(day - 1);
        if (choice.isEmpty())
            continue;
        PlanRule r;
        r.weekday = day;
        r.slot = dinner;
        r.kind = choice.startsWith(QLatin1String("c:")) ? collectionKind : QStringLiteral("tag");
        // Drops the two-character prefix, so "t:soup" sends kind "tag" with value "soup".
        r.value = choice.mid(2);
        out.append(r);
    }
    return out;
}

QString ThemesModel::savedMessage(const QList<PlanRule> &sent)
{
    if (sent.isEmpty())
        return QStringLiteral("No themes — the planner picks from everything.");
    // Counts only dinner rules, so three themed days give "Themes saved for 3 days.".
    qsizetype days = 0;
    for (const PlanRule &r : sent)
        if (r.slot == dinner)
            ++days;
    return QStringLiteral("Themes saved for ") + QString::number(days) + (days == 1 ? QStringLiteral(" day.") : QStringLiteral(" days."));
}

void ThemesModel::load()
{
    const auto client = m_app ? m_app->apiClient() : nullptr;
    // A load already in flight makes a second call a no-op.
    if (!client || m_loading)
        return;
    m_loading = true;
    emit changed();
    [](QPointer<ThemesModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client) -> QCoro::Task<void> {
        std::optional<QList<PlanRule>> rules;
        QString error;
        try {
            rules = co_await api::planRules(client);
        } catch (const std::exception &e) {
            error = failureText(e);
        }
        if (!self || !app)
            co_return;
        self->m_loading = false;
        emit self->changed();
        if (!rules) {
            app->toasts()->show(error);
            co_return;
        }
        self->setUp(*rules, app->cookbooks()->cookbooks(), app->tags()->tags());
        emit self->loaded();
    }(QPointer<ThemesModel>(this), m_app, client);
}

void ThemesModel::save()
{
    const auto client = m_app ? m_app->apiClient() : nullptr;
    if (!client)
        return;
    [](QPointer<ThemesModel> self, QPointer<AppState> app, std::shared_ptr<ApiClient> client,
       QList<PlanRule> rules) -> QCoro::Task<void> {
        QString message;
        try {
            // The rules were computed when save was called and passed by value, so choices made
            // afterwards do not change what this request sends.
            co_await api::planRulesSet(client, rules);
            message = savedMessage(rules);
        } catch (const std::exception &e) {
            message = failureText(e);
        }
        if (self && app)
            app->toasts()->show(message);
    }(QPointer<ThemesModel>(this), m_app, client, rulesToSend());
}
