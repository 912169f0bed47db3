/*
 * Reads and edits a household's cookbooks and keeps the links between cookbooks and recipes in
 * collection_recipes. find works out the recipe count and the cover picture from those links at
 * read time, so no stored figure has to be kept in step. setForRecipe changes links by difference,
 * so links left alone keep their added_at, and the cover choice depends on that column.
 */
#include "store/collections.h"

#include "core/clock.h"
#include "db/database.h"

namespace kw::collections {

std::optional<Cookbook> find(db::Database& db, int64_t id) {
    auto st = db.prepare(
        "SELECT c.id, c.name, c.description, "
        "(SELECT COUNT(*) FROM collection_recipes cr WHERE cr.collection_id = c.id), "
        "(SELECT r.image_url FROM collection_recipes cr JOIN recipes r ON r.id = cr.recipe_id "
        " WHERE cr.collection_id = c.id AND r.image_url IS NOT NULL AND r.image_url <> '' "
        " ORDER BY cr.added_at DESC LIMIT 1) "
        "FROM collections c WHERE c.id = ?");
    st.bind(1, id);
    if (!st.step()) return std::nullopt;
    // The count is 0 and the cover absent for an empty cookbook; the cover is also absent when
    // none of its recipes has a non-empty image_url.
    return Cookbook{st.i64(0), st.text(1), st.optText(2), st.i64(3), st.optText(4)};
}

bool inHousehold(db::Database& db, int64_t householdId, int64_t id) {
    return db.scalarInt("SELECT 1 FROM collections WHERE id = ? AND household_id = ?", {id, householdId}).has_value();
}

std::vector<int64_t> idsOf(db::Database& db, int64_t householdId) {
    std::vector<int64_t> ids;
    // The id breaks ties between names that differ only in case, so the order stays the same from
    // call to call.
    auto st = db.prepare("SELECT id FROM collections WHERE household_id = ? ORDER BY name COLLATE NOCASE, id");
    st.bind(1, householdId);
    while (st.step()) ids.push_back(st.i64(0));
    return ids;
}

int64_t create(db::Database& db, int64_t householdId, const std::string& name,
               const std::optional<std::string>& description) {
    return db.insert("INSERT INTO collections (household_id, name, description, created_at) VALUES (?, ?, ?, ?)",
                     {householdId, name, db::opt(description), nowStamp()});
}

void update(db::Database& db, int64_t id, const std::optional<std::string>& name,
            const std::optional<std::optional<std::string>>& description) {
    db::Transaction tx(db);
    if (name) db.run("UPDATE collections SET name = ? WHERE id = ?", {*name, id});
    // An outer value holding an empty inner one writes NULL and clears the description; an absent
    // outer value leaves the column as it is.
    if (description) db.run("UPDATE collections SET description = ? WHERE id = ?", {db::opt(*description), id});
    tx.commit();
}

void remove(db::Database& db, int64_t id) { db.run("DELETE FROM collections WHERE id = ?", {id}); }

void setForRecipe(db::Database& db, int64_t recipeId, const std::set<int64_t>& wanted) {
    db::Transaction tx(db);
    std::set<int64_t> current;
    {
        auto st = db.prepare("SELECT collection_id FROM collection_recipes WHERE recipe_id = ?");
        st.bind(1, recipeId);
        while (st.step()) current.insert(st.i64(0));
    }
    // Example: with current {1, 2} and wanted {2, 3}, the link to 1 is deleted and 3 is inserted,
    // while 2 keeps its original added_at.
    for (auto c : current)
        if (!wanted.count(c))
            db.run("DELETE FROM collection_recipes WHERE collection_id = ? AND recipe_id = ?", {c, recipeId});
    for (auto c : wanted)
        if (!current.count(c))
            db.run("INSERT INTO collection_recipes (collection_id, recipe_id, added_at) VALUES (?, ?, ?)",
                   {c, recipeId, nowStamp()});
    tx.commit();
}

}  // namespace kw::collections
