/*
 * Holds this device's design choice and the defaults the server reports, persisting both in the
 * preference store. restore() reads the stored values, refresh() asks a server for its site info,
 * and adminSet() writes new household defaults; both of the latter hand the answer to take(), the
 * one place the server default changes. Every change goes through publish(), which replaces the
 * state and emits changed.
 */
#include "design.h"

#include "api/api_exception.h"

#include <QPointer>

DesignNotifier::DesignNotifier(std::shared_ptr<PreferenceStore> prefs, QObject *parent)
    : QObject(parent), m_prefs(std::move(prefs))
{
}

void DesignNotifier::publish(DesignState next)
{
    m_state = std::move(next);
    emit changed();
}

void DesignNotifier::restore()
{
    DesignState next;
    auto text = [&](const QString &key, const QString &fallback) {
        // With no store or an empty stored value the fallback is used, so a first run starts at
        // "auto" over "classic".
        const auto v = m_prefs ? m_prefs->value(key) : std::nullopt;
        const QString s = v ? v->toString() : QString();
        return s.isEmpty() ? fallback : s;
    };
    next.choice = text(choiceKey, QStringLiteral("auto"));
    next.serverDefault = text(serverKey, QStringLiteral("classic"));
    publish(std::move(next));
}

void DesignNotifier::refresh(const QString &serverAddress)
{
    // A blank address sends nothing and leaves the state as it is.
    if (serverAddress.trimmed().isEmpty())
        return;
    // The client is built from the address alone, so no sign-in is involved.
    startLoad<api::SiteInfo>(this, m_refreshes, [serverAddress] { return api::site(ApiClient::create(serverAddress)); },
                             [this](std::optional<api::SiteInfo> answer, std::optional<ApiException>) {
                                 // An unreachable server leaves the last known default in force.
                                 if (answer)
                                     take(*answer);
                             });
}

void DesignNotifier::take(const api::SiteInfo &answer)
{
    DesignState next = m_state;
    const QString candidate = answer.appDesign.value_or(QStringLiteral("classic"));
    // A missing app design, or one isDesignId rejects, falls back to "classic": an answer naming
    // "neon" stores "classic".
    next.serverDefault = isDesignId(candidate) ? candidate : QStringLiteral("classic");
    next.siteDesign = answer.design;
    next.appSetting = answer.appSetting;
    publish(std::move(next));
    // The checked value is what restore() reads on the next run.
    if (m_prefs)
        m_prefs->setValue(serverKey, m_state.serverDefault);
}

void DesignNotifier::choose(const QString &choice)
{
    DesignState next = m_state;
    // The choice is stored as given; design() resolves it through designFor.
    next.choice = choice;
    publish(std::move(next));
    if (m_prefs)
        m_prefs->setValue(choiceKey, choice);
}

QCoro::Task<std::optional<QString>> DesignNotifier::adminSet(std::shared_ptr<ApiClient> client,
                                                             std::optional<QString> app, std::optional<QString> site)
{
    QPointer<DesignNotifier> self(this);
    try {
        const api::SiteInfo answer = co_await api::setDesign(std::move(client), app, site);
        // take() runs only while the notifier exists; success is reported either way.
        if (self)
            self->take(answer);
        co_return std::nullopt;
    } catch (const ApiException &e) {
        co_return e.error();
    }
}
