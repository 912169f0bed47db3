// A small recipe website under /demo-site/, served only by a demo server: pages to add by link,
// and a list of links and an export file to import, without reaching the internet.
#include <httplib.h>

#include <string>

#include "seed/demo_seed.h"

namespace kw::seed {

namespace {

// Recipe data as JSON-LD inside an @graph beside a WebSite node, with the yield given twice in an
// array and times as ISO 8601 durations. The header and article around it carry no recipe data, so
// an importer has to rely on the script block alone.
const char* kSoup = R"HTML(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Smoky Tomato Soup | Demo Kitchen Blog</title>
<script type="application/ld+json">
{"@context":"https://schema.org","@graph":[
 {"@type":"WebSite","name":"Demo Kitchen Blog"},
 {"@type":"Recipe","name":"Smoky Tomato Soup","description":"A weeknight soup with smoked paprika and a swirl of cream.",
  "recipeYield":["4","4 bowls"],"prepTime":"PT10M","cookTime":"PT25M","totalTime":"PT35M",
  "recipeCategory":"Soup","keywords":"soup, vegetarian, weeknight",
  "recipeIngredient":["2 tbsp olive oil","1 onion, chopped","2 cloves garlic, sliced","1 tsp smoked paprika",
   "2 cans (400 g each) chopped tomatoes","500 ml vegetable stock","60 ml cream","Salt and pepper"],
  "recipeInstructions":[
   {"@type":"HowToStep","text":"Warm the oil in a large pot and soften the onion for 8 minutes."},
   {"@type":"HowToStep","text":"Add the garlic and paprika and stir for 1 minute."},
   {"@type":"HowToStep","text":"Pour in the tomatoes and stock, bring to a simmer and cook for 15 minutes."},
   {"@type":"HowToStep","text":"Blend until smooth, stir in the cream and season to taste."}]}
]}
</script></head>
<body><header>Demo Kitchen Blog — subscribe! Ads! Pop-ups!</header>
<article><h1>Smoky Tomato Soup</h1><p>My grandmother's story about tomatoes goes here, at length…</p></article>
</body></html>)HTML";

// The same kind of data as microdata: itemprop attributes on visible elements. The times sit in
// meta content attributes while the text shows minutes, and the steps are plain list items inside
// a list marked as recipeInstructions.
const char* kCake = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Lemon Drizzle Cake</title></head>
<body><div itemscope itemtype="https://schema.org/Recipe">
<h1 itemprop="name">Lemon Drizzle Cake</h1>
<p itemprop="description">A tender loaf soaked in lemon syrup.</p>
<p>Serves <span itemprop="recipeYield">8</span> · Prep <meta itemprop="prepTime" content="PT15M">15 min ·
Bake <meta itemprop="cookTime" content="PT45M">45 min</p>
<h2>Ingredients</h2><ul>
<li itemprop="recipeIngredient">225 g butter, softened</li>
<li itemprop="recipeIngredient">225 g caster sugar</li>
<li itemprop="recipeIngredient">4 eggs</li>
<li itemprop="recipeIngredient">225 g self-raising flour</li>
<li itemprop="recipeIngredient">2 lemons, zested and juiced</li>
<li itemprop="recipeIngredient">85 g icing sugar</li></ul>
<h2>Method</h2><ol itemprop="recipeInstructions">
<li>Heat the oven to 180°C and line a loaf tin.</li>
<li>Beat the butter and sugar until pale, then beat in the eggs one by one.</li>
<li>Fold in the flour and lemon zest, spoon into the tin and bake for 45 minutes.</li>
<li>Mix the lemon juice with the icing sugar and pour over the warm cake.</li></ol>
</div></body></html>)HTML";

// No structured data at all: only a title, headings, a serving line and two lists, for an importer
// that has to fall back on reading the page itself.
const char* kSalad = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Crunchy Slaw — a plain page</title></head>
<body><nav>Home · Recipes · About</nav>
<h1>Crunchy Peanut Slaw</h1><p>Serves 4. Ready in 15 minutes.</p>
<h2>Ingredients</h2><ul><li>1/2 red cabbage, finely shredded</li><li>2 carrots, grated</li>
<li>3 spring onions, sliced</li><li>3 tbsp peanut butter</li><li>2 tbsp lime juice</li><li>1 tbsp soy sauce</li></ul>
<h2>Instructions</h2><ol><li>Toss the cabbage, carrots and spring onions in a large bowl.</li>
<li>Whisk the peanut butter, lime juice and soy sauce with 2 tbsp warm water.</li>
<li>Pour the dressing over the vegetables and toss well.</li></ol>
<footer>© Demo Kitchen</footer></body></html>)HTML";

// The links are relative, so they resolve under /demo-site/ on whichever host served the index.
const char* kIndex = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Demo recipe site</title></head>
<body><h1>Demo recipe site</h1><ul>
<li><a href="soup.html">Smoky Tomato Soup</a> (JSON-LD)</li>
<li><a href="cake.html">Lemon Drizzle Cake</a> (microdata)</li>
<li><a href="slaw.html">Crunchy Peanut Slaw</a> (a plain page)</li>
<li><a href="links.txt">A list of links to import</a></li>
<li><a href="export.json">A recipe export to import</a></li></ul></body></html>)HTML";

// Two recipes in differing shapes. The first gives ingredients and directions as newline-separated
// strings, with servings, a prep time and a source link. The second gives them as arrays, with a
// cook time and two categories.
const char* kExport = R"JSON({"recipes":[
 {"name":"Overnight Oats","categories":["Breakfast"],"servings":"2","prep_time":"5 mins",
  "ingredients":"1 cup rolled oats\n1 cup milk\n1/2 cup yogurt\n1 tbsp honey\nBerries to serve",
  "directions":"Stir the oats, milk, yogurt and honey together in a jar.\nChill overnight and top with berries.",
  "source_url":"https://example.org/overnight-oats"},
 {"name":"Garlic Butter Green Beans","categories":["Sides","Quick"],"cook_time":"10 mins",
  "ingredients":["300 g green beans","2 tbsp butter","2 cloves garlic, minced","Flaky salt"],
  "directions":["Blanch the beans for 3 minutes and drain.","Melt the butter, fry the garlic for 1 minute, toss in the beans and salt."]}
]})JSON";

// One entry per line: a heading line starting with '#', then each absolute link, optionally
// followed by " | " and comma-separated words. The slaw line has no words.
std::string linksText(const std::string& base) {
    return "# Demo site\n" + base + "soup.html | soup, weeknight\n" + base + "cake.html | baking\n" + base +
           "slaw.html\n";
}

}  // namespace

void addDemoSitePages(httplib::Server& server) {
    // The pattern takes an optional slash, then only lowercase letters and dots. So /demo-site and
    // /demo-site/ both give an empty page name and serve the index.
    server.Get(R"(/demo-site/?([a-z.]*))", [](const httplib::Request& req, httplib::Response& res) {
        // The first capture group holds the page name after /demo-site/.
        const std::string page = req.matches[1];
        // The links in links.txt are built from the request's Host header, so they point back to
        // the same host and port the client used.
        const std::string base = "http://" + req.get_header_value("Host") + "/demo-site/";
        if (page.empty() || page == "index.html") res.set_content(kIndex, "text/html; charset=utf-8");
        else if (page == "soup.html") res.set_content(kSoup, "text/html; charset=utf-8");
        else if (page == "cake.html") res.set_content(kCake, "text/html; charset=utf-8");
        else if (page == "slaw.html") res.set_content(kSalad, "text/html; charset=utf-8");
        else if (page == "links.txt") res.set_content(linksText(base), "text/plain; charset=utf-8");
        else if (page == "export.json") res.set_content(kExport, "application/json");
        else {
            // Any other name the pattern accepts, such as pie.html, gets a plain-text 404.
            res.status = 404;
            res.set_content("Not here.", "text/plain");
        }
    });
}

}  // namespace kw::seed
