// hub/strip: the newest shares on the public recipe hub, for the library's strip.
#include "core/api.h"
#include "core/json_util.h"
#include "routes/routes.h"
#include "store/hub.h"

namespace kw {

namespace {

json hubStrip(Request& req) {
    const auto me = req.me().id;
    json items = json::array();
    for (const auto& s : hub::newest(req.db, me, 10)) {
        items.push_back({{"id", s.id},
                         {"title", s.title},
                         {"course", s.course},
                         {"handle", s.handle},
                         {"downloads", s.downloads},
                         {"shared_at", s.sharedAt},
                         {"mine", s.userId == me},
                         {"subscribed", s.subscribed},
                         {"image", orNull(s.image)},
                         {"rating", orNull(s.rating)},
                         {"rating_count", s.ratingCount},
                         {"cooks", s.cooks},
                         // Saved into five or more libraries.
                         {"hot", s.downloads >= 5}});
    }
    return {{"items", items}, {"feed_new", hub::unseenFromFollowed(req.db, me)}};
}

}  // namespace

void addHubRoutes(Router& router) { router.add("GET", "hub/strip", Access::Member, hubStrip); }

}  // namespace kw
