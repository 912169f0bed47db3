// Reading the hits off a recipe site's search page: schema.org lists, result cards among menus
// and footers, links written every which way, broken and huge pages, entities and other scripts.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "heuristics/search_results.h"

using kw::heuristics::readSearchResults;
using kw::heuristics::SearchResult;

namespace {

// The page address every test passes unless it needs its own: relative links resolve against it,
// so "/recipes/x" is expected back on the www host with https.
const std::string kSearchUrl = "https://www.example.com/search?q=soup";

// Only the three fields the expectations compare, so any other SearchResult member never affects a
// test.
struct Hit {
    std::string url, title;
    std::optional<std::string> image;
};

// Copies url, title and image of each result in the order returned; that order matters because
// expectHits compares by position.
std::vector<Hit> hits(const std::vector<SearchResult>& results) {
    std::vector<Hit> out;
    for (const auto& r : results) out.push_back({r.url, r.title, r.image});
    return out;
}

// The count is asserted first with ASSERT_EQ, which ends the test before the loop could index past
// the shorter vector; each field is then compared by position, and SCOPED_TRACE puts the index
// into any failure message.
void expectHits(const std::vector<SearchResult>& got, const std::vector<Hit>& want) {
    const auto have = hits(got);
    ASSERT_EQ(have.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("result " + std::to_string(i));
        EXPECT_EQ(have[i].url, want[i].url);
        EXPECT_EQ(have[i].title, want[i].title);
        EXPECT_EQ(have[i].image, want[i].image);
    }
}

// Reduces results to their titles in order, for tests that check which links were kept and how
// each was named, not where it leads.
std::vector<std::string> titles(const std::vector<SearchResult>& results) {
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r.title);
    return out;
}

// ---------------------------------------------------------------- schema.org

TEST(SearchResultsJsonLd, AnItemListIsTakenOverTheLinksOnThePage) {
    // The breadcrumb's item and the last anchor are both absent from the expected hits, so only
    // the ItemList supplies entries and the page's links add detail only. Entry 5 sits on another
    // host and is dropped; entry 6 differs from entry 1 only by a utm parameter and is dropped as
    // a duplicate.
    const std::string page = R"html(<html><head>
<script type="application/ld+json">{"@context":"https://schema.org","@type":"BreadcrumbList",
  "itemListElement":[{"@type":"ListItem","position":1,"item":{"@id":"https://www.example.com/recipes/","name":"Recipes"}}]}</script>
<script type="application/ld+json">{"@context":"https://schema.org","@type":"SearchResultsPage",
 "mainEntity":{"@type":"ItemList","itemListElement":[
  {"@type":"ListItem","position":1,"url":"/recipes/leek-potato-soup","name":"Leek &amp; Potato <b>Soup</b>",
   "image":{"@type":"ImageObject","url":"/img/leek.jpg"}},
  {"@type":"ListItem","position":2,"item":{"@type":"Recipe","@id":"https://example.com/recipes/lentil-dal",
   "name":"Red Lentil Dal","image":["https://cdn.example.com/dal.jpg","https://cdn.example.com/dal-2.jpg"]}},
  {"@type":"ListItem","position":3,"url":"https://www.example.com/recipes/french-onion-soup"},
  {"@type":"ListItem","position":4,"url":"https://www.example.com/recipes/ribollita-tuscan-bean-soup"},
  {"@type":"ListItem","position":5,"url":"https://elsewhere.org/recipes/stolen-soup","name":"Someone else's"},
  {"@type":"ListItem","position":6,"url":"https://www.example.com/recipes/leek-potato-soup?utm_source=list"}
 ]}}</script></head><body>
<a href="/recipes/french-onion-soup"><img src="/img/onion.jpg" alt=""><h3>Classic French Onion Soup</h3></a>
<a href="/recipes/not-in-the-list">A card the list does not name</a>
</body></html>)html";
    // Entry 1's name loses its entity and <b> tags, and its relative image resolves against the
    // page; entry 2 takes its address from the nested item's @id and the first of its two images.
    // The slug title turns hyphens into spaces and capitalises only the first letter:
    // "ribollita-tuscan-bean-soup" gives "Ribollita tuscan bean soup".
    expectHits(readSearchResults(page, kSearchUrl),
               {
                   {"https://www.example.com/recipes/leek-potato-soup", "Leek & Potato Soup",
                    "https://www.example.com/img/leek.jpg"},
                   {"https://example.com/recipes/lentil-dal", "Red Lentil Dal", "https://cdn.example.com/dal.jpg"},
                   // The list names only the address: the page's own link gives title and picture.
                   {"https://www.example.com/recipes/french-onion-soup", "Classic French Onion Soup",
                    "https://www.example.com/img/onion.jpg"},
                   // Nothing anywhere names it: its address does.
                   {"https://www.example.com/recipes/ribollita-tuscan-bean-soup", "Ribollita tuscan bean soup",
                    std::nullopt},
               });
}

// The scripts cover a truncated object, 100000 unclosed brackets, a string where a list belongs,
// elements that are not objects, and a list with no elements key; each must leave exactly the one
// result the link alone gives.
TEST(SearchResultsJsonLd, BrokenOrHostileScriptsFallBackToTheLinks) {
    const std::string cards = R"(<a href="/recipes/pea-soup">Pea and Ham Soup</a>)";
    const std::vector<std::string> scripts = {
        R"(<script type="application/ld+json">{"@type":"ItemList","itemListElement":[{"url":"/recipes/x-y",</script>)",
        "<script type=\"application/ld+json\">" + std::string(100000, '[') + "</script>",
        R"(<script type="application/ld+json">{"@type":"ItemList","itemListElement":"not a list"}</script>)",
        R"(<script type="application/ld+json">{"@type":"ItemList","itemListElement":[42,null,{"item":7}]}</script>)",
        R"(<script type="application/ld+json">{"@type":"ItemList"}</script>)",
    };
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.substr(0, 80));
        // The same card follows every script, so a difference in results can only come from how
        // the script was handled.
        auto got = readSearchResults("<html><head>" + script + "</head><body>" + cards + "</body></html>", kSearchUrl);
        // ASSERT_EQ stops this iteration before got[0] is read on an empty vector.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].title, "Pea and Ham Soup");
    }
}

// ---------------------------------------------------------------- result cards

const char* const kCardsPage = R"html(<!doctype html>
<html><head><title>Search results for soup</title><link rel="stylesheet" href="/css/site.css"></head>
<body>
<header><a href="/"><img src="/logo.png" alt="Example Kitchen"></a>
<nav><ul>
  <li><a href="/recipes/">Recipes</a></li>
  <li><a href="/recipes/quick-dinners">Quick dinners</a></li>
  <li><a href="/login?next=/search">Sign in</a></li>
  <li><a href="/my-account/saved-recipes">Saved recipes</a></li>
</ul></nav>
<form action="/search"><input name="q" value="soup"></form></header>
<main>
  <a href="/category/soups-and-stews">Soups &amp; stews</a> <a href="/tag/easy-weeknight">Easy weeknight</a>
  <div class="card">
    <a href="/recipes/roast-tomato-soup?utm_source=search&amp;utm_medium=web">
      <img src="data:image/gif;base64,R0lGOD" data-src="/img/tomato.jpg" alt="A bowl of soup">
      <div><h3 class="title">Roast Tomato Soup</h3><p>45 min &middot; Easy</p></div>
    </a>
    <a href="/recipes/roast-tomato-soup#reviews">12 reviews</a>
  </div>
  <div class="card">
    <a href="https://example.com/recipes/pea-mint-risotto/"><img srcset="/img/pea-400.jpg 400w, /img/pea-800.jpg 800w"></a>
    <h3><a href="/recipes/pea-mint-risotto">Pea &amp; Mint Risotto</a></h3>
  </div>
  <div class="card">
    <a href="../recipes/spiced-carrot-cake" title="Spiced carrot cake"><img src="//cdn.example.com/carrot.jpg"></a>
    <a href="/recipes/spiced-carrot-cake">Read more &raquo;</a>
  </div>
  <div class="card"><a href="https://blog.example.com/2023/05/easy-flatbread" aria-label="Easy flatbread">
    <svg viewBox="0 0 10 10"></svg></a></div>
  <div class="card"><a href="/recipes/chowder-123">Read more</a></div>
  <div class="card"><a href="/recipes/ok"><img src="/img/ok.jpg"></a></div>
  <a href="https://www.elsewhere.org/recipes/borrowed-broth">Borrowed broth</a>
  <a href="/search?q=soup&amp;page=2">Next page</a> <a href="#top">Back to top</a>
  <a href="javascript:void(0)">Load more recipes</a> <a href="mailto:hello@example.com">Write to us</a>
  <a href="/downloads/soup-meal-plan.pdf">Soup meal plan</a>
</main>
<footer><a href="/about-us">About us</a> <a href="/privacy-policy">Privacy policy</a>
  <a href="/contact">Contact</a></footer>
</body></html>)html";

// Dropped here: header, nav and footer links, category and tag links, another domain, pagination,
// fragments, javascript and mailto links, a PDF, and the image-only "/recipes/ok". The tomato link
// appears twice, once with utm parameters and once with "#reviews"; both collapse into one entry
// with those parts removed, and its picture comes from data-src rather than the data: src.
TEST(SearchResultsCards, ResultLinksAreKeptOnceWithTheirBestTitleAndPicture) {
    // The risotto keeps the first link's address exactly as written, including the bare host and
    // trailing slash, and the first srcset candidate. The carrot cake's "../" resolves from
    // /search to /recipes, its title comes from the title attribute rather than "Read more »", and
    // the protocol-relative image takes https. The flatbread on another subdomain is kept and
    // named by aria-label; "chowder-123" yields "Chowder" without the number.
    expectHits(readSearchResults(kCardsPage, kSearchUrl),
               {
                   {"https://www.example.com/recipes/roast-tomato-soup", "Roast Tomato Soup",
                    "https://www.example.com/img/tomato.jpg"},
                   // The picture's link comes first and has no words; the heading's link names it.
                   {"https://example.com/recipes/pea-mint-risotto/", "Pea & Mint Risotto",
                    "https://www.example.com/img/pea-400.jpg"},
                   {"https://www.example.com/recipes/spiced-carrot-cake", "Spiced carrot cake",
                    "https://cdn.example.com/carrot.jpg"},
                   {"https://blog.example.com/2023/05/easy-flatbread", "Easy flatbread", std::nullopt},
                   {"https://www.example.com/recipes/chowder-123", "Chowder", std::nullopt},
               });
}

// The third argument caps the count: 2 keeps the first two in page order, and 0 gives nothing at
// all.
TEST(SearchResultsCards, AtMostTheNumberAskedFor) {
    EXPECT_EQ(titles(readSearchResults(kCardsPage, kSearchUrl, 2)),
              (std::vector<std::string>{"Roast Tomato Soup", "Pea & Mint Risotto"}));
    EXPECT_TRUE(readSearchResults(kCardsPage, kSearchUrl, 0).empty());
    std::string many;
    for (int i = 0; i < 40; ++i) many += "<a href=\"/recipes/soup-number-" + std::to_string(i) + "\">Soup " + std::to_string(i) + "</a>";
    // Forty qualifying links with no cap given come back as 24, the default the expectation fixes.
    EXPECT_EQ(readSearchResults(many, kSearchUrl).size(), 24u);
}

// The same nav link is dropped from kCardsPage, where real results exist; here it is the only
// candidate and is returned.
TEST(SearchResultsCards, MenuLinksCountOnlyWhenThePageHasNothingElse) {
    const std::string menuOnly = R"(<nav><a href="/recipes/quick-dinners">Quick dinners</a></nav><p>No results.</p>)";
    EXPECT_EQ(titles(readSearchResults(menuOnly, kSearchUrl)), (std::vector<std::string>{"Quick dinners"}));
}

// Which links are results, and where they lead: one link with a plain title on each page.
TEST(SearchResultsCards, LinksAreResolvedAndFilteredByWhereTheyLead) {
    // The page sits in /find/, so a bare relative href like "leek-soup-2" resolves to
    // /find/leek-soup-2, not to the site root.
    const std::string page = "https://www.example.com/find/results?q=soup";
    // Kept links are resolved, trimmed, entity-decoded, lowercased in scheme and host, freed of
    // dot segments, space-encoded, and stripped of utm_ and fbclid parameters and the fragment,
    // while other parameters such as serves stay. Rejected: look-alike hosts, non-web schemes,
    // fragments, empty and root paths, section roots, category, tag, search, account and about
    // pages, pagination, assets, date-only paths and a lone word like "/leeks".
    struct Case {
        const char* href;
        const char* url;  // nullptr: not a result
    } cases[] = {
        {"../recipes/leek-soup", "https://www.example.com/recipes/leek-soup"},
        {"leek-soup-2", "https://www.example.com/find/leek-soup-2"},
        {"//example.com/recipes/leek-soup", "https://example.com/recipes/leek-soup"},
        {"  /recipes/leek-soup\n ", "https://www.example.com/recipes/leek-soup"},
        {"/recipes/leek-soup?utm_source=news&amp;serves=4&amp;fbclid=abc#step-2",
         "https://www.example.com/recipes/leek-soup?serves=4"},
        {"HTTPS://WWW.Example.COM/recipes/./x/../leek-soup", "https://www.example.com/recipes/leek-soup"},
        {"http://shop.example.com/recipes/leek-soup", "http://shop.example.com/recipes/leek-soup"},
        {"/recipes/leek", "https://www.example.com/recipes/leek"},
        {"/leek-soup.html", "https://www.example.com/leek-soup.html"},
        {"/recipes/leek soup", "https://www.example.com/recipes/leek%20soup"},
        {"?q=soup&page=2", nullptr},
        {"/find/results?q=leek-soup", nullptr},
        {"https://notexample.com/recipes/leek-soup", nullptr},
        {"https://example.com.evil.org/recipes/leek-soup", nullptr},
        {"javascript:open('/recipes/leek-soup')", nullptr},
        {"mailto:cook@example.com", nullptr},
        {"tel:+44-20-7946-0000", nullptr},
        {"#leek-soup", nullptr},
        {"", nullptr},
        {"/recipes/", nullptr},
        {"/", nullptr},
        {"/category/leek-soups", nullptr},
        {"/tags/leek-soup", nullptr},
        {"/search/leek-soup", nullptr},
        {"/about-us", nullptr},
        {"/account/saved-leek-soup", nullptr},
        {"/recipes/page/2", nullptr},
        {"/images/leek-soup.jpg", nullptr},
        {"/assets/leek-soup.js", nullptr},
        {"/2023/05/01", nullptr},
        {"/leeks", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.href);
        // The href goes into the markup unescaped, so the table's "&amp;" and surrounding
        // whitespace reach the parser exactly as a page would hold them.
        auto got = readSearchResults(std::string("<p><a href=\"") + c.href + "\">Leek soup</a></p>", page);
        if (!c.url) {
            // The streamed address is only evaluated when the expectation fails, which means got
            // is non-empty and got[0] exists.
            EXPECT_TRUE(got.empty()) << got[0].url;
            continue;
        }
        // Kept cases must yield exactly one result, so the fixed link text is the title for every
        // one of them.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].url, c.url);
        EXPECT_EQ(got[0].title, "Leek soup");
    }
    // A search page whose own address looks like a recipe's: its other pages are not results.
    EXPECT_TRUE(readSearchResults("<a href=\"/recipe-finder?q=soup&amp;page=2\">Next page</a>",
                                  "https://www.example.com/recipe-finder?q=soup")
                    .empty());
}

TEST(SearchResultsCards, ABaseElementDecidesWhereRelativeLinksLead) {
    // Both relative links resolve against the base element's directory, not the search page, and
    // meet once "ref=search" is removed; the kept title is the second link's text, the longer of
    // the two.
    const std::string page = R"(<head><base href="https://www.example.com/cookbook/"></head>
        <a href="stews/beef-stew">Beef stew</a><a href="stews/beef-stew?ref=search">Beef stew again</a>)";
    expectHits(readSearchResults(page, "https://www.example.com/search?q=stew"),
               {{"https://www.example.com/cookbook/stews/beef-stew", "Beef stew again", std::nullopt}});
}

// ---------------------------------------------------------------- broken and huge pages

TEST(SearchResultsRobustness, BrokenMarkupStillGivesTheResultsItHolds) {
    // The commented-out link, the link inside a script string and the link cut off at the end must
    // not appear; the quoted "a > b" must not end the tag early.
    const std::string page =
        "<html><body><div class=\"results\">"
        "<a href=\"/recipes/fish-pie\">Fish pie<div class=\"meta\">"    // never closed: the next link ends it
        "<a href=/recipes/apple-crumble>Apple <b>crumble</a></div>"      // unquoted, with a stray <b>
        "<!-- <a href=\"/recipes/commented-out\">Hidden</a> -->"
        "<script>var s = '<a href=\"/recipes/in-a-script\">Script</a>';</script>"
        "<a href='/recipes/lemon-tart' class=\"x\" data-x=\"a > b\">Lemon tart</a>"
        "<a href=\"/recipes/treacle-sponge\"><h3>Treacle sponge</h4></a>"  // mismatched heading
        "<a href=\"/recipes/cut-off";  // the page ends inside a tag
    // Order follows the page, and the unclosed first link still yields only "Fish pie", not the
    // text of what follows.
    EXPECT_EQ(titles(readSearchResults(page, kSearchUrl)),
              (std::vector<std::string>{"Fish pie", "Apple crumble", "Lemon tart", "Treacle sponge"}));

    // The NUL-bearing string is built with an explicit length of 15 so the constructor keeps bytes
    // past the first NUL; 5000 '<' or '&' check runs of unfinished tags and entities. None may
    // yield a result.
    for (const auto& junk : {std::string(), std::string("<"), std::string("<a"), std::string("<a href="),
                                   std::string("</a></a><a>"), std::string("\0\0<a href=\"\0\">\0", 15),
                                   std::string(5000, '<'), std::string(5000, '&')}) {
        EXPECT_TRUE(readSearchResults(junk, kSearchUrl).empty());
    }
    // Nothing can be said to be on the same site without a page address.
    EXPECT_TRUE(readSearchResults("<a href=\"https://example.com/recipes/pea-soup\">Pea soup</a>", "not a url").empty());
}

TEST(SearchResultsRobustness, EightMegabytesAreReadInLinearTime) {
    // Links that never close, each followed by many tags, and one enormous link text.
    std::string page = "<html><body><a href=\"/recipes/giant-text\">Giant " + std::string(1024 * 1024, 'x') + "</a>";
    // Each card leaves its anchor and span unclosed and adds eight empty tags, so unfinished
    // elements keep piling up across the page.
    const std::string card =
        "<div class=\"c\"><a href=\"/recipes/soup-%\"><img data-src=\"/i/%.jpg\"><span>Soup %</span>"
        "<i></i><i></i><i></i><i></i><i></i><i></i><i></i><i></i></div>\n";
    // Cards are appended until the page reaches 8 MiB; i numbers them from 0.
    for (int i = 0; page.size() < 8u * 1024 * 1024; ++i) {
        std::string c = card;
        // Every '%' becomes the card number: card 0 links "/recipes/soup-0" with image "/i/0.jpg"
        // and text "Soup 0".
        for (size_t at; (at = c.find('%')) != std::string::npos;) c.replace(at, 1, std::to_string(i));
        page += c;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto got = readSearchResults(page, kSearchUrl);
    const auto took = std::chrono::steady_clock::now() - start;
    // Despite thousands of cards only the default 24 return, the giant link first with its
    // megabyte of text cut to at most 300 bytes.
    ASSERT_EQ(got.size(), 24u);
    EXPECT_EQ(got[0].url, "https://www.example.com/recipes/giant-text");
    EXPECT_LE(got[0].title.size(), 300u);
    EXPECT_EQ(got[1].title, "Soup 0");
    EXPECT_EQ(got[1].image, "https://www.example.com/i/0.jpg");
    // The bound is wall-clock time on 8 MiB, which a scan that revisited earlier input for every
    // tag would exceed.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 3000);
}

// ---------------------------------------------------------------- text

TEST(SearchResultsText, EntitiesAndOtherScriptsComeOutAsPlainText) {
    // Each case puts the HTML into one link to a fixed address, so only text decoding can change
    // the title.
    struct Case {
        std::string html;  // the link's text
        std::string title;
    } cases[] = {
        {"Cr&egrave;me br&ucirc;l&eacute;e", "Crème brûlée"},
        {"Grandma&#8217;s Apple Pie", "Grandma’s Apple Pie"},
        {"Smoky &#x1F336; Chilli", "Smoky 🌶 Chilli"},
        {"Mac &amp;amp; Cheese", "Mac & Cheese"},
        {"Fish &amp; Chips &unknown; &amp", "Fish & Chips &unknown; &amp"},
        {"  Quick&nbsp;&nbsp;Pho\n\t with\xC2\xA0herbs ", "Quick Pho with herbs"},
        {"Caf\xE9 au lait", "Café au lait"},  // a Latin-1 byte in a UTF-8 page
        {"P\xC3\xA3o de queijo", "Pão de queijo"},
        {"麻婆豆腐", "麻婆豆腐"},
        {"<span>Pad</span><span>Thai</span>", "Pad Thai"},
        {"Ch<b>ee</b>se scones", "Cheese scones"},
    };
    // The cases expect decimal, hex and named entities decoded, including code points beyond 16
    // bits; "&amp;amp;" decoded down to "&"; unknown and unterminated entities kept; nbsp and
    // whitespace runs collapsed and trimmed; a stray Latin-1 byte read as its character; a space
    // between adjacent spans but none inside a word split by <b>.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto got = readSearchResults("<a href=\"/recipes/a-dish\">" + c.html + "</a>", kSearchUrl);
        // ASSERT_EQ ends the iteration before got[0] is read when no result came back.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].title, c.title);
    }
    // Two characters are too few however many bytes they take; an address in another script still reads.
    EXPECT_TRUE(readSearchResults("<a href=\"/recipes/a-dish\">饺子</a>", kSearchUrl).empty());
    auto slug = readSearchResults("<a href=\"/recipes/p%C3%A3o-de-queijo\">Pão de queijo</a>", kSearchUrl);
    ASSERT_EQ(slug.size(), 1u);
    // The percent-encoded UTF-8 in the path comes back exactly as written, neither decoded nor
    // encoded a second time.
    EXPECT_EQ(slug[0].url, "https://www.example.com/recipes/p%C3%A3o-de-queijo");
}

}  // namespace
