/*
 * Turns admin JSON from the server into log entries, log counts, users and server settings, and
 * turns a settings draft back into JSON. The readers use the json helpers, so missing or wrongly
 * typed fields become defaults instead of failing. Some text fields are narrowed to one of two
 * fixed values. toJson() trims every string and sends a secret only when one was typed; clear_key
 * is a separate, explicit flag.
 */
#include "admin.h"

#include "json_read.h"

LogEntry LogEntry::fromJson(const QJsonObject &o)
{
    LogEntry e;
    e.id = json::integerCut(o.value(QStringLiteral("id"))).value_or(0);
    e.ts = json::text(o.value(QStringLiteral("ts")));
    e.clientTs = json::optText(o.value(QStringLiteral("client_ts")));
    // A missing level defaults to info and a missing source to server.
    e.level = json::text(o.value(QStringLiteral("level")), QStringLiteral("info"));
    e.source = json::text(o.value(QStringLiteral("source")), QStringLiteral("server"));
    e.tag = json::text(o.value(QStringLiteral("tag")));
    e.message = json::text(o.value(QStringLiteral("message")));
    // Only a JSON object is kept; anything else leaves details at its default.
    if (o.value(QStringLiteral("details")).isObject())
        e.details = o.value(QStringLiteral("details")).toObject();
    e.userEmail = json::optText(o.value(QStringLiteral("user_email")));
    e.version = json::text(o.value(QStringLiteral("version")));
    e.platform = json::text(o.value(QStringLiteral("platform")));
    e.device = json::text(o.value(QStringLiteral("device")));
    e.ip = json::text(o.value(QStringLiteral("ip")));
    e.request = json::text(o.value(QStringLiteral("request")));
    return e;
}

QString LogEntry::shortTime() const
{
    // Skips the first five characters and keeps the next eleven, so a YYYY-MM-DDTHH:MM:SS
    // timestamp gives MM-DDTHH:MM. A string shorter than 16 is returned whole.
    return ts.size() < 16 ? ts : ts.mid(5, 11);
}

LogStats LogStats::fromJson(const QJsonValue &v)
{
    LogStats s;
    // A non-object value yields all counts at zero and known false.
    if (!v.isObject())
        return s;
    const QJsonObject o = v.toObject();
    // A missing last_24h gives an empty object, so all four counts read 0.
    const QJsonObject day = o.value(QStringLiteral("last_24h")).toObject();
    auto count = [](const QJsonValue &c) { return int(json::integerCut(c).value_or(0)); };
    s.error = count(day.value(QStringLiteral("error")));
    s.warn = count(day.value(QStringLiteral("warn")));
    s.info = count(day.value(QStringLiteral("info")));
    s.debug = count(day.value(QStringLiteral("debug")));
    s.total = count(o.value(QStringLiteral("total")));
    // True for any non-empty object, even one whose counts are all missing.
    s.known = !o.isEmpty();
    return s;
}

AdminUser AdminUser::fromJson(const QJsonObject &o)
{
    AdminUser u;
    u.id = json::integerCut(o.value(QStringLiteral("id"))).value_or(0);
    u.name = json::text(o.value(QStringLiteral("name")));
    u.email = json::text(o.value(QStringLiteral("email")));
    u.isAdmin = json::flag(o.value(QStringLiteral("is_admin")));
    u.disabled = json::flag(o.value(QStringLiteral("disabled")));
    u.recipes = int(json::integerCut(o.value(QStringLiteral("recipes"))).value_or(0));
    return u;
}

ServerSettings ServerSettings::fromJson(const QJsonObject &o)
{
    ServerSettings s;
    // Anything but a literal JSON false, including a missing field, counts as allowed.
    s.allowRegistration = o.value(QStringLiteral("allow_registration")) != QJsonValue(false);
    // Read from the top level, not from the nested store object below.
    s.krogerEnabled = json::flag(o.value(QStringLiteral("enabled")));
    s.connectedShoppers = int(json::integerCut(o.value(QStringLiteral("connected_shoppers"))).value_or(0));
    s.defaultRedirectUri = json::text(o.value(QStringLiteral("default_redirect_uri")));
    const QJsonObject kroger = o.value(QStringLiteral("kroger")).toObject();
    s.krogerClientId = json::text(kroger.value(QStringLiteral("client_id")));
    s.krogerHasSecret = json::flag(kroger.value(QStringLiteral("has_secret")));
    s.krogerRedirectUri = json::text(kroger.value(QStringLiteral("redirect_uri")));
    // An empty redirect falls back to the server's default one.
    if (s.krogerRedirectUri.isEmpty())
        s.krogerRedirectUri = s.defaultRedirectUri;
    // chain and cart_url keep the struct's own defaults when absent.
    s.krogerChain = json::text(kroger.value(QStringLiteral("chain")), s.krogerChain);
    s.krogerCartUrl = json::text(kroger.value(QStringLiteral("cart_url")), s.krogerCartUrl);
    // Any modality other than DELIVERY, including a missing one, becomes PICKUP.
    s.krogerModality = json::text(kroger.value(QStringLiteral("modality"))) == QLatin1String("DELIVERY")
                           ? QStringLiteral("DELIVERY") : QStringLiteral("PICKUP");
    const QJsonObject llm = o.value(QStringLiteral("llm")).toObject();
    // Any provider other than the one tested, including a missing one, becomes the other value.
    s.llmProvider = json::text(llm.value(QStringLiteral("provider"))) == QLatin1String("openai") ? QStringLiteral("openai")
                                                                                               : QStringLiteral("anthropic");
    s.llmModel = json::text(llm.value(QStringLiteral("model")));
    s.llmBaseUrl = json::text(llm.value(QStringLiteral("base_url")));
    s.llmDefaultModel = json::text(llm.value(QStringLiteral("default_model")));
    s.llmHasKey = json::flag(llm.value(QStringLiteral("has_key")));
    // A missing object or field reads as false.
    s.instacartHasKey = json::flag(o.value(QStringLiteral("instacart")).toObject().value(QStringLiteral("has_key")));
    return s;
}

QJsonObject ServerSettingsDraft::toJson() const
{
    // client_id is always sent trimmed, even when blank.
    QJsonObject kroger{{QStringLiteral("client_id"), krogerClientId.trimmed()}};
    // A blank secret is left out of the JSON entirely.
    if (!krogerSecret.trimmed().isEmpty())
        kroger.insert(QStringLiteral("client_secret"), krogerSecret.trimmed());
    kroger.insert(QStringLiteral("redirect_uri"), krogerRedirectUri.trimmed());
    kroger.insert(QStringLiteral("chain"), krogerChain.trimmed());
    kroger.insert(QStringLiteral("modality"), krogerModality == QLatin1String("DELIVERY") ? QStringLiteral("DELIVERY")
                                                                                         : QStringLiteral("PICKUP"));
    kroger.insert(QStringLiteral("cart_url"), krogerCartUrl.trimmed());
    QJsonObject llm{{QStringLiteral("provider"), llmProvider.trimmed()}};
    if (!llmKey.trimmed().isEmpty())
        llm.insert(QStringLiteral("api_key"), llmKey.trimmed());
    // Independent of api_key, so both can be sent together.
    if (llmClearKey)
        llm.insert(QStringLiteral("clear_key"), true);
    llm.insert(QStringLiteral("model"), llmModel.trimmed());
    llm.insert(QStringLiteral("base_url"), llmBaseUrl.trimmed());
    // Stays an empty object when no key was typed and no clearing was asked for.
    QJsonObject instacart;
    if (!instacartKey.trimmed().isEmpty())
        instacart.insert(QStringLiteral("api_key"), instacartKey.trimmed());
    if (instacartClearKey)
        instacart.insert(QStringLiteral("clear_key"), true);
    return {{QStringLiteral("allow_registration"), allowRegistration},
            {QStringLiteral("kroger"), kroger},
            {QStringLiteral("llm"), llm},
            {QStringLiteral("instacart"), instacart}};
}
