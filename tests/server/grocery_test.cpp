// The grocery list, the pantry and the shopping services over HTTP: merging, big amounts and
// their confirmation, staples and pantry marks, households kept apart, the change stamp, the
// aisle order in the answer's own key order, moving ticked lines home, use-it-up, Instacart
// through a scripted peer, and the cost estimate.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "core/clock.h"
#include "db/database.h"
#include "heuristics/day_key.h"
#include "server_process.h"
#include "store/settings.h"

namespace {

using kw::heuristics::dayKey;

// dayNumber returns an optional, which is dereferenced unchecked, so this needs today's date to
// convert.
int64_t today() { return *kw::heuristics::dayNumber(kw::todayDate()); }

// Lists up to 500 of the account's recipes sorted by title, and takes the first one whose title
// matches exactly.
int64_t recipeId(Api& api, const std::string& title) {
    auto r = api.get("recipes", {{"sort", "title"}, {"per_page", "500"}});
    for (const auto& item : r.body["items"])
        if (item["title"] == title) return item["id"].get<int64_t>();
    // A non-fatal failure: the test carries on with the id 0 returned below.
    ADD_FAILURE() << "no recipe called " << title;
    return 0;
}

// Posts to the grocery route and checks the status, 200 unless told otherwise. A mismatch prints
// both the request and the answer, and the answer's body is returned either way so callers can
// still inspect it.
json add(Api& api, const json& body, int status = 200) {
    auto r = api.post("grocery", body);
    EXPECT_EQ(r.status, status) << body.dump() << " -> " << r.body.dump();
    return r.body;
}

// confirm is false by default, so a flagged amount comes back asking for confirmation instead of
// being written, as the big-amount test shows.
json addText(Api& api, const std::string& text, bool confirm = false) {
    return add(api, {{"text", text}, {"confirm", confirm}});
}

// The household's current list lines, as a JSON array.
json items(Api& api) { return api.get("grocery").body["items"]; }

// The lines of a list with this name.
std::vector<json> named(const json& list, const std::string& name) {
    // Every line whose name matches exactly, in list order, or an empty vector when none does.
    std::vector<json> out;
    for (const auto& it : list)
        if (it["name"] == name) out.push_back(it);
    return out;
}

json only(const json& list, const std::string& name) {
    // Expects exactly one line of that name and uses the first one if several match.
    auto found = named(list, name);
    EXPECT_EQ(found.size(), 1u) << name << " in " << list.dump();
    // With no match an empty object is returned, so the caller's field checks fail against it
    // rather than the test stopping here.
    return found.empty() ? json::object() : found.front();
}

// The route of one line, built from its numeric id, for patching and deleting.
std::string line(const json& item) { return "grocery/" + std::to_string(item["id"].get<int64_t>()); }

// The household's change stamp as text, compared before and after each change.
std::string stampOf(Api& api) { return api.get("grocery/stamp").body["stamp"]; }

// Clears every line, ticked or not, and then the pantry, of the household this account belongs to.
void clearAll(Api& api) {
    EXPECT_EQ(api.post("grocery/clear", {{"all", true}}).status, 200);
    EXPECT_EQ(api.post("pantry/clear").status, 200);
}

// The answer exactly as it came over the wire, for what parsing would lose (key order).
std::string rawAnswer(int port, const std::string& token, const std::string& method, const std::string& route,
                      const std::string& body = "{}") {
    // A separate client that keeps the body exactly as sent, since parsing it would lose the order
    // of the keys. The route goes in the r parameter of the index script, with the account's
    // bearer token.
    httplib::Client cli("127.0.0.1", port);
    httplib::Headers headers = {{"Authorization", "Bearer " + token}};
    auto path = "/api/index.php?r=" + route;
    // Any method other than "GET" is sent as a POST with a JSON body.
    auto res = method == "GET" ? cli.Get(path, headers) : cli.Post(path, headers, body, "application/json");
    EXPECT_TRUE(res);
    return res ? res->body : std::string();
}

// The keys of the object that follows "key": in the raw text, in the order they were written.
std::vector<std::string> keysInOrder(const std::string& text, const std::string& key) {
    // Looks for the exact text "key":{, so it relies on compact JSON without spaces after the
    // colon.
    auto start = text.find("\"" + key + "\":{");
    // A missing key gives an empty vector, which then fails the comparison with the expected
    // order.
    if (start == std::string::npos) return {};
    // The end is the first closing brace after the start, so this only works while the object
    // holds no nested objects.
    auto end = text.find('}', start);
    std::vector<std::string> keys;
    // Matches a lowercase key followed by a string value. Built once and reused across calls.
    static const std::regex pair(R"re("([a-z]+)":")re");
    // Skips the quote, the key, the quote and the colon, starting at the opening brace. For
    // "aisles":{"produce":"Produce"} the body is {"produce":"Produce", and the loop collects
    // "produce".
    auto body = text.substr(start + key.size() + 3, end - start - key.size() - 3);
    for (auto it = std::sregex_iterator(body.begin(), body.end(), pair); it != std::sregex_iterator(); ++it)
        keys.push_back((*it)[1]);
    return keys;
}

// The demo household (Ada, Milo) and the other one (Olga). Each test starts from an empty list
// and pantry of the household it changes.
class Grocery : public ::testing::Test {
protected:
    // One server process and three logged-in clients serve every test in the suite, so state
    // carries over between tests. Each test therefore clears the household it changes before it
    // starts.
    static void SetUpTestSuite() {
        server = new ServerProcess();
        ada = new Api(Api::login(server->port(), "ada@kettlewise.test"));
        milo = new Api(Api::login(server->port(), "milo@kettlewise.test"));
        olga = new Api(Api::login(server->port(), "olga@kettlewise.test"));
    }
    // The clients are deleted before the server they talk to.
    static void TearDownTestSuite() {
        delete ada;
        delete milo;
        delete olga;
        delete server;
    }
    // Raw static pointers, because they are created in SetUpTestSuite and must outlive each single
    // test.
    static ServerProcess* server;
    static Api *ada, *milo, *olga;
};
ServerProcess* Grocery::server = nullptr;
Api* Grocery::ada = nullptr;
Api* Grocery::milo = nullptr;
Api* Grocery::olga = nullptr;

// Runs first: the demo household's list and pantry as seeded.
TEST_F(Grocery, TheDemoHouseholdStartsWithAListAndAPantry) {
    // Reads the seeded list, so this only holds before any clearAll has run. googletest runs the
    // tests of a file in the order they are written unless shuffling is on.
    auto list = ada->get("grocery").body;
    ASSERT_GE(list["items"].size(), 5u);
    std::set<std::string> sections;
    int ticked = 0, fromRecipes = 0;
    for (const auto& it : list["items"]) {
        for (const char* key : {"id", "name", "qty_text", "buy", "flag", "category", "category_label", "checked",
                                "staple", "in_pantry", "sources", "position"})
            EXPECT_TRUE(it.contains(key)) << key << " " << it.dump();
        EXPECT_TRUE(it["checked"].is_boolean());
        EXPECT_TRUE(it["in_pantry"].is_boolean());
        EXPECT_TRUE(list["categories"].contains(it["category"].get<std::string>()));
        sections.insert(it["category"].get<std::string>());
        ticked += it["checked"].get<bool>();
        // The bool adds 1 for each source that has a numeric recipe_id and a non-empty title,
        // which marks a line that came from a recipe.
        for (const auto& s : it["sources"]) fromRecipes += s["recipe_id"].is_number() && !s["title"].get<std::string>().empty();
    }
    EXPECT_GE(sections.size(), 4u);
    EXPECT_EQ(ticked, 1);
    EXPECT_GE(fromRecipes, 1);
    EXPECT_GE(ada->get("pantry").body["items"].size(), 8u);
    EXPECT_FALSE(ada->get("sales/for-you").body["sales"].empty());
    // The demo household has prices, so its cost answers 200, unlike the other household's 409 in
    // the cost test.
    EXPECT_EQ(ada->get("grocery/cost").status, 200);
}

TEST_F(Grocery, TypedLinesMergeIntoUntickedLinesOfTheSameThing) {
    clearAll(*ada);
    // Blank and space-only lines are skipped without being counted, so two real lines give added 2
    // and merged 0.
    auto first = addText(*ada, "2 lb chicken thighs\n\n  \n1 cup flour");
    EXPECT_EQ(first["added"], 2);
    EXPECT_EQ(first["merged"], 0);
    EXPECT_EQ(first["needs_confirm"], false);
    EXPECT_EQ(first["list"]["items"].size(), 2u);  // every add answers the whole list

    // Traced: "1 lb boneless chicken thigh" merges into the 2 lb thighs line, giving 3 lb. "1 cup
    // flour" merges into the cup of flour. "200 g flour" has another unit, so it is a new line.
    // That makes added 1 and merged 2.
    auto again = addText(*ada, "1 lb boneless chicken thigh\n1 cup flour\n200 g flour");
    EXPECT_EQ(again["added"], 1);  // grams of flour are not cups of flour
    EXPECT_EQ(again["merged"], 2);
    auto thighs = only(again["list"]["items"], "chicken thighs");
    EXPECT_EQ(thighs["qty"], 3);
    EXPECT_EQ(thighs["unit"], "lb");
    EXPECT_EQ(thighs["qty_text"], "3 lb");
    EXPECT_EQ(thighs["category"], "meat");
    EXPECT_EQ(thighs["category_label"], "Meat & poultry");
    ASSERT_EQ(thighs["sources"].size(), 2u);
    // Sources are kept in the order they were added, each with the text that was typed.
    EXPECT_EQ(thighs["sources"][1]["raw"], "1 lb boneless chicken thigh");
    EXPECT_EQ(named(again["list"]["items"], "flour").size(), 2u);

    // A ticked line is bought: the same thing again is a new line.
    ASSERT_EQ(ada->patch(line(thighs), {{"checked", true}}).status, 200);
    auto afterTick = addText(*ada, "1 lb chicken thighs");
    EXPECT_EQ(afterTick["added"], 1);
    EXPECT_EQ(afterTick["merged"], 0);
    EXPECT_EQ(named(afterTick["list"]["items"], "chicken thighs").size(), 2u);

    // Odd amounts read sensibly; water is not bought.
    auto odd = addText(*ada, "½ cup sugar\n1-2 onions\na pinch of salt\n3 x 400 g tins chopped tomatoes\nwater\n7");
    EXPECT_EQ(odd["added"], 4);
    EXPECT_EQ(odd["skipped"], 2);
    const auto& list = odd["list"]["items"];
    EXPECT_EQ(only(list, "sugar")["qty_text"], "½ cup");
    EXPECT_EQ(only(list, "onions")["qty_text"], "2");
    EXPECT_EQ(only(list, "salt")["qty_text"], "1 pinch");
    auto tomatoes = only(list, "chopped tomatoes");
    EXPECT_EQ(tomatoes["qty_text"], "3 cans");
    EXPECT_EQ(tomatoes["buy"], "400 g can");
    EXPECT_EQ(tomatoes["category"], "canned");

    // Text of blanks only is refused, and so are wrong shapes.
    for (const json& body : {json{{"text", "  \n \n"}}, json{{"text", ""}}, json::object(), json{{"text", {1, 2}}}}) {
        auto r = ada->post("grocery", body);
        EXPECT_EQ(r.status, 400) << body.dump();
        EXPECT_FALSE(r.error().empty());
    }
    // An over-long text is refused as well.
    EXPECT_EQ(ada->post("grocery", {{"text", std::string(30000, 'a')}}).status, 400);

    // Milo sees Ada's adds in the household feed.
    bool seen = false;
    // Read from the other account of the same household: at least one event of kind grocery_add is
    // expected among the latest twenty.
    const auto feed = milo->get("activity", {{"limit", "20"}, {"others", "1"}});
    for (const auto& e : feed.body["events"]) seen |= e["kind"] == "grocery_add";
    EXPECT_TRUE(seen) << feed.body.dump();
}

TEST_F(Grocery, RecipeAndPlanAddsScaleTheirLines) {
    clearAll(*ada);
    const auto curry = recipeId(*ada, "Chickpea and Spinach Curry");
    // A factor of 2 doubles each recipe line: "5 oz baby spinach" becomes 10 oz, and every source
    // keeps the recipe's title, id and raw line.
    auto doubled = add(*ada, {{"recipe_id", curry}, {"factor", 2}});
    EXPECT_EQ(doubled["recipes"], 1);
    EXPECT_EQ(doubled["merged"], 0);
    const auto& list = doubled["list"]["items"];
    auto spinach = only(list, "baby spinach");
    EXPECT_EQ(spinach["qty_text"], "10 oz");
    EXPECT_EQ(spinach["category"], "produce");
    ASSERT_EQ(spinach["sources"].size(), 1u);
    EXPECT_EQ(spinach["sources"][0]["title"], "Chickpea and Spinach Curry");
    EXPECT_EQ(spinach["sources"][0]["raw"], "5 oz baby spinach");
    EXPECT_EQ(spinach["sources"][0]["recipe_id"], curry);
    EXPECT_EQ(only(list, "chickpeas")["qty_text"], "4 cans");
    // The range buys its upper end, 3, which doubled gives 6 cloves.
    EXPECT_EQ(only(list, "garlic")["qty_text"], "6 cloves");  // "2-3 cloves" buys 3, twice
    EXPECT_EQ(only(list, "vegetable oil")["staple"], true);

    // The same recipe again adds to every line.
    auto once = add(*ada, {{"recipe_id", curry}});
    // Adding the same recipe once more merges into every line it created, so added is 0 and merged
    // equals the earlier added count. Spinach goes from 10 oz to 15 oz.
    EXPECT_EQ(once["added"], 0);
    EXPECT_EQ(once["merged"], doubled["added"]);
    EXPECT_EQ(only(once["list"]["items"], "baby spinach")["qty_text"], "15 oz");

    struct Case {
        json body;
        int status;
    };
    // The factor must be a number: 0, -1, 101 and text are refused. An unknown recipe and another
    // household's recipe both give 404, and a plan range with a missing end, reversed ends or an
    // unreadable date gives 400.
    const std::vector<Case> bad = {
        {{{"recipe_id", curry}, {"factor", 0}}, 400},
        {{{"recipe_id", curry}, {"factor", -1}}, 400},
        {{{"recipe_id", curry}, {"factor", 101}}, 400},
        {{{"recipe_id", curry}, {"factor", "lots"}}, 400},
        {{{"recipe_id", 999999}}, 404},
        {{{"recipe_id", recipeId(*olga, "Olga's Beet Borscht")}}, 404},
        {{{"plan_from", "2030-01-01"}}, 400},
        {{{"plan_from", "2030-01-08"}, {"plan_to", "2030-01-01"}}, 400},
        {{{"plan_from", "soon"}, {"plan_to", "2030-01-01"}}, 400},
    };
    for (const auto& c : bad) EXPECT_EQ(ada->post("grocery", c.body).status, c.status) << c.body.dump();

    // A week of the plan: the meal for eight doubles its recipe for four; leftovers, free text and
    // days outside the week bring nothing.
    clearAll(*ada);
    // A day 500 days ahead, so the plan entries made here are the only ones in this week.
    const auto mon = today() + 500;
    auto meal = ada->post("plan", {{"day", dayKey(mon)}, {"recipe_id", curry}, {"servings", 8}}).body["entry"];
    ASSERT_TRUE(meal.contains("id"));
    // The leftovers entry, the free-text takeaway, and the curry on day nine, which falls outside
    // the week, must all add nothing.
    ASSERT_EQ(ada->post("plan/" + std::to_string(meal["id"].get<int64_t>()) + "/leftovers", {{"days", 1}}).status, 200);
    ASSERT_EQ(ada->post("plan", {{"day", dayKey(mon + 2)}, {"title", "Takeaway"}}).status, 200);
    ASSERT_EQ(ada->post("plan", {{"day", dayKey(mon + 9)}, {"recipe_id", curry}, {"servings", 4}}).status, 200);
    // The week runs from mon to mon + 6. Only the meal for eight counts, so spinach is 10 oz,
    // twice the recipe's 5 oz, and its source carries that meal's day.
    auto week = add(*ada, {{"plan_from", dayKey(mon)}, {"plan_to", dayKey(mon + 6)}});
    EXPECT_EQ(week["recipes"], 1);
    auto weekSpinach = only(week["list"]["items"], "baby spinach");
    EXPECT_EQ(weekSpinach["qty_text"], "10 oz");
    EXPECT_EQ(weekSpinach["sources"][0]["day"], dayKey(mon));
    // A range with no plan entries gives recipes 0 and added 0.
    auto empty = add(*ada, {{"plan_from", dayKey(mon + 20)}, {"plan_to", dayKey(mon + 26)}});
    EXPECT_EQ(empty["recipes"], 0);
    EXPECT_EQ(empty["added"], 0);
}

TEST_F(Grocery, BigAmountsAskFirstAndKeepTheirWarning) {
    clearAll(*ada);
    addText(*ada, "2 onions");
    // Taken before the flagged add, to show that a refused batch writes nothing at all.
    const auto before = stampOf(*ada);
    // 70 lb of flour is flagged, so the whole batch waits for confirmation, including the harmless
    // lemon. added and merged are 0, and the flag lists only the flour, with no recipes because
    // the text was typed.
    auto asked = addText(*ada, "70 lb flour\n1 lemon");
    EXPECT_EQ(asked["needs_confirm"], true);
    EXPECT_EQ(asked["added"], 0);
    EXPECT_EQ(asked["merged"], 0);
    ASSERT_EQ(asked["flagged"].size(), 1u);
    EXPECT_EQ(asked["flagged"][0]["qty_text"], "70 lb");
    EXPECT_EQ(asked["flagged"][0]["name"], "flour");
    EXPECT_EQ(asked["flagged"][0]["recipes"], json::array());
    // Nothing was written, not even the plausible line.
    EXPECT_EQ(asked["list"]["items"].size(), 1u);
    EXPECT_EQ(items(*ada).size(), 1u);
    EXPECT_EQ(stampOf(*ada), before);

    // Sent again with confirm, both lines are written. The flour keeps the warning as its flag,
    // and the lemon's flag is empty.
    auto confirmed = addText(*ada, "70 lb flour\n1 lemon", true);
    EXPECT_EQ(confirmed["needs_confirm"], false);
    EXPECT_EQ(confirmed["added"], 2);
    auto flour = only(confirmed["list"]["items"], "flour");
    EXPECT_EQ(flour["flag"], "That is a lot — check the amount");
    EXPECT_EQ(only(confirmed["list"]["items"], "lemon")["flag"], "");
    // A line already confirmed large does not ask again when it grows.
    EXPECT_EQ(addText(*ada, "1 lb flour")["needs_confirm"], false);

    // Amounts that only grow too large when merged ask too, naming the recipes behind them.
    clearAll(*ada);
    const auto curry = recipeId(*ada, "Chickpea and Spinach Curry");
    // 100 oz typed alone is not flagged. The curry at factor 20 asks for 5 × 20 = 100 oz, which
    // merged onto this line makes 200 oz. That total is flagged and names the curry as its recipe.
    addText(*ada, "100 oz baby spinach");
    // Twenty curries need 100 oz of spinach: fine alone, too much on top of the line there.
    auto scaled = add(*ada, {{"recipe_id", curry}, {"factor", 20}});
    EXPECT_EQ(scaled["needs_confirm"], true);
    ASSERT_EQ(scaled["flagged"].size(), 1u) << scaled["flagged"].dump();
    const auto& spinach = scaled["flagged"][0];
    EXPECT_EQ(spinach["name"], "baby spinach");
    EXPECT_EQ(spinach["qty_text"], "200 oz");
    ASSERT_EQ(spinach["recipes"].size(), 1u);
    EXPECT_EQ(spinach["recipes"][0]["id"], curry);
    EXPECT_EQ(spinach["recipes"][0]["title"], "Chickpea and Spinach Curry");
    // Nothing from the scaled add was written, so the single typed line is all that is left.
    EXPECT_EQ(items(*ada).size(), 1u);
}

TEST_F(Grocery, StaplesAndPantryMarksFollowThePantry) {
    clearAll(*ada);
    // Salt, black pepper and olive oil are staples, while the red peppers are not, since staple
    // status comes from the name alone.
    auto list = addText(*ada, "kosher salt\n1 tbsp black pepper\n2 tbsp olive oil\n2 red peppers\n1 tsp smoked paprika")["list"]["items"];
    EXPECT_EQ(only(list, "kosher salt")["staple"], true);
    EXPECT_EQ(only(list, "black pepper")["staple"], true);
    EXPECT_EQ(only(list, "olive oil")["staple"], true);
    EXPECT_EQ(only(list, "red peppers")["staple"], false);
    EXPECT_EQ(only(list, "smoked paprika")["in_pantry"], false);

    // The in_pantry marks follow the pantry by name: "paprika" covers "smoked paprika" and "red
    // pepper" covers "red peppers", while "kosher salt" is not covered.
    ASSERT_EQ(ada->post("pantry", {{"text", "paprika, red pepper"}}).status, 200);
    list = items(*ada);
    EXPECT_EQ(only(list, "smoked paprika")["in_pantry"], true);
    EXPECT_EQ(only(list, "red peppers")["in_pantry"], true);
    EXPECT_EQ(only(list, "kosher salt")["in_pantry"], false);
    // Clearing the pantry alone turns the mark off again, with no change to the list.
    ASSERT_EQ(ada->post("pantry/clear").status, 200);
    EXPECT_EQ(only(items(*ada), "smoked paprika")["in_pantry"], false);
}

TEST_F(Grocery, EditsTicksAndClears) {
    clearAll(*ada);
    auto list = addText(*ada, "2 lb pork shoulder\nmilk\nbread")["list"]["items"];
    auto pork = only(list, "pork shoulder");

    // Retyping re-parses the line in place: 3 × 500 g gives 1500 g and the name gives the meat
    // section. The id and the sources stay the same.
    auto edited = ada->patch(line(pork), {{"text", "3 x 500 g pork belly"}});
    ASSERT_EQ(edited.status, 200) << edited.body.dump();
    EXPECT_EQ(edited.body["item"]["name"], "pork belly");
    EXPECT_EQ(edited.body["item"]["qty_text"], "1500 g");
    EXPECT_EQ(edited.body["item"]["category"], "meat");
    EXPECT_EQ(edited.body["item"]["id"], pork["id"]);
    EXPECT_EQ(edited.body["item"]["sources"].size(), 1u);  // where it came from stays

    // A section set by hand replaces the computed one, and its label follows.
    auto moved = ada->patch(line(pork), {{"category", "deli"}});
    EXPECT_EQ(moved.body["item"]["category"], "deli");
    EXPECT_EQ(moved.body["item"]["category_label"], "Deli");
    auto ticked = ada->patch(line(only(list, "milk")), {{"checked", true}});
    EXPECT_EQ(ticked.body["item"]["checked"], true);

    // An unknown section, blank text, an empty body and text that is only a number are each
    // refused with 400. An unknown line id gives 404.
    for (const json& body : {json{{"category", "garage"}}, json{{"text", "   "}}, json::object(), json{{"text", "12"}}})
        EXPECT_EQ(ada->patch(line(pork), body).status, 400) << body.dump();
    EXPECT_EQ(ada->patch("grocery/999999", {{"checked", true}}).status, 404);

    // The plain text leaves out ticked lines and goes section by section.
    auto text = ada->get("grocery/text").body["text"].get<std::string>();
    EXPECT_EQ(text, "Bakery\n- bread\n\nDeli\n- 1500 g pork belly\n");

    // all=false removes only ticked lines: the milk the first time, nothing the second. After
    // bread is deleted, all=true removes the last line, and the text export becomes an empty
    // string.
    EXPECT_EQ(ada->post("grocery/clear", {{"all", false}}).body["removed"], 1);
    EXPECT_EQ(ada->post("grocery/clear", {{"all", false}}).body["removed"], 0);
    EXPECT_EQ(ada->del(line(only(items(*ada), "bread"))).status, 200);
    EXPECT_EQ(ada->post("grocery/clear", {{"all", true}}).body["removed"], 1);
    EXPECT_EQ(ada->get("grocery/text").body["text"], "");
}

TEST_F(Grocery, AnotherHouseholdsLinesAndItemsAreNotFound) {
    clearAll(*ada);
    auto mine = only(addText(*ada, "3 leeks")["list"]["items"], "leeks");
    auto pantryItem = ada->post("pantry", {{"text", "honey"}}).body["items"][0];
    const auto pantryPath = "pantry/" + std::to_string(pantryItem["id"].get<int64_t>());

    // Every patch or delete by the other household on this line or pantry item gives 404, its own
    // list shows no leeks, and its clear calls succeed.
    EXPECT_EQ(olga->patch(line(mine), {{"checked", true}}).status, 404);
    EXPECT_EQ(olga->patch(line(mine), {{"text", "stolen"}}).status, 404);
    EXPECT_EQ(olga->del(line(mine)).status, 404);
    EXPECT_EQ(olga->patch(pantryPath, {{"qty", 0}}).status, 404);
    EXPECT_EQ(olga->del(pantryPath).status, 404);
    EXPECT_TRUE(named(items(*olga), "leeks").empty());
    EXPECT_EQ(olga->post("grocery/clear", {{"all", true}}).status, 200);
    EXPECT_EQ(olga->post("pantry/clear").status, 200);

    // Still there, unticked, for the household it belongs to; Milo sees the same list.
    auto still = only(items(*ada), "leeks");
    EXPECT_EQ(still["checked"], false);
    EXPECT_EQ(only(items(*milo), "leeks")["id"], mine["id"]);
    EXPECT_EQ(ada->get("pantry").body["items"].size(), 1u);
    // A client with no token gets 401.
    EXPECT_EQ(Api(server->port()).get("grocery").status, 401);
}

// pantryId is captured by reference: the pantry add step sets it, and later steps use it, so the
// order of the steps matters.
TEST_F(Grocery, TheStampMovesWithEveryChangeAndNotWithReads) {
    clearAll(*ada);
    auto list = addText(*ada, "2 carrots\n1 cup rice")["list"]["items"];
    const auto carrots = line(only(list, "carrots")), rice = line(only(list, "rice"));
    int64_t pantryId = 0;

    struct Step {
        const char* what;
        std::function<void()> run;
        bool changes;
    };
    // A refused big amount and a clear with nothing ticked write nothing, so they must leave the
    // stamp alone. The move home changes it because the carrots were ticked two steps earlier.
    // Every other write moves it, and reads never do.
    const std::vector<Step> steps = {
        {"read the list", [&] { ada->get("grocery"); }, false},
        {"read the text", [&] { ada->get("grocery/text"); }, false},
        {"read the aisles", [&] { ada->get("grocery/aisles"); }, false},
        {"read the pantry", [&] { ada->get("pantry"); }, false},
        {"read the cost", [&] { ada->get("grocery/cost"); }, false},
        {"read the sales", [&] { ada->get("sales/for-you"); }, false},
        {"add a line", [&] { addText(*ada, "1 leek"); }, true},
        {"ask about a big amount", [&] { addText(*ada, "90 lb potatoes"); }, false},
        {"tick", [&] { ada->patch(carrots, {{"checked", true}}); }, true},
        {"retype", [&] { ada->patch(rice, {{"text", "2 cups rice"}}); }, true},
        {"move aisle", [&] { ada->patch(rice, {{"category", "pantry"}}); }, true},
        {"save an aisle order", [&] { ada->post("grocery/aisles", {{"order", {"frozen"}}}); }, true},
        {"reset the aisle order", [&] { ada->post("grocery/aisles", {{"order", nullptr}}); }, true},
        {"add to the pantry",
         [&] { pantryId = ada->post("pantry", {{"text", "2 lemons"}}).body["items"][0]["id"]; }, true},
        {"change a pantry amount", [&] { ada->patch("pantry/" + std::to_string(pantryId), {{"qty", 5}}); }, true},
        {"move ticked lines home", [&] { ada->post("pantry/from-grocery"); }, true},
        {"remove a pantry item", [&] { ada->del("pantry/" + std::to_string(pantryId)); }, true},
        {"delete a line", [&] { ada->del(rice); }, true},
        {"clear nothing ticked", [&] { ada->post("grocery/clear", {{"all", false}}); }, false},
        {"clear everything", [&] { ada->post("grocery/clear", {{"all", true}}); }, true},
    };
    // The stamp is read on both sides of each step, and the second account of the same household
    // must see the same value.
    for (const auto& step : steps) {
        const auto before = stampOf(*ada);
        step.run();
        const auto after = stampOf(*ada);
        EXPECT_EQ(after != before, step.changes) << step.what;
        EXPECT_EQ(stampOf(*milo), after) << step.what;  // the household shares one stamp
    }
    // The other household keeps its own stamp.
    EXPECT_NE(stampOf(*olga), stampOf(*ada));
}

TEST_F(Grocery, SectionsGoOutInTheSavedWalkingOrder) {
    clearAll(*ada);
    addText(*ada, "frozen peas\nmilk\napples\nbread");
    // The three saved keys come first, then the rest in default order.
    const std::vector<std::string> walking = {"frozen", "dairy", "produce", "bakery",     "deli",      "meat",
                                              "seafood", "pantry", "canned",  "baking",     "spices",    "condiments",
                                              "snacks", "beverages", "household", "other"};
    auto saved = ada->post("grocery/aisles", {{"order", {"frozen", "dairy", "produce"}}});
    ASSERT_EQ(saved.status, 200) << saved.body.dump();

    // nlohmann's json sorts keys when read; the order is checked on the text as sent.
    const auto port = server->port();
    const auto& token = ada->token();
    EXPECT_EQ(keysInOrder(rawAnswer(port, token, "GET", "grocery/aisles"), "aisles"), walking);
    EXPECT_EQ(keysInOrder(rawAnswer(port, token, "GET", "grocery"), "categories"), walking);
    EXPECT_EQ(keysInOrder(rawAnswer(port, token, "GET", "pantry"), "categories"), walking);
    EXPECT_EQ(keysInOrder(rawAnswer(port, token, "POST", "grocery", R"({"text":"kale"})"), "categories"), walking);
    EXPECT_EQ(keysInOrder(rawAnswer(port, token, "POST", "grocery/aisles", R"({"order":["frozen","dairy","produce"]})"),
                          "aisles"),
              walking);
    // The text export follows the saved order too. The kale added through the raw POST above lands
    // under Produce.
    EXPECT_EQ(ada->get("grocery/text").body["text"],
              "Frozen\n- frozen peas\n\nDairy & eggs\n- milk\n\nProduce\n- apples\n- kale\n\nBakery\n- bread\n");
    // Another household keeps its own order.
    EXPECT_EQ(keysInOrder(rawAnswer(port, olga->token(), "GET", "grocery/aisles"), "aisles").front(), "produce");

    // An unknown key, a string instead of an array, a number in the array, or no order at all
    // gives 400.
    for (const json& body : {json{{"order", {"frozen", "garage"}}}, json{{"order", "frozen"}}, json{{"order", {1}}},
                             json::object()})
        EXPECT_EQ(ada->post("grocery/aisles", body).status, 400) << body.dump();

    // A null order resets to the default: all sections, from produce to other.
    auto reset = rawAnswer(port, token, "POST", "grocery/aisles", R"({"order":null})");
    auto defaults = keysInOrder(reset, "aisles");
    ASSERT_EQ(defaults.size(), walking.size());
    EXPECT_EQ(defaults.front(), "produce");
    EXPECT_EQ(defaults.back(), "other");
}

TEST_F(Grocery, PantryTakesTextItemsAndAmounts) {
    clearAll(*ada);
    // Commas and newlines both separate items, and the empty piece from ",," is skipped, which
    // leaves four items. An item with no amount has an empty label and no qty key.
    auto r = ada->post("pantry", {{"text", "2 cans chickpeas, flour\nolive oil,, 500 g rice"}});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    auto pantry = r.body["items"];
    ASSERT_EQ(pantry.size(), 4u);
    auto chickpeas = only(pantry, "chickpeas");
    EXPECT_EQ(chickpeas["qty"], 2);
    EXPECT_EQ(chickpeas["unit"], "can");
    EXPECT_EQ(chickpeas["qty_label"], "2 cans");
    EXPECT_EQ(chickpeas["category"], "canned");
    EXPECT_EQ(only(pantry, "rice")["qty_label"], "500 g");
    EXPECT_EQ(only(pantry, "flour")["qty_label"], "");
    EXPECT_FALSE(only(pantry, "flour").contains("qty"));
    EXPECT_TRUE(r.body["categories"].is_object());

    // The same name again adds up; items from a scan or receipt carry size and product.
    pantry = ada->post("pantry", {{"text", "1 can Chickpeas"}}).body["items"];
    EXPECT_EQ(only(pantry, "chickpeas")["qty_label"], "3 cans");
    // Items given as objects keep size and product. A count of 2 shows "2" even with a size, and a
    // count of one shows an empty label.
    pantry = ada->post("pantry", {{"items", {{{"name", "oat milk"}, {"qty", 2}, {"size", "64 fl oz"},
                                              {"product", "Oatly Original"}},
                                             {{"name", "eggs"}, {"qty", 1}}}}})
                 .body["items"];
    auto oatMilk = only(pantry, "oat milk");
    EXPECT_EQ(oatMilk["size"], "64 fl oz");
    EXPECT_EQ(oatMilk["product"], "Oatly Original");
    EXPECT_EQ(oatMilk["qty_label"], "2");
    EXPECT_EQ(only(pantry, "eggs")["qty_label"], "");  // a bare count of one

    const auto eggs = "pantry/" + std::to_string(only(pantry, "eggs")["id"].get<int64_t>());
    // Setting qty to 0 removes the item, so the next patch to it gives 404.
    EXPECT_EQ(only(ada->patch(eggs, {{"qty", 6}}).body["items"], "eggs")["qty_label"], "6");
    EXPECT_TRUE(named(ada->patch(eggs, {{"qty", 0}}).body["items"], "eggs").empty());
    EXPECT_EQ(ada->patch(eggs, {{"qty", 1}}).status, 404);

    // Text that is only separators, an empty body, items that are not an array, an empty array, an
    // item without a name, and a negative amount are each refused.
    for (const json& body : {json{{"text", " , ,\n"}}, json::object(), json{{"items", "flour"}},
                             json{{"items", json::array()}}, json{{"items", {{{"qty", 1}}}}},
                             json{{"items", {{{"name", "x"}, {"qty", -1}}}}}})
        EXPECT_EQ(ada->post("pantry", body).status, 400) << body.dump();
    const auto rice = "pantry/" + std::to_string(only(pantry, "rice")["id"].get<int64_t>());
    // An amount that is not a number, or a body with nothing to change, gives 400.
    EXPECT_EQ(ada->patch(rice, {{"qty", "some"}}).status, 400);
    EXPECT_EQ(ada->patch(rice, json::object()).status, 400);

    // Five are removed: chickpeas, flour, olive oil, rice and oat milk. The eggs were already
    // removed by setting qty to 0.
    EXPECT_EQ(ada->post("pantry/clear").body["removed"], 5);
    EXPECT_EQ(ada->get("pantry").body["items"], json::array());
}

TEST_F(Grocery, TickedLinesMoveIntoThePantry) {
    clearAll(*ada);
    ASSERT_EQ(ada->post("pantry", {{"text", "2 cans chickpeas"}}).status, 200);
    auto list = addText(*ada, "3 cans chickpeas\n2 lb carrots\nmilk")["list"]["items"];
    const auto stamp = stampOf(*ada);

    // Nothing ticked: nothing moves, neither list changes.
    auto none = ada->post("pantry/from-grocery");
    ASSERT_EQ(none.status, 200);
    EXPECT_EQ(none.body["moved"], 0);
    EXPECT_EQ(none.body["list"]["items"].size(), 3u);
    EXPECT_EQ(ada->get("pantry").body["items"].size(), 1u);
    EXPECT_EQ(stampOf(*ada), stamp);

    ada->patch(line(only(list, "chickpeas")), {{"checked", true}});
    ada->patch(line(only(list, "carrots")), {{"checked", true}});
    // The two ticked lines leave the list and only milk remains. The chickpeas add to the pantry's
    // 2 cans for 5, and the carrots arrive as 2 lb in produce.
    auto moved = ada->post("pantry/from-grocery");
    ASSERT_EQ(moved.status, 200) << moved.body.dump();
    EXPECT_EQ(moved.body["moved"], 2);
    ASSERT_EQ(moved.body["list"]["items"].size(), 1u);
    EXPECT_EQ(moved.body["list"]["items"][0]["name"], "milk");
    EXPECT_TRUE(moved.body["list"]["categories"].is_object());
    auto pantry = ada->get("pantry").body["items"];
    EXPECT_EQ(only(pantry, "chickpeas")["qty_label"], "5 cans");
    EXPECT_EQ(only(pantry, "carrots")["qty_label"], "2 lb");
    EXPECT_EQ(only(pantry, "carrots")["category"], "produce");
}

// Olga's household: her two seeded recipes miss far more than two things from this pantry.
TEST_F(Grocery, UseItUpRanksWhatThePantryNearlyCovers) {
    clearAll(*olga);
    // Saves a recipe for the other household with the given title and ingredient lines and no
    // tags, and stops the test when saving fails.
    auto save = [&](const std::string& title, const json& lines) {
        auto r = olga->post("recipes", {{"recipe", {{"title", title}, {"ingredients", lines}}}, {"tags", json::array()}});
        ASSERT_EQ(r.status, 200) << r.body.dump();
    };
    save("Probe Omelette", json::array({"3 eggs", "1 tbsp butter", "2 tbsp water"}));
    save("Probe Toast", json::array({"2 slices bread", "1 tbsp butter", "1 tbsp jam"}));
    save("Probe French Toast",
         json::array({"2 slices bread", "2 eggs", "½ cup milk", "1 tsp cinnamon", "maple syrup"}));
    save("Probe Custard", json::array({"2 cups milk", "3 eggs"}));
    // The pantry covers eggs, butter, bread and milk.
    ASSERT_EQ(olga->post("pantry", {{"text", "eggs, butter, bread, milk"}}).status, 200);

    // Title, missing items and coverage for each answer item, in the order the answer lists them.
    auto useItUp = [&](std::map<std::string, std::string> query) {
        auto r = olga->get("recipes/use-it-up", query);
        EXPECT_EQ(r.status, 200) << r.body.dump();
        std::vector<std::tuple<std::string, json, json>> out;
        for (const auto& item : r.body["items"]) out.emplace_back(item["title"], item["missing"], item["pantry_coverage"]);
        return out;
    };
    using Rows = std::vector<std::tuple<std::string, json, json>>;
    // With nothing missing allowed, only the omelette and the custard qualify. The omelette's
    // coverage is 1 although it lists water, so the water line is not counted.
    EXPECT_EQ(useItUp({{"max_missing", "0"}}),
              (Rows{{"Probe Omelette", json::array(), 1}, {"Probe Custard", json::array(), 1}}));
    // The toast misses jam, so 2 of 3 lines are covered, shown as 0.667. The French toast misses
    // cinnamon and syrup, so 3 of 5 are covered, which is 0.6. The rows run from the most covered
    // to the least.
    EXPECT_EQ(useItUp({{"max_missing", "2"}, {"limit", "30"}}),
              (Rows{{"Probe Omelette", json::array(), 1},
                    {"Probe Custard", json::array(), 1},
                    {"Probe Toast", json::array({"jam"}), 0.667},
                    {"Probe French Toast", json::array({"cinnamon", "maple syrup"}), 0.6}}));
    EXPECT_EQ(useItUp({{"max_missing", "2"}, {"limit", "1"}}).size(), 1u);
    // limit caps the rows. No recipe matches the course "drink", so the list is empty.
    EXPECT_EQ(useItUp({{"max_missing", "2"}, {"course", "drink"}}), Rows{});

    // Each item is a library card with the extra keys.
    auto full = olga->get("recipes/use-it-up", {{"max_missing", "0"}}).body["items"][0];
    for (const char* key : {"id", "title", "image_url", "tags", "course", "ingredient_count"})
        EXPECT_TRUE(full.contains(key)) << key;

    // A negative or non-numeric max_missing, a limit of 0, and the course "dinner" are each
    // refused with 400.
    for (const auto& q : std::vector<std::map<std::string, std::string>>{
             {{"max_missing", "-1"}}, {{"max_missing", "few"}}, {{"course", "dinner"}}, {{"limit", "0"}}})
        EXPECT_EQ(olga->get("recipes/use-it-up", q).status, 400) << q.begin()->first;

    // The library's pantry ranking still reads the new pantry.
    auto ranked = olga->get("recipes", {{"sort", "pantry"}, {"pantry_min", "1"}});
    ASSERT_EQ(ranked.status, 200);
    std::set<std::string> full_;
    for (const auto& item : ranked.body["items"]) full_.insert(item["title"]);
    EXPECT_EQ(full_, (std::set<std::string>{"Probe Omelette", "Probe Custard"}));
}

TEST_F(Grocery, CostUsesTheHouseholdsPricesOrSaysItHasNone) {
    clearAll(*olga);
    olga->post("grocery", {{"text", "2 lb chicken thighs\ncherry tomatoes\nsalt\ncandles"}});
    // A household with no prices gets 409 with not_configured, and so does the cached variant.
    auto none = olga->get("grocery/cost");
    EXPECT_EQ(none.status, 409);
    EXPECT_EQ(none.body["not_configured"], true);
    EXPECT_EQ(olga->get("grocery/cost", {{"cached", "1"}}).status, 409);

    // A missing or negative price, a price that is not a number, and an empty name are each
    // refused.
    for (const json& body : {json{{"name", "tomatoes"}}, json{{"name", "tomatoes"}, {"price", -2}},
                             json{{"name", ""}, {"price", 2}}, json{{"name", "tomatoes"}, {"price", "cheap"}}})
        EXPECT_EQ(olga->post("grocery/prices", body).status, 400) << body.dump();
    // Stored as "Tomatoes". Below, the price is applied to the "cherry tomatoes" line, together
    // with its product and size.
    ASSERT_EQ(olga->post("grocery/prices", {{"name", "Tomatoes"}, {"price", 3.5}, {"product", "Vine tomatoes"},
                                            {"size", "1 lb"}})
                  .status,
              200);
    auto prices = olga->post("grocery/prices", {{"name", "chicken thighs"}, {"price", 7.25}}).body["prices"];
    EXPECT_EQ(prices.size(), 2u);
    ASSERT_EQ(olga->post("pantry", {{"text", "candles"}}).status, 200);

    auto cost = olga->get("grocery/cost");
    ASSERT_EQ(cost.status, 200) << cost.body.dump();
    // Salt is a staple and the candles are at home: neither is priced or counted.
    EXPECT_EQ(cost.body["priced"], 2);
    EXPECT_EQ(cost.body["unpriced"], 0);
    EXPECT_DOUBLE_EQ(cost.body["total"].get<double>(), 10.75);
    EXPECT_EQ(cost.body["location"]["name"], "your recent prices");
    ASSERT_EQ(cost.body["lines"].size(), 2u);
    auto tomatoes = cost.body["lines"][1];
    EXPECT_EQ(tomatoes["item"], "cherry tomatoes");
    EXPECT_EQ(tomatoes["price"], 3.5);
    EXPECT_EQ(tomatoes["product"], "Vine tomatoes");
    EXPECT_EQ(tomatoes["size"], "1 lb");

    // The cached answer includes the new line: it is ready, counts one unpriced line, keeps the
    // same total, and leaves the third line without a price.
    olga->post("grocery", {{"text", "dragon fruit"}});
    auto cached = olga->get("grocery/cost", {{"cached", "1"}});
    EXPECT_EQ(cached.body["ready"], true);
    EXPECT_EQ(cached.body["cost"]["unpriced"], 1);
    EXPECT_EQ(cached.body["cost"]["total"], cost.body["total"]);
    EXPECT_FALSE(cached.body["cost"]["lines"][2].contains("price"));
    // Another household's prices are its own.
    EXPECT_EQ(ada->get("grocery/prices").body["prices"].size(), 5u);
}

TEST_F(Grocery, SalesMatchWhatTheHouseholdCooks) {
    clearAll(*olga);
    // Sales are keyed by term. For chicken thighs the saving is (3.49 − 1.99) / 3.49 ≈ 0.43,
    // reported as 43. The salmon entry has no save_pct, and new_today counts 1.
    auto sales = ada->get("sales/for-you").body;
    std::map<std::string, json> byTerm;
    for (const auto& s : sales["sales"]) byTerm[s["term"]] = s;
    ASSERT_TRUE(byTerm.count("chicken thighs")) << sales.dump();
    EXPECT_EQ(byTerm["chicken thighs"]["promo"], 1.99);
    EXPECT_EQ(byTerm["chicken thighs"]["regular"], 3.49);
    EXPECT_EQ(byTerm["chicken thighs"]["save_pct"], 43);
    EXPECT_TRUE(byTerm.count("fresh basil"));  // the pasta is planned this week
    EXPECT_FALSE(byTerm.count("laundry detergent"));
    ASSERT_TRUE(byTerm.count("salmon fillets"));
    EXPECT_FALSE(byTerm["salmon fillets"].contains("save_pct"));
    EXPECT_EQ(sales["new_today"], 1);

    // The other household's sales come from its own cooking, so lemons appear and chicken thighs
    // do not.
    auto theirs = olga->get("sales/for-you").body;
    std::set<std::string> terms;
    for (const auto& s : theirs["sales"]) terms.insert(s["term"]);
    EXPECT_TRUE(terms.count("lemons"));  // her hummus
    EXPECT_FALSE(terms.count("chicken thighs"));
}

// A service for the Instacart hand-off on the loopback interface, answering as the test says.
class InstacartPeer {
public:
    // The handler records the authorization header, the body and a call count under the mutex,
    // then answers with whatever status and body the test has set. The server binds a free port on
    // the loopback address and listens on its own thread. The constructor waits until it is
    // running, so the first request cannot arrive before it listens.
    InstacartPeer() {
        server_.Post("/idp/v1/products/products_link", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            authorization_ = req.get_header_value("Authorization");
            body_ = req.body;
            ++calls_;
            res.status = status_;
            res.set_content(answer_, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // stop must come first: listen_after_bind blocks until the server stops, so join alone would
    // wait forever.
    ~InstacartPeer() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    // Set from the test thread and read by the handler thread, hence the lock.
    void answer(int status, std::string body) {
        std::lock_guard lock(mutex_);
        status_ = status;
        answer_ = std::move(body);
    }
    std::string authorization() {
        std::lock_guard lock(mutex_);
        return authorization_;
    }
    json body() {
        std::lock_guard lock(mutex_);
        // Parses without exceptions, so a body that is not JSON gives a discarded value instead of
        // throwing.
        return json::parse(body_, nullptr, false);
    }
    int calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    // Until answer is called, the peer answers 200 with an empty body.
    int status_ = 200, calls_ = 0;
    std::string answer_, authorization_, body_;
};

TEST(GroceryShopping, InstacartLinkGoesThroughTheServiceWithTheServersKey) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    // A fresh server has no shopping provider set up, so the link route gives 409 and the error
    // message checked below.
    EXPECT_EQ(ada.get("shopping/providers").body, (json{{"kroger", false}, {"instacart", false}}));
    auto missing = ada.post("grocery/instacart-link");
    EXPECT_EQ(missing.status, 409);
    EXPECT_EQ(missing.body["not_configured"], true);
    EXPECT_EQ(missing.error(), "Instacart is not set up on this server.");

    InstacartPeer peer;
    const std::string key = "ic-test-key-5f2a";
    {
        // Settings are written straight into the database. The block closes it before the restart
        // that makes the server read them.
        kw::db::Database db(server.dbPath());
        kw::settings::set(db, "instacart_api_key", key);
        kw::settings::set(db, "instacart_base_url", "http://127.0.0.1:" + std::to_string(peer.port()));
    }
    // A key put in by hand is sealed at the next start and still works.
    server.stop();
    // After the restart the test logs in again. The stored key then begins with the marker checked
    // below and no longer contains the plain key.
    server.start({"--demo"});
    ada = Api::login(server.port(), "ada@kettlewise.test");
    {
        kw::db::Database db(server.dbPath());
        auto stored = kw::settings::get(db, "instacart_api_key").value_or("");
        EXPECT_EQ(stored.rfind("sb1:", 0), 0u);
        EXPECT_EQ(stored.find(key), std::string::npos);
    }
    EXPECT_EQ(ada.get("shopping/providers").body["instacart"], true);

    // The scripted link comes back as url, and the peer saw the bearer header with the key. The
    // body is a shopping list of the unticked lines: the ticked milk is left out, and chickpeas
    // carry quantity 2 in cans.
    peer.answer(200, R"({"products_link_url":"https://customers.dev.instacart.tools/store/shopping_lists/42"})");
    auto link = ada.post("grocery/instacart-link");
    ASSERT_EQ(link.status, 200) << link.body.dump();
    EXPECT_EQ(link.body["url"], "https://customers.dev.instacart.tools/store/shopping_lists/42");
    EXPECT_EQ(peer.authorization(), "Bearer " + key);
    auto sent = peer.body();
    EXPECT_EQ(sent["link_type"], "shopping_list");
    std::set<std::string> names;
    for (const auto& li : sent["line_items"]) names.insert(li["name"]);
    EXPECT_TRUE(names.count("bone-in chicken thighs"));
    EXPECT_FALSE(names.count("whole milk"));  // ticked off: already bought
    for (const auto& li : sent["line_items"])
        if (li["name"] == "chickpeas") {
            EXPECT_EQ(li["line_item_measurements"][0]["quantity"], 2);
            EXPECT_EQ(li["line_item_measurements"][0]["unit"], "can");
        }

    // What the service says wrong comes back as a clear failure, never with the key in it.
    for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{
             {500, R"({"error":"boom"})"}, {200, "not json"}, {200, R"({"products_link_url":""})"}}) {
        // A 500 answer, a body that is not JSON, and an empty link each give 502 with a non-empty
        // error that does not contain the key.
        peer.answer(status, body);
        auto r = ada.post("grocery/instacart-link");
        EXPECT_EQ(r.status, 502) << body;
        EXPECT_FALSE(r.error().empty());
        EXPECT_EQ(r.error().find(key), std::string::npos);
    }
    // Nothing left to buy: nothing is sent.
    const int calls = peer.calls();
    ada.post("grocery/clear", {{"all", true}});
    EXPECT_EQ(ada.post("grocery/instacart-link").status, 400);
    EXPECT_EQ(peer.calls(), calls);
}

}  // namespace
