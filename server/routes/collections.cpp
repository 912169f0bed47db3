// Cookbooks ("collections" on the wire). Deleting one keeps its recipes.
#include "core/api.h"
#include "core/clock.h"
#include "core/json_util.h"
#include "db/database.h"
#include "routes/routes.h"
#include "store/activity.h"

namespace kw {

namespace {

json collectionJson(db::Database& db, int64_t id) {
    auto st = db.prepare(
        "SELECT c.id, c.name, c.description, "
        "(SELECT COUNT(*) FROM collection_recipes cr WHERE cr.collection_id = c.id), "
        // The cover is the picture of the most recently added recipe that has one.
        "(SELECT r.image_url FROM collection_recipes cr JOIN recipes r ON r.id = cr.recipe_id "
        " WHERE cr.collection_id = c.id AND r.image_url IS NOT NULL AND r.image_url <> '' "
        " ORDER BY cr.added_at DESC LIMIT 1) "
        "FROM collections c WHERE c.id = ?");
    st.bind(1, id);
    if (!st.step()) notFound("Cookbook");
    return {{"id", st.i64(0)}, {"name", st.text(1)}, {"description", orNull(st.optText(2))},
            {"count", st.i64(3)}, {"cover_url", orNull(st.optText(4))}};
}

void requireCollection(Request& req, int64_t id) {
    if (!req.db.scalarInt("SELECT 1 FROM collections WHERE id = ? AND household_id = ?",
                          {id, req.me().householdId}))
        notFound("Cookbook");
}

json listCollections(Request& req) {
    json out = json::array();
    auto st = req.db.prepare("SELECT id FROM collections WHERE household_id = ? ORDER BY name COLLATE NOCASE, id");
    st.bind(1, req.me().householdId);
    std::vector<int64_t> ids;
    while (st.step()) ids.push_back(st.i64(0));
    for (auto id : ids) out.push_back(collectionJson(req.db, id));
    return {{"collections", out}};
}

std::string requiredName(const json& body) {
    auto name = readOptText(body, "name");
    if (!name) badRequest("A cookbook needs a name.");
    return *name;
}

json createCollection(Request& req) {
    const auto& body = req.body();
    auto name = requiredName(body);
    db::Transaction tx(req.db);
    auto id = req.db.insert("INSERT INTO collections (household_id, name, description, created_at) VALUES (?, ?, ?, ?)",
                            {req.me().householdId, name, db::opt(readOptText(body, "description")), nowStamp()});
    activity::record(req.db, req.me().householdId, req.me().id, "collection_add", std::nullopt, name);
    tx.commit();
    return {{"collection", collectionJson(req.db, id)}};
}

json updateCollection(Request& req) {
    auto id = req.ids[0];
    requireCollection(req, id);
    const auto& body = req.body();
    db::Transaction tx(req.db);
    if (body.contains("name")) req.db.run("UPDATE collections SET name = ? WHERE id = ?", {requiredName(body), id});
    if (body.contains("description"))
        req.db.run("UPDATE collections SET description = ? WHERE id = ?",
                   {db::opt(readOptText(body, "description")), id});
    tx.commit();
    return {{"collection", collectionJson(req.db, id)}};
}

json deleteCollection(Request& req) {
    auto id = req.ids[0];
    requireCollection(req, id);
    req.db.run("DELETE FROM collections WHERE id = ?", {id});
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
