/*
 * Builds the household records from server JSON through the lenient json readers, and turns them
 * into display text. Each fromJson starts from a default-built record and fills it one key at a
 * time, so a missing key keeps the field's default. An event's display helpers all work from its
 * kind and createdAt: ago measures from the time that when derives, and the overloads without
 * arguments use the current local time. Reading a feed throws JsonShapeError when its events value
 * is present but not a list.
 */
#include "household.h"

#include "json_read.h"

#include <QJsonArray>

namespace {

// Looks a key up by C string; a missing key gives an undefined value, which the json readers treat
// like null.
QJsonValue at(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)); }

} // namespace

ActivityEvent ActivityEvent::fromJson(const QJsonObject &o)
{
    ActivityEvent e;
    // integerCut truncates a real id toward zero; an absent or unreadable id becomes 0.
    e.id = json::integerCut(at(o, "id")).value_or(0);
    e.kind = json::text(at(o, "kind"));
    // Unlike id, refId stays empty when ref_id is null, missing or unreadable.
    e.refId = json::integerCut(at(o, "ref_id"));
    e.title = json::text(at(o, "title"));
    e.detail = json::optText(at(o, "detail"));
    const QJsonValue actor = at(o, "actor");
    // A null, missing or non-object actor leaves actorName empty.
    if (actor.isObject())
        e.actorName = json::text(actor.toObject().value(QStringLiteral("name")));
    e.createdAt = json::text(at(o, "created_at"));
    return e;
}

QDateTime ActivityEvent::when(const QDateTime &fallback) const
{
    // The server writes "YYYY-MM-DD HH:MM:SS" in UTC without a zone letter.
    QString iso = createdAt;
    // Only the first space becomes T, turning a value shaped like YYYY-MM-DD HH:MM:SS into the ISO
    // form Qt reads.
    const qsizetype space = iso.indexOf(QLatin1Char(' '));
    if (space >= 0)
        iso[space] = QLatin1Char('T');
    // The appended Z makes Qt read the time as UTC; a value already ending in Z is not given a
    // second one.
    if (!iso.endsWith(QLatin1Char('Z')))
        iso += QLatin1Char('Z');
    const QDateTime t = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // An empty or malformed createdAt gives an invalid QDateTime, so the caller's fallback is
    // returned.
    return t.isValid() ? t.toLocalTime() : fallback;
}

QDateTime ActivityEvent::when() const { return when(QDateTime::currentDateTime()); }

QString ActivityEvent::ago(const QDateTime &now) const
{
    // An unreadable createdAt makes when return now itself, so secs is 0 and the text is "just
    // now"; a time in the future is negative and reads the same.
    const qint64 secs = when(now).secsTo(now);
    if (secs < 60)
        return QStringLiteral("just now");
    if (secs < 3600)
        return QString::number(secs / 60) + QStringLiteral(" min ago");
    if (secs < 86400)
        return QString::number(secs / 3600) + QStringLiteral(" h ago");
    // Whole days by integer division: 200000 s is 2 days, "2 d ago"; 45 days gives 45 / 30 = 1, "1
    // mo ago".
    const qint64 days = secs / 86400;
    if (days <= 29)
        return QString::number(days) + QStringLiteral(" d ago");
    return QString::number(days / 30) + QStringLiteral(" mo ago");
}

QString ActivityEvent::ago() const { return ago(QDateTime::currentDateTime()); }

QString ActivityEvent::icon() const
{
    // A small fixed table built once on first use and searched in order; any kind not in it gets a
    // bullet.
    static const QList<QPair<QString, QString>> icons{
        {QStringLiteral("recipe_add"), QStringLiteral("🥘")},
        {QStringLiteral("recipe_delete"), QStringLiteral("🗑")},
        {QStringLiteral("plan_add"), QStringLiteral("📅")},
        {QStringLiteral("grocery_add"), QStringLiteral("🧺")},
        {QStringLiteral("pantry_add"), QStringLiteral("🏠")},
        {QStringLiteral("member_join"), QStringLiteral("👋")},
        {QStringLiteral("member_leave"), QStringLiteral("🚪")},
        {QStringLiteral("collection_add"), QStringLiteral("📖")},
        {QStringLiteral("cooked"), QStringLiteral("🍽")},
    };
    for (const auto &[k, symbol] : icons)
        if (k == kind)
            return symbol;
    return QStringLiteral("•");
}

QString ActivityEvent::verb() const
{
    if (kind == QLatin1String("recipe_add"))
        return QStringLiteral("saved");
    if (kind == QLatin1String("recipe_delete"))
        return QStringLiteral("deleted");
    if (kind == QLatin1String("plan_add"))
        return QStringLiteral("planned");
    if (kind == QLatin1String("cooked"))
        return QStringLiteral("made");
    // Every kind other than these four, grocery_add and member_join among them, gives an empty
    // string.
    return {};
}

ActivityFeed ActivityFeed::fromJson(const QJsonObject &o)
{
    ActivityFeed f;
    // json::objects skips non-object elements and throws when events is present but not a list.
    for (const QJsonObject &e : json::objects(at(o, "events")))
        f.events.append(ActivityEvent::fromJson(e));
    f.now = json::text(at(o, "now"));
    return f;
}

HouseholdMember HouseholdMember::fromJson(const QJsonObject &o)
{
    HouseholdMember m;
    m.id = json::integerCut(at(o, "id")).value_or(0);
    m.name = json::text(at(o, "name"));
    m.email = json::text(at(o, "email"));
    m.isOwner = json::flag(at(o, "is_owner"));
    return m;
}

QString HouseholdMember::initial() const
{
    const QString shown = shownName();
    // An empty name and an empty email both leave nothing to show, giving "?".
    return shown.isEmpty() ? QStringLiteral("?") : shown.left(1).toUpper();
}

Household Household::fromJson(const QJsonObject &o)
{
    Household h;
    h.id = json::integerCut(at(o, "id")).value_or(0);
    h.name = json::text(at(o, "name"));
    h.isOwner = json::flag(at(o, "is_owner"));
    h.inviteCode = json::optText(at(o, "invite_code"));
    const QJsonValue members = at(o, "members");
    // Walked by hand rather than through json::objects, so a non-list members value gives no
    // members instead of throwing; non-object elements are skipped.
    if (members.isArray())
        for (const QJsonValue &m : members.toArray())
            if (m.isObject())
                h.members.append(HouseholdMember::fromJson(m.toObject()));
    return h;
}

QString HouseholdJoinResult::summary() const
{
    // The s is added unless n is exactly 1, so 0 reads "0 planned meals".
    auto count = [](qint64 n, const char *what) {
        return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(what)).arg(n == 1 ? "" : "s");
    };
    return QStringLiteral("Moved in: %1, %2, %3.")
        .arg(count(recipes, "recipe"), count(plan, "planned meal"), count(grocery, "grocery line"));
}
