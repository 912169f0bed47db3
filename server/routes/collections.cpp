// Cookbooks ("collections" on the wire). Deleting one keeps its recipes.
#include "core/api.h"
#include "core/json_util.h"
#include "core/media.h"
#include "db/database.h"
#include "routes/routes.h"
#include "store/activity.h"
#include "store/collections.h"

namespace kw {

namespace {

// Reads the cookbook fresh each time and reports not found for an unknown id. A missing
// description or cover becomes null, and the cover is made absolute against the media base.
json collectionJson(db::Database& db, int64_t id, const std::string& mediaBase) {
    auto c = collections::find(db, id);
    if (!c) notFound("Cookbook");
    return {{"id", c->id}, {"name", c->name}, {"description", orNull(c->description)},
            {"count", c->count}, {"cover_url", orNull(media::absolute(c->coverUrl, mediaBase))}};
}

// A cookbook of another household gets the same not-found answer as one that does not exist.
void requireCollection(Request& req, int64_t id) {
    if (!collections::inHousehold(req.db, req.me().householdId, id)) notFound("Cookbook");
}

json listCollections(Request& req) {
    json out = json::array();
    auto base = req.mediaBase();
    // The media base is worked out once, then each cookbook is loaded on its own.
    for (auto id : collections::idsOf(req.db, req.me().householdId)) out.push_back(collectionJson(req.db, id, base));
    return {{"collections", out}};
}

// A name that readOptText does not yield is rejected, on create and on rename alike.
std::string requiredName(const json& body) {
    auto name = readOptText(body, "name");
    if (!name) badRequest("A cookbook needs a name.");
    return *name;
}

json createCollection(Request& req) {
    const auto& body = req.body();
    auto name = requiredName(body);
    auto description = readOptText(body, "description");
    // The cookbook and its activity entry are committed together. The response is read only after
    // the commit.
    db::Transaction tx(req.db);
    auto id = collections::create(req.db, req.me().householdId, name, description);
    activity::record(req.db, req.me().householdId, req.me().id, "collection_add", std::nullopt, name);
    tx.commit();
    return {{"collection", collectionJson(req.db, id, req.mediaBase())}};
}

json updateCollection(Request& req) {
    auto id = req.ids[0];
    requireCollection(req, id);
    const auto& body = req.body();
    std::optional<std::string> name;
    // A key left out of the body leaves that field unchanged. For the description, the outer
    // optional means "change it" and the inner one holds the new text or null to clear it.
    if (body.contains("name")) name = requiredName(body);
    std::optional<std::optional<std::string>> description;
    if (body.contains("description")) description = readOptText(body, "description");
    collections::update(req.db, id, name, description);
    return {{"collection", collectionJson(req.db, id, req.mediaBase())}};
}

json deleteCollection(Request& req) {
    auto id = req.ids[0];
    requireCollection(req, id);
    collections::remove(req.db, id);
    return {{"ok", true}};
}

}  // namespace

void addCollectionRoutes(Router& router) {
    router.add("GET", "collections", Access::Member, listCollections);
    router.add("POST", "collections", Access::Member, createCollection);
    router.add("PATCH", "collections/:id", Access::Member, updateCollection);
    router.add("DELETE", "collections/:id", Access::Member, deleteCollection);
}

}  // namespace kw
