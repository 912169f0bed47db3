// Taking the list shopping: which services this server offers, the Instacart hand-off, what the
// list would cost at the household's own prices, those prices, and this week's sales that match
// what the household cooks.
#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "core/api.h"
#include "core/clock.h"
#include "core/json_util.h"
#include "db/database.h"
#include "heuristics/day_key.h"
#include "heuristics/grocery_lines.h"
#include "heuristics/text_match.h"
#include "routes/routes.h"
#include "store/grocery.h"
#include "store/kroger.h"
#include "store/pantry.h"
#include "store/settings.h"
#include "store/shopping.h"

namespace kw {

namespace {

namespace hg = heuristics::grocery;

// Used when there is no instacart_base_url setting. A setting that serviceAddress does not accept
// gives 502 instead of falling back to this address.
const char* const kInstacartDefaultBase = "https://connect.instacart.com";
const char* const kInstacartPath = "/idp/v1/products/products_link";

// Read with config.secretKey; a nullopt here is what makes Instacart count as not set up in every
// handler below.
std::optional<std::string> instacartKey(Request& req) {
    return settings::secret(req.db, "instacart_api_key", req.config.secretKey);
}

// Only whether each service is set up is sent; no key leaves the server.
json providers(Request& req) {
    return {{"kroger", kroger::configured(req.db, req.config.secretKey)}, {"instacart", instacartKey(req).has_value()}};
}

// Sends the household's unchecked grocery items to Instacart and returns the link it answers with.
// A missing key gives 409 with not_configured, and a list with nothing unchecked gives 400 before
// any request is made.
json instacartLink(Request& req) {
    auto key = instacartKey(req);
    if (!key) throw ApiError(409, "Instacart is not set up on this server.", {{"not_configured", true}});
    auto base = settings::serviceAddress(req.db, "instacart_base_url", kInstacartDefaultBase);
    if (!base) throw ApiError(502, "The server's Instacart address is not a web address.");

    json lineItems = json::array();
    for (const auto& item : grocery::items(req.db, req.me().householdId)) {
        if (item.checked) continue;
        json li = {{"name", item.name}, {"display_text", grocery::label(item)}};
        // Quantities are rounded to two decimals: 1.2345 becomes 123.45, then 123, then 1.23. An
        // item with no unit is sent as "each", and an item with no quantity gets no measurement at
        // all.
        if (item.qty)
            li["line_item_measurements"] = json::array(
                {{{"quantity", number(std::round(*item.qty * 100) / 100)}, {"unit", item.unit.value_or("each")}}});
        lineItems.push_back(std::move(li));
    }
    if (lineItems.empty()) badRequest("Nothing left to buy on the list.");
    const json body = {{"title", "Grocery list"}, {"link_type", "shopping_list"}, {"line_items", lineItems}};

    // Waits at most 10 seconds to connect and 30 to send or read, so a stalled service ends in the
    // 502 below instead of holding the request open.
    httplib::Client cli(*base);
    cli.set_connection_timeout(10, 0);
    cli.set_read_timeout(30, 0);
    cli.set_write_timeout(30, 0);
    const httplib::Headers headers = {{"Authorization", "Bearer " + *key}, {"Accept", "application/json"}};
    // Compact output; invalid UTF-8 in an item name is replaced instead of making dump throw.
    auto res = cli.Post(kInstacartPath, headers, body.dump(-1, ' ', false, json::error_handler_t::replace),
                        "application/json");
    // The key never goes into a message or the log: only what Instacart said.
    if (!res) throw ApiError(502, "Instacart did not answer — try again in a moment.");
    if (res->status < 200 || res->status >= 300)
        throw ApiError(502, "Instacart refused the list (HTTP " + std::to_string(res->status) + ").");
    auto answer = parseJson(res->body);
    std::string url;
    if (answer && answer->is_object())
        if (auto it = answer->find("products_link_url"); it != answer->end() && it->is_string()) url = *it;
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
        throw ApiError(502, "Instacart did not return a link.");
    return {{"url", url}};
}

// The price of an item: its own, else one whose words it shares ("cherry tomato" and "tomato").
const shopping::Price* priceFor(const std::vector<shopping::Price>& prices, const std::string& key) {
    for (const auto& p : prices)
        if (p.itemKey == key) return &p;
    for (const auto& p : prices)
        if (heuristics::namesMatch(key, p.itemKey)) return &p;
    return nullptr;
}

// Each item counts as one pack at its price, whatever quantity the list gives. Two priced items at
// 2.49 and 3.10 plus one unknown give a total of 5.59, priced 2 and unpriced 1; the unknown item
// is still listed, without a price.
json costOfList(Request& req) {
    const auto household = req.me().householdId;
    const auto prices = shopping::prices(req.db, household);
    if (prices.empty())
        throw ApiError(409, "No prices yet — enter what a few things cost, or add a receipt.",
                       {{"not_configured", true}});
    const auto pantry = pantry::load(req.db, household);
    double total = 0;
    int priced = 0, unpriced = 0;
    json lines = json::array();
    // Staples and what is at home are not bought; one pack of everything else.
    for (const auto& item : grocery::items(req.db, household)) {
        // An item the pantry gives no answer for is treated as not at home and is counted.
        if (item.checked || item.staple || pantry::covers(pantry, item.name).value_or(false)) continue;
        json line = {{"item", item.name}};
        if (const auto* p = priceFor(prices, hg::itemKey(item.name))) {
            line["price"] = number(p->price);
            if (p->product) line["product"] = *p->product;
            if (p->size) line["size"] = *p->size;
            total += p->price;
            ++priced;
        } else {
            ++unpriced;
        }
        lines.push_back(std::move(line));
    }
    // The total is rounded once, at the end, so per-line rounding cannot add up to a wrong total.
    json cost = {{"total", number(std::round(total * 100) / 100)},
                 {"priced", priced},
                 {"unpriced", unpriced},
                 {"lines", lines},
                 {"location", {{"name", "your recent prices"}}}};
    // Working it out takes no time, so the quick ask always finds it ready.
    if (auto cached = req.query("cached"); cached && (*cached == "1" || *cached == "true"))
        return {{"ready", true}, {"cost", cost}};
    return cost;
}

json pricesJson(db::Database& db, int64_t householdId) {
    json out = json::array();
    for (const auto& p : shopping::prices(db, householdId))
        out.push_back({{"name", p.itemKey},
                       {"price", number(p.price)},
                       {"product", orNull(p.product)},
                       {"size", orNull(p.size)},
                       {"source", p.source},
                       {"updated_at", p.updatedAt}});
    return out;
}

json listPrices(Request& req) { return {{"prices", pricesJson(req.db, req.me().householdId)}}; }

// The name is limited in bytes and stored under its item key, so a name that reduces to no key is
// refused like a missing one. The price must be above 0 and at most 10000. The price is saved as
// "entered", and the answer is the full list.
json setPrice(Request& req) {
    const auto& body = req.body();
    auto name = readOptText(body, "name");
    if (!name || name->size() > 200) badRequest("\"name\" must name what the price is for.");
    auto key = hg::itemKey(*name);
    if (key.empty()) badRequest("\"name\" must name what the price is for.");
    auto price = readReal(body, "price");
    if (!price || *price <= 0 || *price > 10000) badRequest("\"price\" must be an amount in dollars above 0.");
    auto product = readOptText(body, "product");
    if (product && product->size() > 200) badRequest("\"product\" is too long.");
    auto size = readOptText(body, "size");
    if (size && size->size() > 60) badRequest("\"size\" is too long.");
    shopping::setPrice(req.db, req.me().householdId, {key, *price, product, size, "entered", ""});
    return listPrices(req);
}

// Matches today's sales against the keys shopping::recentItems gives for the days from 14 before
// to 14 after today. It tries the exact item key first, then namesMatch against each wanted key.
json salesForYou(Request& req) {
    const auto household = req.me().householdId;
    const auto today = todayDate();
    // Dereferenced without a check, so todayDate must always give a date that dayNumber can read.
    const auto day = *heuristics::dayNumber(today);
    const auto wanted =
        shopping::recentItems(req.db, household, heuristics::dayKey(day - 14), heuristics::dayKey(day + 14));
    struct Match {
        shopping::Sale sale;
        std::optional<int64_t> savePct;
    };
    std::vector<Match> matches;
    for (auto& sale : shopping::salesOn(req.db, today)) {
        const auto key = hg::itemKey(sale.term);
        bool match = wanted.count(key) > 0;
        for (auto it = wanted.begin(); !match && it != wanted.end(); ++it) match = heuristics::namesMatch(key, *it);
        if (!match) continue;
        std::optional<int64_t> pct;
        // A saving is worked out only when the regular price is above the promotion: a regular
        // price of 4.00 and a promo of 3.00 give 25.
        if (sale.regular && *sale.regular > sale.promo)
            pct = std::llround((*sale.regular - sale.promo) / *sale.regular * 100);
        matches.push_back({std::move(sale), pct});
    }
    // Largest saving first. Sales with no saving count as 0, and the stable sort keeps ties in the
    // order salesOn gave them.
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        return a.savePct.value_or(0) > b.savePct.value_or(0);
    });
    json sales = json::array();
    int newToday = 0;
    for (const auto& m : matches) {
        json s = {{"term", m.sale.term}, {"promo", number(m.sale.promo)}};
        if (m.sale.regular) s["regular"] = number(*m.sale.regular);
        if (m.savePct) s["save_pct"] = *m.savePct;
        sales.push_back(std::move(s));
        // new_today counts matched sales whose start date is today.
        if (m.sale.starts == today) ++newToday;
    }
    return {{"sales", sales}, {"new_today", newToday}};
}

}  // namespace

// All six are Member routes, and each handler works on the caller's req.me().householdId.
void addShoppingRoutes(Router& router) {
    router.add("GET", "shopping/providers", Access::Member, providers);
    router.add("POST", "grocery/instacart-link", Access::Member, instacartLink);
    router.add("GET", "grocery/cost", Access::Member, costOfList);
    router.add("GET", "grocery/prices", Access::Member, listPrices);
    router.add("POST", "grocery/prices", Access::Member, setPrice);
    router.add("GET", "sales/for-you", Access::Member, salesForYou);
}

}  // namespace kw
