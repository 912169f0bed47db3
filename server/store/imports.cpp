/*
 * Stores import jobs in two tables: create writes one import_jobs row marked 'ready' and one
 * import_items row per source entry, numbered by its place in the source. Work on a job reads the
 * items still 'pending' through pending, records each outcome with finishItem and moves the job
 * along with setStatus. Because finished items leave the pending set, a later call picks up where
 * the last one stopped. find returns a job only to its own household. toJson builds the client
 * view from per-status and per-kind counts, a tally of tags, the first items in source order and
 * up to a fixed number of failed ones. Lists such as tags and warnings are kept as JSON array
 * text.
 */
#include "store/imports.h"

#include <map>

#include "core/clock.h"
#include "db/database.h"

namespace kw::imports {

namespace {

// At most this many items go into toJson's "preview", taken in source order whatever their status.
constexpr int kPreviewItems = 50;
// Caps only the "failed" list in toJson; the "failed" count still covers every failed item.
constexpr int kFailedItems = 200;

// Lists are stored as JSON array text, e.g. {"soup","quick"} becomes ["soup","quick"]; readList
// turns it back.
std::string listText(const std::vector<std::string>& list) { return json(list).dump(); }

// Parses without throwing (the false argument), so text that is not an array gives an empty list,
// and non-string elements are dropped: ["a",3,"b"] reads as {"a","b"}.
std::vector<std::string> readList(const std::string& text) {
    std::vector<std::string> out;
    auto j = json::parse(text, nullptr, false);
    if (j.is_array())
        for (const auto& v : j)
            if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

// Column indexes follow kItemColumns exactly: 0 is id and 8 is recipe_id; changing one means
// changing the other.
Item readItem(db::Statement& st) {
    Item i;
    i.id = st.i64(0);
    i.kind = st.text(1);
    i.url = st.optText(2);
    i.title = st.optText(3);
    i.tags = readList(st.text(4));
    i.recipe = st.optText(5);
    i.status = st.text(6);
    i.message = st.optText(7);
    i.recipeId = st.optI64(8);
    return i;
}

constexpr const char* kItemColumns = "id, kind, url, title, tags, recipe, status, message, recipe_id";

// Absent optionals become JSON null rather than being left out, so every item carries the same
// keys; the row id and the recipe text are not sent.
json itemJson(const Item& i) {
    json o = {{"kind", i.kind}, {"tags", i.tags}, {"status", i.status}};
    o["url"] = i.url ? json(*i.url) : json();
    o["title"] = i.title ? json(*i.title) : json();
    o["message"] = i.message ? json(*i.message) : json();
    o["recipe_id"] = i.recipeId ? json(*i.recipeId) : json();
    return o;
}

// The where text and the limit are joined into the SQL, with params bound to the where's
// placeholders; rows come back by position, which is source order.
std::vector<Item> items(db::Database& db, const std::string& where, const std::vector<db::Value>& params, int limit) {
    std::vector<Item> out;
    auto st = db.prepare(std::string("SELECT ") + kItemColumns + " FROM import_items WHERE " + where +
                         " ORDER BY position LIMIT " + std::to_string(limit));
    st.bindAll(params);
    while (st.step()) out.push_back(readItem(st));
    return out;
}

}  // namespace

int64_t create(db::Database& db, int64_t householdId, int64_t userId, const heuristics::ImportSource& source,
               const std::optional<std::string>& filename, const std::vector<std::string>& tags, bool updateExisting) {
    const auto now = nowStamp();
    const int64_t job = db.insert(
        "INSERT INTO import_jobs (household_id, user_id, format, status, filename, tags, update_existing, warnings, "
        "created_at, updated_at) VALUES (?, ?, ?, 'ready', ?, ?, ?, ?, ?, ?)",
        {householdId, userId, source.format, db::opt(filename), listText(tags), int64_t(updateExisting ? 1 : 0),
         listText(source.warnings), now, now});
    // One prepared statement serves every entry: bind, step, then reset before the next binding.
    auto st = db.prepare(
        "INSERT INTO import_items (job_id, position, kind, url, title, tags, recipe) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Positions run from 0 in the order of source.entries; the ordering in items() depends on
    // them.
    int64_t position = 0;
    for (const auto& e : source.entries) {
        std::optional<std::string> recipe;
        // Only a "recipe" entry whose recipe is a JSON object keeps its recipe text, dumped with
        // replace so bad UTF-8 is substituted instead of throwing; any other entry is stored as a
        // "link".
        if (e.kind == "recipe" && e.recipe.is_object()) recipe = e.recipe.dump(-1, ' ', false, json::error_handler_t::replace);
        st.bindAll({job, position++, recipe ? std::string("recipe") : std::string("link"), db::opt(e.url),
                    db::opt(e.title), listText(e.tags), db::opt(recipe)});
        st.step();
        st.reset();
    }
    return job;
}

// Matches on both the id and the household, so another household's job id gives none.
std::optional<Job> find(db::Database& db, int64_t householdId, int64_t jobId) {
    auto st = db.prepare(
        "SELECT id, household_id, format, status, filename, tags, warnings, update_existing FROM import_jobs "
        "WHERE id = ? AND household_id = ?");
    st.bindAll({jobId, householdId});
    if (!st.step()) return std::nullopt;
    Job j;
    j.id = st.i64(0);
    j.householdId = st.i64(1);
    j.format = st.text(2);
    j.status = st.text(3);
    j.filename = st.optText(4);
    j.tags = readList(st.text(5));
    j.warnings = readList(st.text(6));
    j.updateExisting = st.i64(7) != 0;
    st.reset();
    return j;
}

// Up to limit items of the job still 'pending', lowest position first.
std::vector<Item> pending(db::Database& db, int64_t jobId, int limit) {
    return items(db, "job_id = ? AND status = 'pending'", {jobId}, limit);
}

// Overwrites all three fields; a none message or recipe id writes NULL.
void finishItem(db::Database& db, int64_t itemId, const std::string& status, const std::optional<std::string>& message,
                std::optional<int64_t> recipeId) {
    db.run("UPDATE import_items SET status = ?, message = ?, recipe_id = ? WHERE id = ?",
           {status, db::opt(message), db::opt(recipeId), itemId});
}

// Also refreshes updated_at to the current stamp.
void setStatus(db::Database& db, int64_t jobId, const std::string& status) {
    db.run("UPDATE import_jobs SET status = ?, updated_at = ? WHERE id = ?", {status, nowStamp(), jobId});
}

void remove(db::Database& db, int64_t jobId) { db.run("DELETE FROM import_jobs WHERE id = ?", {jobId}); }

json toJson(db::Database& db, const Job& job) {
    // Every status key starts at 0, so a status with no items still shows as 0.
    json counts = {{"total", 0},    {"pending", 0}, {"imported", 0}, {"updated", 0},
                   {"skipped", 0},  {"failed", 0},  {"recipes", 0},  {"links", 0}};
    {
        auto st = db.prepare("SELECT status, kind, COUNT(*) FROM import_items WHERE job_id = ? GROUP BY status, kind");
        st.bind(1, job.id);
        while (st.step()) {
            const auto n = st.i64(2);
            const auto status = st.text(0);
            // A status not among these keys is left out of the per-status counts but still adds to
            // total and to recipes or links.
            if (counts.contains(status)) counts[status] = counts[status].get<int64_t>() + n;
            // Any kind other than "recipe" counts as a link. Example: 3 recipe items imported and
            // 2 link items pending give total 5, imported 3, pending 2, recipes 3, links 2.
            counts[st.text(1) == "recipe" ? "recipes" : "links"] =
                counts[st.text(1) == "recipe" ? "recipes" : "links"].get<int64_t>() + n;
            counts["total"] = counts["total"].get<int64_t>() + n;
        }
    }
    // The source's categories, with how many recipes each holds.
    std::map<std::string, int64_t> tagCounts;
    {
        // Items whose tags text is exactly "[]" are skipped; a tag shared by two items counts 2,
        // and the std::map turns into a JSON object with sorted keys.
        auto st = db.prepare("SELECT tags FROM import_items WHERE job_id = ? AND tags <> '[]'");
        st.bind(1, job.id);
        while (st.step())
            for (const auto& t : readList(st.text(0))) ++tagCounts[t];
    }

    json preview = json::array(), failed = json::array();
    for (const auto& i : items(db, "job_id = ?", {job.id}, kPreviewItems)) preview.push_back(itemJson(i));
    for (const auto& i : items(db, "job_id = ? AND status = 'failed'", {job.id}, kFailedItems)) failed.push_back(itemJson(i));
    return {{"id", job.id},
            {"status", job.status},
            {"format", job.format},
            {"filename", job.filename ? json(*job.filename) : json()},
            {"warnings", job.warnings},
            {"counts", counts},
            {"tags", tagCounts},
            {"preview", preview},
            {"failed", failed}};
}

}  // namespace kw::imports
