#include "hub.h"

#include "json_read.h"

namespace {

QJsonValue at(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)); }

} // namespace

HubEntry HubEntry::fromJson(const QJsonObject &o)
{
    HubEntry e;
    e.id = json::integerCut(at(o, "id")).value_or(0);
    e.title = json::text(at(o, "title"));
    e.handle = json::text(at(o, "handle"));
    e.downloads = json::integerCut(at(o, "downloads")).value_or(0);
    e.mine = json::flag(at(o, "mine"));
    e.image = json::optText(at(o, "image"));
    e.hot = json::flag(at(o, "hot"));
    return e;
}

HubStrip HubStrip::fromJson(const QJsonObject &o)
{
    HubStrip s;
    for (const QJsonObject &e : json::objects(at(o, "items")))
        s.items.append(HubEntry::fromJson(e));
    s.feedNew = json::integerCut(at(o, "feed_new")).value_or(0);
    return s;
}
