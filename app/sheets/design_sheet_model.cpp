/*
 * Backs the design sheet: the device's own design choice as a list of option maps and, for
 * administrators, two drop-downs for the website and app designs. Every value is read from the
 * app's design state and session, and changed is re-emitted whenever either of them notifies.
 * choose passes a valid value to the design holder. setWebsite and setApps turn a drop-down index
 * into a design id and send it through adminSet, which reports the outcome as a toast.
 */
#include "design_sheet_model.h"

#include "app.h"

#include <QColor>

namespace {

// The swatches are stored as QRgb values, and wrapping them in QColor lets QML use them as
// colours.
QVariantList swatchesOf(const AppDesign &d)
{
    QVariantList out;
    for (QRgb c : d.swatches)
        out.append(QColor::fromRgba(c));
    return out;
}

} // namespace

DesignSheetModel::DesignSheetModel(QObject *parent) : PageModel(parent) {}

void DesignSheetModel::connectHolders()
{
    connect(m_app->design(), &DesignNotifier::changed, this, &DesignSheetModel::changed);
    connect(m_app->session(), &SessionNotifier::changed, this, &DesignSheetModel::changed);
    emit changed();
}

QVariantList DesignSheetModel::options() const
{
    if (!m_app)
        return {};
    const DesignState &s = m_app->design()->state();
    // The "auto" option previews the design the server names as its default.
    const AppDesign &fallback = designFor(s.serverDefault);
    QVariantList out;
    // "auto" always comes first, so an option's index is one more than its design's index in
    // appDesigns.
    out.append(QVariantMap{{QStringLiteral("value"), QStringLiteral("auto")},
                           {QStringLiteral("title"), QStringLiteral("Default · ") + fallback.name},
                           {QStringLiteral("subtitle"), QStringLiteral("Whatever your Kettlewise admin picks for the apps.")},
                           {QStringLiteral("swatches"), swatchesOf(fallback)},
                           {QStringLiteral("chosen"), s.choice == QLatin1String("auto")}});
    for (const AppDesign &d : appDesigns())
        out.append(QVariantMap{{QStringLiteral("value"), d.id},
                               {QStringLiteral("title"), d.title()},
                               {QStringLiteral("subtitle"), d.description},
                               {QStringLiteral("swatches"), swatchesOf(d)},
                               {QStringLiteral("chosen"), s.choice == d.id}});
    return out;
}

bool DesignSheetModel::isAdmin() const
{
    return m_app && m_app->session()->isAdmin();
}

QStringList DesignSheetModel::websiteNames() const
{
    QStringList names;
    for (const AppDesign &d : appDesigns())
        names.append(d.name);
    return names;
}

QStringList DesignSheetModel::appNames() const
{
    return QStringList{QStringLiteral("Same as website")} + websiteNames();
}

int DesignSheetModel::websiteIndex() const
{
    if (!m_app)
        return -1;
    const auto site = m_app->design()->state().siteDesign;
    const auto &t = appDesigns();
    // A linear search that returns -1 when the site design is unset or is not among appDesigns.
    for (size_t i = 0; i < t.size(); ++i)
        if (site && t[i].id == *site)
            return int(i);
    return -1;
}

int DesignSheetModel::appIndex() const
{
    if (!m_app)
        return -1;
    const auto setting = m_app->design()->state().appSetting;
    if (!setting)
        return -1;
    // "site" maps to index 0, "Same as website", and design i maps to i + 1, so the third design
    // (i = 2) reads as index 3.
    if (*setting == QLatin1String("site"))
        return 0;
    const auto &t = appDesigns();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].id == *setting)
            return int(i) + 1;
    return -1;
}

void DesignSheetModel::choose(const QString &value)
{
    // Only "auto" or a known design id reaches the design holder; any other value is ignored.
    if (m_app && (value == QLatin1String("auto") || isDesignId(value)))
        m_app->design()->choose(value);
}

void DesignSheetModel::setWebsite(int index)
{
    const auto &t = appDesigns();
    // Out-of-range indexes and the entry already shown send nothing.
    if (index < 0 || index >= int(t.size()) || index == websiteIndex())
        return;
    adminSet(std::nullopt, t[size_t(index)].id, QStringLiteral("The website now wears ") + t[size_t(index)].name + QLatin1Char('.'));
}

void DesignSheetModel::setApps(int index)
{
    const auto &t = appDesigns();
    // The index may equal t.size(), because appNames has one more entry; for example, index 2
    // sends the id of t[1].
    if (index < 0 || index > int(t.size()) || index == appIndex())
        return;
    const QString value = index == 0 ? QStringLiteral("site") : t[size_t(index - 1)].id;
    adminSet(value, std::nullopt, QStringLiteral("Saved — everyone’s app picks it up the next time it opens."));
}

void DesignSheetModel::adminSet(std::optional<QString> app, std::optional<QString> site, QString done)
{
    // Only one admin change runs at a time, and calls made while busy are dropped without a toast.
    if (!m_app || m_busy || !m_app->apiClient())
        return;
    m_busy = true;
    emit busyChanged();
    [](QPointer<DesignSheetModel> self, QPointer<AppState> state, std::shared_ptr<ApiClient> client,
       std::optional<QString> app, std::optional<QString> site, QString done) -> QCoro::Task<void> {
        // adminSet yields either an error text or nothing. The toast shows that text, or done on
        // success.
        const std::optional<QString> failure = co_await state->design()->adminSet(client, app, site);
        // If the app state is gone by now, no toast is shown, but busy is still cleared while the
        // model exists.
        if (state)
            state->toasts()->showMessage(failure.value_or(done));
        if (self) {
            self->m_busy = false;
            emit self->busyChanged();
            emit self->changed(); // a refused choice puts the drop-down back
        }
    }(this, m_app, m_app->apiClient(), app, site, done);
}
