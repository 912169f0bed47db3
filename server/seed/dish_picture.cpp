// Pictures for the demo recipes, painted from shapes: a table, a vessel, the dish in the colours
// of its ingredients and a few of those ingredients scattered around.
#include "seed/dish_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string_view>

namespace kw::seed {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Every layout number below assumes this 1200 by 800 area. svg() writes the same size as its
// viewBox, and the table painters repeat 1200 and 800 as literals, so all of them have to change
// together.
constexpr double kWidth = 1200, kHeight = 800;

// Mixes each byte in by XOR followed by a multiply. The only state is h, so passing an earlier
// result as h continues the hash as if the inputs were joined; dishPicture relies on this to seed
// from a title and every ingredient line. The result is the same on every platform, which keeps
// pictures and file names stable.
uint64_t fnv1a(std::string_view s, uint64_t h = 1469598103934665603ULL) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
    return h;
}

// splitmix64: small, and the same sequence on every platform (std's distributions are not).
struct Rng {
    // The generator's whole state. dishPicture sets it once from the dish's hash, and each next()
    // advances it by a fixed step and scrambles a copy, so the same seed replays the same numbers
    // in the same order.
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits and scales them by 2^-53, giving a double in [0, 1) that never reaches
    // 1.
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    // Returns a value in [a, b). With a greater than b it still works, counting down from a.
    double range(double a, double b) { return a + (b - a) * unit(); }
    // n must be positive. The modulo leans very slightly towards small values, far too little to
    // see for the small n used here.
    int below(int n) { return int(next() % uint64_t(n)); }
    // True with probability p, so chance(0.35) is true for about a third of draws.
    bool chance(double p) { return unit() < p; }
};

// Channels are kept as doubles on the 0 to 255 scale, so repeated mixing is not rounded until
// css() writes the colour.
struct Rgb {
    double r = 0, g = 0, b = 0;
};

// Unpacks 0xRRGGBB into its three channels.
Rgb hex(uint32_t v) { return {double(v >> 16 & 255), double(v >> 8 & 255), double(v & 255)}; }
// Straight interpolation per channel: t = 0 gives a and t = 1 gives b. Channels 0 and 255 at t =
// 0.25 give 63.75.
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb lighter(Rgb c, double t) { return mix(c, {255, 255, 255}, t); }
// Towards a warm near-black: shadows on food and wood look brown, not grey.
Rgb darker(Rgb c, double t) { return mix(c, {28, 18, 12}, t); }
// Perceived brightness on a 0 to 1 scale, using the common weights that count green most.
// plateColor and bowlGlaze compare it to keep food and vessel apart.
double luma(Rgb c) { return (0.299 * c.r + 0.587 * c.g + 0.114 * c.b) / 255; }

// Rounds each channel and clamps it to 0 to 255 before formatting, so a mix that overshoots writes
// ff rather than three digits. The buffer holds the seven characters plus the terminator.
std::string css(Rgb c) {
    auto clamp = [](double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); };
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", clamp(c.r), clamp(c.g), clamp(c.b));
    return buf;
}

// Whole numbers, with one decimal for small sizes, whatever the process's locale: at 1200 wide a
// tenth of a pixel is invisible, and every digit counts against the picture's size.
std::string n(double v) {
    char buf[32];
    // Sizes of 20 or more are rounded to whole units and smaller ones to tenths: 123.46 becomes
    // 123 and 3.14 becomes 3.1.
    auto rounded = std::fabs(v) >= 20 ? std::round(v) : std::round(v * 10) / 10;
    if (rounded == 0) rounded = 0;  // no "-0"
    // to_chars ignores the locale, so the decimal mark is always a dot. With one fixed decimal,
    // 123 prints as 123.0.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 1);
    std::string s(buf, end);
    // Drops a trailing ".0", so 123.0 becomes 123 and 0.0 becomes 0, while 3.1 stays as it is.
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

// Builds SVG path data in d. Each method appends one command letter with its numbers and returns
// the path, so commands chain. Every number passes through n(), so coordinates are rounded the
// same way.
struct Path {
    std::string d;
    Path& M(double x, double y) { return add('M', {x, y}); }
    Path& L(double x, double y) { return add('L', {x, y}); }
    Path& Q(double x1, double y1, double x, double y) { return add('Q', {x1, y1, x, y}); }
    Path& C(double x1, double y1, double x2, double y2, double x, double y) { return add('C', {x1, y1, x2, y2, x, y}); }
    // The arc's x-axis rotation is always written as 0, and the large-arc and sweep flags as
    // single digits.
    Path& A(double rx, double ry, bool large, bool sweep, double x, double y) {
        d += 'A' + n(rx) + ' ' + n(ry) + " 0 " + (large ? '1' : '0') + ' ' + (sweep ? '1' : '0') + ' ' + n(x) + ' ' +
             n(y);
        return *this;
    }
    Path& Z() {
        d += 'Z';
        return *this;
    }

private:
    // Writes the letter, then the numbers separated by single spaces. M(10, 20.25) appends M10 20,
    // because 20.25 is at least 20 and rounds to a whole number.
    Path& add(char op, std::initializer_list<double> values) {
        d += op;
        bool first = true;
        for (double v : values) {
            if (!first) d += ' ';
            d += n(v);
            first = false;
        }
        return *this;
    }
};

// One gradient stop: at is the offset from 0 to 1, and only an opacity below 1 is written out.
struct Stop {
    double at;
    Rgb color;
    double opacity = 1;
};

// Starts with a space, so attributes can be appended one after another straight onto an open tag.
std::string attr(const char* name, const std::string& value) { return std::string(" ") + name + "=\"" + value + '"'; }
// Only an opacity of 0.995 or more is written as "1". Anything else goes through n(), which keeps
// tenths, so 0.92 is written as 0.9.
std::string opacity(double o) { return attr("opacity", n(o * 100) == "100" ? "1" : n(o)); }
// stroke-opacity is added only below 1, since 1 is the SVG default.
std::string stroke(Rgb c, double width, double o = 1) {
    auto s = attr("stroke", css(c)) + attr("stroke-width", n(width));
    if (o < 1) s += attr("stroke-opacity", n(o));
    return s;
}

// Collects gradient definitions in defs and drawn shapes in body, both as text, and svg() joins
// them at the end. Every place() or group() opens an element that a later end() must close. Shapes
// appended straight to body inside a group() take their fill from that group.
class Canvas {
public:
    // Qt's renderer needs r written out and reads percentages as plain numbers: fractions only.
    std::string radial(const std::vector<Stop>& stops, double cx = 0.5, double cy = 0.5, double r = 0.5) {
        // Position and radius are fractions of the shape's bounding box, written with up to two
        // decimals by n2.
        return gradient("<radialGradient" + attr("cx", n2(cx)) + attr("cy", n2(cy)) + attr("r", n2(r)), stops,
                        "</radialGradient>");
    }
    std::string linear(const std::vector<Stop>& stops, double x1, double y1, double x2, double y2) {
        return gradient(
            "<linearGradient" + attr("x1", n2(x1)) + attr("y1", n2(y1)) + attr("x2", n2(x2)) + attr("y2", n2(y2)),
            stops, "</linearGradient>");
    }
    // A soft shadow without filters: black fading out towards the shape's edge.
    std::string shadow() {
        // The shared shadow gradient goes into defs on the first call only, and every call returns
        // the same url. It holds 0.34 opacity out to 62% of the radius and fades to nothing at the
        // edge.
        if (!shadowMade_) {
            defs +=
                "<radialGradient id=\"sh\" cx=\"0.5\" cy=\"0.5\" r=\"0.5\"><stop offset=\"0.62\" stop-color=\"#000\" "
                "stop-opacity=\"0.34\"/>"
                "<stop offset=\"1\" stop-color=\"#000\" stop-opacity=\"0\"/></radialGradient>";
            shadowMade_ = true;
        }
        return "url(#sh)";
    }

    void circle(double cx, double cy, double r, const std::string& fill, const std::string& more = {}) {
        body +=
            "<circle cx=\"" + n(cx) + "\" cy=\"" + n(cy) + "\" r=\"" + n(r) + '"' + attr("fill", fill) + more + "/>";
    }
    void ellipse(double cx, double cy, double rx, double ry, double degrees, const std::string& fill,
                 const std::string& more = {}) {
        body += "<ellipse cx=\"" + n(cx) + "\" cy=\"" + n(cy) + "\" rx=\"" + n(rx) + "\" ry=\"" + n(ry) + '"';
        // A rotation under 0.05 degrees is left out; otherwise the ellipse turns about its own
        // centre.
        if (std::fabs(degrees) > 0.05)
            body += attr("transform", "rotate(" + n(degrees) + ' ' + n(cx) + ' ' + n(cy) + ')');
        body += (fill.empty() ? std::string() : attr("fill", fill)) + more + "/>";  // empty: the group's
    }
    // x, y and rx are left out when they are zero, since those are SVG's defaults, which keeps the
    // file smaller.
    void rect(double x, double y, double w, double h, double radius, const std::string& fill,
              const std::string& more = {}) {
        body += "<rect";
        if (x != 0) body += attr("x", n(x));
        if (y != 0) body += attr("y", n(y));
        body += attr("width", n(w)) + attr("height", n(h));
        if (radius > 0) body += attr("rx", n(radius));
        body += attr("fill", fill) + more + "/>";
    }
    void path(const Path& p, const std::string& fill, const std::string& more = {}) {
        body += "<path d=\"" + p.d + '"' + attr("fill", fill) + more + "/>";
    }
    // A stroke with no fill. The whole element's opacity is written only below 1.
    void line(const Path& p, Rgb color, double width, double o = 1) {
        path(p, "none", stroke(color, width) + (o < 1 ? opacity(o) : std::string()));
    }
    // Everything drawn until end() sits at (x, y), turned by degrees and scaled.
    void place(double x, double y, double degrees = 0, double scale = 1) {
        // SVG applies the last transform first, so children are scaled, then turned about their
        // own origin, then moved to (x, y). Callers therefore draw around (0, 0) after this call.
        std::string t = "translate(" + n(x) + ' ' + n(y) + ')';
        if (std::fabs(degrees) > 0.05) t += " rotate(" + n(degrees) + ')';
        if (scale != 1) t += " scale(" + n(scale) + ')';
        body += "<g" + attr("transform", t) + '>';
    }
    // Opens a group with the given attributes, usually a fill and an opacity that plain shapes
    // appended to body inherit. end() must close it.
    void group(const std::string& more) { body += "<g" + more + '>'; }
    void end() { body += "</g>"; }

    // The outer group gives all strokes round caps and joins. Anything needing square ends, like
    // flakes(), overrides this on its own element.
    std::string svg() const {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" viewBox=\"0 0 1200 800\" width=\"1200\" "
               "height=\"800\"><defs>" +
               defs + "</defs><g stroke-linecap=\"round\" stroke-linejoin=\"round\">" + body + "</g></svg>\n";
    }

    // Public so drawing code can append raw markup, such as many plain ellipses inside a group,
    // without the per-call attributes.
    std::string body, defs;

private:
    // Many small things share a gradient; each is written once.
    std::string gradient(const std::string& head, const std::vector<Stop>& stops, const char* tail) {
        // The cache key is the gradient's full text without an id, so two calls with identical
        // geometry and stops share one definition. The first call creates g1, and both get
        // url(#g1).
        auto key = head + '>' + stopsText(stops) + tail;
        auto found = made_.find(key);
        if (found != made_.end()) return found->second;
        auto id = "g" + std::to_string(++ids_);
        // The id is inserted before the head's closing '>' by splitting the key at the head's
        // length.
        defs += head + attr("id", id) + key.substr(head.size());
        return made_[key] = "url(#" + id + ')';
    }
    // Formats with two fixed decimals, then drops trailing zeros and a trailing dot: 0.50 gives
    // 0.5, 0.38 stays, and 1.00 gives 1. Fixed output always contains a dot, so the loop stops
    // there.
    static std::string n2(double v) {
        char buf[32];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
        std::string s(buf, end);
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
        return s;
    }
    // Writes each stop's offset and colour in the order given; callers list stops from 0 to 1.
    static std::string stopsText(const std::vector<Stop>& stops) {
        std::string s;
        for (const auto& st : stops) {
            s += "<stop offset=\"" + n(st.at) + "\" stop-color=\"" + css(st.color) + '"';
            if (st.opacity < 1) s += " stop-opacity=\"" + n(st.opacity) + '"';
            s += "/>";
        }
        return s;
    }
    // Maps each gradient's text to its url, for reuse.
    std::map<std::string, std::string> made_;
    // Counts the gradients made so far; the next id is one more.
    int ids_ = 0;
    // Records whether the shared shadow gradient is already in defs.
    bool shadowMade_ = false;
};

// What an ingredient brings to the picture: its colour, how much of it shows in a sauce or a
// soup, and how it looks as a garnish or lying on the table.
enum class Look {
    // Colours a blend but draws nothing: item() ignores it, and garnishes() leaves it out.
    None,
    Leaf,
    Sprig,
    Tomato,
    Citrus,
    Garlic,
    Berry,
    Chunk,
    Nut,
    Pea,
    Dust,
    Flake,
    Ring,
    Coin,
    Wheat,
    Egg,
    Bean,
    Ginger,
    Apple,
    Mushroom,
    Floret,
    Pepper,
    Seed
};

// word is matched as a substring of a lowercased ingredient line. body weighs the colour in
// blend(), where 0 adds nothing, and look decides what item() draws.
struct Ingredient {
    const char* word;
    uint32_t color;
    double body;  // weight in a blended sauce
    Look look;
};

// Longer names first: "red pepper flakes" is not a pepper, "coconut milk" not milk.
const Ingredient kIngredients[] = {
    {"pepper flakes", 0xc0392b, 0, Look::Dust},  {"chipotle", 0x8a3a1e, 0.4, Look::Dust},
    {"paprika", 0xb5432a, 0.4, Look::Dust},      {"red pepper", 0xd2382b, 3, Look::Pepper},
    {"bell pepper", 0xd2382b, 3, Look::Pepper},  {"cherry tomato", 0xd8412f, 2, Look::Tomato},
    {"tomato paste", 0xb8261c, 2, Look::None},   {"tomato", 0xcf3b27, 3, Look::Tomato},
    {"coconut milk", 0xf3ead7, 1.2, Look::None}, {"sour cream", 0xf7f3ea, 0.5, Look::None},
    {"black bean", 0x2b2220, 3, Look::Bean},     {"green tea", 0xd9c46a, 2, Look::None},
    {"soy sauce", 0x3b2418, 1, Look::None},      {"oyster sauce", 0x4a2c1d, 0.5, Look::None},
    {"red onion", 0x9b3e78, 0.3, Look::Ring},    {"sesame", 0xe8d2a0, 0, Look::Seed},
    {"chia", 0x3a3a3a, 0, Look::Seed},           {"basil", 0x3f8f3a, 0, Look::Leaf},
    {"spinach", 0x2f6b2a, 1, Look::Leaf},        {"mint", 0x4aa05a, 0, Look::Leaf},
    {"dill", 0x6e9a3a, 0, Look::Sprig},          {"parsley", 0x3d8a35, 0, Look::Sprig},
    {"thyme", 0x6b8a4a, 0, Look::Sprig},         {"oregano", 0x6b7f3a, 0, Look::Sprig},
    {"lemon", 0xf2d13a, 0.2, Look::Citrus},      {"lime", 0x9cc93b, 0, Look::Citrus},
    {"chocolate", 0x4a2c1d, 1, Look::Chunk},     {"berr", 0x4b3b8f, 0, Look::Berry},
    {"banana", 0xf1d46b, 2, Look::None},         {"flour", 0xe9d9b4, 1, Look::Wheat},
    {"oats", 0xd9c08e, 3, Look::None},           {"garlic", 0xefe6d2, 0.2, Look::Garlic},
    {"ginger", 0xd9b26b, 0.2, Look::Ginger},     {"chickpea", 0xd9b36c, 2, Look::Pea},
    {"turmeric", 0xe09a1a, 3, Look::None},       {"garam masala", 0x8a5a2b, 0.6, Look::None},
    {"cumin", 0x9a6a33, 0.4, Look::None},        {"shallot", 0xc89aa0, 0.3, Look::None},
    {"onion", 0xe9dcc0, 0.5, Look::None},        {"apple", 0xa8c545, 0, Look::Apple},
    {"fennel", 0xdfe8c0, 1, Look::None},         {"walnut", 0x9a6a3c, 0, Look::Nut},
    {"honey", 0xe0a526, 0.3, Look::None},        {"maple", 0xb86a1e, 0.2, Look::None},
    {"carrot", 0xe6781e, 2, Look::Coin},         {"potato", 0xe8c27a, 1.5, Look::None},
    {"chicken", 0xc98a3e, 2, Look::None},        {"beef", 0x6e3420, 2, Look::None},
    {"steak", 0x6e3420, 2, Look::None},          {"broccoli", 0x4c8c2e, 1, Look::Floret},
    {"salmon", 0xf08a5d, 2, Look::None},         {"egg", 0xf5b41a, 0.3, Look::Egg},
    {"porcini", 0x8d6e58, 0.5, Look::Mushroom},  {"mushroom", 0x8d6e58, 1, Look::Mushroom},
    {"rice", 0xf4efe2, 2, Look::None},           {"beet", 0x8e1c3b, 5, Look::None},
    {"yogurt", 0xf7f3ea, 1.5, Look::None},       {"buttermilk", 0xf6f1e6, 0.5, Look::None},
    {"cream", 0xf6efe0, 1, Look::None},          {"milk", 0xf6f1e6, 1, Look::None},
    {"avocado", 0x8fb84a, 0, Look::None},        {"feta", 0xf5eed6, 0.3, Look::Flake},
    {"parmesan", 0xf5eed6, 0.3, Look::Flake},    {"tahini", 0xd8b784, 1.5, Look::None},
    {"butter", 0xf3dd8a, 0.2, Look::None},       {"stock", 0xc9a25e, 0.5, Look::None},
    {"tortilla", 0xe9c77b, 0, Look::None},
};

// The cast keeps bytes above 127 from reaching tolower as negative values.
std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// True when any of the words occurs anywhere in text as a plain substring.
bool has(const std::string& text, std::initializer_list<const char*> words) {
    for (auto* w : words)
        if (text.find(w) != std::string::npos) return true;
    return false;
}

// The ingredients the picture knows, in the recipe's order, each once.
std::vector<const Ingredient*> paletteOf(const std::vector<std::string>& lines) {
    std::vector<const Ingredient*> out;
    for (const auto& raw : lines) {
        auto line = lower(raw);
        // A line ending in a colon, such as "For the dressing:", names a section and is skipped.
        if (!line.empty() && line.back() == ':') continue;  // a section heading
        for (const auto& ing : kIngredients) {
            // Only the first table entry found in a line counts, which is why the table's order
            // matters. "1 tsp red pepper flakes" stops at "pepper flakes" before "red pepper" is
            // tried.
            if (line.find(ing.word) == std::string::npos) continue;
            // Entries are compared by address, so an ingredient named in several lines is added
            // once, at its first position.
            if (std::find(out.begin(), out.end(), &ing) == out.end()) out.push_back(&ing);
            break;
        }
    }
    return out;
}

// Averages the palette's colours weighted by body: tomato (3) with cream (1) gives three parts
// tomato to one part cream in each channel. A palette whose weights sum to zero, including an
// empty one, gives fallback.
Rgb blend(const std::vector<const Ingredient*>& palette, Rgb fallback) {
    double total = 0;
    Rgb sum;
    for (auto* i : palette) {
        auto c = hex(i->color);
        sum = {sum.r + c.r * i->body, sum.g + c.g * i->body, sum.b + c.b * i->body};
        total += i->body;
    }
    if (total == 0) return fallback;
    return {sum.r / total, sum.g / total, sum.b / total};
}

enum class Kind {
    Plate,
    Pasta,
    Curry,
    Soup,
    Salad,
    Stack,
    Jar,
    Loaf,
    Boule,
    Drink,
    Dip,
    Tray,
    Cookies,
    Tacos,
    Skillet,
    StirFry,
    Fillet,
    Roast,
    Risotto
};

// The first matching test wins, so the order decides. "Pancakes" hits the stack test before "cake"
// can make it a loaf, and "Sourdough Bread" becomes a boule before "bread" is tried. "Lemon
// Drizzle Cake" becomes Loaf and "Overnight Oats" Jar. A title that matches nothing, such as
// "Garlic Butter Green Beans", becomes Plate.
Kind kindOf(const Dish& dish) {
    auto t = lower(dish.title);
    std::string tags;
    // The tags are joined with leading spaces and are only tested for "drink".
    for (const auto& tag : dish.tags) tags += ' ' + lower(tag);
    // The leading space in " tea" lets "Green Tea" match while "Steak", which contains "tea", does
    // not.
    if (has(tags, {"drink"}) || has(t, {"lemonade", " tea", "smoothie", "juice", "cocktail"})) return Kind::Drink;
    if (has(t, {"pancake", "waffle", "crepe"})) return Kind::Stack;
    if (has(t, {"cookie", "biscuit", "brownie"})) return Kind::Cookies;
    if (has(t, {"sourdough", "boule", "focaccia", "rye"})) return Kind::Boule;
    if (has(t, {"bread", "cake", "loaf"})) return Kind::Loaf;
    if (has(t, {"taco", "burrito", "quesadilla"})) return Kind::Tacos;
    if (has(t, {"shakshuka", "frittata", "skillet"})) return Kind::Skillet;
    if (has(t, {"sheet pan", "traybake", "tray bake"})) return Kind::Tray;
    if (has(t, {"soup", "borscht", "chowder", "bisque"})) return Kind::Soup;
    if (has(t, {"curry", "stew", "chili", "dal"})) return Kind::Curry;
    if (has(t, {"risotto", "porridge"})) return Kind::Risotto;
    if (has(t, {"stir-fry", "stir fry", "noodle", "wok"})) return Kind::StirFry;
    if (has(t, {"salad", "slaw"})) return Kind::Salad;
    if (has(t, {"oats", "parfait", "granola", "pickle", "jam"})) return Kind::Jar;
    if (has(t, {"hummus", "dip", "sauce", "dressing", "pesto", "salsa"})) return Kind::Dip;
    if (has(t, {"pasta", "spaghetti", "linguine", "penne", "noodles"})) return Kind::Pasta;
    if (has(t, {"salmon", "fish", "cod", "trout"})) return Kind::Fillet;
    if (has(t, {"roast", "carrot", "vegetable"})) return Kind::Roast;
    return Kind::Plate;
}

// Holds everything one picture needs: the canvas, the single random sequence every step draws
// from, the ingredients found, the dish kind and where the dish sits.
struct Scene {
    Canvas c;
    Rng rng;
    std::vector<const Ingredient*> palette;
    Kind kind = Kind::Plate;
    // Placeholders; dishPicture sets the dish's position and radius before any drawing.
    double cx = 600, cy = 400, radius = 300;  // where the dish sits

    bool hasLook(Look l) const {
        return std::any_of(palette.begin(), palette.end(), [&](auto* i) { return i->look == l; });
    }
    // Compares table words exactly, so hasWord("tomato") is false when only the "cherry tomato"
    // entry matched.
    bool hasWord(const char* w) const {
        return std::any_of(palette.begin(), palette.end(), [&](auto* i) { return std::string_view(i->word) == w; });
    }
    // Returns the colour of the named table entry if it is in the palette, otherwise fallback.
    Rgb colorOf(const char* w, uint32_t fallback) const {
        for (auto* i : palette)
            if (std::string_view(i->word) == w) return hex(i->color);
        return hex(fallback);
    }
    // A point inside a circle, spread evenly over its area.
    std::pair<double, double> inside(double x, double y, double r) {
        // Taking the square root of the uniform draw spreads points evenly over the area; using
        // the draw directly would crowd them towards the centre.
        double a = rng.range(0, 2 * kPi), d = r * std::sqrt(rng.unit());
        return {x + d * std::cos(a), y + d * std::sin(a)};
    }
};

// A closed, smoothly wobbling outline around an ellipse: dough, eggs, dollops, meat.
Path blob(Rng& rng, double x, double y, double rx, double ry, double wobble, int points = 9, double degrees = 0) {
    std::vector<std::pair<double, double>> p;
    double turn = degrees * kPi / 180;
    for (int i = 0; i < points; ++i) {
        double a = 2 * kPi * i / points;
        // Each point's distance is jittered by up to plus or minus wobble of the radius, so a
        // wobble of 0.15 lets it range from 85% to 115%.
        double k = 1 + rng.range(-wobble, wobble);
        double px = rx * k * std::cos(a), py = ry * k * std::sin(a);
        // The point is then turned by degrees about (x, y).
        p.push_back({x + px * std::cos(turn) - py * std::sin(turn), y + px * std::sin(turn) + py * std::cos(turn)});
    }
    // Returns the midpoint between point i and the next one, wrapping from the last back to the
    // first.
    auto mid = [&](int i) {
        auto& a = p[size_t(i) % p.size()];
        auto& b = p[size_t(i + 1) % p.size()];
        return std::pair{(a.first + b.first) / 2, (a.second + b.second) / 2};
    };
    Path path;
    // Starts at the midpoint between the last and first points. Each point then serves as the
    // control of a quadratic curve to the next midpoint, giving a smooth closed outline that
    // passes near the points, not through them.
    auto start = mid(points - 1);
    path.M(start.first, start.second);
    for (int i = 0; i < points; ++i) {
        auto m = mid(i);
        path.Q(p[size_t(i)].first, p[size_t(i)].second, m.first, m.second);
    }
    return path.Z();
}

// ---- Small things: garnishes on the food and ingredients lying on the table ----

void leaf(Scene& s, double x, double y, double len, double degrees, Rgb color) {
    auto& c = s.c;
    // The leaf is drawn about the origin inside place(), running from (0, -len) to (0, len) and
    // turned by degrees.
    c.place(x, y, degrees);
    auto fill = c.linear({{0, lighter(color, 0.25)}, {1, darker(color, 0.2)}}, 0, 0, 1, 1);
    c.path(Path()
               .M(0, -len)
               .C(len * 0.62, -len * 0.55, len * 0.5, len * 0.55, 0, len)
               .C(-len * 0.5, len * 0.55, -len * 0.62, -len * 0.55, 0, -len),
           fill);
    // The vein runs a little past the lower tip, and its width never drops below 1.5.
    c.line(Path().M(0, -len * 0.8).Q(len * 0.06, 0, 0, len * 1.12), lighter(color, 0.35), std::max(1.5, len * 0.06),
           0.8);
    c.end();
}

void sprig(Scene& s, double x, double y, double len, double degrees, Rgb color) {
    auto& c = s.c;
    c.place(x, y, degrees);
    // A random bend of up to a fifth of the length curves the stem, and the leaves follow the same
    // bend through lx.
    double bend = s.rng.range(-0.2, 0.2) * len;
    c.line(Path().M(0, len / 2).Q(bend, 0, 0, -len / 2), darker(color, 0.15), std::max(2.0, len * 0.04));
    Path leaves;
    for (int i = 0; i < 7; ++i) {
        double t = i / 7.0;
        // t steps from 0 towards 1 along the stem. lx tracks the stem's curve, since 2t(1 - t) is
        // largest at the middle.
        double ly = len / 2 - t * len, lx = bend * 2 * t * (1 - t);
        // Leaves alternate sides, one to the left and the next to the right.
        double side = i % 2 ? 1 : -1;
        leaves.M(lx + side * len * 0.03, ly).L(lx + side * len * 0.14, ly - len * 0.07);
    }
    c.line(leaves, color, std::max(2.0, len * 0.065));
    c.end();
}

void tomato(Scene& s, double x, double y, double r, bool halved) {
    auto& c = s.c;
    Rgb red = s.colorOf("tomato", 0xcf3b27);
    // hasWord matches table words exactly, so a palette with cherry tomatoes has to be asked for
    // by that entry's own name.
    if (s.hasWord("cherry tomato")) red = s.colorOf("cherry tomato", 0xd8412f);
    c.circle(x, y, r, c.radial({{0, lighter(red, 0.3)}, {0.7, red}, {1, darker(red, 0.3)}}, 0.38, 0.35));
    // A halved tomato shows paler flesh and three seeds; a whole one shows a highlight and a
    // five-line star on top.
    if (halved) {
        c.circle(x, y, r * 0.78, css(lighter(red, 0.12)));
        for (int i = 0; i < 3; ++i) {
            double a = 2 * kPi * i / 3 + 0.4;
            c.circle(x + r * 0.4 * std::cos(a), y + r * 0.4 * std::sin(a), r * 0.2, css(hex(0xe9b04a)), opacity(0.85));
        }
        c.circle(x, y, r * 0.16, css(lighter(red, 0.35)));
    } else {
        c.ellipse(x - r * 0.35, y - r * 0.38, r * 0.22, r * 0.12, -35, "#fff", opacity(0.55));
        Path star;
        for (int i = 0; i < 5; ++i) {
            double a = 2 * kPi * i / 5 - kPi / 2;
            star.M(x, y).L(x + r * 0.42 * std::cos(a), y + r * 0.42 * std::sin(a));
        }
        c.line(star, hex(0x4f7a2a), std::max(2.0, r * 0.12));
    }
}

void citrus(Scene& s, double x, double y, double r, Rgb color, double o = 1) {
    auto& c = s.c;
    // For o below 1, the whole slice is wrapped in one translucent group, which is closed at the
    // end.
    if (o < 1) c.group(opacity(o));
    Rgb pith = lighter(color, 0.78);
    c.circle(x, y, r, css(darker(color, 0.08)));
    c.circle(x, y, r * 0.9, css(pith));
    c.circle(x, y, r * 0.82, c.radial({{0, lighter(color, 0.45)}, {1, lighter(color, 0.12)}}));
    Path seg;
    const int segments = 9;
    // Nine lines from near the centre to the flesh's edge mark the segments.
    for (int i = 0; i < segments; ++i) {
        double a = 2 * kPi * i / segments + 0.2;
        seg.M(x + r * 0.12 * std::cos(a), y + r * 0.12 * std::sin(a))
            .L(x + r * 0.82 * std::cos(a), y + r * 0.82 * std::sin(a));
    }
    c.line(seg, pith, std::max(1.5, r * 0.07));
    c.circle(x, y, r * 0.12, css(pith));
    if (o < 1) c.end();
}

// A wedge seen from above: rind along the outside, fruit inside.
void wedge(Scene& s, double x, double y, double r, double degrees, Rgb color) {
    auto& c = s.c;
    c.place(x, y, degrees);
    // A half-ellipse closed along its diameter; the smaller one drawn next inside it is the fruit.
    c.path(Path().M(-r, 0).A(r, r * 0.62, false, true, r, 0).Z(), css(darker(color, 0.1)));
    c.path(Path().M(-r * 0.9, -r * 0.04).A(r * 0.9, r * 0.5, false, true, r * 0.9, -r * 0.04).Z(),
           c.linear({{0, lighter(color, 0.5)}, {1, lighter(color, 0.15)}}, 0, 0, 0, 1));
    c.end();
}

void garlic(Scene& s, double x, double y, double len, double degrees) {
    auto& c = s.c;
    c.place(x, y, degrees);
    c.path(Path()
               .M(0, -len)
               .Q(len * 0.7, -len * 0.1, len * 0.42, len * 0.62)
               .Q(0, len * 0.9, -len * 0.42, len * 0.62)
               .Q(-len * 0.7, -len * 0.1, 0, -len)
               .Z(),
           c.linear({{0, hex(0xfbf7ee)}, {1, hex(0xe2d3ba)}}, 0, 0, 1, 1), stroke(hex(0xcdbb9c), 1.5));
    c.line(Path().M(len * 0.1, -len * 0.7).Q(len * 0.3, 0, len * 0.12, len * 0.6), hex(0xc4a7a4), 2, 0.7);
    c.end();
}

void berry(Scene& s, double x, double y, double r, bool rasp) {
    auto& c = s.c;
    // With rasp set, seven circles are drawn: the first at the centre and six around it,
    // alternating two shades. Otherwise it draws one shaded ball with a five-line crown.
    if (rasp) {
        Rgb red = hex(0xc8283f);
        for (int i = 0; i < 7; ++i) {
            double a = 2 * kPi * i / 7;
            double px = i ? x + r * 0.5 * std::cos(a) : x, py = i ? y + r * 0.5 * std::sin(a) : y;
            c.circle(px, py, r * 0.42, css(i % 2 ? red : lighter(red, 0.12)), stroke(darker(red, 0.3), 1));
        }
        return;
    }
    Rgb blue = hex(0x3d3a78);
    c.circle(x, y, r, c.radial({{0, hex(0x8b8fc4)}, {0.55, blue}, {1, darker(blue, 0.35)}}, 0.35, 0.32));
    Path crown;
    for (int i = 0; i < 5; ++i) {
        double a = 2 * kPi * i / 5;
        crown.M(x, y).L(x + r * 0.28 * std::cos(a), y + r * 0.28 * std::sin(a));
    }
    c.line(crown, hex(0x211e40), std::max(1.5, r * 0.09));
}

void chunk(Scene& s, double x, double y, double size, Rgb color) {
    auto& c = s.c;
    Path p;
    // Four or five corners, each at a random distance, so no two chunks match.
    int corners = 4 + s.rng.below(2);
    double turn = s.rng.range(0, kPi);
    for (int i = 0; i < corners; ++i) {
        double a = turn + 2 * kPi * i / corners;
        double r = size * s.rng.range(0.75, 1.1);
        if (i == 0)
            p.M(x + r * std::cos(a), y + r * std::sin(a));
        else
            p.L(x + r * std::cos(a), y + r * std::sin(a));
    }
    c.path(p.Z(), css(color), stroke(lighter(color, 0.2), std::max(1.0, size * 0.12)));
}

void nut(Scene& s, double x, double y, double r) {
    auto& c = s.c;
    Rgb brown = hex(0x9a6a3c);
    // An irregular oval at a random angle with a ridge curving across its middle.
    c.path(blob(s.rng, x, y, r, r * 0.72, 0.14, 8, s.rng.range(0, 180)),
           c.radial({{0, lighter(brown, 0.25)}, {1, darker(brown, 0.2)}}, 0.4, 0.4));
    c.line(Path().M(x - r * 0.6, y).Q(x - r * 0.2, y - r * 0.4, x, y).Q(x + r * 0.2, y + r * 0.4, x + r * 0.6, y),
           darker(brown, 0.35), std::max(1.5, r * 0.1), 0.7);
}

void pea(Scene& s, double x, double y, double r) {
    auto& c = s.c;
    Rgb col = s.colorOf("chickpea", 0xd9b36c);
    c.circle(x, y, r, c.radial({{0, lighter(col, 0.3)}, {0.8, col}, {1, darker(col, 0.2)}}, 0.4, 0.38));
    // A short stroke runs from near the centre at a random angle.
    double a = s.rng.range(0, 2 * kPi);
    c.line(Path()
               .M(x + r * 0.2 * std::cos(a), y + r * 0.2 * std::sin(a))
               .L(x + r * 0.85 * std::cos(a), y + r * 0.85 * std::sin(a)),
           darker(col, 0.3), std::max(1.0, r * 0.12), 0.6);
}

// Specks as one path of round-capped stubs: a dot each, at a fraction of a circle's bytes. (Qt
// draws nothing for a stub of length 0, hence the tenth of a pixel.)
void dust(Scene& s, double x, double y, double spread, int count, Rgb color, double size, double o = 0.85) {
    Path specks;
    for (int i = 0; i < count; ++i) {
        auto [px, py] = s.inside(x, y, spread);
        // Each speck is a stub a tenth of a pixel long, which the round caps turn into a dot of
        // the stroke's width, so size is the dot's radius.
        specks.M(px, py).L(px + 0.1, py);
    }
    s.c.line(specks, color, size * 2, o);
}

// Short strokes scattered at random angles, for grains, flakes and crumbs drawn as one path.
Path bits(Scene& s, double x, double y, double spread, int count, double len) {
    Path p;
    for (int i = 0; i < count; ++i) {
        auto [px, py] = s.inside(x, y, spread);
        // Each stroke is centred on a random point, at a random angle, and is 70% to 130% of len
        // long.
        double a = s.rng.range(0, kPi), l = len * s.rng.range(0.7, 1.3) / 2;
        p.M(px - l * std::cos(a), py - l * std::sin(a)).L(px + l * std::cos(a), py + l * std::sin(a));
    }
    return p;
}

// Cheese: small rectangles (butt caps) with a darker edge.
void flakes(Scene& s, double x, double y, double spread, int count, Rgb color, double size) {
    auto p = bits(s, x, y, spread, count, size * 1.1);
    // Overrides svg()'s round caps so the strokes end square.
    const std::string butt = " stroke-linecap=\"butt\"";
    // A wider dark stroke under a narrower light one leaves a one-pixel edge on each side.
    s.c.path(p, "none", stroke(darker(color, 0.2), size * 0.6 + 2) + butt);
    s.c.path(p, "none", stroke(color, size * 0.6) + butt);
}

void onionRing(Scene& s, double x, double y, double r, Rgb color) {
    auto& c = s.c;
    // Both rings share one random rotation so they stay concentric.
    double rot = s.rng.range(0, 180);
    c.ellipse(x, y, r, r * 0.78, rot, "none", stroke(color, std::max(2.0, r * 0.16)) + opacity(0.9));
    c.ellipse(x, y, r * 0.8, r * 0.6, rot, "none", stroke(lighter(color, 0.6), std::max(1.0, r * 0.08)));
}

void coin(Scene& s, double x, double y, double r, Rgb color) {
    auto& c = s.c;
    c.circle(x, y, r, css(darker(color, 0.1)));
    c.circle(x, y, r * 0.85, c.radial({{0, lighter(color, 0.35)}, {1, color}}));
    c.circle(x, y, r * 0.4, "none", stroke(lighter(color, 0.4), std::max(1.0, r * 0.08)));
}

void wheat(Scene& s, double x, double y, double len, double degrees) {
    auto& c = s.c;
    Rgb gold = hex(0xd6b36a);
    c.place(x, y, degrees);
    c.line(Path().M(0, len * 0.9).Q(len * 0.08, 0, 0, -len * 0.2), darker(gold, 0.1), std::max(2.0, len * 0.03));
    Path grains;
    // Six pairs of grains up the stem, one on each side.
    for (int i = 0; i < 6; ++i) {
        double py = -len * 0.12 - i * len * 0.12;
        for (int side : {-1, 1}) grains.M(side * len * 0.03, py).L(side * len * 0.08, py - len * 0.09);
    }
    // The same grains are drawn twice, wide and dark under narrow and light, which outlines each
    // grain.
    c.line(grains, darker(gold, 0.25), len * 0.085);
    c.line(grains, lighter(gold, 0.1), len * 0.06);
    c.end();
}

void egg(Scene& s, double x, double y, double r, double degrees) {
    auto& c = s.c;
    // One of two shell colours, chosen at even odds.
    Rgb shell = s.rng.chance(0.5) ? hex(0xe8cfa8) : hex(0xf4ede2);
    c.ellipse(x + r * 0.15, y + r * 0.2, r * 1.05, r * 0.85, degrees, c.shadow());
    c.ellipse(x, y, r, r * 0.78, degrees,
              c.radial({{0, lighter(shell, 0.5)}, {0.7, shell}, {1, darker(shell, 0.15)}}, 0.35, 0.35));
}

void bean(Scene& s, double x, double y, double r) {
    auto& c = s.c;
    // A flat oval at a random angle with a faint highlight.
    c.ellipse(x, y, r, r * 0.62, s.rng.range(0, 180), css(hex(0x2b2220)));
    c.circle(x - r * 0.3, y - r * 0.2, r * 0.18, "#fff", opacity(0.35));
}

void ginger(Scene& s, double x, double y, double r) {
    auto& c = s.c;
    Rgb tan = hex(0xd9b26b);
    // A long, lumpy outline with two short lines across it.
    c.path(blob(s.rng, x, y, r * 1.5, r * 0.7, 0.3, 10, s.rng.range(-30, 30)),
           c.radial({{0, lighter(tan, 0.3)}, {1, darker(tan, 0.15)}}), stroke(darker(tan, 0.3), 1.5));
    c.line(Path().M(x - r * 0.6, y - r * 0.4).L(x - r * 0.4, y + r * 0.4), darker(tan, 0.3), 1.5, 0.6);
    c.line(Path().M(x + r * 0.4, y - r * 0.4).L(x + r * 0.5, y + r * 0.4), darker(tan, 0.3), 1.5, 0.6);
}

void apple(Scene& s, double x, double y, double r) {
    auto& c = s.c;
    // The skin colour is picked at even odds, and the leaf comes from leaf().
    Rgb skin = s.rng.chance(0.5) ? hex(0xb8cf4a) : hex(0xc0392b);
    c.circle(x + r * 0.15, y + r * 0.2, r * 1.1, c.shadow());
    c.circle(x, y, r, c.radial({{0, lighter(skin, 0.35)}, {0.75, skin}, {1, darker(skin, 0.25)}}, 0.38, 0.36));
    c.circle(x, y, r * 0.16, css(darker(skin, 0.3)), opacity(0.5));
    c.line(Path().M(x, y).L(x + r * 0.22, y - r * 0.3), hex(0x5b3a1e), std::max(2.0, r * 0.08));
    leaf(s, x + r * 0.42, y - r * 0.36, r * 0.3, 60, hex(0x5c8f32));
}

// A slice through cap and stem, or (whole) a cap seen from above.
void mushroom(Scene& s, double x, double y, double size, double degrees, bool whole = false) {
    auto& c = s.c;
    Rgb cap = s.colorOf("mushroom", 0x8d6e58);
    // The whole form draws only a shadow and a shaded cap, then returns before any place(), so it
    // opens no group.
    if (whole) {
        c.circle(x + size * 0.12, y + size * 0.16, size * 1.08, c.shadow());
        c.circle(x, y, size, c.radial({{0, lighter(cap, 0.35)}, {0.75, cap}, {1, darker(cap, 0.3)}}, 0.4, 0.38));
        return;
    }
    c.place(x, y, degrees);
    // The slice's outline: a rounded cap down to its base line, then a narrower stem below it.
    c.path(Path()
               .M(-size, size * 0.05)
               .C(-size, -size * 0.95, size, -size * 0.95, size, size * 0.05)
               .L(size * 0.32, size * 0.05)
               .L(size * 0.36, size * 0.85)
               .L(-size * 0.36, size * 0.85)
               .L(-size * 0.32, size * 0.05)
               .Z(),
           css(hex(0xcdb392)), stroke(darker(cap, 0.25), std::max(2.0, size * 0.16)));
    c.line(Path().M(-size * 0.75, 0).Q(0, -size * 0.45, size * 0.75, 0), darker(cap, 0.05), std::max(1.0, size * 0.07),
           0.6);
    c.end();
}

void floret(Scene& s, double x, double y, double r) {
    auto& c = s.c;
    Rgb green = s.colorOf("broccoli", 0x4c8c2e);
    // The stem points in a random direction, and six overlapping circles near the base form the
    // head.
    double a = s.rng.range(0, 2 * kPi);
    c.line(Path().M(x, y).L(x + r * 1.1 * std::cos(a), y + r * 1.1 * std::sin(a)), lighter(green, 0.35), r * 0.45);
    for (int i = 0; i < 6; ++i) {
        auto [px, py] = s.inside(x, y, r * 0.55);
        c.circle(px, py, r * s.rng.range(0.38, 0.5),
                 c.radial({{0, lighter(green, 0.2)}, {1, darker(green, 0.25)}}, 0.4, 0.4));
    }
}

void pepperStrip(Scene& s, double x, double y, double len, double degrees) {
    auto& c = s.c;
    Rgb red = s.colorOf("red pepper", 0xd2382b);
    c.place(x, y, degrees);
    // A curved band in the pepper's colour with a thin lighter stroke along it.
    c.line(Path().M(-len / 2, 0).Q(0, -len * 0.3, len / 2, 0), red, len * 0.22);
    c.line(Path().M(-len * 0.4, -len * 0.06).Q(0, -len * 0.3, len * 0.4, -len * 0.06), lighter(red, 0.4), len * 0.05,
           0.7);
    c.end();
}

// One item that shows the ingredient, wherever it is put (on the food or on the table).
void item(Scene& s, const Ingredient& ing, double x, double y, double size) {
    Rgb color = hex(ing.color);
    // A turn is drawn for every item, even those whose look does not use it, so each item consumes
    // the same first number from the sequence.
    double turn = s.rng.range(0, 360);
    // Each look scales size by its own factor, so one size gives items of similar weight: a leaf
    // of length size, a sprig 2.2 times as long, a bean of radius 0.3 times size.
    switch (ing.look) {
        case Look::Leaf: leaf(s, x, y, size, turn, color); break;
        case Look::Sprig: sprig(s, x, y, size * 2.2, turn, color); break;
        case Look::Tomato: tomato(s, x, y, size * 0.7, s.rng.chance(0.4)); break;
        case Look::Citrus:
            if (s.rng.chance(0.5))
                citrus(s, x, y, size * 0.9, color);
            else
                wedge(s, x, y, size, turn, color);
            break;
        case Look::Garlic: garlic(s, x, y, size * 0.6, turn); break;
        case Look::Berry: berry(s, x, y, size * 0.4, s.rng.chance(0.35)); break;
        case Look::Chunk: chunk(s, x, y, size * 0.35, color); break;
        case Look::Nut: nut(s, x, y, size * 0.55); break;
        case Look::Pea: pea(s, x, y, size * 0.35); break;
        // Dust and Seed each draw a whole cluster of specks from a single call.
        case Look::Dust: dust(s, x, y, size, 14, color, 2.5); break;
        case Look::Seed: dust(s, x, y, size * 0.8, 12, color, 2); break;
        case Look::Flake: flakes(s, x, y, size * 0.8, 7, color, 10); break;
        case Look::Ring: onionRing(s, x, y, size * 0.6, color); break;
        case Look::Coin: coin(s, x, y, size * 0.5, color); break;
        case Look::Wheat: wheat(s, x, y, size * 2.4, turn); break;
        case Look::Egg: egg(s, x, y, size * 0.75, turn); break;
        case Look::Bean: bean(s, x, y, size * 0.3); break;
        case Look::Ginger: ginger(s, x, y, size * 0.5); break;
        case Look::Apple: apple(s, x, y, size * 0.9); break;
        case Look::Mushroom: mushroom(s, x, y, size * 0.5, turn, true); break;
        case Look::Floret: floret(s, x, y, size * 0.6); break;
        case Look::Pepper: pepperStrip(s, x, y, size * 1.2, turn); break;
        case Look::None: break;
    }
}

// Returns the palette's entries that item() can draw, in palette order.
std::vector<const Ingredient*> garnishes(const Scene& s) {
    std::vector<const Ingredient*> out;
    for (auto* i : s.palette)
        if (i->look != Look::None) out.push_back(i);
    return out;
}

// Toppings scattered over round food: a few of the ingredients that have a look of their own.
void toppings(Scene& s, double x, double y, double r, int count, double size, std::initializer_list<Look> skip = {}) {
    std::vector<const Ingredient*> choices;
    for (auto* i : garnishes(s))
        if (std::find(skip.begin(), skip.end(), i->look) == skip.end()) choices.push_back(i);
    if (choices.empty()) return;
    for (int k = 0; k < count; ++k) {
        // Items cycle through the choices: with two choices and a count of 5 they go first,
        // second, first, second, first.
        const auto* ing = choices[size_t(k) % choices.size()];
        // The position is drawn before the checks below, so a skipped item still advances the
        // random sequence.
        auto [px, py] = s.inside(x, y, r);
        double sz = size;
        // Specks and crumbs come as a cluster already: one is enough.
        bool cluster = ing->look == Look::Dust || ing->look == Look::Seed || ing->look == Look::Flake;
        // A cluster or a large item is drawn on the first pass through the choices only. With
        // basil and paprika and a count of 5, paprika is drawn at k = 1 but skipped at k = 3,
        // while basil is drawn three times.
        if (cluster && k >= int(choices.size())) continue;
        if (ing->look == Look::Citrus || ing->look == Look::Egg || ing->look == Look::Apple) {
            if (k >= int(choices.size())) continue;  // one big thing of a kind is plenty
            // A large item that is drawn comes out at 1.2 times the size.
            sz = size * 1.2;
        }
        item(s, *ing, px, py, sz);
    }
}

// ---- The table ----

void vignette(Scene& s) {
    // Drawn last, over everything. It is transparent out to 55% of a radius of 0.72 of the
    // picture, then darkens towards 0.38 opacity at that radius.
    s.c.rect(0, 0, kWidth, kHeight, 0,
             s.c.radial({{0.55, hex(0x000000), 0}, {1, hex(0x000000), 0.38}}, 0.5, 0.5, 0.72));
}

void woodTable(Scene& s) {
    auto& c = s.c;
    const uint32_t woods[] = {0xa9774a, 0x8a5a36, 0xc49a6c, 0x6e4a33};
    Rgb wood = hex(woods[s.rng.below(4)]);
    // Five planks of 160 pixels fill the 800-pixel height.
    double plank = 800.0 / 5;
    for (int i = 0; i < 5; ++i) {
        // Each plank's tone falls somewhere between the wood and a lighter or darker version of
        // it.
        Rgb tone = mix(wood, s.rng.chance(0.5) ? lighter(wood, 0.2) : darker(wood, 0.15), s.rng.unit());
        c.rect(0, i * plank, kWidth, plank, 0,
               c.linear({{0, lighter(tone, 0.06)}, {1, darker(tone, 0.06)}}, 0, 0, 1, 0));
        for (int g = 0; g < 3; ++g) {
            // Three grain lines per plank, kept 18 pixels from its edges. They start and end just
            // outside the picture so no end shows.
            double y = i * plank + s.rng.range(18, plank - 18);
            Path grain;
            grain.M(-10, y).C(300, y + s.rng.range(-14, 14), 800, y + s.rng.range(-14, 14), 1210,
                              y + s.rng.range(-8, 8));
            c.line(grain, darker(tone, 0.4), s.rng.range(1.5, 3.5), 0.22);
        }
        // About one plank in three gets a knot somewhere along it.
        if (s.rng.chance(0.35)) {
            double kx = s.rng.range(100, 1100), ky = i * plank + plank / 2;
            c.ellipse(kx, ky, 26, 10, 0, css(darker(tone, 0.2)), stroke(darker(tone, 0.4), 2, 0.5) + opacity(0.6));
        }
        // A dark seam marks each boundary between planks, with none above the first.
        if (i) c.rect(0, i * plank - 2, kWidth, 4, 0, css(darker(wood, 0.6)), opacity(0.55));
    }
}

void clothTable(Scene& s) {
    auto& c = s.c;
    const uint32_t cloths[] = {0xf1ebe0, 0xe4ecef, 0xeee4d8, 0xe6ecdf};
    const uint32_t checks[] = {0xb3413c, 0x3d5f8c, 0x6f8f5a, 0xc48a3a};
    // pick only sets the cloth colour; the stripe colour is an independent draw.
    int pick = s.rng.below(4);
    c.rect(0, 0, kWidth, kHeight, 0, css(hex(cloths[pick])));
    Rgb check = hex(checks[s.rng.below(4)]);
    c.group(attr("fill", css(check)) + opacity(0.16));
    // Stripes 50 pixels wide every 100 pixels, offset by 25, first down and then across. They have
    // no fill of their own and take the group's colour and opacity.
    for (int x = 0; x < 1200; x += 100)
        c.body += "<rect x=\"" + std::to_string(x + 25) + "\" y=\"0\" width=\"50\" height=\"800\"/>";
    for (int y = 0; y < 800; y += 100)
        c.body += "<rect x=\"0\" y=\"" + std::to_string(y + 25) + "\" width=\"1200\" height=\"50\"/>";
    c.end();
    // A soft fold across the cloth.
    c.rect(0, s.rng.range(200, 600), kWidth, 3, 0, "#fff", opacity(0.5));
}

void slateTable(Scene& s) {
    auto& c = s.c;
    Rgb slate = s.rng.chance(0.5) ? hex(0x3d4348) : hex(0x463f3a);
    c.rect(0, 0, kWidth, kHeight, 0, c.radial({{0, lighter(slate, 0.12)}, {1, darker(slate, 0.2)}}, 0.45, 0.4, 0.8));
    for (int i = 0; i < 7; ++i) {
        // Seven faint streaks at random heights, each reaching past both sides of the picture.
        double y = s.rng.range(0, 800);
        c.line(Path().M(-10, y).C(400, y + s.rng.range(-60, 60), 800, y + s.rng.range(-60, 60), 1210,
                                  y + s.rng.range(-40, 40)),
               lighter(slate, 0.2), s.rng.range(1, 3), 0.2);
    }
}

void marbleTable(Scene& s) {
    auto& c = s.c;
    c.rect(0, 0, kWidth, kHeight, 0, c.linear({{0, hex(0xf3f0eb)}, {1, hex(0xe2ddd5)}}, 0, 0, 1, 1));
    for (int i = 0; i < 6; ++i) {
        // Veins start up to 200 pixels outside the top-left and take four steps right and down, so
        // they cross the surface diagonally.
        double x = s.rng.range(-200, 1000), y = s.rng.range(-100, 700);
        Path vein;
        vein.M(x, y);
        for (int k = 0; k < 4; ++k) {
            x += s.rng.range(80, 200);
            y += s.rng.range(20, 120);
            vein.Q(x - s.rng.range(20, 80), y - s.rng.range(-60, 60), x, y);
        }
        c.line(vein, hex(0xa9a39a), s.rng.range(1, 4), s.rng.range(0.2, 0.45));
    }
}

enum class Table { Wood, Cloth, Slate, Marble };

// Picks one surface, at equal odds, from those listed for the dish's kind.
void table(Scene& s) {
    std::vector<Table> fits;
    switch (s.kind) {
        case Kind::Drink: fits = {Table::Marble, Table::Cloth, Table::Wood}; break;
        case Kind::Loaf:
        case Kind::Boule:
        case Kind::Cookies: fits = {Table::Cloth, Table::Marble, Table::Slate}; break;  // the board is wood
        case Kind::Stack:
        case Kind::Jar: fits = {Table::Cloth, Table::Wood, Table::Marble}; break;
        default: fits = {Table::Wood, Table::Cloth, Table::Slate, Table::Marble};
    }
    switch (fits[size_t(s.rng.below(int(fits.size())))]) {
        case Table::Wood: woodTable(s); break;
        case Table::Cloth: clothTable(s); break;
        case Table::Slate: slateTable(s); break;
        case Table::Marble: marbleTable(s); break;
    }
}

// ---- Vessels ----

Rgb plateColor(Scene& s, Rgb food) {
    const uint32_t light[] = {0xf6f4f0, 0xf0e8d8, 0xe3e9ec, 0xdde4d3};
    const uint32_t dark[] = {0x3a3c40, 0x2f4a5c, 0xb86a4b};
    // Food brighter than 0.7 gets a dark plate, and otherwise one time in five still does.
    // chance() is drawn only when the food is not that bright, so the order of this test affects
    // the rest of the sequence.
    if (luma(food) > 0.7 || s.rng.chance(0.2)) return hex(dark[s.rng.below(3)]);
    return hex(light[s.rng.below(4)]);
}

// Layers from the bottom: a soft shadow, the shaded rim, a light ring near its edge, the darker
// well, a light ring at the well's edge, and a glint along the rim between 3.5 and 4.3 radians, on
// the upper left.
void plate(Scene& s, double x, double y, double r, Rgb base) {
    auto& c = s.c;
    c.circle(x + r * 0.06, y + r * 0.08, r * 1.1, c.shadow());
    c.circle(x, y, r, c.radial({{0, lighter(base, 0.25)}, {0.75, base}, {1, darker(base, 0.14)}}, 0.4, 0.38));
    c.circle(x, y, r * 0.96, "none", stroke(lighter(base, 0.5), 3, 0.5));
    c.circle(x, y, r * 0.7, c.radial({{0, base}, {0.85, darker(base, 0.05)}, {1, darker(base, 0.13)}}, 0.45, 0.45));
    c.circle(x, y, r * 0.71, "none", stroke(lighter(base, 0.6), 2, 0.6));
    c.line(Path()
               .M(x + r * 0.85 * std::cos(3.5), y + r * 0.85 * std::sin(3.5))
               .A(r * 0.85, r * 0.85, false, true, x + r * 0.85 * std::cos(4.3), y + r * 0.85 * std::sin(4.3)),
           hex(0xffffff), r * 0.035, 0.55);
}

void platter(Scene& s, double x, double y, double rx, double ry, Rgb base) {
    auto& c = s.c;
    // The shadow is offset down and to the right and is larger than the platter.
    c.ellipse(x + rx * 0.05, y + ry * 0.09, rx * 1.1, ry * 1.12, 0, c.shadow());
    c.ellipse(x, y, rx, ry, 0, c.radial({{0, lighter(base, 0.25)}, {0.75, base}, {1, darker(base, 0.14)}}, 0.4, 0.38));
    c.ellipse(x, y, rx * 0.78, ry * 0.7, 0, c.radial({{0, base}, {0.85, darker(base, 0.05)}, {1, darker(base, 0.12)}}));
    c.ellipse(x, y, rx * 0.79, ry * 0.71, 0, "none", stroke(lighter(base, 0.6), 2, 0.6));
}

// A bowl; returns the radius of what shows inside it.
double bowl(Scene& s, double x, double y, double r, Rgb glaze) {
    auto& c = s.c;
    c.circle(x + r * 0.07, y + r * 0.09, r * 1.12, c.shadow());
    c.circle(x, y, r, c.radial({{0, lighter(glaze, 0.2)}, {0.85, glaze}, {1, darker(glaze, 0.25)}}, 0.4, 0.38));
    c.circle(x, y, r * 0.9, c.radial({{0, lighter(glaze, 0.12)}, {1, lighter(glaze, 0.4)}}, 0.62, 0.64));
    c.circle(x, y, r * 0.9, "none", stroke(darker(glaze, 0.25), 2, 0.4));
    // A white glint along the upper-left wall, like the plate's.
    c.line(Path()
               .M(x + r * 0.95 * std::cos(3.3), y + r * 0.95 * std::sin(3.3))
               .A(r * 0.95, r * 0.95, false, true, x + r * 0.95 * std::cos(4.4), y + r * 0.95 * std::sin(4.4)),
           hex(0xffffff), r * 0.03, 0.6);
    return r * 0.8;
}

Rgb bowlGlaze(Scene& s, Rgb food) {
    const uint32_t glazes[] = {0xf2efe9, 0x2f5d7c, 0xc7724f, 0x6f8a6a, 0x33363b, 0xe9dcc0, 0x8fb0c4};
    for (int tries = 0; tries < 8; ++tries) {
        Rgb g = hex(glazes[s.rng.below(7)]);
        // Tries up to eight random glazes, looking for one whose brightness differs from the
        // food's by more than 0.18.
        if (std::fabs(luma(g) - luma(food)) > 0.18) return g;
    }
    // If none does, a fixed dark glaze goes under bright food and a fixed light one under dark
    // food.
    return luma(food) > 0.5 ? hex(0x2f5d7c) : hex(0xf2efe9);
}

// What fills a bowl: a colour with a darker edge where the bowl's wall shades it.
void contents(Scene& s, double x, double y, double r, Rgb color) {
    auto& c = s.c;
    c.circle(x, y, r, c.radial({{0, lighter(color, 0.14)}, {0.72, color}, {1, darker(color, 0.32)}}, 0.56, 0.58));
}

void board(Scene& s, double x, double y, double w, double h, bool handleRight) {
    auto& c = s.c;
    const uint32_t woods[] = {0xc9955c, 0xb07a48, 0xd8b07a};
    Rgb wood = hex(woods[s.rng.below(3)]);
    double hw = w * 0.16, hh = h * 0.3;
    // The handle's box starts 20 pixels inside the board's right edge, or ends 20 pixels inside
    // its left edge, so it overlaps the board and looks attached.
    double hx = handleRight ? x + w / 2 - 20 : x - w / 2 - hw + 20;
    // Three black rectangles at 7% opacity, each 5 pixels further down and right, build a shadow
    // that is darkest where they overlap.
    for (int i = 3; i >= 1; --i) {
        c.rect(x - w / 2 + 10 + i * 5, y - h / 2 + 16 + i * 5, w, h, 34, "#000", opacity(0.07));
        c.rect(hx + 10 + i * 5, y - hh / 2 + 16 + i * 5, hw, hh, hh / 2, "#000", opacity(0.07));
    }
    auto fill = c.linear({{0, lighter(wood, 0.12)}, {0.6, wood}, {1, darker(wood, 0.12)}}, 0, 0, 1, 1);
    c.rect(hx, y - hh / 2, hw, hh, hh / 2, fill, stroke(darker(wood, 0.3), 3, 0.5));
    // The handle's hole sits half the handle's height in from its outer end.
    c.circle(handleRight ? hx + hw - hh / 2 : hx + hh / 2, y, hh * 0.18, css(darker(wood, 0.45)));
    // The board is drawn after the handle so it covers the handle's inner end.
    c.rect(x - w / 2, y - h / 2, w, h, 34, fill, stroke(darker(wood, 0.3), 3, 0.5));
    for (int g = 0; g < 6; ++g) {
        // Six grain lines, one per sixth of the height, each jittered by up to 8 pixels.
        double gy = y - h / 2 + h * (g + 0.5) / 6 + s.rng.range(-8, 8);
        c.line(Path()
                   .M(x - w / 2 + 30, gy)
                   .C(x - w / 6, gy + s.rng.range(-8, 8), x + w / 6, gy + s.rng.range(-8, 8), x + w / 2 - 30, gy),
               darker(wood, 0.35), s.rng.range(1, 2.5), 0.22);
    }
}

// ---- Dishes ----

void pasta(Scene& s) {
    Rgb food = hex(0xeccb7e);
    // The plate colour is chosen against one fixed colour, not against the palette.
    plate(s, s.cx, s.cy, s.radius, plateColor(s, hex(0x806040)));
    auto& c = s.c;
    double r = s.radius * 0.6;
    c.circle(s.cx, s.cy, r * 0.95, css(darker(food, 0.25)), opacity(0.35));
    for (int i = 0; i < 18; ++i) {
        // Arc centres stay within 22% of r of the middle, so the strands pile up as a nest.
        double ox = s.cx + s.rng.range(-r, r) * 0.22, oy = s.cy + s.rng.range(-r, r) * 0.22;
        double rr = r * s.rng.range(0.2, 0.78);
        double a0 = s.rng.range(0, 2 * kPi), sweep = s.rng.range(2.4, 4.8);
        Path arc;
        // Sweeps run from 2.4 to 4.8 radians, so the large-arc flag is set once a sweep passes pi.
        arc.M(ox + rr * std::cos(a0), oy + rr * std::sin(a0))
            .A(rr, rr * s.rng.range(0.85, 1.1), sweep > kPi, true, ox + rr * std::cos(a0 + sweep),
               oy + rr * std::sin(a0 + sweep));
        // A wider dark stroke under each strand outlines it, and every third strand is lighter.
        c.line(arc, darker(food, 0.3), 11);
        c.line(arc, i % 3 ? food : lighter(food, 0.2), 7.5);
    }
    if (s.hasLook(Look::Tomato)) {
        for (int i = 0; i < 9; ++i) {
            auto [x, y] = s.inside(s.cx, s.cy, r * 0.75);
            tomato(s, x, y, s.radius * 0.07, i % 3 != 0);
        }
    }
    // Tomatoes, garlic and citrus are kept out of the toppings; the tomatoes were already drawn
    // above.
    toppings(s, s.cx, s.cy, r * 0.8, 9, s.radius * 0.09, {Look::Tomato, Look::Garlic, Look::Citrus});
}

void curry(Scene& s) {
    // Spices stain a curry more than their share of the pot.
    Rgb sauce = mix(blend(s.palette, hex(0xd08a3a)), hex(0xd9822b), 0.45);
    // inner is the radius inside the bowl's wall, as bowl() returns it.
    double inner = bowl(s, s.cx, s.cy, s.radius, bowlGlaze(s, sauce));
    auto& c = s.c;
    contents(s, s.cx, s.cy, inner, sauce);
    // Eight translucent blobs, alternately darker and lighter, break up the sauce's surface.
    for (int i = 0; i < 8; ++i) {
        auto [x, y] = s.inside(s.cx, s.cy, inner * 0.8);
        c.path(blob(s.rng, x, y, inner * 0.16, inner * 0.1, 0.3, 7, s.rng.range(0, 180)),
               css(i % 2 ? darker(sauce, 0.15) : lighter(sauce, 0.15)), opacity(0.35));
    }
    // A curved pale stroke across the sauce.
    c.line(Path()
               .M(s.cx + inner * 0.1, s.cy + inner * 0.35)
               .Q(s.cx + inner * 0.55, s.cy + inner * 0.1, s.cx + inner * 0.3, s.cy - inner * 0.1),
           hex(0xfbf4e4), 9, 0.7);
    // With chickpeas, fourteen of them gather a little below and to the right of the centre, where
    // the toppings also go.
    if (s.hasLook(Look::Pea))
        for (int i = 0; i < 14; ++i) {
            auto [x, y] = s.inside(s.cx + inner * 0.2, s.cy + inner * 0.15, inner * 0.6);
            pea(s, x, y, inner * 0.06);
        }
    toppings(s, s.cx + inner * 0.15, s.cy + inner * 0.2, inner * 0.55, 7, inner * 0.15,
             {Look::Pea, Look::Garlic, Look::Ginger});
}

void soup(Scene& s) {
    // A soup whose palette has zero total weight uses the fallback colour.
    Rgb base = blend(s.palette, hex(0xd9653a));
    double inner = bowl(s, s.cx, s.cy, s.radius * 0.92, bowlGlaze(s, base));
    auto& c = s.c;
    contents(s, s.cx, s.cy, inner, base);
    // A faint ring at 60% of the surface.
    c.circle(s.cx, s.cy, inner * 0.6, "none", stroke(lighter(base, 0.2), 4, 0.25));
    // A swirl of cream from the middle out, smoothed through the midpoints of a spiral.
    Path swirl;
    double x0 = s.cx + s.rng.range(-20, 20), y0 = s.cy + s.rng.range(-20, 20), turn = s.rng.range(0, 2 * kPi);
    // Each point is 0.55 radians further round and 0.028 of inner further out than the one before,
    // from 4% of inner at i = 0 to about 54% at i = 18, the last point reached.
    auto at = [&](int i) {
        double a = turn + i * 0.55, rr = inner * (0.04 + 0.028 * i);
        return std::pair{x0 + rr * std::cos(a), y0 + rr * 0.9 * std::sin(a)};
    };
    auto [sx, sy] = at(0);
    swirl.M(sx, sy);
    // Seventeen quadratic curves, each aimed at point i and ending midway to point i + 1, smooth
    // the spiral.
    for (int i = 1; i < 18; ++i) {
        auto [px, py] = at(i);
        auto [qx, qy] = at(i + 1);
        swirl.Q(px, py, (px + qx) / 2, (py + qy) / 2);
    }
    c.line(swirl, hex(0xfbf6ec), 11, 0.8);
    // Sour cream or yogurt in the palette adds a white dollop beside the swirl.
    if (s.hasWord("sour cream") || s.hasWord("yogurt")) {
        double dx = s.cx + inner * 0.25, dy = s.cy + inner * 0.2;
        c.path(blob(s.rng, dx, dy, inner * 0.22, inner * 0.18, 0.18, 8),
               c.radial({{0, hex(0xffffff)}, {1, hex(0xe9e4da)}}, 0.4, 0.4));
    }
    // Nine small translucent circles scattered over the surface.
    for (int i = 0; i < 9; ++i) {
        auto [x, y] = s.inside(s.cx, s.cy, inner * 0.75);
        c.circle(x, y, s.rng.range(4, 9), css(hex(0xe2b43c)), opacity(0.45));
    }
    toppings(s, s.cx + inner * 0.1, s.cy + inner * 0.05, inner * 0.5, 5, inner * 0.16,
             {Look::Garlic, Look::Pepper, Look::Coin, Look::Citrus});
}

void salad(Scene& s) {
    bool leafy = s.hasWord("spinach") || s.hasWord("basil");
    // Spinach or basil gives a leafy salad in green; anything else gives pale slices.
    Rgb base = leafy ? hex(0x6f9a3a) : hex(0xd3dca6);
    double inner = bowl(s, s.cx, s.cy, s.radius, bowlGlaze(s, base));
    auto& c = s.c;
    contents(s, s.cx, s.cy, inner, darker(base, 0.1));
    // A heap: big pale slices (or leaves) first, so no flat surface shows, then the small things.
    for (int i = 0; i < 18; ++i) {
        auto [x, y] = s.inside(s.cx, s.cy, inner * 0.8);
        double turn = s.rng.range(0, 360);
        if (leafy) {
            // A leafy heap is 18 leaves alternating between two greens.
            leaf(s, x, y, inner * 0.2, turn, i % 2 ? hex(0x4f8a2e) : hex(0x78a848));
            continue;
        }
        double len = inner * s.rng.range(0.2, 0.28);
        c.place(x, y, turn);
        // Each slice is a crescent made of two curves from -len to len.
        c.path(Path().M(-len, 0).Q(0, -len * 0.9, len, 0).Q(0, -len * 0.35, -len, 0).Z(),
               css(i % 3 ? hex(0xeef2d2) : hex(0xd4e0a4)), stroke(hex(0xa9bd6e), 2));
        c.end();
    }
    for (int i = 0; i < 12; ++i) {
        auto [x, y] = s.inside(s.cx, s.cy, inner * 0.75);
        if (i % 2 == 0 && s.hasLook(Look::Apple)) {  // matchsticks with the skin along one edge
            c.place(x, y, s.rng.range(0, 360));
            c.rect(-inner * 0.13, -6, inner * 0.26, 12, 3, css(hex(0xf7f1d8)),
                   stroke(s.rng.chance(0.5) ? hex(0x8db43a) : hex(0xc0392b), 3));
            c.end();
        } else if (s.hasLook(Look::Nut)) {
            nut(s, x, y, inner * 0.08);
        }
    }
    toppings(s, s.cx, s.cy, inner * 0.6, 4, inner * 0.12, {Look::Nut, Look::Apple, Look::Garlic, Look::Citrus});
}

void stack(Scene& s) {
    Rgb cake = hex(0xd9a05a);
    plate(s, s.cx, s.cy, s.radius, plateColor(s, cake));
    auto& c = s.c;
    double r = s.radius * 0.6;
    for (int k = 0; k < 5; ++k) {
        // Five layers, each 9 pixels higher than the last and darkened less towards the top, so
        // their edges show below the top one.
        double x = s.cx + s.rng.range(-6, 6), y = s.cy + 28 - k * 9;
        c.path(blob(s.rng, x, y, r, r * 0.97, 0.03, 12), css(darker(cake, 0.2 - k * 0.02)),
               stroke(darker(cake, 0.4), 2, 0.6));
    }
    double tx = s.cx, ty = s.cy - 8;
    c.path(blob(s.rng, tx, ty, r * 0.97, r * 0.95, 0.03, 12),
           c.radial({{0, hex(0xecc07a)}, {0.7, cake}, {1, darker(cake, 0.2)}}, 0.45, 0.45));
    for (int i = 0; i < 6; ++i) {
        auto [x, y] = s.inside(tx, ty, r * 0.7);
        c.circle(x, y, s.rng.range(14, 30), css(darker(cake, 0.1)), opacity(0.2));
    }
    // Syrup pooling from the middle and running over one edge.
    Rgb syrup = s.colorOf("maple", 0xb8651c);
    // Opaque, mixed with the pancake beneath: Qt applies a group's opacity to each shape in it,
    // so overlapping translucent shapes would show their seams.
    syrup = mix(syrup, cake, 0.3);
    c.path(blob(s.rng, tx + 6, ty + 4, r * 0.76, r * 0.72, 0.08, 12), css(syrup));
    // Runs over the edge: only their rounded ends show past the pool.
    Path drips;
    // Two runs near 0.5 and 1.25 radians reach from 60% of the radius to its edge on the lower
    // right.
    for (double a : {0.5, 1.25}) {
        double a2 = a + s.rng.range(-0.15, 0.15);
        drips.M(tx + r * 0.6 * std::cos(a2), ty + r * 0.6 * std::sin(a2))
            .L(tx + r * s.rng.range(0.92, 1.0) * std::cos(a2), ty + r * s.rng.range(0.92, 1.0) * std::sin(a2));
    }
    // The thick round-capped strokes' ends are what show past the pool.
    c.line(drips, syrup, r * 0.17);
    c.ellipse(tx - r * 0.1, ty - r * 0.05, r * 0.18, r * 0.08, -30, "#fff", opacity(0.3));
    // A rounded square, slightly turned, sits on top of the syrup.
    c.place(tx - 5, ty - 10, s.rng.range(-20, 20));
    c.rect(-32, -28, 64, 56, 9, c.linear({{0, hex(0xfff3b8)}, {1, hex(0xf0d16a)}}, 0, 0, 1, 1),
           stroke(hex(0xe0bd52), 2));
    c.end();
    // Berries land anywhere within 85% of the plate's radius, one in three with rasp set.
    if (s.hasLook(Look::Berry))
        for (int i = 0; i < 9; ++i) {
            auto [x, y] = s.inside(s.cx, s.cy, s.radius * 0.85);
            berry(s, x, y, 16, i % 3 == 0);
        }
}

void jar(Scene& s) {
    auto& c = s.c;
    double r = s.radius * 0.72;
    // The lid, off and lying beside.
    double lx = s.cx + r * 1.35, ly = s.cy - r * 0.75;
    c.circle(lx + 12, ly + 16, r * 0.55, c.shadow());
    c.circle(lx, ly, r * 0.5, c.radial({{0, hex(0xe6cf84)}, {1, hex(0xa8843a)}}, 0.4, 0.4));
    c.circle(lx, ly, r * 0.4, "none", stroke(hex(0x8a6a2a), 3, 0.5));
    c.circle(s.cx + r * 0.08, s.cy + r * 0.1, r * 1.12, c.shadow());
    // Red onion rings in the palette give pink contents with rings and dark specks; otherwise the
    // jar holds pale flakes.
    bool pickles = s.hasLook(Look::Ring);
    Rgb fill = pickles ? hex(0xe58aa8) : hex(0xece2cc);
    c.circle(s.cx, s.cy, r, css(hex(0xdce9ea)), opacity(0.7));
    c.circle(s.cx, s.cy, r * 0.86,
             c.radial({{0, lighter(fill, 0.25)}, {0.8, fill}, {1, darker(fill, 0.2)}}, 0.5, 0.55));
    if (pickles) {
        Rgb onion = s.colorOf("red onion", 0x9b3e78);
        for (int i = 0; i < 16; ++i) {
            auto [x, y] = s.inside(s.cx, s.cy, r * 0.62);
            onionRing(s, x, y, r * s.rng.range(0.12, 0.24), lighter(onion, 0.1));
        }
        dust(s, s.cx, s.cy, r * 0.6, 10, hex(0x3a2a22), 4, 0.9);
    } else {
        // Rolled oats: pale flakes, some catching the light.
        auto oats = bits(s, s.cx, s.cy, r * 0.78, 22, 10);
        c.line(oats, hex(0xc7b187), 14);
        c.line(oats, hex(0xe9d8ad), 11);
        c.line(bits(s, s.cx, s.cy, r * 0.78, 14, 10), hex(0xdcc48f), 12);
        // A pale dollop up and to the left of the middle.
        c.path(blob(s.rng, s.cx + r * 0.1, s.cy - r * 0.1, r * 0.35, r * 0.3, 0.2, 8), css(hex(0xfbf8f1)),
               opacity(0.9));
        if (s.hasLook(Look::Berry))
            for (int i = 0; i < 9; ++i) {
                auto [x, y] = s.inside(s.cx - r * 0.1, s.cy + r * 0.1, r * 0.45);
                berry(s, x, y, r * 0.1, i % 3 == 0);
            }
        if (s.hasLook(Look::Seed)) dust(s, s.cx, s.cy, r * 0.7, 26, hex(0x2e2e2e), 2.5);
    }
    // A wide translucent light ring and a thin darker edge make the jar's rim, and a glint follows
    // on the upper left.
    c.circle(s.cx, s.cy, r * 0.93, "none", stroke(hex(0xf4fbfb), r * 0.1, 0.55));
    c.circle(s.cx, s.cy, r * 0.99, "none", stroke(hex(0xa9c2c5), 3, 0.7));
    c.line(Path()
               .M(s.cx + r * 0.93 * std::cos(3.4), s.cy + r * 0.93 * std::sin(3.4))
               .A(r * 0.93, r * 0.93, false, true, s.cx + r * 0.93 * std::cos(4.3), s.cy + r * 0.93 * std::sin(4.3)),
           hex(0xffffff), 8, 0.8);
}

void loaf(Scene& s) {
    auto& c = s.c;
    bool right = s.rng.chance(0.5);
    // The handle's side is picked at even odds.
    board(s, s.cx, s.cy, s.radius * 2.1, s.radius * 1.45, right);
    bool banana = s.hasWord("banana");
    Rgb crust = banana ? hex(0x9a5e2e) : hex(0xd29a48);
    // Banana gets a darker crust and crumb, lemon a paler crumb, and anything else a default.
    Rgb crumb = banana ? hex(0xb98450) : (s.hasWord("lemon") ? hex(0xf3dc8c) : hex(0xefd29a));
    double w = s.radius * 1.45, h = s.radius * 0.7;
    double lx = s.cx - s.radius * 0.22, ly = s.cy - s.radius * 0.1;
    // The loaf is drawn about the origin, turned by up to 8 degrees either way, until the end()
    // below.
    c.place(lx, ly, s.rng.range(-8, 8));
    c.rect(-w / 2 + 12, -h / 2 + 18, w, h, h * 0.3, "#000", opacity(0.2));
    c.rect(-w / 2, -h / 2, w, h, h * 0.3, c.radial({{0, lighter(crust, 0.25)}, {0.7, crust}, {1, darker(crust, 0.3)}}));
    if (banana) {
        c.line(Path().M(-w * 0.38, 0).Q(0, -h * 0.12, w * 0.38, 0), darker(crust, 0.35), 8, 0.7);
        c.line(Path().M(-w * 0.36, 4).Q(0, -h * 0.08, w * 0.36, 4), lighter(crust, 0.3), 3, 0.6);
    } else {
        // Icing trickled back and forth across the top.
        Path icing;
        icing.M(-w * 0.44, -h * 0.3);
        for (int i = 0; i < 9; ++i) {
            // Nine curves, each stepping 0.098 of the width from -0.44 w and ending near 0.44 w,
            // alternate above and below the middle.
            double x1 = -w * 0.44 + (i + 1) * w * 0.098;
            double y1 = (i % 2 ? -1 : 1) * h * s.rng.range(0.3, 0.42);
            icing.Q(x1 - w * 0.06, y1 * 0.2, x1, y1);
        }
        c.line(icing, hex(0xfdf8ea), 8, 0.92);
        // White specks scattered over the top, in the loaf's own coordinates.
        dust(s, 0, 0, h * 0.45, 14, hex(0xffffff), 2.5, 0.8);
        // Lemon adds six short curls over the top.
        if (s.hasWord("lemon"))
            for (int i = 0; i < 6; ++i) {
                auto [x, y] = s.inside(0, 0, h * 0.4);
                c.line(Path().M(x, y).Q(x + 8, y - 10, x + 16, y - 2), hex(0xf2c81a), 4);
            }
    }
    c.end();
    // Two slices cut from it, fallen forward.
    for (int k = 0; k < 2; ++k) {
        double sx = s.cx + s.radius * (0.68 + k * 0.06), sy = s.cy + s.radius * (0.12 + k * 0.24);
        c.place(sx, sy, s.rng.range(-25, 10) + k * 12);
        c.rect(-h * 0.5 + 8, -h * 0.3 + 12, h, h * 0.6, 14, "#000", opacity(0.18));
        c.rect(-h * 0.5, -h * 0.3, h, h * 0.6, 14, css(crumb), stroke(crust, 10));
        // The holes are plain ellipses that take this group's fill and opacity.
        c.group(attr("fill", css(darker(crumb, 0.2))) + opacity(0.6));
        for (int i = 0; i < 7; ++i) {
            auto [x, y] = s.inside(0, 0, h * 0.22);
            c.body += "<ellipse cx=\"" + n(x) + "\" cy=\"" + n(y) + "\" rx=\"" + n(s.rng.range(3, 6)) + "\" ry=\"" +
                      n(s.rng.range(2, 4)) + "\"/>";
        }
        // The first end() closes the holes' group and the second closes the slice's place().
        c.end();
        c.end();
    }
}

void boule(Scene& s) {
    auto& c = s.c;
    board(s, s.cx, s.cy, s.radius * 1.9, s.radius * 1.55, s.rng.chance(0.5));
    double r = s.radius * 0.58;
    double bx = s.cx - s.radius * 0.2, by = s.cy;
    Rgb crust = hex(0xb87a38);
    c.circle(bx + 14, by + 20, r * 1.08, c.shadow());
    c.path(blob(s.rng, bx, by, r, r * 0.96, 0.03, 11),
           c.radial({{0, hex(0xe2b06a)}, {0.65, crust}, {1, darker(crust, 0.35)}}, 0.45, 0.45));
    // A white highlight, shifted up and to the left, fading to nothing at its edge.
    c.circle(bx - r * 0.1, by - r * 0.1, r * 0.8, c.radial({{0, hex(0xffffff), 0.45}, {1, hex(0xffffff), 0}}));
    // The score opens into a pale ear.
    c.line(Path().M(bx - r * 0.55, by + r * 0.35).Q(bx - r * 0.1, by - r * 0.75, bx + r * 0.6, by - r * 0.3),
           hex(0xecc98e), 26);
    // The same curve is drawn twice: wide and pale, then thin and dark along its middle.
    c.line(Path().M(bx - r * 0.55, by + r * 0.35).Q(bx - r * 0.1, by - r * 0.75, bx + r * 0.6, by - r * 0.3),
           darker(crust, 0.35), 5, 0.8);
    // Four short parallel cuts below the score.
    for (int i = 0; i < 4; ++i) {
        double t = -0.5 + i * 0.3;
        c.line(Path().M(bx + r * t + r * 0.1, by + r * 0.2).L(bx + r * t + r * 0.35, by + r * 0.55), darker(crust, 0.2),
               6, 0.7);
    }
    // Sparse white specks over the crust.
    dust(s, bx, by, r * 0.9, 24, hex(0xffffff), 2.5, 0.55);
    // A slice showing the open crumb.
    double sx = s.cx + s.radius * 0.62, sy = s.cy + s.radius * 0.2;
    c.place(sx, sy, s.rng.range(-30, 30));
    c.path(
        Path().M(-r * 0.45, r * 0.3).Q(-r * 0.5, -r * 0.45, 0, -r * 0.45).Q(r * 0.5, -r * 0.45, r * 0.45, r * 0.3).Z(),
        css(hex(0xf1e3c4)), stroke(darker(crust, 0.1), 12));
    // The holes inherit this group's fill, and the group is closed before the slice's place().
    c.group(attr("fill", css(hex(0xcdb58a))));
    for (int i = 0; i < 10; ++i) {
        auto [x, y] = s.inside(0, -r * 0.05, r * 0.25);
        c.body += "<ellipse cx=\"" + n(x) + "\" cy=\"" + n(y) + "\" rx=\"" + n(s.rng.range(3, 9)) + "\" ry=\"" +
                  n(s.rng.range(2, 6)) + "\"/>";
    }
    c.end();
    c.end();
    // A wheat stalk lies at the lower left, outside the board.
    wheat(s, s.cx - s.radius * 1.25, s.cy + s.radius * 0.75, 110, -30);
}

void glass(Scene& s, double x, double y, double r, Rgb liquid) {
    auto& c = s.c;
    // A translucent tint of the liquid, offset down and to the right under the shadow, colours the
    // table beside the glass.
    c.circle(x + r * 0.18, y + r * 0.22, r * 1.05, css(liquid), opacity(0.28));
    c.circle(x + r * 0.1, y + r * 0.14, r * 1.1, c.shadow());
    c.circle(x, y, r, "#fff", opacity(0.3));
    c.circle(x, y, r * 0.9, c.radial({{0, lighter(liquid, 0.4)}, {1, liquid}}, 0.55, 0.55), opacity(0.92));
    // Three translucent rounded squares inside the liquid, each at a random angle.
    for (int i = 0; i < 3; ++i) {
        auto [ix, iy] = s.inside(x, y, r * 0.42);
        c.place(ix, iy, s.rng.range(0, 90));
        c.rect(-r * 0.2, -r * 0.2, r * 0.4, r * 0.4, r * 0.08, "#fff", opacity(0.35) + stroke(hex(0xffffff), 2, 0.8));
        c.end();
    }
    // Any citrus in the palette adds a slice in lemon's colour, or the fallback, at 0.92 opacity.
    if (s.hasLook(Look::Citrus)) citrus(s, x + r * 0.25, y - r * 0.2, r * 0.36, s.colorOf("lemon", 0xf2d13a), 0.92);
    if (s.hasWord("mint")) {
        leaf(s, x - r * 0.3, y + r * 0.3, r * 0.2, 30, s.colorOf("mint", 0x4aa05a));
        leaf(s, x - r * 0.1, y + r * 0.42, r * 0.16, -40, s.colorOf("mint", 0x4aa05a));
    }
    if (s.hasWord("ginger")) coin(s, x - r * 0.35, y + r * 0.25, r * 0.14, hex(0xe9cf8f));
    // The rim and a glint are drawn last, over everything in the glass.
    c.circle(x, y, r * 0.95, "none", stroke(hex(0xffffff), r * 0.06, 0.75));
    c.line(Path()
               .M(x + r * 0.82 * std::cos(3.4), y + r * 0.82 * std::sin(3.4))
               .A(r * 0.82, r * 0.82, false, true, x + r * 0.82 * std::cos(4.4), y + r * 0.82 * std::sin(4.4)),
           hex(0xffffff), r * 0.05, 0.85);
}

void drink(Scene& s) {
    // Green tea fixes the liquid's colour. Otherwise the palette's blend is used, unless lemon
    // replaces it on the next line.
    Rgb liquid = s.hasWord("green tea") ? hex(0xd6c25e) : blend(s.palette, hex(0xf2e3a0));
    if (s.hasWord("lemon") && !s.hasWord("green tea")) liquid = hex(0xf4e7a3);
    auto& c = s.c;
    // A jug behind, two glasses in front.
    double jx = s.cx - s.radius * 0.7, jy = s.cy - s.radius * 0.35, jr = s.radius * 0.55;
    // A thick curved stroke beside the jug forms its handle; it is drawn first so the jug covers
    // its ends.
    c.line(Path().M(jx + jr * 0.7, jy - jr * 0.45).Q(jx + jr * 1.45, jy, jx + jr * 0.7, jy + jr * 0.45), hex(0xe9f1f2),
           18, 0.9);
    glass(s, jx, jy, jr, liquid);
    // Two glasses in front of the jug; the straw uses the first one's centre.
    glass(s, s.cx + s.radius * 0.35, s.cy + s.radius * 0.1, s.radius * 0.42, liquid);
    glass(s, s.cx - s.radius * 0.05, s.cy + s.radius * 0.6, s.radius * 0.36, liquid);
    // A striped paper straw leaning out of the first glass.
    double gx = s.cx + s.radius * 0.35, gy = s.cy + s.radius * 0.1;
    Path straw;
    straw.M(gx - 10, gy + 10).L(gx + s.radius * 0.55, gy - s.radius * 0.55);
    c.line(straw, hex(0xffffff), 16);
    // The straw is white, and red dashes of 14 drawn over it make the stripes.
    c.path(straw, "none", stroke(hex(0xe25d6e), 16) + " stroke-dasharray=\"14 14\"");
}

void dip(Scene& s) {
    // Chickpeas or tahini mean hummus, with a fixed colour, a golden pool, paprika, chickpeas and
    // pita. Other dips take the palette's colour.
    bool hummus = s.hasWord("chickpea") || s.hasWord("tahini");
    Rgb base = hummus ? hex(0xe3c99c) : blend(s.palette, hex(0xf3efe4));
    double inner = bowl(s, s.cx, s.cy, s.radius * 0.85, bowlGlaze(s, base));
    auto& c = s.c;
    contents(s, s.cx, s.cy, inner, base);
    // Three rings, each a dark stroke with a lighter one offset up and to the left, give ridges.
    for (double k : {0.75, 0.52, 0.3}) {
        c.circle(s.cx, s.cy, inner * k, "none", stroke(darker(base, 0.2), 6, 0.35));
        c.circle(s.cx - 4, s.cy - 5, inner * k, "none", stroke(lighter(base, 0.5), 3, 0.5));
    }
    if (hummus) {
        // A translucent golden pool in the middle with a highlight.
        c.path(blob(s.rng, s.cx, s.cy, inner * 0.3, inner * 0.26, 0.2, 9), css(hex(0xc2a032)), opacity(0.6));
        c.ellipse(s.cx - inner * 0.1, s.cy - inner * 0.08, inner * 0.08, inner * 0.035, -30, "#fff", opacity(0.45));
        dust(s, s.cx, s.cy, inner * 0.35, 30, s.colorOf("paprika", 0xb5432a), 3);
        for (int i = 0; i < 5; ++i) {
            auto [x, y] = s.inside(s.cx, s.cy, inner * 0.2);
            pea(s, x, y, inner * 0.07);
        }
        // Pita wedges alongside.
        for (int k = 0; k < 3; ++k) {
            double px = s.cx + s.radius * (0.95 + 0.1 * k), py = s.cy + s.radius * (-0.45 + 0.45 * k);
            c.place(px, py, s.rng.range(0, 360));
            c.path(Path().M(0, -80).L(70, 50).Q(0, 80, -70, 50).Z(), c.radial({{0, hex(0xf0d49a)}, {1, hex(0xc99a55)}}),
                   stroke(hex(0xb8864a), 3));
            c.end();
        }
    } else {
        // A few yellow specks and up to four toppings.
        for (int i = 0; i < 5; ++i) {
            auto [x, y] = s.inside(s.cx, s.cy, inner * 0.3);
            c.circle(x, y, s.rng.range(3, 6), css(hex(0xd9c24a)), opacity(0.6));
        }
        toppings(s, s.cx, s.cy, inner * 0.45, 4, inner * 0.18, {Look::Citrus, Look::Garlic});
    }
}

void tray(Scene& s) {
    auto& c = s.c;
    // The tray is 2.4 by 1.6 times the radius, centred on the dish's position; x and y are its
    // top-left corner.
    double w = s.radius * 2.4, h = s.radius * 1.6, x = s.cx - w / 2, y = s.cy - h / 2;
    // Three offset translucent copies build the tray's shadow.
    for (int i = 3; i >= 1; --i) c.rect(x + 6 + i * 6, y + 12 + i * 6, w, h, 26, "#000", opacity(0.08));
    c.rect(x, y, w, h, 26, c.linear({{0, hex(0xd4d8db)}, {1, hex(0x8f959b)}}, 0, 0, 1, 1));
    c.rect(x + 18, y + 18, w - 36, h - 36, 16, c.linear({{0, hex(0x9ea4aa)}, {1, hex(0x7d838a)}}, 0, 0, 1, 1));
    // The lining is turned by up to 3 degrees so it does not sit square in the tray.
    c.place(s.cx, s.cy, s.rng.range(-3, 3));
    c.rect(-w / 2 + 34, -h / 2 + 30, w - 68, h - 60, 4, css(hex(0xeadcc0)));
    c.end();
    // Six large, faint ovals in one group, sharing its fill and opacity.
    c.group(attr("fill", "#7a4a22") + opacity(0.16));
    for (int i = 0; i < 6; ++i) {
        auto [bx, by] = s.inside(s.cx, s.cy, h * 0.4);
        c.body += "<ellipse cx=\"" + n(bx) + "\" cy=\"" + n(by) + "\" rx=\"" + n(s.rng.range(30, 60)) + "\" ry=\"" +
                  n(s.rng.range(20, 40)) + "\"/>";
    }
    c.end();
    // Ten round pieces, placed at least 80 pixels from the tray's sides and 70 from its top and
    // bottom.
    for (int i = 0; i < 10; ++i) {
        double px = x + 80 + s.rng.range(0, w - 160), py = y + 70 + s.rng.range(0, h - 140);
        c.ellipse(px, py, 36, 29, s.rng.range(0, 180),
                  c.radial({{0, hex(0xfbe7a6)}, {0.7, hex(0xf0c860)}, {1, hex(0xb87a30)}}, 0.45, 0.45),
                  stroke(hex(0xa06a32), 4, 0.8));
    }
    if (s.hasLook(Look::Ring))
        for (int i = 0; i < 6; ++i) {
            double ox = x + 90 + s.rng.range(0, w - 180), oy = y + 80 + s.rng.range(0, h - 160);
            c.place(ox, oy, s.rng.range(0, 360));
            c.path(Path().M(-40, 0).Q(0, -34, 40, 0).Q(0, -14, -40, 0).Z(), css(s.colorOf("red onion", 0x9b3e78)),
                   stroke(hex(0xe8c9da), 3));
            c.end();
        }
    Rgb meat = hex(0xb8692c);
    // Six fixed spots, given as fractions of the half-width and half-height, three across the top
    // and three across the bottom, each jittered by up to 15 pixels.
    const double spots[][2] = {{-0.6, -0.45}, {0, -0.5}, {0.6, -0.4}, {-0.55, 0.35}, {0.05, 0.3}, {0.62, 0.38}};
    for (auto& p : spots) {
        double mx = s.cx + p[0] * w * 0.5 + s.rng.range(-15, 15), my = s.cy + p[1] * h * 0.5 + s.rng.range(-15, 15);
        // The shadow blob draws its own random wobble, so its outline differs slightly from the
        // piece above it.
        c.path(blob(s.rng, mx + 6, my + 10, 100, 76, 0.16, 9), "#000", opacity(0.2));
        c.path(blob(s.rng, mx, my, 98, 74, 0.16, 9, s.rng.range(-30, 30)),
               c.radial({{0, hex(0xe2a04e)}, {0.55, meat}, {1, darker(meat, 0.4)}}, 0.42, 0.38));
        for (int k = 0; k < 3; ++k) {
            auto [sx, sy] = s.inside(mx, my, 50);
            c.circle(sx, sy, s.rng.range(6, 14), css(darker(meat, 0.45)), opacity(0.35));
        }
        c.ellipse(mx - 24, my - 18, 22, 9, -25, "#fff", opacity(0.25));
    }
    if (s.hasLook(Look::Citrus))
        for (int i = 0; i < 4; ++i)
            citrus(s, x + 120 + s.rng.range(0, w - 240), y + 100 + s.rng.range(0, h - 200), 34,
                   s.colorOf("lemon", 0xf2d13a));
    // Green specks over the whole tray.
    dust(s, s.cx, s.cy, h * 0.45, 24, hex(0x5d6b2e), 3);
}

void cookies(Scene& s) {
    auto& c = s.c;
    // Parchment on the table, cookies on it, a glass of milk at the side.
    c.place(s.cx, s.cy, s.rng.range(-6, 6));
    c.rect(-s.radius * 1.05 + 10, -s.radius * 0.85 + 14, s.radius * 2.1, s.radius * 1.7, 6, "#000", opacity(0.14));
    c.rect(-s.radius * 1.05, -s.radius * 0.85, s.radius * 2.1, s.radius * 1.7, 6, css(hex(0xf3ead8)));
    c.end();
    Rgb dough = hex(0xcf9650);
    Rgb choc = s.colorOf("chocolate", 0x4a2c1d);
    // Eight cookie spots as fractions of the radius, jittered by up to 12 pixels across and 10
    // down.
    const double spots[][2] = {{-0.7, -0.45}, {0, -0.5},   {0.68, -0.42}, {-0.62, 0.38},
                               {0.05, 0.3},   {0.7, 0.42}, {-0.3, -0.02}, {0.38, -0.02}};
    for (auto& p : spots) {
        double x = s.cx + p[0] * s.radius + s.rng.range(-12, 12),
               y = s.cy + p[1] * s.radius * 0.95 + s.rng.range(-10, 10);
        double r = s.radius * s.rng.range(0.2, 0.24);
        c.circle(x + 7, y + 10, r, "#000", opacity(0.18));
        c.path(blob(s.rng, x, y, r, r * 0.97, 0.08, 10),
               c.radial({{0, hex(0xe6bb78)}, {0.6, dough}, {1, darker(dough, 0.3)}}, 0.45, 0.45));
        Path chunks;
        // Four chunks per cookie, each a four-cornered shape with corners a quarter turn apart
        // from a random start, all collected into one path.
        for (int k = 0; k < 4; ++k) {
            auto [px, py] = s.inside(x, y, r * 0.7);
            double turn = s.rng.range(0, kPi), size = r * 0.17;
            for (int i = 0; i < 4; ++i) {
                double a = turn + kPi / 2 * i, d = size * s.rng.range(0.75, 1.1);
                if (i == 0)
                    chunks.M(px + d * std::cos(a), py + d * std::sin(a));
                else
                    chunks.L(px + d * std::cos(a), py + d * std::sin(a));
            }
            chunks.Z();
        }
        c.path(chunks, css(choc), stroke(lighter(choc, 0.2), 2));
        // Five white specks per cookie.
        dust(s, x, y, r * 0.6, 5, hex(0xffffff), 2.5, 0.9);
    }
    // A glass sits to the upper right, beyond the parchment.
    glass(s, s.cx + s.radius * 1.35, s.cy - s.radius * 0.7, s.radius * 0.34, hex(0xfbf8f2));
}

void tacos(Scene& s) {
    auto& c = s.c;
    board(s, s.cx, s.cy, s.radius * 2.3, s.radius * 1.6, s.rng.chance(0.5));
    Rgb corn = hex(0xe9c77b);
    for (int k = 0; k < 3; ++k) {
        // Three shells side by side, 0.62 of the radius apart, each turned near 90 degrees so they
        // lie upright.
        double x = s.cx + (k - 1) * s.radius * 0.62, y = s.cy + s.rng.range(-20, 20);
        double turn = 90 + s.rng.range(-12, 12);
        double rx = s.radius * 0.62, ry = s.radius * 0.26;
        c.ellipse(x + 10, y + 14, rx, ry, turn, "#000", opacity(0.2));
        c.ellipse(x, y, rx, ry, turn, c.radial({{0, lighter(corn, 0.25)}, {0.8, corn}, {1, darker(corn, 0.2)}}));
        // Everything up to the matching end() is drawn in the shell's own turned frame.
        c.place(x, y, turn);
        // Spots on the shell, on either side of the middle, in one translucent group.
        c.group(attr("fill", "#6b3f1d") + opacity(0.35));
        for (int i = 0; i < 6; ++i)
            c.body += "<circle cx=\"" + n(s.rng.range(-rx, rx) * 0.85) + "\" cy=\"" +
                      n((s.rng.chance(0.5) ? 1 : -1) * ry * s.rng.range(0.55, 0.85)) + "\" r=\"" +
                      n(s.rng.range(4, 9)) + "\"/>";
        c.end();
        // The filling runs along the shell's middle, with seven lighter dots over it.
        c.ellipse(0, 0, rx * 0.82, ry * 0.45, 0, css(hex(0x3a2a25)));
        c.group(attr("fill", "#4a3630"));
        for (int i = 0; i < 7; ++i)
            c.body += "<circle cx=\"" + n(s.rng.range(-rx, rx) * 0.72) + "\" cy=\"" + n(s.rng.range(-ry, ry) * 0.28) +
                      "\" r=\"7\"/>";
        c.end();
        if (s.hasWord("avocado"))
            for (int i = 0; i < 3; ++i) {
                // Three avocado slices spaced half of rx apart along the filling.
                double ax = (i - 1) * rx * 0.5;
                c.path(Path().M(ax - 40, -6).Q(ax, -34, ax + 40, -6).Q(ax, -18, ax - 40, -6).Z(),
                       c.linear({{0, hex(0xc8dc7a)}, {1, hex(0x6f9a35)}}, 0, 0, 0, 1), stroke(hex(0x3f5a1e), 2));
            }
        if (s.hasLook(Look::Ring))
            for (int i = 0; i < 4; ++i)
                c.line(Path()
                           .M(s.rng.range(-rx, rx) * 0.6, 10)
                           .Q(s.rng.range(-20, 20), 28, s.rng.range(-rx, rx) * 0.6, 14),
                       hex(0xe06fa0), 5);
        // Flakes land within half of ry of the middle.
        if (s.hasLook(Look::Flake)) flakes(s, 0, 0, ry * 0.5, 8, hex(0xf8f4e6), 12);
        c.end();
    }
    // Two lime wedges lie at the lower right.
    if (s.hasWord("lime")) {
        wedge(s, s.cx + s.radius * 1.0, s.cy + s.radius * 0.55, 42, 20, s.colorOf("lime", 0x9cc93b));
        wedge(s, s.cx + s.radius * 0.85, s.cy + s.radius * 0.62, 42, -30, s.colorOf("lime", 0x9cc93b));
    }
}

void skillet(Scene& s) {
    auto& c = s.c;
    double r = s.radius * 0.95;
    Rgb iron = hex(0x2c2c2e);
    // The handle first, so the pan sits over its root.
    c.rect(s.cx + r * 0.8 + 10, s.cy - 28 + 16, r * 0.85, 56, 24, "#000", opacity(0.22));
    // The handle's shadow, drawn just before, is offset 10 pixels right and 16 down from it.
    c.rect(s.cx + r * 0.8, s.cy - 28, r * 0.85, 56, 24, c.linear({{0, hex(0x4a4a4d)}, {1, hex(0x1d1d1f)}}, 0, 0, 0, 1));
    // A dark hole near the handle's end.
    c.circle(s.cx + r * 1.55, s.cy, 12, css(hex(0x101011)));
    c.circle(s.cx + r * 0.07, s.cy + r * 0.09, r * 1.1, c.shadow());
    c.circle(s.cx, s.cy, r, c.radial({{0, hex(0x4a4a4c)}, {1, darker(iron, 0.4)}}, 0.4, 0.4));
    c.circle(s.cx, s.cy, r * 0.88, css(hex(0x242426)), stroke(hex(0x5a5a5d), 3, 0.6));
    // The sauce blends the palette and falls back to a fixed colour.
    Rgb sauce = blend(s.palette, hex(0xb5301f));
    double inner = r * 0.84;
    contents(s, s.cx, s.cy, inner, sauce);
    // Fourteen translucent lumps, alternately darker and lighter.
    for (int i = 0; i < 14; ++i) {
        auto [x, y] = s.inside(s.cx, s.cy, inner * 0.85);
        c.path(blob(s.rng, x, y, inner * 0.09, inner * 0.06, 0.3, 7, s.rng.range(0, 180)),
               css(i % 2 ? darker(sauce, 0.2) : lighter(sauce, 0.15)), opacity(0.5));
    }
    // Any "egg" entry in the palette gives six eggs; otherwise there are none.
    int eggs = s.hasWord("egg") ? 6 : 0;
    for (int i = 0; i < eggs; ++i) {
        double a = 2 * kPi * i / eggs + s.rng.range(-0.2, 0.2);
        // The first egg sits near the centre, nudged right by 5% of inner. The other five sit on a
        // ring at 55% of inner in 60-degree steps, leaving a gap where i = 0 would be.
        double d = i == 0 ? 0 : inner * 0.55;
        double ex = s.cx + (i ? d * std::cos(a) : 0), ey = s.cy + (i ? d * std::sin(a) : 0);
        if (i == 0) ex += inner * 0.05;
        double er = inner * 0.2;
        c.path(blob(s.rng, ex, ey, er, er * 0.9, 0.15, 9, s.rng.range(0, 180)),
               c.radial({{0, hex(0xffffff)}, {1, hex(0xefe9dc)}}));
        // The yolk sits 3 pixels right and 2 down from the white's centre.
        c.circle(ex + 3, ey + 2, er * 0.4,
                 c.radial({{0, hex(0xffd66a)}, {0.7, hex(0xf5a623)}, {1, hex(0xd9821a)}}, 0.4, 0.4));
        c.ellipse(ex - er * 0.12, ey - er * 0.14, er * 0.12, er * 0.06, -30, "#fff", opacity(0.7));
    }
    // Specks in parsley's colour, or the fallback, over the whole pan.
    dust(s, s.cx, s.cy, inner * 0.9, 22, s.colorOf("parsley", 0x3d8a35), 4, 0.9);
}

void stirFry(Scene& s) {
    Rgb glaze = hex(0x5a3420);
    // The bowl's glaze is picked at even odds between two colours, not chosen against the food.
    double inner = bowl(s, s.cx, s.cy, s.radius, s.rng.chance(0.5) ? hex(0x2d2f33) : hex(0xf2efe9));
    auto& c = s.c;
    contents(s, s.cx, s.cy, inner, mix(glaze, hex(0x8a5a2b), 0.3));
    Rgb beef = hex(0x8e4a2a);
    // Thirteen strips at random places and angles.
    for (int i = 0; i < 13; ++i) {
        auto [x, y] = s.inside(s.cx, s.cy, inner * 0.78);
        c.place(x, y, s.rng.range(0, 360));
        c.path(Path().M(-inner * 0.16, 0).Q(0, -inner * 0.1, inner * 0.16, 0).Q(0, inner * 0.06, -inner * 0.16, 0).Z(),
               c.linear({{0, lighter(beef, 0.2)}, {1, darker(beef, 0.2)}}, 0, 0, 0, 1), stroke(darker(beef, 0.3), 2));
        c.end();
    }
    // Broccoli in the palette adds nine florets.
    if (s.hasLook(Look::Floret))
        for (int i = 0; i < 9; ++i) {
            auto [x, y] = s.inside(s.cx, s.cy, inner * 0.75);
            floret(s, x, y, inner * 0.17);
        }
    c.ellipse(s.cx - inner * 0.3, s.cy - inner * 0.35, inner * 0.25, inner * 0.06, -35, "#fff", opacity(0.18));
    // Pale specks over the whole bowl.
    dust(s, s.cx, s.cy, inner * 0.75, 20, hex(0xf1e2b8), 2.5, 0.95);
}

void fillet(Scene& s) {
    Rgb fish = s.colorOf("salmon", 0xf08a5d);
    plate(s, s.cx, s.cy, s.radius, plateColor(s, fish));
    auto& c = s.c;
    double w = s.radius * 0.5, h = s.radius * 0.3;
    for (int k = 0; k < 2; ++k) {
        // Two pieces, one up and to the left and one down and to the right, leaning in opposite
        // directions before the random turn.
        double fx = s.cx + (k ? 0.15 : -0.2) * s.radius, fy = s.cy + (k ? 0.25 : -0.22) * s.radius;
        c.place(fx, fy, s.rng.range(-25, 25) + (k ? 10 : -15));
        c.path(Path()
                   .M(-w, -h * 0.6)
                   .Q(0, -h * 1.2, w, -h * 0.8)
                   .Q(w * 1.2, 0, w, h * 0.8)
                   .Q(0, h * 1.15, -w, h * 0.65)
                   .Q(-w * 1.15, 0, -w, -h * 0.6)
                   .Z(),
               c.linear({{0, lighter(fish, 0.25)}, {0.6, fish}, {1, darker(fish, 0.25)}}, 0, 0, 1, 1),
               stroke(darker(fish, 0.35), 5));
        // Five pale lines across each piece.
        for (int i = 0; i < 5; ++i) {
            double lx = -w * 0.7 + i * w * 0.35;
            c.line(Path().M(lx, -h * 0.85).Q(lx + w * 0.18, 0, lx, h * 0.85), hex(0xfff3ea), 4, 0.55);
        }
        // Only the second piece gets a pale dollop with specks in dill's colour.
        if (k == 1) {
            c.path(blob(s.rng, 0, 0, h * 0.45, h * 0.38, 0.25, 8), css(hex(0xf6e6a2)), opacity(0.95));
            dust(s, 0, 0, h * 0.3, 12, s.colorOf("dill", 0x6e9a3a), 3);
        }
        c.end();
    }
    // Lemon adds a slice and dill a sprig beside the fish.
    if (s.hasWord("lemon"))
        citrus(s, s.cx + s.radius * 0.42, s.cy - s.radius * 0.38, s.radius * 0.14, s.colorOf("lemon", 0xf2d13a));
    if (s.hasWord("dill"))
        sprig(s, s.cx - s.radius * 0.4, s.cy + s.radius * 0.4, s.radius * 0.35, 40, s.colorOf("dill", 0x6e9a3a));
}

void roast(Scene& s) {
    Rgb veg = blend(s.palette, hex(0xe6781e));
    // Carrot in the palette replaces the blend with its own colour.
    if (s.hasWord("carrot")) veg = s.colorOf("carrot", 0xe6781e);
    platter(s, s.cx, s.cy, s.radius * 1.25, s.radius * 0.85, plateColor(s, veg));
    auto& c = s.c;
    for (int i = 0; i < 9; ++i) {
        // Nine pieces in rows 0.125 of the radius apart, from half a radius above the centre to
        // half a radius below.
        double y = s.cy - s.radius * 0.5 + i * s.radius * 0.125;
        double x = s.cx + s.rng.range(-40, 40);
        double len = s.radius * s.rng.range(0.75, 0.95), thick = s.radius * s.rng.range(0.07, 0.09);
        // Every other piece is turned 180 degrees, so the thick ends alternate sides.
        c.place(x, y, s.rng.range(-12, 12) + (i % 2 ? 180 : 0));
        c.path(Path()
                   .M(-len / 2, -thick)
                   .Q(len * 0.1, -thick * 0.9, len / 2, 0)
                   .Q(len * 0.1, thick * 0.9, -len / 2, thick)
                   .Q(-len / 2 - thick * 0.6, 0, -len / 2, -thick)
                   .Z(),
               c.linear({{0, lighter(veg, 0.25)}, {0.5, veg}, {1, darker(veg, 0.3)}}, 0, 0, 0, 1));
        Path ridges;
        for (int k = 0; k < 3; ++k) {
            double lx = -len * 0.3 + k * len * 0.22;
            ridges.M(lx, -thick * 0.6).L(lx + 6, thick * 0.5);
        }
        c.line(ridges, darker(veg, 0.35), 2, 0.5);
        c.line(Path().M(-len * 0.35, -thick * 0.35).L(len * 0.3, -thick * 0.15), hex(0xffe0a0), 3, 0.5);
        // A translucent dark spot at a random place along each piece.
        c.circle(len * s.rng.range(-0.2, 0.3), s.rng.range(-thick, thick) * 0.4, thick * 0.35, css(hex(0x5a2a10)),
                 opacity(0.35));
        c.end();
    }
    dust(s, s.cx, s.cy, s.radius * 0.6, 14, hex(0xffffff), 3, 0.9);
    // Toppings skip coins and garlic.
    toppings(s, s.cx, s.cy, s.radius * 0.5, 4, s.radius * 0.12, {Look::Coin, Look::Garlic});
}

void risotto(Scene& s) {
    // Mostly a fixed pale colour, moved a quarter of the way towards the palette's blend.
    Rgb base = mix(hex(0xefe2c4), blend(s.palette, hex(0xefe2c4)), 0.25);
    double inner = bowl(s, s.cx, s.cy, s.radius, bowlGlaze(s, base));
    auto& c = s.c;
    contents(s, s.cx, s.cy, inner, base);
    // Rice grains, each a short round-ended stroke with a faint edge.
    auto grains = bits(s, s.cx, s.cy, inner * 0.9, 40, 9);
    c.line(grains, darker(base, 0.15), 10);
    c.line(grains, lighter(base, 0.4), 8);
    // A mushroom in the palette adds nine cut mushrooms.
    if (s.hasLook(Look::Mushroom))
        for (int i = 0; i < 9; ++i) {
            auto [x, y] = s.inside(s.cx, s.cy, inner * 0.7);
            mushroom(s, x, y, inner * 0.11, s.rng.range(0, 360));
        }
    if (s.hasLook(Look::Flake)) flakes(s, s.cx, s.cy, inner * 0.4, 9, hex(0xf7f0d8), 22);
    // Green specks over the middle.
    dust(s, s.cx, s.cy, inner * 0.6, 16, hex(0x3d8a35), 3.5, 0.9);
}

void plain(Scene& s) {
    Rgb food = blend(s.palette, hex(0xd39a55));
    plate(s, s.cx, s.cy, s.radius, plateColor(s, food));
    auto& c = s.c;
    c.path(blob(s.rng, s.cx, s.cy, s.radius * 0.5, s.radius * 0.45, 0.15, 10),
           c.radial({{0, lighter(food, 0.2)}, {0.7, food}, {1, darker(food, 0.3)}}, 0.45, 0.45));
    // Up to nine toppings, with no looks skipped.
    toppings(s, s.cx, s.cy, s.radius * 0.4, 9, s.radius * 0.1);
}

// ---- Around the dish ----

void cutlery(Scene& s, double x, double y, double degrees) {
    auto& c = s.c;
    // The metal gradient is made once here and reused as the fill of every part and as the tines'
    // stroke.
    auto metal = c.linear({{0, hex(0xeef1f3)}, {0.5, hex(0xb9c0c6)}, {1, hex(0x8d959c)}}, 0, 0, 1, 0);
    // A napkin under a fork and a knife.
    c.place(x, y, degrees);
    // The shadow is offset 7 pixels right and 7 down from the napkin.
    c.rect(-88, -218, 190, 450, 8, "#000", opacity(0.12));
    const uint32_t napkins[] = {0xf7f3ea, 0xd7e3e8, 0xe9d3c6, 0xdfe5d3, 0x33475b};
    Rgb napkin = hex(napkins[s.rng.below(5)]);
    c.rect(-95, -225, 190, 450, 6, c.linear({{0, lighter(napkin, 0.1)}, {1, darker(napkin, 0.06)}}, 0, 0, 1, 0));
    c.rect(-95, -225, 190, 450, 6, "none", stroke(darker(napkin, 0.15), 2, 0.6));
    c.rect(-95, 160, 190, 10, 0, css(darker(napkin, 0.12)), opacity(0.6));
    c.line(Path().M(-30, -225).L(-30, 225), darker(napkin, 0.1), 3, 0.4);
    // fork
    c.rect(-46, -20, 18, 215, 9, metal);
    c.path(Path().M(-58, -150).L(-16, -150).L(-16, -60).Q(-20, -18, -37, -14).Q(-54, -18, -58, -60).Z(), metal);
    // The five tines are one path of separate strokes, painted with the gradient's url as their
    // stroke.
    c.path(Path()
               .M(-55, -197)
               .L(-55, -148)
               .M(-45, -197)
               .L(-45, -148)
               .M(-37, -197)
               .L(-37, -148)
               .M(-28, -197)
               .L(-28, -148)
               .M(-19, -197)
               .L(-19, -148),
           "none", attr("stroke", metal) + attr("stroke-width", "5"));
    // knife
    c.path(Path().M(22, -205).Q(56, -170, 54, -40).L(22, -40).Z(), metal);
    c.rect(20, -44, 22, 240, 10, metal);
    c.end();
}

void scatter(Scene& s, double avoidX, double avoidY, double avoidR, double napkinX) {
    auto things = garnishes(s);
    // Dust and tiny bits read as dirt on a table; keep the bigger things.
    std::erase_if(things, [](auto* i) {
        return i->look == Look::Dust || i->look == Look::Seed || i->look == Look::Flake || i->look == Look::Bean;
    });
    if (things.empty()) return;
    // Eight spots near the corners and edges of the 1200 by 800 area.
    const double spots[][2] = {{110, 110}, {140, 690}, {1090, 110}, {1080, 700},
                               {330, 80},  {880, 720}, {90, 400},   {1110, 400}};
    int placed = 0;
    int most = things.size() == 1 ? 2 : 3;  // one thing everywhere looks like a pattern
    for (auto& sp : spots) {
        double x = sp[0] + s.rng.range(-25, 25), y = sp[1] + s.rng.range(-25, 25);
        // Spots within 90 pixels beyond the dish's avoid radius are skipped.
        if (std::hypot(x - avoidX, y - avoidY) < avoidR + 90) continue;
        // When there is a napkin, spots within 170 pixels of its x are skipped; a napkinX of 0
        // means there is none.
        if (napkinX > 0 && std::fabs(x - napkinX) < 170) continue;
        // The things cycle with each placement, not with each spot tried.
        const auto* ing = things[size_t(placed) % things.size()];
        // Egg, apple and wheat come singly; anything else comes in pairs near the spot.
        int count = ing->look == Look::Egg || ing->look == Look::Apple || ing->look == Look::Wheat ? 1 : 2;
        for (int k = 0; k < count; ++k) item(s, *ing, x + s.rng.range(-45, 45), y + s.rng.range(-45, 45), 62);
        // Stops after most placements, or when the spots run out.
        if (++placed >= most) break;
    }
}

}  // namespace

std::string dishPicture(const Dish& dish) {
    Scene s;
    // Seeded from the title and then each ingredient line in order, so the same dish always gives
    // the same picture. Changing any line, or adding or reordering a random draw anywhere, changes
    // everything drawn after it.
    auto seed = fnv1a(dish.title);
    for (const auto& line : dish.ingredients) seed = fnv1a(line, seed);
    s.rng = Rng{seed};
    s.palette = paletteOf(dish.ingredients);
    s.kind = kindOf(dish);

    // The drawing order is the layering: table first, then the cutlery and table items, then the
    // dish over them, and the vignette last.
    table(s);
    // Wide kinds sit centred with no cutlery; the others sit left or right of centre.
    bool wide = s.kind == Kind::Tray || s.kind == Kind::Loaf || s.kind == Kind::Tacos || s.kind == Kind::Roast ||
                s.kind == Kind::Cookies || s.kind == Kind::Boule || s.kind == Kind::Drink;
    bool left = s.rng.chance(0.5);
    s.radius = wide ? 280 : 290;
    // A narrow dish with left true sits at x 520 with its napkin at 1000; with left false it sits
    // at 680 with the napkin at 200.
    s.cx = wide ? 600 + s.rng.range(-20, 20) : (left ? 520 : 680);
    s.cy = 400 + s.rng.range(-15, 15);
    double napkinX = 0;
    if (!wide) {
        napkinX = left ? 1000 : 200;
        cutlery(s, napkinX, 400, s.rng.range(-8, 8));
    }
    // Wide dishes keep table items 1.2 radii away instead of one radius.
    scatter(s, s.cx, s.cy, wide ? s.radius * 1.2 : s.radius, napkinX);

    switch (s.kind) {
        case Kind::Pasta: pasta(s); break;
        case Kind::Curry: curry(s); break;
        case Kind::Soup: soup(s); break;
        case Kind::Salad: salad(s); break;
        case Kind::Stack: stack(s); break;
        case Kind::Jar: jar(s); break;
        case Kind::Loaf: loaf(s); break;
        case Kind::Boule: boule(s); break;
        case Kind::Drink: drink(s); break;
        case Kind::Dip: dip(s); break;
        case Kind::Tray: tray(s); break;
        case Kind::Cookies: cookies(s); break;
        case Kind::Tacos: tacos(s); break;
        case Kind::Skillet: skillet(s); break;
        case Kind::StirFry: stirFry(s); break;
        case Kind::Fillet: fillet(s); break;
        case Kind::Roast: roast(s); break;
        case Kind::Risotto: risotto(s); break;
        case Kind::Plate: plain(s); break;
    }
    vignette(s);
    return s.c.svg();
}

std::string pictureName(const std::string& title, const std::string& svg) {
    std::string slug;
    for (char ch : lower(title)) {
        // ASCII letters and digits are kept. Any run of other bytes, including those of non-ASCII
        // letters, becomes a single dash, and none can start the slug.
        bool word = (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
        if (word)
            slug += ch;
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
        // Stops once the slug reaches 40 characters.
        if (slug.size() >= 40) break;
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    // A title with no letters or digits gives "dish".
    if (slug.empty()) slug = "dish";
    char hash[17];
    // Writes 16 hex digits of the picture's hash; the buffer leaves room for the terminator.
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(svg)));
    // Only the first 12 digits are used, so "Smoky Tomato Soup" gives smoky-tomato-soup, a dash,
    // 12 hex digits and .svg. A changed picture therefore gets a new name.
    return slug + '-' + std::string(hash, 12) + ".svg";
}

}  // namespace kw::seed
