/*
 * Reads the public recipe hub's answers from server JSON and builds their one-line display text.
 * HubEntry::fromJson is the shared building block: strips, result lists, cook pages and the
 * single-recipe view all parse their shares through it. The recipe view takes its entry fields and
 * photos from the top-level object and its recipe details from the nested recipe object. Most
 * lists are read through json::objects or json::texts, which skip non-object elements or take each
 * element as text and throw JsonShapeError when a present value is not a list.
 */
#include "hub.h"

#include "json_read.h"

#include <QJsonArray>

namespace {

QJsonValue at(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)); }

} // namespace

HubEntry HubEntry::fromJson(const QJsonObject &o)
{
    HubEntry e;
    e.id = json::integerCut(at(o, "id")).value_or(0);
    e.title = json::text(at(o, "title"));
    // A null or missing course becomes "main"; an empty string stays empty, and courseLabel then
    // shows "Main".
    e.course = json::text(at(o, "course"), QStringLiteral("main"));
    e.handle = json::text(at(o, "handle"));
    e.downloads = json::integerCut(at(o, "downloads")).value_or(0);
    e.sharedAt = json::text(at(o, "shared_at"));
    e.mine = json::flag(at(o, "mine"));
    e.subscribed = json::flag(at(o, "subscribed"));
    e.image = json::optText(at(o, "image"));
    // rating stays empty when the value is null or text that does not parse as a finite number.
    e.rating = json::real(at(o, "rating"));
    e.cooks = json::integerCut(at(o, "cooks")).value_or(0);
    e.hot = json::flag(at(o, "hot"));
    return e;
}

QString HubEntry::courseLabel() const
{
    if (course.isEmpty())
        return QStringLiteral("Main");
    // Only the first letter changes: "side dish" becomes "Side dish".
    return course.left(1).toUpper() + course.mid(1);
}

QString HubEntry::line() const
{
    // The user's own shares show "you" in place of the handle.
    QString out = courseLabel() + QStringLiteral(" · ") + (mine ? QStringLiteral("you") : handle);
    if (rating) {
        // Always one decimal, as ratings are read: 4.0, 4.5.
        out += QStringLiteral(" · ★ ") + QString::number(*rating, 'f', 1);
    }
    // Zero counts are left out, so an uncooked, unsaved own share rated 4.5 reads "Main · you · ★
    // 4.5 · " followed by the day.
    if (cooks >= 1)
        out += QStringLiteral(" · cooked %1×").arg(cooks);
    if (downloads >= 1)
        out += QStringLiteral(" · saved %1×").arg(downloads);
    return out + QStringLiteral(" · ") + sharedDay();
}

HubStrip HubStrip::fromJson(const QJsonObject &o)
{
    HubStrip s;
    for (const QJsonObject &e : json::objects(at(o, "items")))
        s.items.append(HubEntry::fromJson(e));
    s.feedNew = json::integerCut(at(o, "feed_new")).value_or(0);
    return s;
}

QList<HubEntry> hubResults(const QJsonObject &answer)
{
    QList<HubEntry> out;
    for (const QJsonObject &e : json::objects(at(answer, "results")))
        out.append(HubEntry::fromJson(e));
    return out;
}

HubPhoto HubPhoto::fromJson(const QJsonObject &o)
{
    return {json::text(at(o, "url")), json::text(at(o, "handle")), json::flag(at(o, "mine"))};
}

QList<HubPhoto> hubPhotos(const QJsonObject &answer)
{
    QList<HubPhoto> out;
    for (const QJsonObject &p : json::objects(at(answer, "photos")))
        out.append(HubPhoto::fromJson(p));
    return out;
}

HubRecipeView HubRecipeView::fromJson(const QJsonObject &o)
{
    HubRecipeView v;
    v.entry = HubEntry::fromJson(o);
    // A missing or non-object recipe gives an empty object, so every recipe field takes its
    // default.
    const QJsonObject r = at(o, "recipe").toObject();
    v.description = json::optText(at(r, "description"));
    v.servings = json::real(at(r, "servings"));
    v.totalMin = json::integerCut(at(r, "total_min"));
    v.sourceUrl = json::optText(at(r, "source_url"));
    v.stepsAtSource = json::flag(at(r, "steps_at_source"));
    for (const QJsonObject &i : json::objects(at(r, "ingredients")))
        v.ingredients.append({json::text(at(i, "raw")), json::optText(at(i, "section"))});
    // A step may be an object with a text field or a plain value; toArray on a non-list gives no
    // steps instead of throwing.
    for (const QJsonValue &s : at(r, "steps").toArray())
        v.steps.append(s.isObject() ? json::text(s.toObject().value(QStringLiteral("text"))) : json::asText(s));
    // When adapted_from is an object without a readable hub_id, adaptedFromId holds 0 rather than
    // staying empty.
    if (const QJsonValue a = at(r, "adapted_from"); a.isObject()) {
        v.adaptedFromId = json::integerCut(a.toObject().value(QStringLiteral("hub_id"))).value_or(0);
        v.adaptedFromHandle = json::optText(a.toObject().value(QStringLiteral("handle")));
    }
    // Photos are read from the top level of the answer, beside the entry fields, not from inside
    // recipe.
    v.photos = hubPhotos(o);
    return v;
}

HubUserPage HubUserPage::fromJson(const QJsonObject &o)
{
    HubUserPage p;
    p.handle = json::text(at(o, "handle"));
    p.subscribers = json::integerCut(at(o, "subscribers")).value_or(0);
    p.saves = json::integerCut(at(o, "saves")).value_or(0);
    p.cooks = json::integerCut(at(o, "cooks")).value_or(0);
    p.subscribed = json::flag(at(o, "subscribed"));
    p.muted = json::flag(at(o, "muted"));
    p.mine = json::flag(at(o, "mine"));
    for (const QJsonObject &e : json::objects(at(o, "recipes")))
        p.recipes.append(HubEntry::fromJson(e));
    p.subscriptions = json::texts(at(o, "subscriptions"));
    return p;
}

QString HubUserPage::statsLine() const
{
    // The s is dropped only for exactly one: 1 gives "1 subscriber", 0 gives "0 subscribers".
    QString out = QStringLiteral("%1 subscriber%2").arg(subscribers).arg(subscribers == 1 ? QString() : QStringLiteral("s"));
    if (saves >= 1)
        out += QStringLiteral(" · saved %1×").arg(saves);
    if (cooks >= 1)
        out += QStringLiteral(" · cooked %1×").arg(cooks);
    return out;
}
