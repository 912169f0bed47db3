// What home-automation tools reach with an API key, under "/api/v1/": today's meals, the plan,
// the grocery list, the pantry, recipe titles, receipt-scan reviews and the plan as an
// iCalendar feed; and "/integrations.php", the set-up guide for them.
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>

#include "core/api.h"
#include "core/clock.h"
#include "core/html.h"
#include "routes/pages.h"
#include "core/json_util.h"
#include "core/media.h"
#include "core/request_log.h"
#include "core/web_form.h"
#include "db/connections.h"
#include "db/database.h"
#include "heuristics/day_key.h"
#include "heuristics/grocery_lines.h"
#include "heuristics/text_match.h"
#include "routes/plan_io.h"
#include "store/activity.h"
#include "store/api_keys.h"
#include "store/app_log.h"
#include "store/grocery.h"
#include "store/pantry.h"
#include "store/plan.h"
#include "store/recipe_list.h"
#include "store/recipe_store.h"

namespace kw {

namespace {

using heuristics::dayKey;
namespace hg = heuristics::grocery;

// Prefix stripped from the path before routes are matched.
constexpr const char* kBase = "/api/v1/";
// Largest request body a key call may send, 64 KiB. It is checked after the key and its scope.
constexpr size_t kMaxBody = 64 * 1024;
// Limits on text sent to add: 2000 bytes in all, at most 50 lines, each at most 300 bytes. The
// error messages quote these numbers.
constexpr size_t kMaxText = 2000;
constexpr size_t kMaxLines = 50;
constexpr size_t kMaxLineLength = 300;

// A request made with a key: the key's owner is the request's user.
struct KeyCall {
    // The request, whose user is the key's owner; the key that was found; and today's day number
    // in the key's time zone.
    Request& req;
    const api_keys::Info& key;
    int64_t today;  // in the key's time zone
    // Everything a key reads or writes belongs to its owner's household.
    int64_t household() const { return req.me().householdId; }
};

const char* weekdayName(int64_t day) {
    static const char* const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    // weekdayOf counts 1 for Monday up to 7 for Sunday, hence the minus one.
    return names[heuristics::weekdayOf(day) - 1];
}

// Upper-cases the first byte only: "dinner" gives "Dinner", and an empty slot gives "Meal".
std::string slotLabel(const std::string& slot) {
    if (slot.empty()) return "Meal";
    std::string out = slot;
    out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

// One planned meal for key answers. "leftovers" is true when the entry is left over from another
// meal, and missing values are null.
json mealJson(const plan::Entry& e) {
    return {{"id", e.id},
            {"date", e.day},
            {"slot", e.slot},
            {"title", e.title},
            {"recipe_id", orNull(e.recipeId)},
            {"servings", e.servings ? number(*e.servings) : json(nullptr)},
            {"note", orNull(e.note)},
            {"leftovers", e.leftoverOf.has_value()},
            {"cook", orNull(e.cookName)}};
}

// The lines of a text a tool sends ("eggs", or several lines at once).
std::vector<std::string> sentLines(const json& body, bool commasSeparate) {
    // The text must be present and not blank. The 2000-byte limit applies before splitting.
    auto text = readText(body, "text");
    if (!text || trim(*text).empty()) badRequest("Send the text to add, for example {\"text\": \"eggs\"}.");
    if (text->size() > kMaxText) badRequest("That is too much text to add at once.");
    std::vector<std::string> lines;
    std::string cur;
    auto flush = [&] {
        auto t = trim(cur);
        if (!t.empty()) lines.push_back(t);
        cur.clear();
    };
    // Lines break at CR or LF, and also at commas when asked. "\r\n" leaves an empty piece, which
    // flush drops. "flour, 6 eggs" gives ["flour", "6 eggs"] with comma splitting and one line
    // without it.
    for (char c : *text) {
        if (c == '\n' || c == '\r' || (commasSeparate && c == ','))
            flush();
        else
            cur += c;
    }
    flush();
    if (lines.size() > kMaxLines) badRequest("At most 50 things can be added at once.");
    for (const auto& l : lines)
        if (l.size() > kMaxLineLength) badRequest("A line can be at most 300 characters long.");
    return lines;
}

// Callers always pass at least one name. ["eggs", "milk", "bread"] gives "eggs and 2 more".
std::string activityTitle(const std::vector<std::string>& names) {
    std::string title = names.front();
    if (names.size() > 1) title += " and " + std::to_string(names.size() - 1) + " more";
    return title;
}

// ---- Meal plan ----

json today(KeyCall& c) {
    // Today's meals in the key's time zone. "dinner" joins the titles in the "dinner" slot with ",
    // ", or is null when there are none.
    const auto day = dayKey(c.today);
    json meals = json::array();
    std::string dinner;
    for (const auto& e : plan::entries(c.req.db, c.household(), day, day)) {
        meals.push_back(mealJson(e));
        if (e.slot == "dinner") dinner += (dinner.empty() ? "" : ", ") + e.title;
    }
    return {{"date", day},
            {"weekday", weekdayName(c.today)},
            {"timezone", c.key.timezone},
            {"meals", meals},
            {"dinner", dinner.empty() ? json(nullptr) : json(dinner)}};
}

// The plan for 1 to 31 days starting today (7 by default), with every day present even when it has
// no meals.
json planDays(KeyCall& c) {
    int64_t days = 7;
    if (auto v = c.req.query("days"); v && !trim(*v).empty()) {
        auto n = parseIntText(*v);
        if (!n || *n < 1 || *n > 31) badRequest("\"days\" must be a whole number from 1 to 31.");
        days = *n;
    }
    // days=3 from day D reads D to D+2 inclusive.
    const auto from = dayKey(c.today), to = dayKey(c.today + days - 1);
    std::map<std::string, json> byDay;
    for (const auto& e : plan::entries(c.req.db, c.household(), from, to)) {
        auto& list = byDay[e.day];
        if (list.is_null()) list = json::array();
        list.push_back(mealJson(e));
    }
    json out = json::array();
    // Days are walked by number, so a day without meals still appears, with an empty list.
    for (int64_t d = c.today; d < c.today + days; ++d) {
        auto it = byDay.find(dayKey(d));
        out.push_back({{"date", dayKey(d)},
                       {"weekday", weekdayName(d)},
                       {"meals", it == byDay.end() ? json::array() : it->second}});
    }
    return {{"from", from}, {"to", to}, {"timezone", c.key.timezone}, {"days", out}};
}

// The day for a new meal: absent or "today", "tomorrow", or a date written YYYY-MM-DD.
int64_t sentDay(const KeyCall& c, const json& body) {
    auto text = readOptText(body, "date");
    if (!text) return c.today;
    if (*text == "today") return c.today;
    if (*text == "tomorrow") return c.today + 1;
    auto n = heuristics::dayNumber(*text);
    if (!n) badRequest("\"date\" must be today, tomorrow or a day written YYYY-MM-DD.");
    return *n;
}

// Plans a meal on the chosen day and slot, from a household recipe or from a bare title, and
// answers the entry as stored.
json addMeal(KeyCall& c) {
    const auto& body = c.req.body();
    const auto household = c.household();
    plan::NewEntry n;
    n.day = dayKey(sentDay(c, body));
    n.slot = planio::bodySlot(body, "slot");
    auto title = readOptText(body, "title");
    if (title && title->size() > recipes::kMaxTitleLength) badRequest("A title can be at most 300 characters long.");
    // A recipe_id wins over a title. The meal then takes the recipe's title and the household's
    // default servings for that day, and a title that was also sent is used only for the length
    // check.
    if (auto recipeId = readInt(body, "recipe_id")) {
        // Ids of zero or below are answered as a missing recipe without a query.
        if (*recipeId <= 0) notFound("Recipe");
        recipes::requireInHousehold(c.req.db, household, *recipeId);
        n.recipeId = recipeId;
        n.title = recipes::titleOf(c.req.db, *recipeId).value_or("");
        n.servings = planio::defaultServings(c.req.db, household, n.day);
    } else if (title) {
        n.title = *title;
    } else {
        badRequest("Send a recipe_id, or a title for a meal without a recipe.");
    }
    db::Transaction tx(c.req.db);
    const auto id = plan::add(c.req.db, household, c.req.me().id, n);
    activity::record(c.req.db, household, c.req.me().id, "plan_add", n.recipeId, n.title, n.slot + " on " + n.day);
    tx.commit();
    // The entry is read back after the commit, and answered as null if it cannot be found.
    auto entry = plan::find(c.req.db, household, id);
    return {{"ok", true}, {"meal", entry ? mealJson(*entry) : json(nullptr)}};
}

// ---- Grocery list and pantry ----

json groceryList(KeyCall& c) {
    // The list items, a "to_buy" count of unchecked items, and the whole list as plain text.
    json items = json::array();
    int64_t toBuy = 0;
    for (const auto& it : grocery::items(c.req.db, c.household())) {
        items.push_back({{"id", it.id},
                         {"text", grocery::label(it)},
                         {"name", it.name},
                         {"category", it.category},
                         {"checked", it.checked}});
        if (!it.checked) ++toBuy;
    }
    return {{"items", items}, {"to_buy", toBuy}, {"text", grocery::plainText(c.req.db, c.household())}};
}

// Commas do not split here, so "2 lb apples, peeled" stays one line.
json addGrocery(KeyCall& c) {
    std::vector<grocery::Incoming> incoming;
    std::vector<std::string> names;
    for (const auto& line : sentLines(c.req.body(), false)) {
        auto parsed = hg::parseLine(line);
        // Lines that do not parse, and those heuristics::isFreeIngredient accepts, are skipped. If
        // nothing is left, the answer is 400.
        if (!parsed || heuristics::isFreeIngredient(parsed->name)) continue;
        names.push_back(parsed->name);
        // The raw line travels along with the parsed one.
        incoming.push_back({*parsed, {"", line, std::nullopt, std::nullopt}});
    }
    if (incoming.empty()) badRequest("That names nothing to buy.");
    db::Transaction tx(c.req.db);
    // Nobody is there to confirm an odd amount: it goes on the list with its warning.
    auto outcome = grocery::add(c.req.db, c.household(), incoming, true);
    // One activity entry covers the whole call, for example "eggs and 2 more" with the detail "3
    // items".
    const int changed = outcome.added + outcome.merged;
    activity::record(c.req.db, c.household(), c.req.me().id, "grocery_add", std::nullopt, activityTitle(names),
                     std::to_string(changed) + (changed == 1 ? " item" : " items"));
    tx.commit();
    return {{"ok", true}, {"added", outcome.added}, {"merged", outcome.merged}, {"items", names}};
}

json pantryList(KeyCall& c) {
    json items = json::array();
    for (const auto& it : pantry::items(c.req.db, c.household())) items.push_back(json(pantry::itemJson(it)));
    return {{"items", items}};
}

// Adds pantry items, splitting on commas as well as lines. Names, quantities and units come from
// the grocery line parser.
json addPantry(KeyCall& c) {
    std::vector<pantry::NewItem> items;
    std::vector<std::string> names;
    for (const auto& thing : sentLines(c.req.body(), true)) {
        auto line = hg::parseLine(thing);
        if (!line || heuristics::isFreeIngredient(line->name)) continue;
        names.push_back(line->name);
        items.push_back({line->name, line->qty, line->unit, std::nullopt, std::nullopt});
    }
    if (items.empty()) badRequest("That names nothing to keep in the pantry.");
    db::Transaction tx(c.req.db);
    pantry::add(c.req.db, c.household(), items);
    // The grocery list's "in the pantry" marks follow the pantry.
    grocery::touch(c.req.db, c.household());
    activity::record(c.req.db, c.household(), c.req.me().id, "pantry_add", std::nullopt, activityTitle(names));
    tx.commit();
    // "added" is the number of names handed to pantry::add, not a count of what it changed.
    return {{"ok", true}, {"added", names.size()}, {"items", names}};
}

// ---- Recipes and receipt reviews ----

int64_t limitParam(KeyCall& c, int64_t fallback, int64_t max) {
    // A missing or blank limit uses the fallback, a value below 1 is a 400, and a value above max
    // is cut to max: limit=500 with max 50 gives 50.
    auto v = c.req.query("limit");
    if (!v || trim(*v).empty()) return fallback;
    auto n = parseIntText(*v);
    if (!n || *n < 1) badRequest("\"limit\" must be a whole number of at least 1.");
    return std::min(*n, max);
}

json recipeTitles(KeyCall& c) {
    recipes::ListQuery q;
    q.householdId = c.household();
    // The search text is trimmed and cut to 200 bytes.
    q.search = trim(c.req.query("q").value_or("")).substr(0, 200);
    // Without a search, titles come in title order; with one, in the order of "updated".
    q.sort = q.search.empty() ? "title" : "updated";
    q.perPage = limitParam(c, 20, 50);
    auto page = recipes::list(c.req.db, q, c.req.mediaBase());
    json out = json::array();
    // Only the id and title leave each card; missing fields give 0 and "".
    for (const auto& card : page.items)
        out.push_back({{"id", card.value("id", int64_t(0))}, {"title", card.value("title", std::string())}});
    return {{"recipes", out}, {"total", page.total}};
}

// Turns stored JSON text back into JSON. Absent or unparseable text gives null.
json storedJson(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    auto parsed = parseJson(*text);
    return parsed ? *parsed : json(nullptr);
}

json receiptReviews(KeyCall& c) {
    // Newest readings first by id, up to the limit (20 by default, at most 100), with stamps cut
    // to the second.
    auto st = c.req.db.prepare(
        "SELECT id, created_at, source, images, store, items, unreadable, outcome, reviewed_at FROM receipt_readings "
        "WHERE household_id = ? ORDER BY id DESC LIMIT ?");
    st.bindAll({c.household(), limitParam(c, 20, 100)});
    json out = json::array();
    while (st.step())
        out.push_back({{"id", st.i64(0)},
                       {"created_at", st.text(1).substr(0, 19)},
                       {"source", st.text(2)},
                       {"images", st.i64(3)},
                       {"store", orNull(st.optText(4))},
                       {"items", storedJson(st.optText(5))},
                       {"unreadable", st.i64(6)},
                       {"outcome", storedJson(st.optText(7))},
                       {"reviewed_at", st.isNull(8) ? json(nullptr) : json(st.text(8).substr(0, 19))}});
    return {{"reviews", out}};
}

// ---- The calendar feed (RFC 5545) ----

std::string icsEscape(const std::string& text) {
    std::string out;
    // Backslash, semicolon and comma get a backslash before them, a newline becomes \n, a tab
    // becomes a space, and other control characters are dropped. "Salt; pepper" becomes "Salt\;
    // pepper".
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '\\' || ch == ';' || ch == ',') {
            out += '\\';
            out += ch;
        } else if (ch == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7f) {
            // Other control characters are not allowed in a TEXT value.
            if (ch == '\t') out += ' ';
        } else {
            out += ch;
        }
    }
    return out;
}

// One content line, folded at 75 octets without splitting a UTF-8 character.
void icsLine(std::string& out, const std::string& line) {
    // The first piece holds 75 octets and each later piece 74 after its leading space, so a line
    // of 160 ASCII bytes goes out as 75, 74 and 11.
    size_t pos = 0;
    size_t room = 75;
    while (line.size() - pos > room) {
        // The cut steps back over UTF-8 continuation bytes (10xxxxxx), so a multibyte character is
        // never split across a fold.
        size_t cut = pos + room;
        while (cut > pos && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out.append(line, pos, cut - pos);
        out += "\r\n ";
        pos = cut;
        room = 74;  // after the leading space
    }
    out.append(line, pos, std::string::npos);
    out += "\r\n";
}

// YYYY-MM-DD without its dashes, the form a DATE value takes.
std::string icsDate(int64_t day) {
    auto key = dayKey(day);
    return key.substr(0, 4) + key.substr(5, 2) + key.substr(8, 2);
}

// The current UTC time as YYYYMMDDTHHMMSSZ, taken from fixed positions in nowStamp.
std::string icsStamp() {
    const auto s = nowStamp();  // "YYYY-MM-DD HH:MM:SS.mmm", UTC
    return s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2) + "T" + s.substr(11, 2) + s.substr(14, 2) +
           s.substr(17, 2) + "Z";
}

// An event's text: the note, a leftovers mark, servings, the cook and up to 12 ingredients, one
// part per line.
std::string mealDescription(db::Database& db, const plan::Entry& e,
                            std::map<int64_t, std::vector<recipes::IngredientRow>>& ingredients) {
    constexpr size_t kListed = 12;
    std::vector<std::string> parts;
    if (e.note && !trim(*e.note).empty()) parts.push_back(trim(*e.note));
    if (e.leftoverOf) parts.push_back("Leftovers.");
    if (e.servings) parts.push_back("Servings: " + number(*e.servings).dump());
    if (e.cookName) parts.push_back("Cook: " + *e.cookName);
    // Leftover meals list no ingredients.
    if (e.recipeId && !e.leftoverOf) {
        auto it = ingredients.find(*e.recipeId);
        // Ingredients are loaded once per recipe and kept in the caller's map, so a recipe planned
        // ten times in the feed is read once.
        if (it == ingredients.end()) it = ingredients.emplace(*e.recipeId, recipes::loadIngredients(db, *e.recipeId)).first;
        std::string list;
        size_t listed = 0;
        for (const auto& row : it->second) {
            const auto& item = trim(row.item.empty() ? row.raw : row.item);
            if (item.empty()) continue;
            // A 13th non-empty ingredient adds ", …" and ends the list.
            if (listed == kListed) {
                list += ", …";
                break;
            }
            list += (list.empty() ? "" : ", ") + item;
            ++listed;
        }
        if (!list.empty()) parts.push_back("Ingredients: " + list);
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "\n") + p;
    return out;
}

std::string calendar(KeyCall& c) {
    // The feed covers 14 days back to 60 days ahead of today in the key's zone, the window the
    // guide promises.
    const auto from = c.today - 14, to = c.today + 60;
    std::string out;
    icsLine(out, "BEGIN:VCALENDAR");
    icsLine(out, "VERSION:2.0");
    icsLine(out, "PRODID:-//Kettlewise//Meal plan//EN");
    icsLine(out, "CALSCALE:GREGORIAN");
    icsLine(out, "X-WR-CALNAME:Kettlewise meal plan");
    icsLine(out, "X-WR-TIMEZONE:" + icsEscape(c.key.timezone));
    icsLine(out, "X-PUBLISHED-TTL:PT1H");
    const auto stamp = icsStamp();
    std::map<int64_t, std::vector<recipes::IngredientRow>> ingredients;
    for (const auto& e : plan::entries(c.req.db, c.household(), dayKey(from), dayKey(to))) {
        // Entries whose day does not parse are left out.
        const auto day = heuristics::dayNumber(e.day);
        if (!day) continue;
        icsLine(out, "BEGIN:VEVENT");
        // The UID comes from the plan entry id, so a calendar app sees an edited meal as the same
        // event.
        icsLine(out, "UID:plan-" + std::to_string(e.id) + "@kettlewise");
        // All events share one stamp, taken once per feed.
        icsLine(out, "DTSTAMP:" + stamp);
        icsLine(out, "DTSTART;VALUE=DATE:" + icsDate(*day));
        // An all-day event ends on the following day, which is exclusive.
        icsLine(out, "DTEND;VALUE=DATE:" + icsDate(*day + 1));
        icsLine(out, "SUMMARY:" + icsEscape(slotLabel(e.slot) + ": " + e.title));
        if (auto text = mealDescription(c.req.db, e, ingredients); !text.empty())
            icsLine(out, "DESCRIPTION:" + icsEscape(text));
        // A meal does not make anyone busy.
        icsLine(out, "TRANSP:TRANSPARENT");
        icsLine(out, "END:VEVENT");
    }
    icsLine(out, "END:VCALENDAR");
    return out;
}

// ---- Serving requests with a key ----

struct KeyRoute {
    std::string method, path;
    std::string scope;  // what the key must allow; "" for reading
    // A null handler marks the calendar feed, which serveKeyRoute answers as text.
    std::function<json(KeyCall&)> handler;
};

// The routes a key can call. Each method and path pair appears once, and an empty scope means any
// valid key may call it.
const std::vector<KeyRoute>& keyRoutes() {
    static const std::vector<KeyRoute> routes = {
        {"GET", "today", "", today},
        {"GET", "plan", "", planDays},
        {"POST", "plan", "plan", addMeal},
        {"GET", "grocery", "", groceryList},
        {"POST", "grocery", "grocery", addGrocery},
        {"GET", "pantry", "", pantryList},
        {"POST", "pantry", "pantry", addPantry},
        {"GET", "recipes", "", recipeTitles},
        {"GET", "reviews", "reviews", receiptReviews},
        {"GET", "calendar.ics", "", nullptr},  // answered as text, below
    };
    return routes;
}

// Anything not grocery, pantry or plan falls through to the reviews message, the only other scoped
// route.
std::string refusal(const std::string& scope) {
    if (scope == "grocery") return "This key may not change the grocery list.";
    if (scope == "pantry") return "This key may not change the pantry.";
    if (scope == "plan") return "This key may not change the meal plan.";
    return "This key may not read receipt-scan review copies.";
}

// The header's key; the calendar feed also takes "?key=", as calendar apps cannot send headers.
std::string sentKey(const httplib::Request& http, bool queryAllowed) {
    auto h = http.get_header_value("Authorization");
    // "Bearer " in any case, followed by at least one more character. The key is trimmed.
    if (h.size() > 7 && lower(h.substr(0, 7)) == "bearer ") return trim(h.substr(7));
    // Only the feed accepts ?key=.
    if (queryAllowed && http.has_param("key")) return trim(http.get_param_value("key"));
    return {};
}

// A flood of refused calls must not become a flood of log writes.
bool admitRecord() {
    // At most 20 records per wall-clock second, across all threads: of 25 refusals within one
    // second, the first 20 are written.
    static std::mutex mutex;
    static int64_t second = 0;
    static int used = 0;
    std::lock_guard lock(mutex);
    const auto now = unixSeconds();
    if (now != second) {
        second = now;
        used = 0;
    }
    return used++ < 20;
}

// The path alone, on one short line: the query may hold the key.
std::string pathForLog(const std::string& path) {
    std::string out;
    // At most 120 bytes, with control characters turned into '?' so a log entry stays on one line.
    for (char c : path.substr(0, 120)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return out;
}

void recordRefusal(db::Database& db, const httplib::Request& http, int status, const std::string& error,
                   std::optional<int64_t> userId) {
    if (!admitRecord()) return;
    app_log::Record r;
    // Server errors are logged as error, missing or bad keys as info, and other refusals as warn.
    r.level = status >= 500 ? "error" : status == 401 ? "info" : "warn";
    r.tag = "integrations";
    r.message = error.substr(0, 2000);
    r.details = json({{"status", status}}).dump();
    r.userId = userId;
    r.ip = http.remote_addr;
    r.request = http.method + ' ' + pathForLog(http.path);
    // A failure to write the record goes to the request log instead, so the refusal itself is
    // still answered.
    try {
        app_log::record(db, r);
    } catch (const std::exception& e) {
        requestlog::line(std::string("log record not written: ") + e.what());
    }
}

// The route is matched first, then the key, then the scope, then the body size; only after all
// four does a handler run. Every answer except the feed is JSON.
void serveKeyRoute(const httplib::Request& http, httplib::Response& res, db::Connections& connections,
                   const ServerConfig& config) {
    const auto started = std::chrono::steady_clock::now();
    // HEAD is matched as GET.
    const std::string method = http.method == "HEAD" ? std::string("GET") : http.method;
    const std::string path = http.path.substr(std::string(kBase).size());
    auto& db = connections.get();
    Request req(http, db, config);
    std::string body, type = "application/json";
    res.status = 200;
    try {
        const KeyRoute* route = nullptr;
        bool otherMethod = false;
        for (const auto& r : keyRoutes()) {
            if (r.path != path) continue;
            if (r.method == method) route = &r;
            else otherMethod = true;
        }
        // A path known for another method gets 405, and an unknown path gets 404, both before any
        // key is asked for.
        if (!route) {
            if (otherMethod) throw ApiError(405, "That action is not supported here.");
            throw ApiError(404, "Unknown route.");
        }
        // The feed is the route without a handler, and it alone reads the key from the query.
        const bool feed = !route->handler;
        const auto key = sentKey(http, feed);
        if (key.empty())
            throw ApiError(401, "An API key is needed: send it as the header \"Authorization: Bearer <key>\".");
        auto holder = api_keys::findByKey(db, key);
        if (!holder) throw ApiError(401, "This API key is not valid: it is unknown or was revoked.");
        // From here on the request acts as the key's owner.
        req.user = holder->user;
        // Reading routes have an empty scope and pass. A route that changes something needs its
        // scope on the key, else 403.
        if (!route->scope.empty() && !holder->key.allows(route->scope)) throw ApiError(403, refusal(route->scope));
        if (http.body.size() > kMaxBody) throw ApiError(413, "The request is too large.");
        // "today" is the day number in the key's time zone at this moment.
        KeyCall call{req, holder->key, api_keys::localDay(holder->key.timezone, unixSeconds())};
        if (feed) {
            body = calendar(call);
            type = "text/calendar; charset=utf-8";
            res.set_header("Content-Disposition", "inline; filename=\"kettlewise-meal-plan.ics\"");
        } else {
            // Invalid UTF-8 in answer strings is replaced rather than thrown.
            body = route->handler(call).dump(-1, ' ', false, json::error_handler_t::replace);
        }
    } catch (const ApiError& e) {
        res.status = e.status;
        body = json({{"error", e.what()}}).dump(-1, ' ', false, json::error_handler_t::replace);
        // A 401 also names the Bearer scheme for the client.
        if (e.status == 401) res.set_header("WWW-Authenticate", "Bearer realm=\"kettlewise\"");
        recordRefusal(db, http, e.status, e.what(), req.user ? std::optional<int64_t>(req.user->id) : std::nullopt);
    } catch (const std::exception& e) {
        requestlog::line("error in " + pathForLog(http.path) + ": " + e.what());
        // storageFault may map a storage error to its own status and text; anything else is a
        // generic 500.
        auto fault = storageFault(e);
        res.status = fault ? fault->first : 500;
        const std::string text = fault ? fault->second : "Something went wrong on the server.";
        body = json({{"error", text}}).dump();
        recordRefusal(db, http, res.status, text, req.user ? std::optional<int64_t>(req.user->id) : std::nullopt);
    }
    // Every answer, errors included, is sent with no-store.
    res.set_header("Cache-Control", "no-store");
    res.set_content(body, type);
    // The time from arrival to answer is logged with the method, the cleaned path and the status.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    requestlog::line(http.method + ' ' + pathForLog(http.path) + " -> " + std::to_string(res.status) + " (" +
                     std::to_string(ms.count()) + " ms)");
}

// ---- The set-up guide ----

std::string codeBlock(const std::string& text) { return "<pre><code>" + html::escape(text) + "</code></pre>\n"; }

// The set-up guide's HTML body. Every address in it is the given server address plus /api/v1.
std::string guide(const std::string& server) {
    const std::string api = server + "/api/v1";
    std::string b;
    b += "<style>main { max-width: 780px; } h2 { margin: 28px 0 8px; font-size: 1.2rem; } "
         "h3 { margin: 18px 0 6px; font-size: 1rem; } "
         "pre { overflow-x: auto; padding: 10px 12px; border: 1px solid var(--line); border-radius: 10px; "
         "font-size: .85rem; line-height: 1.4; } "
         "code { font-family: ui-monospace, \"SF Mono\", Menlo, Consolas, monospace; } "
         "li { margin: 0 0 6px; }</style>\n";
    b += "<h1>Connect home automation</h1>\n"
         "<p>Tools such as Home Assistant, Node-RED or a calendar app can read your household's meal plan, grocery "
         "list and pantry, and add to them, with an <strong>API key</strong> instead of your password.</p>\n";

    b += "<h2 id=\"keys\">API keys and what they may do</h2>\n"
         "<p>Make a key in Kettlewise under <strong>Settings → Home automation</strong>. The key is shown once, when it "
         "is made: copy it into your tool then. Kettlewise keeps only a fingerprint of it and shows its last four "
         "characters to tell keys apart.</p>\n"
         "<p>Every key can read the plan, the grocery list, the pantry and recipe titles. It can change something "
         "only when you allowed it:</p>\n<ul>\n";
    // The scope list comes from api_keys::scopeKeys, so it matches the scopes a key can hold.
    for (const auto& s : api_keys::scopeKeys())
        b += "<li><code>" + html::escape(s) + "</code> — " + html::escape(api_keys::scopeLabel(s)) + "</li>\n";
    b += "</ul>\n"
         "<p>A key cannot sign in to Kettlewise or reach its settings. Each key has a time zone, which decides what "
         "&ldquo;today&rdquo; means for it. Revoke a key as soon as you stop using it or think someone else has "
         "seen it.</p>\n"
         "<p>Send the key in the header <code>Authorization: Bearer &lt;key&gt;</code>. The addresses are:</p>\n<ul>\n";
    const std::vector<std::pair<std::string, std::string>> routes = {
        {"GET " + api + "/today", "today's meals and tonight's dinner"},
        {"GET " + api + "/plan?days=7", "the plan from today, 1 to 31 days"},
        {"POST " + api + "/plan", "plan a meal: {\"recipe_id\": 12, \"date\": \"tomorrow\", \"slot\": \"dinner\"} "
                                  "or {\"title\": \"Pizza night\"} (needs plan)"},
        {"GET " + api + "/grocery", "the grocery list"},
        {"POST " + api + "/grocery", "add to it: {\"text\": \"eggs\"} (needs grocery)"},
        {"GET " + api + "/pantry", "the pantry"},
        {"POST " + api + "/pantry", "add to it: {\"text\": \"flour, 6 eggs\"} (needs pantry)"},
        {"GET " + api + "/recipes?q=soup", "recipe titles and ids"},
        {"GET " + api + "/reviews", "receipt-scan review copies (needs reviews)"},
        {"GET " + api + "/calendar.ics", "the plan as a calendar"},
    };
    for (const auto& [call, what] : routes)
        b += "<li><code>" + html::escape(call) + "</code> — " + html::escape(what) + "</li>\n";
    b += "</ul>\n";

    b += "<h2 id=\"calendar\">Calendar</h2>\n"
         "<p>Subscribe to the meal plan in a calendar app (Google Calendar: <em>Other calendars → From URL</em>; "
         "Apple Calendar: <em>File → New Calendar Subscription</em>; Thunderbird: <em>New Calendar → On the "
         "Network</em>) with this address, putting your key in place of <code>YOUR_KEY</code>:</p>\n";
    // The feed address carries the key in the query, which sentKey allows only for the feed.
    b += codeBlock(api + "/calendar.ics?key=YOUR_KEY");
    b += "<p>Each planned meal is an all-day event, from two weeks back to two months ahead. Anyone who has this "
         "address can read your plan: keep it as private as a password, and make a key that changes nothing for "
         "it.</p>\n";

    b += "<h2 id=\"home-assistant\">Home Assistant</h2>\n"
         "<p>Put the key in <code>secrets.yaml</code>:</p>\n";
    b += codeBlock("kettlewise_auth: \"Bearer YOUR_KEY\"\n");
    b += "<h3>Sensors: tonight's dinner and the grocery list</h3>\n"
         "<p>In <code>configuration.yaml</code>:</p>\n";
    b += codeBlock("rest:\n"
                   "  - resource: " + api + "/today\n"
                   "    scan_interval: 900\n"
                   "    headers:\n"
                   "      Authorization: !secret kettlewise_auth\n"
                   "    sensor:\n"
                   "      - name: \"Kettlewise dinner\"\n"
                   "        unique_id: kettlewise_dinner\n"
                   "        icon: mdi:silverware-fork-knife\n"
                   "        value_template: \"{{ value_json.dinner or 'Nothing planned' }}\"\n"
                   "        json_attributes:\n"
                   "          - date\n"
                   "          - meals\n"
                   "  - resource: " + api + "/grocery\n"
                   "    scan_interval: 300\n"
                   "    headers:\n"
                   "      Authorization: !secret kettlewise_auth\n"
                   "    sensor:\n"
                   "      - name: \"Kettlewise groceries\"\n"
                   "        unique_id: kettlewise_groceries\n"
                   "        icon: mdi:cart\n"
                   "        unit_of_measurement: items\n"
                   "        value_template: \"{{ value_json.to_buy }}\"\n"
                   "        json_attributes:\n"
                   "          - text\n");
    b += "<h3>A command that adds to the grocery list</h3>\n"
         "<p>Also in <code>configuration.yaml</code>; the key needs the <code>grocery</code> scope:</p>\n";
    b += codeBlock("rest_command:\n"
                   "  kettlewise_add_grocery:\n"
                   "    url: " + api + "/grocery\n"
                   "    method: post\n"
                   "    headers:\n"
                   "      Authorization: !secret kettlewise_auth\n"
                   "    content_type: \"application/json\"\n"
                   "    payload: '{\"text\": {{ item | tojson }}}'\n");
    b += "<h3>By voice</h3>\n"
         "<p>Sentences in <code>custom_sentences/en/kettlewise.yaml</code>:</p>\n";
    b += codeBlock("language: \"en\"\n"
                   "intents:\n"
                   "  KettlewiseAddGrocery:\n"
                   "    data:\n"
                   "      - sentences:\n"
                   "          - \"add {item} to [the] (grocery|shopping) list\"\n"
                   "  KettlewiseDinner:\n"
                   "    data:\n"
                   "      - sentences:\n"
                   "          - \"what's for dinner [tonight]\"\n"
                   "lists:\n"
                   "  item:\n"
                   "    wildcard: true\n");
    b += "<p>and what they do, in <code>configuration.yaml</code>:</p>\n";
    b += codeBlock("intent_script:\n"
                   "  KettlewiseAddGrocery:\n"
                   "    action:\n"
                   "      - action: rest_command.kettlewise_add_grocery\n"
                   "        data:\n"
                   "          item: \"{{ item }}\"\n"
                   "    speech:\n"
                   "      text: \"Added {{ item }} to the grocery list.\"\n"
                   "  KettlewiseDinner:\n"
                   "    speech:\n"
                   "      text: \"Tonight: {{ states('sensor.kettlewise_dinner') }}.\"\n");

    b += "<h2 id=\"node-red\">Node-RED and scripts</h2>\n"
         "<p>In Node-RED, an <em>http request</em> node with the method and address below and, under "
         "<em>Headers</em>, <code>Authorization</code> set to <code>Bearer YOUR_KEY</code>, returning a parsed JSON "
         "object. From a shell:</p>\n";
    b += codeBlock("curl -H \"Authorization: Bearer YOUR_KEY\" " + api + "/today\n\n"
                   "curl -H \"Authorization: Bearer YOUR_KEY\" -H \"Content-Type: application/json\" \\\n"
                   "     -d '{\"text\": \"2 lb apples\"}' " + api + "/grocery\n");
    b += "<p>Errors come back as <code>{\"error\": \"…\"}</code>: 401 for a missing, unknown or revoked key, 403 "
         "for a change the key is not allowed to make.</p>\n";
    return b;
}

// The page passed to webform::logged along with the guide's handler.
std::string failedPage() {
    return html::page("Something went wrong", "<h1>Something went wrong</h1>\n<p>Please try again later.</p>\n");
}

}  // namespace

// Registers the guide page and sends every call under /api/v1/ to serveKeyRoute.
void addIntegrationPages(httplib::Server& server, db::Connections& connections, const ServerConfig& config) {
    // config and connections are captured by reference, so they must outlive the server.
    server.Get(R"(/integrations\.php)", [&config](const httplib::Request& req, httplib::Response& res) {
        webform::logged(req, res, failedPage(), [&] {
            // The guide's addresses come from media::base, given the request's Host header and
            // config.ownAddress.
            const auto address = media::base(req.get_header_value("Host"), config.ownAddress);
            html::answer(res, 200, html::page("Home automation", guide(address)));
        });
    });
    const std::string keyPaths = R"(/api/v1/.*)";
    auto handler = [&connections, &config](const httplib::Request& req, httplib::Response& res) {
        serveKeyRoute(req, res, connections, config);
    };
    // Every method goes to the same handler; serveKeyRoute itself answers 404 or 405.
    server.Get(keyPaths, handler);
    server.Post(keyPaths, handler);
    server.Put(keyPaths, handler);
    server.Patch(keyPaths, handler);
    server.Delete(keyPaths, handler);
}

}  // namespace kw
