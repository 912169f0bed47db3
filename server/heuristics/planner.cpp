/*
 * Chooses recipes for a week's meal slots, and a short list for tonight, by a score built from how
 * long since each was made, its rating, its favourite mark, its season and its pantry coverage.
 * Season comes from a month-mask table looked up by the last one or two words of each grocery key,
 * and groceryKey reduces an ingredient name to such a key by dropping preparation words and
 * staples. plan works through the targets in the order given: for each open slot it ranks the
 * fitting, unused recipes, offers the best few as options with a side, and takes only the first.
 * The items of the taken recipe then raise the overlap score of recipes that share them in later
 * slots. tonight ranks quick mains by the same base score and explains each pick in short phrases.
 */
#include "heuristics/planner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "heuristics/day_key.h"
#include "heuristics/text_match.h"

namespace kw::heuristics::planner {

namespace {

// How an ingredient is prepared or sized, not what it is.
const std::unordered_set<std::string>& preparationWords() {
    // groceryKey drops any of these wherever they stand, so the words "finely", "chopped", "red",
    // "onion" key as "red onion".
    static const std::unordered_set<std::string> words = {
        "fresh", "freshly", "chopped", "finely", "thinly", "roughly", "coarsely", "large", "small", "medium", "big",
        "ripe", "grated", "sliced", "diced", "minced", "peeled", "softened", "melted", "cooked", "extra", "virgin",
        "organic", "whole", "halved", "quartered", "trimmed", "baby", "boneless", "skinless", "bone", "skin", "in",
        "unsalted", "plain", "good", "quality", "shaved", "thin", "thick", "hot", "cold", "warm", "room",
        "temperature", "packed", "heaped", "level", "about", "optional", "bulb", "leaf", "sprig", "stalk", "floret",
        "head", "bunch", "handful", "piece", "of", "a", "the", "and", "or", "for", "to", "serve", "serving",
        "boiling", "lightly", "beaten", "drained", "rinsed", "juiced", "zested", "crumbled", "mashed"};
    return words;
}

// What every kitchen has on tap or in the cupboard: never a grocery item worth counting.
const std::unordered_set<std::string>& staples() {
    // Matched against the whole key after preparation words are gone, so "salt and pepper" arrives
    // here as "salt pepper" once "and" is dropped.
    static const std::unordered_set<std::string> keys = {
        "water", "ice", "ice water", "salt", "pepper", "black pepper", "salt pepper", "kosher salt", "sea salt",
        "flaky salt", "salt black pepper", "ground black pepper"};
    return keys;
}

// Words that make produce a preserved product, whatever the season.
const std::unordered_set<std::string>& preservedWords() {
    // Any one of these words anywhere in the key is enough; "sun" catches "sun dried" because the
    // key is split into words first.
    static const std::unordered_set<std::string> words = {"canned", "tinned", "dried", "frozen", "crushed",
                                                          "pickled", "jarred", "sun"};
    return words;
}

// Bit m stands for month m, so months 1 to 12 use bits 1 to 12 and bit 0 stays clear: months({6,
// 7}) is 0xC0.
uint16_t months(std::initializer_list<int> list) {
    uint16_t mask = 0;
    for (int m : list) mask = static_cast<uint16_t>(mask | (1u << m));
    return mask;
}

// Fresh produce at its best, month by month, for a temperate northern climate. Year-round
// staples (onions, garlic, potatoes) are left out: they say nothing about the season.
const std::unordered_map<std::string, uint16_t>& seasonTable() {
    // Built once, on first use, by an immediately invoked lambda so that the summer and winter
    // masks can be shared by several entries.
    static const std::unordered_map<std::string, uint16_t> table = [] {
        const auto summer = months({6, 7, 8, 9});
        const auto winter = months({10, 11, 12, 1, 2, 3});
        std::unordered_map<std::string, uint16_t> t = {
            {"tomato", months({7, 8, 9})},       {"asparagus", months({4, 5, 6})},
            {"strawberry", months({5, 6, 7})},   {"raspberry", months({6, 7, 8, 9})},
            {"blueberry", months({6, 7, 8})},    {"berry", months({6, 7, 8})},
            {"cherry", months({6, 7})},          {"peach", months({6, 7, 8})},
            {"apricot", months({6, 7, 8})},      {"plum", months({8, 9})},
            {"fig", months({8, 9})},             {"melon", months({7, 8})},
            {"watermelon", months({7, 8})},      {"apple", months({9, 10, 11, 12, 1})},
            {"pear", months({9, 10, 11, 12})},   {"pumpkin", months({9, 10, 11})},
            {"squash", months({9, 10, 11, 12, 1, 2})}, {"zucchini", summer},
            {"courgette", summer},               {"eggplant", months({7, 8, 9})},
            {"aubergine", months({7, 8, 9})},    {"cucumber", summer},
            {"corn", months({7, 8, 9})},         {"sweetcorn", months({7, 8, 9})},
            {"bell pepper", months({7, 8, 9, 10})}, {"red pepper", months({7, 8, 9, 10})},
            {"green pepper", months({7, 8, 9, 10})}, {"yellow pepper", months({7, 8, 9, 10})},
            {"green bean", summer},              {"pea", months({5, 6, 7})},
            {"broad bean", months({6, 7})},      {"beet", months({6, 7, 8, 9, 10, 11})},
            {"beetroot", months({6, 7, 8, 9, 10, 11})}, {"carrot", months({6, 7, 8, 9, 10, 11})},
            {"fennel", months({6, 7, 8, 9, 10})}, {"radish", months({4, 5, 6, 7})},
            {"lettuce", months({5, 6, 7, 8, 9})}, {"arugula", months({5, 6, 7, 8, 9})},
            {"rocket", months({5, 6, 7, 8, 9})}, {"spinach", months({3, 4, 5, 6, 9, 10})},
            {"chard", months({6, 7, 8, 9, 10})}, {"rhubarb", months({3, 4, 5, 6})},
            {"cabbage", winter},                 {"kale", winter},
            {"brussels sprout", months({10, 11, 12, 1, 2})}, {"leek", winter},
            {"parsnip", winter},                 {"celeriac", winter},
            {"cauliflower", months({9, 10, 11, 12, 1, 2, 3})}, {"broccoli", months({6, 7, 8, 9, 10})},
            {"sweet potato", months({9, 10, 11, 12})}, {"mushroom", months({9, 10, 11})},
            {"porcini", months({8, 9, 10})},     {"basil", summer},
            {"mint", months({5, 6, 7, 8, 9})},   {"dill", months({5, 6, 7, 8, 9})},
            {"orange", months({12, 1, 2, 3})},   {"blood orange", months({1, 2, 3})},
            {"grapefruit", months({12, 1, 2, 3})}, {"clementine", months({11, 12, 1})},
            {"lemon", months({12, 1, 2, 3})},    {"cranberry", months({10, 11, 12})},
        };
        return t;
    }();
    return table;
}

// Empty pieces from doubled or edge spaces are skipped: "a  b " gives "a" and "b".
std::vector<std::string> splitWords(const std::string& key) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < key.size()) {
        auto space = key.find(' ', start);
        if (space == std::string::npos) space = key.size();
        if (space > start) words.push_back(key.substr(start, space - start));
        start = space + 1;
    }
    return words;
}

// The months in which the item is fresh produce at its best; 0 for anything else.
uint16_t keyMonths(const std::string& key) {
    auto words = splitWords(key);
    if (words.empty()) return 0;
    for (const auto& w : words)
        if (preservedWords().count(w)) return 0;
    const auto& table = seasonTable();
    // The food is named last: "cherry tomato" is a tomato, "lemon juice" no fresh produce.
    if (words.size() >= 2) {
        // "red bell pepper" tries "bell pepper" first and gets July to October, where the one-word
        // fall-back "pepper" would find nothing.
        auto it = table.find(words[words.size() - 2] + " " + words.back());
        if (it != table.end()) return it->second;
    }
    auto it = table.find(words.back());
    return it == table.end() ? 0 : it->second;
}

// An OR over all its items: a recipe counts as in season in any month in which at least one of its
// items is.
uint16_t seasonMonths(const Candidate& c) {
    uint16_t mask = 0;
    for (const auto& k : c.items) mask = static_cast<uint16_t>(mask | keyMonths(k));
    return mask;
}

bool isMainSlot(const std::string& slot) { return slot == "lunch" || slot == "dinner"; }

const std::vector<std::string>& slotOrder() {
    static const std::vector<std::string> slots = {"breakfast", "lunch", "dinner", "snack"};
    return slots;
}

// Made long ago and liked scores high; made lately or disliked, low. Never made sits in the
// middle: worth trying, but not ahead of a favourite that has been missed.
double baseScore(const Candidate& c, int64_t day, bool inSeason, bool pantry) {
    double s = 0;
    // Days since it was last made, clamped to 0..60 and scaled to 0..1: 30 days gives 0.5, the
    // same as never made, and 90 days gives 1; a last-cooked day after the given day counts as 0.
    if (c.lastCooked)
        s += static_cast<double>(std::clamp<int64_t>(day - *c.lastCooked, 0, 60)) / 60.0;
    else
        s += 0.5;
    // A rating of 3 is neutral, 5 adds 0.6 and 1 takes 0.6 off. Made 30 days ago, rated 4,
    // favourite and in season: 0.5 + 0.3 + 0.3 + 0.25 = 1.35.
    if (c.rating) s += (*c.rating - 3.0) * 0.3;
    if (c.favorite) s += 0.3;
    if (inSeason) s += 0.25;
    if (pantry) s += 0.6 * c.pantryCoverage;
    return s;
}

struct Scored {
    double score;
    const Candidate* c;
};

// Equal scores go to the lower id, so the same input always gives the same order.
void bestFirst(std::vector<Scored>& list) {
    std::sort(list.begin(), list.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.c->id < b.c->id;
    });
}

bool matchesTheme(const Candidate& c, const Theme& t) {
    if (t.kind == "collection") {
        // A collection theme holds its id as text; an empty value, or one with anything after the
        // number, matches nothing.
        char* end = nullptr;
        const long long id = std::strtoll(t.value.c_str(), &end, 10);
        if (end == t.value.c_str() || *end != '\0') return false;
        return std::find(c.collections.begin(), c.collections.end(), id) != c.collections.end();
    }
    std::string want;
    // Tag themes are lower-cased and lose their leading '#' signs, then must equal a tag exactly;
    // the tags themselves are compared as stored.
    for (char ch : t.value) want += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    while (!want.empty() && want.front() == '#') want.erase(want.begin());
    return std::find(c.tags.begin(), c.tags.end(), want) != c.tags.end();
}

}  // namespace

std::string groceryKey(const std::string& item) {
    std::string key;
    for (const auto& w : nameWords(item)) {
        if (preparationWords().count(w)) continue;
        if (!key.empty()) key += ' ';
        key += w;
    }
    // The empty string is what a staple key becomes, whatever the caller then does with it.
    if (staples().count(key)) return {};
    return key;
}

// A mask of 0, as for a recipe with no seasonal produce, is in season in no month.
bool inSeason(const Candidate& c, int month) { return (seasonMonths(c) >> month) & 1u; }

// A side, or any course not named here, fits none of the four slots; sides reach a plan only
// through pickSide.
bool fitsSlot(const std::string& course, const std::string& slot) {
    if (isMainSlot(slot)) return course == "main";
    if (slot == "breakfast") return course == "breakfast";
    if (slot == "snack") return course == "snack" || course == "dessert";
    return false;
}

bool fitsTime(const Candidate& c, int64_t day, const Options& o) {
    // Days whose weekdayOf is 6 or more take the weekend limit; a limit of zero or less means no
    // limit, and a recipe with no known time passes either way.
    const auto limit = weekdayOf(day) >= 6 ? o.weekendMaxMin : o.maxMin;
    return limit <= 0 || !c.totalMin || *c.totalMin <= limit;
}

Result plan(const std::vector<Candidate>& candidates, const std::vector<Target>& targets, const Options& o) {
    Result r;
    const size_t n = candidates.size();
    const std::set<int64_t> books(o.collectionIds.begin(), o.collectionIds.end());

    // What does not change from slot to slot is worked out once per recipe: the filters, the
    // slots its course fits, its season, and its grocery items as small numbers, so that the
    // week's overlap is a look-up in a table rather than a hash of every item for every slot.
    std::vector<char> filtered(n), repeat(n), used(n, 0);
    // Bit s is set when the recipe's course fits slotOrder()[s].
    std::vector<uint8_t> slotsFitted(n, 0);
    std::vector<uint16_t> season(n, 0);
    std::vector<std::vector<int>> items(n);
    std::unordered_map<std::string, int> itemIndex;
    // Each new key gets the next small number; emplace leaves an existing entry alone, so the same
    // key always returns its first number.
    auto intern = [&](const std::string& key) {
        return itemIndex.emplace(key, static_cast<int>(itemIndex.size())).first->second;
    };
    const auto& slots = slotOrder();
    std::vector<size_t> sides;
    for (size_t i = 0; i < n; ++i) {
        const auto& c = candidates[i];
        filtered[i] = !o.excluded.count(c.id) && (!o.favoritesOnly || c.favorite) &&
                      (books.empty() || std::any_of(c.collections.begin(), c.collections.end(),
                                                    [&](int64_t id) { return books.count(id) > 0; }));
        repeat[i] = o.recent.count(c.id) > 0;
        for (size_t s = 0; s < slots.size(); ++s)
            if (fitsSlot(c.course, slots[s])) slotsFitted[i] = static_cast<uint8_t>(slotsFitted[i] | (1u << s));
        // Without seasonal planning every mask stays 0, so no recipe gets the season bonus.
        if (o.seasonal) season[i] = seasonMonths(c);
        for (const auto& item : c.items) items[i].push_back(intern(item));
        if (c.course == "main") ++r.mains;
        // Sides are not held to the cookbook, favourite or repeat filters: they ride along with a main.
        if (c.course == "side" && !o.excluded.count(c.id)) sides.push_back(i);
    }
    r.sides = static_cast<int>(sides.size());
    std::vector<int> weekItems;
    for (const auto& key : o.weekItems) weekItems.push_back(intern(key));
    // Sized after the week's items are interned, so every id from the candidates or from weekItems
    // indexes these tables; items already in the week count as chosen from the start.
    std::vector<char> chosen(itemIndex.size(), 0), distinct(itemIndex.size(), 0);
    for (int id : weekItems) chosen[static_cast<size_t>(id)] = 1;

    auto slotBit = [&](const std::string& slot) -> uint8_t {
        for (size_t s = 0; s < slots.size(); ++s)
            if (slots[s] == slot) return static_cast<uint8_t>(1u << s);
        return 0;
    };
    // Repeats are left out of the pool: a week full of what was just planned still has one.
    for (size_t i = 0; i < n; ++i)
        if (filtered[i] && std::any_of(targets.begin(), targets.end(), [&](const Target& t) {
                // Counts a filtered recipe once when it could fill at least one target, open or
                // not, within that day's time limit.
                return (slotsFitted[i] & slotBit(t.slot)) && fitsTime(candidates[i], t.day, o);
            }))
            ++r.pool;

    auto score = [&](size_t i, int64_t day, int month) {
        double s = baseScore(candidates[i], day, (season[i] >> month) & 1u, o.pantry);
        // Adds overlap times the share of the recipe's items already chosen: with overlap 0.5 and
        // 2 of its 4 items chosen, 0.25 more; an item listed twice counts twice.
        if (o.overlap > 0 && !items[i].empty()) {
            size_t shared = 0;
            for (int id : items[i]) shared += chosen[static_cast<size_t>(id)] != 0;
            s += o.overlap * static_cast<double>(shared) / static_cast<double>(items[i].size());
        }
        return s;
    };

    std::vector<int> sideUses(n, 0);
    auto pickSide = [&](size_t main, int64_t day, int month) -> std::optional<size_t> {
        std::optional<size_t> best;
        double bestScore = 0;
        for (size_t s : sides) {
            if (s == main || !fitsTime(candidates[s], day, o)) continue;
            const double sc = score(s, day, month);
            // The least used side first, so a week gets some variety before any side repeats.
            const bool better = !best || sideUses[s] < sideUses[*best] ||
                                (sideUses[s] == sideUses[*best] &&
                                 (sc > bestScore || (sc == bestScore && candidates[s].id < candidates[*best].id)));
            if (better) {
                best = s;
                bestScore = sc;
            }
        }
        return best;
    };

    std::set<std::pair<int64_t, std::string>> coveredByLeftovers;
    size_t mentions = 0, distinctCount = 0;
    struct Ranked {
        bool themed;
        double score;
        size_t index;
    };
    for (const auto& t : targets) {
        // Closed slots, and slots filled by a batch cooked the day before, get neither a proposal
        // nor a skip count.
        if (!t.open || coveredByLeftovers.count({t.day, t.slot})) continue;
        const int month = monthOf(t.day);
        const uint8_t bit = slotBit(t.slot);
        // A theme puts its recipes first; when none of them fits, anything goes.
        const Theme* theme = nullptr;
        // When several themes match the weekday and slot, the last one in o.themes is the one
        // used.
        for (const auto& th : o.themes)
            if (th.weekday == weekdayOf(t.day) && th.slot == t.slot) theme = &th;

        std::vector<Ranked> ranked;
        for (size_t i = 0; i < n; ++i)
            if ((slotsFitted[i] & bit) && !used[i] && filtered[i] && !repeat[i] && fitsTime(candidates[i], t.day, o))
                ranked.push_back({theme && matchesTheme(candidates[i], *theme), score(i, t.day, month), i});
        if (ranked.empty()) {
            ++r.skipped;
            continue;
        }
        // At least one option even when o.alternatives is zero or less, and never more than the
        // recipes that fit.
        const size_t want = std::min(ranked.size(), static_cast<size_t>(std::max(1, o.alternatives)));
        // Only the first want entries are put in order: themed recipes ahead of the rest, then
        // score high to low, then lower id.
        std::partial_sort(ranked.begin(), ranked.begin() + static_cast<long>(want), ranked.end(),
                          [&](const Ranked& a, const Ranked& b) {
                              if (a.themed != b.themed) return a.themed;
                              if (a.score != b.score) return a.score > b.score;
                              return candidates[a.index].id < candidates[b.index].id;
                          });

        Proposal p{t.day, t.slot, {}};
        std::optional<size_t> firstSide;
        for (size_t k = 0; k < want; ++k) {
            const size_t main = ranked[k].index;
            Option opt{candidates[main].id, std::nullopt, false};
            if (o.sides && isMainSlot(t.slot))
                if (auto side = pickSide(main, t.day, month)) {
                    opt.side = candidates[*side].id;
                    // Alternatives get sides too, but only the first option's side counts in
                    // sideUses, so an alternative may name the same side.
                    if (k == 0) firstSide = side;
                }
            const auto& servings = candidates[main].servings;
            // A batch needs the same slot on the next day open and at least six servings; unknown
            // servings never make one.
            opt.leftoverNext = o.batch && t.nextOpen && servings && *servings >= 6;
            p.options.push_back(opt);
        }

        // Only the first option is taken: the others stay free for later days.
        const size_t first = ranked.front().index;
        // Alternatives stay unmarked, so they can be offered again or taken for a later target.
        used[first] = 1;
        std::vector<size_t> cooked = {first};
        if (firstSide) {
            ++sideUses[*firstSide];
            cooked.push_back(*firstSide);
        }
        // Items of the taken main and its side enter chosen, so recipes sharing them score higher
        // in later slots, and they feed the week's totals.
        for (size_t i : cooked)
            for (int id : items[i]) {
                ++mentions;
                if (!distinct[static_cast<size_t>(id)]) ++distinctCount;
                distinct[static_cast<size_t>(id)] = 1;
                chosen[static_cast<size_t>(id)] = 1;
            }
        // Matched against later targets by day and slot at the top of the loop, so the next day's
        // slot is passed over.
        if (p.options.front().leftoverNext) coveredByLeftovers.insert({t.day + 1, t.slot});
        r.proposals.push_back(std::move(p));
    }

    r.distinctItems = static_cast<int>(distinctCount);
    // The share of mentions that repeat an item already counted: 10 mentions over 7 distinct items
    // give 0.3; 0 when nothing was planned.
    r.overlap = mentions == 0 ? 0.0 : 1.0 - static_cast<double>(distinctCount) / static_cast<double>(mentions);
    return r;
}

std::string ratingText(double rating) {
    char buf[32];
    // Rounded to tenths, with whole numbers printed bare: 3.96 gives "4", 4.25 gives "4.3".
    const double tenths = std::round(rating * 10) / 10;
    if (tenths == std::floor(tenths))
        std::snprintf(buf, sizeof buf, "%.0f", tenths);
    else
        std::snprintf(buf, sizeof buf, "%.1f", tenths);
    return buf;
}

std::vector<TonightPick> tonight(const std::vector<Candidate>& candidates, int64_t today, int64_t maxMin,
                                 const std::set<int64_t>& recent, size_t count) {
    const int month = monthOf(today);
    std::vector<Scored> ranked;
    for (const auto& c : candidates) {
        // Tonight is a promise about time: a recipe without a known time cannot keep it.
        if (c.course != "main" || !c.totalMin || recent.count(c.id)) continue;
        if (maxMin > 0 && *c.totalMin > maxMin) continue;
        // Pantry scoring is off here, so pantry coverage plays no part in tonight's order.
        ranked.push_back({baseScore(c, today, inSeason(c, month), false), &c});
    }
    bestFirst(ranked);
    std::vector<TonightPick> out;
    for (size_t i = 0; i < ranked.size() && i < count; ++i) {
        const Candidate& c = *ranked[i].c;
        TonightPick pick{c.id, {}};
        pick.why.push_back("ready in " + std::to_string(*c.totalMin) + " min");
        if (c.rating) pick.why.push_back("★ " + ratingText(*c.rating));
        if (!c.lastCooked) {
            pick.why.push_back("never made");
        } else {
            const int64_t days = today - *c.lastCooked;
            // Whole 30-day months from 60 days on, whole weeks from 14: 95 days reads "not made in
            // 3 months", 20 days "not made in 2 weeks"; under 14 days nothing is added.
            if (days >= 60)
                pick.why.push_back("not made in " + std::to_string(days / 30) + " months");
            else if (days >= 14)
                pick.why.push_back("not made in " + std::to_string(days / 7) + " weeks");
        }
        if (c.favorite) pick.why.push_back("favourite");
        if (inSeason(c, month)) pick.why.push_back("in season");
        out.push_back(std::move(pick));
    }
    return out;
}

}  // namespace kw::heuristics::planner
