// "import": a file or a list of links becomes a job with a preview; "import/:id/run" does the
// next batch of it; "import/:id" shows it; DELETE drops it.
#include <httplib.h>

#include <future>

#include "core/api.h"
#include "core/json_util.h"
#include "core/request_log.h"
#include "db/database.h"
#include "heuristics/import_sources.h"
#include "heuristics/recipe_extract.h"
#include "routes/recipe_input.h"
#include "routes/routes.h"
#include "store/activity.h"
#include "store/imports.h"
#include "store/recipe_store.h"

namespace kw {

namespace {

// Recipes with their data are quick to write; linked ones are fetched a few at a time so that
// one run answers well within the program's wait.
constexpr int kBatchItems = 25;
// At most this many links are fetched in one run. Further links in the batch stay pending for a
// later run.
constexpr size_t kLinksAtOnce = 4;

// Splits on commas, semicolons and pipes, trimming each piece and dropping empty ones: "soup,
// quick;;|" gives ["soup", "quick"].
std::vector<std::string> splitTags(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // The test is <= size so that the last piece, which has no separator after it, is still read.
    // An empty text runs once and yields nothing.
    while (start <= text.size()) {
        size_t end = text.find_first_of(",;|", start);
        if (end == std::string::npos) end = text.size();
        auto t = trim(text.substr(start, end - start));
        if (!t.empty()) out.push_back(t);
        start = end + 1;
    }
    return out;
}

// Text of a multipart field, or "" when the form lacks it.
std::string formField(const httplib::Request& http, const char* name) {
    return http.has_file(name) ? http.get_file_value(name).content : std::string();
}

// Creates an import job from a multipart upload in "file" or from a JSON body with "text". Tags
// and update_existing come from the same form or body. No recipe is saved here; runJob works
// through the job.
json startImport(Request& req) {
    heuristics::ImportSource source;
    std::optional<std::string> filename;
    std::vector<std::string> tags;
    bool updateExisting = false;
    try {
        if (req.http.is_multipart_form_data()) {
            if (!req.http.has_file("file")) badRequest("Send the file as the form field \"file\".");
            const auto& file = req.http.get_file_value("file");
            // An upload whose file name is empty is stored with no filename.
            filename = file.filename.empty() ? std::optional<std::string>() : file.filename;
            tags = splitTags(formField(req.http, "tags"));
            const auto flag = trim(formField(req.http, "update_existing"));
            // In a form, only "1" or "true" turn updating on.
            updateExisting = flag == "1" || flag == "true";
            source = heuristics::readImportFile(file.content, file.filename);
        } else {
            const auto& body = req.body();
            filename = readOptText(body, "filename");
            if (auto it = body.find("tags"); it != body.end() && it->is_array())
                for (const auto& t : *it)
                    if (t.is_string())
                        for (auto& piece : splitTags(t.get<std::string>())) tags.push_back(piece);
            updateExisting = readFlag(body, "update_existing");
            const auto text = readText(body, "text").value_or("");
            if (trim(text).empty()) badRequest("Choose a file or paste some links first.");
            source = heuristics::readImportText(text);
        }
    } catch (const heuristics::ImportError& e) {
        // An ImportError from either reader becomes a 400 carrying its own message.
        badRequest(e.what());
    }
    if (source.entries.empty()) badRequest("No recipes or links were found in that.");

    db::Transaction tx(req.db);
    const auto id = imports::create(req.db, req.me().householdId, req.me().id, source, filename, tags, updateExisting);
    tx.commit();
    // The answer is the job as read back from the store after the commit.
    return {{"job", imports::toJson(req.db, *imports::find(req.db, req.me().householdId, id))}};
}

// The job named by the path, looked up within the caller's household, else 404.
imports::Job jobOf(Request& req) {
    auto job = imports::find(req.db, req.me().householdId, req.ids[0]);
    if (!job) notFound("Import job");
    return *job;
}

json jobStatus(Request& req) { return {{"job", imports::toJson(req.db, jobOf(req))}}; }

json deleteJob(Request& req) {
    const auto job = jobOf(req);
    db::Transaction tx(req.db);
    imports::remove(req.db, job.id);
    tx.commit();
    return {{"ok", true}};
}

// What became of one item: status "imported", "skipped" or "failed", with a message on failure and
// the recipe id when one was made or found.
struct Outcome {
    std::string status;
    std::optional<std::string> message;
    std::optional<int64_t> recipeId;
};

// Saves one recipe of the job in its own transaction, so what is done stays done.
Outcome saveItem(Request& req, const imports::Job& job, const imports::Item& item, const json& recipe) {
    // Tags combine the job's, the item's and any in the recipe data, in that order.
    json tags = json::array();
    for (const auto& t : job.tags) tags.push_back(t);
    for (const auto& t : item.tags) tags.push_back(t);
    if (auto it = recipe.find("tags"); it != recipe.end() && it->is_array())
        for (const auto& t : *it) tags.push_back(t);
    try {
        auto rec = readRecipeCore(recipe, tags, item.url);
        db::Transaction tx(req.db);
        // recipes::findDuplicate is given the source link, title and ingredients. On a match, the
        // item is marked skipped with that recipe's id before completeRecipe does any work.
        if (auto existing = recipes::findDuplicate(req.db, job.householdId, rec.sourceUrl, rec.title, rec.ingredients)) {
            imports::finishItem(req.db, item.id, "skipped", "Already in your library", *existing);
            tx.commit();
            return {"skipped", std::nullopt, *existing};
        }
        completeRecipe(rec, recipe, req.mediaBase());
        const auto id = recipes::create(req.db, job.householdId, req.me().id, rec);
        imports::finishItem(req.db, item.id, "imported", std::nullopt, id);
        tx.commit();
        return {"imported", std::nullopt, id};
    } catch (const ApiError& e) {
        // An ApiError from reading or creating the recipe leaves the first transaction
        // uncommitted. The failure is recorded in a fresh transaction, so the item does not stay
        // pending.
        db::Transaction tx(req.db);
        imports::finishItem(req.db, item.id, "failed", e.what(), std::nullopt);
        tx.commit();
        return {"failed", e.what(), std::nullopt};
    }
}

void failItem(Request& req, const imports::Item& item, const std::string& message) {
    db::Transaction tx(req.db);
    imports::finishItem(req.db, item.id, "failed", message, std::nullopt);
    tx.commit();
}

void skipItem(Request& req, const imports::Item& item, int64_t existing) {
    db::Transaction tx(req.db);
    imports::finishItem(req.db, item.id, "skipped", "Already in your library", existing);
    tx.commit();
}

// A fetched link's result: a found recipe, or the message to store on the item.
struct Fetched {
    std::optional<heuristics::Extracted> found;
    std::string error;
};

// Runs off the request thread and touches no database; only the URL and a copy of the policy go
// in.
Fetched fetchOne(const std::string& url, const fetch::Policy& policy) {
    Fetched f;
    try {
        auto page = fetch::fetchPage(url, policy);
        f.found = heuristics::extractFromHtml(page.body, page.url);
        if (!f.found) f.error = "No recipe found on that page.";
    } catch (const ApiError& e) {
        // A refusal flagged "blocked" gets advice to add the recipe from the user's own computer;
        // other ApiErrors keep their message. ApiError is caught before std::exception so that
        // this message is not replaced.
        f.error = e.flags.value("blocked", false)
                      ? "The site refused the server — add it with Add recipe to fetch it from this computer."
                      : e.what();
    } catch (const std::exception& e) {
        f.error = "Could not read that page.";
        requestlog::line(std::string("import fetch ") + url + ": " + e.what());
    }
    return f;
}

// Does one step of a job and answers its state; the caller repeats the call until the status is
// "done". Each run takes up to 25 pending items: stored recipes are saved at once, and links are
// fetched up to four at a time in parallel.
json runJob(Request& req) {
    auto job = jobOf(req);
    // A finished job is answered as it stands, and nothing is run again.
    if (job.status == "done") return {{"job", imports::toJson(req.db, job)}};
    if (job.status != "running") {
        db::Transaction tx(req.db);
        imports::setStatus(req.db, job.id, "running");
        tx.commit();
        job.status = "running";
    }

    // Pointers into batch stay valid because the vector is not changed after this line.
    const auto batch = imports::pending(req.db, job.id, kBatchItems);
    std::vector<const imports::Item*> links;
    for (const auto& item : batch) {
        if (item.kind == "recipe") {
            auto recipe = parseJson(item.recipe.value_or(""));
            if (!recipe || !recipe->is_object()) failItem(req, item, "The recipe's data could not be read.");
            else saveItem(req, job, item, *recipe);
            continue;
        }
        if (!item.url) {
            failItem(req, item, "No link to fetch.");
            continue;
        }
        // A link the library already holds is not fetched at all.
        if (auto existing = recipes::findDuplicate(req.db, job.householdId, item.url, "", {})) {
            skipItem(req, item, *existing);
            continue;
        }
        // Links beyond the fourth are neither fetched nor marked. With 10 fresh links and nothing
        // else, three runs fetch 4, 4 and 2.
        if (links.size() < kLinksAtOnce) links.push_back(&item);
    }

    if (!links.empty()) {
        const auto policy = fetchPolicyFor(req.db, job.householdId);
        std::vector<std::future<Fetched>> running;
        // Each fetch runs on its own thread. Results are taken in order and saved on this thread,
        // one transaction each.
        for (const auto* item : links)
            running.push_back(std::async(std::launch::async, fetchOne, *item->url, policy));
        for (size_t i = 0; i < links.size(); ++i) {
            auto f = running[i].get();
            if (!f.found) failItem(req, *links[i], f.error);
            else saveItem(req, job, *links[i], f.found->recipe);
        }
    }

    // The job ends once no item is pending. One activity entry then counts its imported items, for
    // example "1 recipe" or "12 recipes"; if none were imported, no entry is written.
    if (imports::pending(req.db, job.id, 1).empty()) {
        db::Transaction tx(req.db);
        imports::setStatus(req.db, job.id, "done");
        const auto added =
            req.db.scalarInt("SELECT COUNT(*) FROM import_items WHERE job_id = ? AND status = 'imported'", {job.id})
                .value_or(0);
        if (added > 0)
            activity::record(req.db, job.householdId, req.me().id, "import", job.id,
                             std::to_string(added) + (added == 1 ? " recipe" : " recipes"));
        tx.commit();
        job.status = "done";
    }
    return {{"job", imports::toJson(req.db, job)}};
}

}  // namespace

void addImportRoutes(Router& router) {
    router.add("POST", "import", Access::Member, startImport);
    router.add("GET", "import/:id", Access::Member, jobStatus);
    router.add("POST", "import/:id/run", Access::Member, runJob);
    router.add("DELETE", "import/:id", Access::Member, deleteJob);
}

}  // namespace kw
