// The dinner conductor: when to start each recipe so that everything is ready together.
#include <algorithm>

#include "core/api.h"
#include "core/json_util.h"
#include "db/database.h"
#include "heuristics/conductor.h"
#include "routes/routes.h"
#include "store/recipe_store.h"

namespace kw {

namespace {

namespace conductor = heuristics::conductor;

// The limit counts distinct recipes, after duplicates are dropped.
constexpr size_t kMaxRecipes = 20;

json conduct(Request& req) {
    const auto& body = req.body();
    auto it = body.find("recipe_ids");
    if (it == body.end() || !it->is_array()) badRequest("\"recipe_ids\" must be a list of recipe ids.");
    std::vector<int64_t> ids;
    for (const auto& el : *it) {
        // readInt reads a key from an object, so each element is wrapped as {"recipe_ids": el} to
        // reuse the same parsing.
        auto id = readInt(json{{"recipe_ids", el}}, "recipe_ids");
        if (!id) badRequest("\"recipe_ids\" must be a list of recipe ids.");
        // Duplicates are dropped and first-seen order is kept, so [3, 5, 3] becomes [3, 5]. ids
        // and recipes must stay in the same order for the index mapping below.
        if (std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(*id);
    }
    if (ids.empty()) badRequest("Pick at least one recipe to cook.");
    if (ids.size() > kMaxRecipes) badRequest("At most 20 recipes can be cooked together.");

    std::vector<conductor::Recipe> recipes;
    for (auto id : ids) {
        // Non-positive ids are reported as a missing recipe without a database lookup.
        if (id <= 0) notFound("Recipe");
        recipes::requireInHousehold(req.db, req.me().householdId, id);
        conductor::Recipe r;
        r.title = recipes::titleOf(req.db, id).value_or("");
        r.totalMin = req.db.scalarInt("SELECT total_min FROM recipes WHERE id = ?", {id});
        for (const auto& s : recipes::loadSteps(req.db, id)) r.steps.push_back(s.text);
        recipes.push_back(std::move(r));
    }

    // The plan refers to recipes by their index in the vector, and ids[index] turns that back into
    // the recipe id. For example, index 1 of [3, 5] is recipe 5.
    auto plan = conductor::schedule(recipes);
    json tracks = json::array();
    for (const auto& t : plan.tracks)
        tracks.push_back({{"recipe_id", ids[t.recipe]},
                          {"title", recipes[t.recipe].title},
                          {"start_offset", t.startOffset},
                          {"minutes", t.minutes}});
    json timeline = json::array();
    for (const auto& s : plan.timeline)
        timeline.push_back({{"start", s.start},
                            {"minutes", s.minutes},
                            {"passive", s.passive},
                            {"recipe_id", ids[s.recipe]},
                            {"title", recipes[s.recipe].title},
                            {"step", s.number},
                            {"text", s.text}});
    return {{"total_min", plan.totalMin}, {"tracks", tracks}, {"timeline", timeline}};
}

}  // namespace

void addConductRoutes(Router& router) { router.add("POST", "cook/conduct", Access::Member, conduct); }

}  // namespace kw
