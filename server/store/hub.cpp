/*
 * Runs the public recipe hub over hub_shares, hub_users, hub_subscriptions, hub_mutes and
 * hub_copies. list, newest and find select shares with the shared kColumns list, and read maps
 * each row to a Share. The rating and cook counts pool the origin recipe's cook logs with those of
 * every copy saved from the share. publish builds a public copy of a library recipe with
 * publicCopy and searchText. It then updates the recipe's existing share or inserts one under the
 * user's handle, which handleOf creates on first use.
 */
#include "store/hub.h"

#include <sodium.h>

#include "core/clock.h"
#include "core/json_util.h"
#include "core/media.h"
#include "db/database.h"
#include "db/like.h"
#include "store/recipe_store.h"

namespace kw::hub {

namespace {

// The cook logs of a share: of the recipe it was shared from and of every copy saved from it.
#define KW_COOKED_FROM_SHARE \
    " FROM cook_log c WHERE c.recipe_id IN (SELECT h.recipe_id UNION ALL SELECT k.recipe_id FROM hub_copies k " \
    "WHERE k.share_id = h.id)"

// Columns of a share as `read` takes them; the one parameter is the asking user.
const char* const kColumns =
    "h.id, h.title, h.course, h.handle, h.downloads, h.shared_at, h.user_id, h.image, "
    "(SELECT ROUND(AVG(c.rating), 1)" KW_COOKED_FROM_SHARE " AND c.rating IS NOT NULL), "
    "(SELECT COUNT(c.rating)" KW_COOKED_FROM_SHARE "), "
    "(SELECT COUNT(*)" KW_COOKED_FROM_SHARE ") AS cooked, "
    "EXISTS (SELECT 1 FROM hub_subscriptions s WHERE s.user_id = ? AND s.handle = h.handle), h.recipe_id, "
    "h.adapted_from, h.content";
#undef KW_COOKED_FROM_SHARE

// Indexes follow kColumns exactly. A share with no ratings gets a NULL average, so rating stays
// empty while ratingCount is 0.
Share read(const db::Statement& st) {
    Share s;
    s.id = st.i64(0);
    s.title = st.text(1);
    s.course = st.text(2);
    s.handle = st.text(3);
    s.downloads = st.i64(4);
    s.sharedAt = st.text(5);
    s.userId = st.i64(6);
    s.image = st.optText(7);
    s.rating = st.optReal(8);
    s.ratingCount = st.i64(9);
    s.cooks = st.i64(10);
    s.subscribed = st.i64(11) != 0;
    s.recipeId = st.optI64(12);
    s.adaptedFrom = st.optI64(13);
    s.content = st.text(14);
    return s;
}

}  // namespace

std::vector<Share> list(db::Database& db, int64_t userId, const Filter& f) {
    // Shares from muted handles are dropped, except the asking user's own.
    std::string sql = std::string("SELECT ") + kColumns +
                      " FROM hub_shares h WHERE (h.user_id = ? OR NOT EXISTS (SELECT 1 FROM hub_mutes m "
                      "WHERE m.user_id = ? AND m.handle = h.handle))";
    // Bound by position: the first userId fills the subscription EXISTS in kColumns, the second
    // h.user_id = ?, and the third the mute check. Every clause appended below must push its
    // values in the same order as its placeholders.
    std::vector<db::Value> params = {userId, userId, userId};
    if (f.text && !f.text->empty()) {
        // The same contains-pattern is matched against the title and the ingredient search text,
        // with kLikeEscape so the user's wildcard characters match literally.
        sql += std::string(" AND (h.title LIKE ?") + db::kLikeEscape + " OR h.search_text LIKE ?" + db::kLikeEscape +
               ")";
        params.push_back(db::containsPattern(*f.text));
        params.push_back(db::containsPattern(*f.text));
    }
    if (f.course && !f.course->empty()) {
        sql += " AND h.course = ?";
        params.push_back(*f.course);
    }
    if (f.handle) {
        // A handle filter ignores case and applies even when the handle is an empty string.
        sql += " AND h.handle = ? COLLATE NOCASE";
        params.push_back(*f.handle);
    }
    if (f.followed) {
        // Followed mode leaves out the user's own shares even if they follow their own handle.
        sql += " AND h.user_id <> ? AND EXISTS (SELECT 1 FROM hub_subscriptions s WHERE s.user_id = ? AND s.handle = h.handle)";
        params.push_back(userId);
        params.push_back(userId);
    }
    // h.id DESC as the final key gives a total order, so LIMIT/OFFSET pages do not repeat or skip
    // shares that tie on the earlier keys.
    sql += f.popular ? " ORDER BY h.downloads DESC, cooked DESC, h.shared_at DESC, h.id DESC"
                     : " ORDER BY h.shared_at DESC, h.id DESC";
    sql += " LIMIT ? OFFSET ?";
    params.push_back(f.limit);
    params.push_back(f.offset);
    auto st = db.prepare(sql);
    st.bindAll(params);
    std::vector<Share> out;
    while (st.step()) out.push_back(read(st));
    return out;
}

std::vector<Share> newest(db::Database& db, int64_t userId, int64_t limit) {
    // Default filter: no text, course or handle, offset 0, and newest-first order.
    Filter f;
    f.limit = limit;
    return list(db, userId, f);
}

std::optional<Share> find(db::Database& db, int64_t userId, int64_t shareId) {
    // Unlike list, no mute check is applied, so a muted cook's share is still found by id. userId
    // is bound first for the subscription column.
    auto st = db.prepare(std::string("SELECT ") + kColumns + " FROM hub_shares h WHERE h.id = ?");
    st.bindAll({userId, shareId});
    if (!st.step()) return std::nullopt;
    return read(st);
}

int64_t unseenFromFollowed(db::Database& db, int64_t userId) {
    auto seen = db.scalarText("SELECT feed_seen_at FROM hub_users WHERE user_id = ?", {userId});
    // With feed_seen_at absent, ? IS NULL holds and every followed share counts. shared_at is
    // compared as text with the stored value.
    return db.scalarInt(
                 "SELECT COUNT(*) FROM hub_shares h JOIN hub_subscriptions s ON s.handle = h.handle AND s.user_id = ? "
                 "WHERE h.user_id <> ? AND (? IS NULL OR h.shared_at > ?)",
                 {userId, userId, db::opt(seen), db::opt(seen)})
        .value_or(0);
}

// The public copy of a library recipe. An imported recipe's own words belong to its site: its
// description is replaced by a plain line of facts and its directions stay at the source until a
// language model can word them afresh. Notes, tags, cookbooks and who saved it never go out.
json publicCopy(const json& recipe) {
    const auto source = recipe.value("source_url", json());
    // Imported means source_url is a non-empty string; an empty string or null counts as the
    // household's own.
    const bool imported = source.is_string() && !source.get<std::string>().empty();
    // Only these fields are copied, so anything else in the recipe JSON never reaches the share.
    json c = {{"servings", recipe.value("servings", json())},
              {"yield_text", recipe.value("yield_text", json())},
              {"total_min", recipe.value("total_min", json())},
              {"source_url", imported ? source : json(nullptr)},
              {"ingredients", json::array()},
              {"steps", json::array()},
              {"steps_at_source", false}};
    for (const auto& i : recipe.value("ingredients", json::array()))
        c["ingredients"].push_back({{"raw", i.value("raw", "")}, {"section", i.value("section", json())}, {"item", i.value("item", "")}});
    const auto steps = recipe.value("steps", json::array());
    if (imported) {
        std::string facts;
        // Joins the parts with a separator after the first. For a 30-minute recipe without
        // servings from host h, the result is "30 min", then the separator, then "from h".
        auto add = [&](const std::string& part) { facts += (facts.empty() ? "" : " \xC2\xB7 ") + part; };
        if (recipe.value("servings", json()).is_number()) add("Serves " + number(recipe["servings"].get<double>()).dump());
        if (recipe.value("total_min", json()).is_number()) add(std::to_string(recipe["total_min"].get<int64_t>()) + " min");
        // A recipe without source_host reads "from the web".
        add("from " + recipe.value("source_host", json("the web")).get<std::string>());
        c["description"] = facts;
        // Imported steps are never copied; steps_at_source is true only when the recipe had any.
        c["steps_at_source"] = !steps.empty();
    } else {
        c["description"] = recipe.value("description", json());
        for (const auto& s : steps) c["steps"].push_back({{"text", s.value("text", "")}});
    }
    return c;
}

// Only ingredient lines, each ending in a newline; list matches the title separately.
std::string searchText(const json& content) {
    std::string out;
    for (const auto& i : content["ingredients"]) out += i.value("raw", "") + "\n";
    return out;
}

std::optional<std::string> publish(db::Database& db, int64_t userId, int64_t recipeId, std::optional<std::string> image) {
    auto recipe = recipes::recipeJson(db, recipeId, std::nullopt, true, "");
    auto content = publicCopy(recipe);
    // Read back from the copy, where source_url is null unless the recipe was imported.
    const bool imported = !content["source_url"].is_null();
    // Only a picture of the household's own: one sent now, one the server keeps, never a website's.
    auto stored = db.scalarText("SELECT image_url FROM recipes WHERE id = ?", {recipeId});
    // The stored picture is used only when none was sent, the recipe is not imported, and its URL
    // begins with media::kPrefix (rfind at 0 tests the prefix).
    if (!image && !imported && stored && stored->rfind(media::kPrefix, 0) == 0) image = stored;

    auto handle = handleOf(db, userId);
    auto course = recipe.value("course", json("main"));
    // A missing or non-string course falls back to "main".
    const std::string courseKey = course.is_string() ? course.get<std::string>() : "main";
    // When this recipe was saved from another share, that share becomes adapted_from on a new
    // share.
    auto adapted = db.scalarInt("SELECT share_id FROM hub_copies WHERE recipe_id = ?", {recipeId});
    // The earliest share of the recipe is the one updated.
    auto st = db.prepare("SELECT id, user_id, image FROM hub_shares WHERE recipe_id = ? ORDER BY id LIMIT 1");
    st.bind(1, recipeId);
    if (st.step()) {
        auto id = st.i64(0);
        // Shared by someone else: nothing is written and the caller gets none.
        if (st.i64(1) != userId) return std::nullopt;
        // With no new picture, the share keeps the one it had.
        if (!image) image = st.optText(2);
        st.reset();
        // Title, content, search text and handle are refreshed; downloads, shared_at and
        // adapted_from stay as first written.
        db.run("UPDATE hub_shares SET title = ?, course = ?, image = ?, content = ?, search_text = ?, handle = ? WHERE id = ?",
               {recipe.value("title", ""), courseKey, db::opt(image), content.dump(), searchText(content), handle, id});
    } else {
        st.reset();
        db.insert(
            "INSERT INTO hub_shares (recipe_id, user_id, handle, title, course, image, content, search_text, adapted_from, "
            "shared_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {recipeId, userId, handle, recipe.value("title", ""), courseKey, db::opt(image), content.dump(),
             searchText(content), db::opt(adapted), nowStamp()});
    }
    return handle;
}

std::string handleOf(db::Database& db, int64_t userId) {
    // An existing handle is returned without writing anything.
    if (auto h = db.scalarText("SELECT handle FROM hub_users WHERE user_id = ?", {userId})) return *h;
    for (;;) {
        // 10000 plus a draw from 0 to 89999 gives 10000 to 99999, always five digits. A taken
        // handle is redrawn with no limit on attempts.
        auto handle = "user" + std::to_string(10000 + randombytes_uniform(90000));
        if (db.scalarInt("SELECT 1 FROM hub_users WHERE handle = ?", {handle})) continue;
        db.run("INSERT INTO hub_users (user_id, handle) VALUES (?, ?)", {userId, handle});
        return handle;
    }
}

std::optional<int64_t> userOf(db::Database& db, const std::string& handle) {
    // The handle must match exactly here, while list's handle filter ignores case.
    return db.scalarInt("SELECT user_id FROM hub_users WHERE handle = ?", {handle});
}

}  // namespace kw::hub
