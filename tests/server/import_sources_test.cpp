// Reading uploaded recipe collections: link lists, CSV, JSON exports, Paprika archives and PDFs,
// all built here byte by byte.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "heuristics/import_sources.h"

using kw::heuristics::ImportEntry;
using kw::heuristics::ImportError;
using kw::heuristics::ImportSource;
using kw::heuristics::json;
using kw::heuristics::readImportFile;
using kw::heuristics::readImportText;

namespace {

// ---------------------------------------------------------------- fixtures

std::string le16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
// le16 writes the low byte first, and le32 writes the low half and then the high half. So
// le32(0x06054B50) gives the bytes 50 4B 05 06, the "PK\x05\x06" end record that the archive tests
// look for.
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// The CRC-32 of a whole string as ZIP headers record it, started from zlib's initial value 0.
uint32_t crcOf(const std::string& s) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// Deflates what `produce` hands out chunk by chunk, so a huge input never sits in memory.
// windowBits: -15 raw (ZIP), 15 zlib (PDF), 31 gzip.
std::string deflateChunks(const std::function<bool(std::string&)>& produce, int windowBits, int strategy = Z_DEFAULT_STRATEGY) {
    // Level 9 and memLevel 8. windowBits picks the wrapper, as the comment above says.
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, windowBits, 8, strategy), Z_OK);
    // Output is drained through a 64 KiB buffer and appended piece by piece.
    std::string out, chunk, buf(1 << 16, '\0');
    bool more = true;
    while (more) {
        chunk.clear();
        // produce fills the chunk and returns whether more will follow. The last chunk is fed with
        // Z_FINISH instead of Z_NO_FLUSH.
        more = produce(chunk);
        zs.next_in = reinterpret_cast<Bytef*>(chunk.data());
        zs.avail_in = static_cast<uInt>(chunk.size());
        int rc;
        // deflate is called again while it fills the whole buffer, because output may still be
        // pending. On the last chunk it is also called until Z_STREAM_END, so the stream is closed
        // before deflateEnd.
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buf.data());
            zs.avail_out = static_cast<uInt>(buf.size());
            rc = deflate(&zs, more ? Z_NO_FLUSH : Z_FINISH);
            out.append(buf, 0, buf.size() - zs.avail_out);
        } while (zs.avail_out == 0 || (!more && rc != Z_STREAM_END));
    }
    deflateEnd(&zs);
    return out;
}

// Wraps one string as a single final chunk. The producer hands it over on the first call and
// reports that nothing more follows, so deflate sees it once, with Z_FINISH.
std::string compress(const std::string& data, int windowBits) {
    bool given = false;
    return deflateChunks(
        [&](std::string& chunk) {
            if (!given) chunk = data;
            given = true;
            return false;
        },
        windowBits);
}

// gzip, raw and zlib wrappers around the same deflate, chosen by windowBits 31, -15 and 15.
std::string gzip(const std::string& data) { return compress(data, 31); }
std::string rawDeflate(const std::string& data) { return compress(data, -15); }
std::string zlibDeflate(const std::string& data) { return compress(data, 15); }

// `megabytes` MiB of zeros, deflated; its CRC comes back through crcOut.
std::string deflatedZeros(size_t megabytes, int windowBits, uint32_t* crcOut = nullptr) {
    // Each producer call hands over one MiB of zeros and folds it into the running CRC. "--left >
    // 0" makes the call for the last MiB return false, so exactly `megabytes` chunks are sent,
    // e.g. 200 calls for 200.
    const std::string mb(1 << 20, '\0');
    size_t left = megabytes;
    uLong crc = crc32(0, Z_NULL, 0);
    auto out = deflateChunks(
        [&](std::string& chunk) {
            chunk = mb;
            crc = crc32(crc, reinterpret_cast<const Bytef*>(mb.data()), static_cast<uInt>(mb.size()));
            return --left > 0;
        },
        windowBits, Z_RLE);
    if (crcOut) *crcOut = static_cast<uint32_t>(crc);
    return out;
}

// One archive member as zipOf writes it. packed holds the bytes as stored, while crc and size
// describe the unpacked data. Method 8 is deflate and 0 is stored, and bit 0 of flags marks
// encryption.
struct ZipItem {
    std::string name, packed;
    uint16_t method = 8;
    uint32_t crc = 0, size = 0;
    uint16_t flags = 0;
};

// Both builders take the CRC and size from the unpacked data. Only deflated compresses it, with
// raw deflate as ZIP expects.
ZipItem deflated(const std::string& name, const std::string& data) {
    return {name, rawDeflate(data), 8, crcOf(data), static_cast<uint32_t>(data.size())};
}
ZipItem stored(const std::string& name, const std::string& data) {
    return {name, data, 0, crcOf(data), static_cast<uint32_t>(data.size())};
}

// Lays out a minimal ZIP: each member's local header and data, then one central record per member,
// then the end record. The end record holds the member count, the directory size and the directory
// offset, which equals the size of the members' part.
std::string zipOf(const std::vector<ZipItem>& items) {
    std::string body, dir;
    for (const auto& m : items) {
        // Offset of this member's local header, stored in its central record.
        const uint32_t offset = static_cast<uint32_t>(body.size());
        // Fields shared by the local and central records: flags, method, zero time and date, CRC,
        // packed size, unpacked size and name length.
        const std::string common = le16(m.flags) + le16(m.method) + le16(0) + le16(0) + le32(m.crc) +
                                   le32(static_cast<uint32_t>(m.packed.size())) + le32(m.size) +
                                   le16(static_cast<uint32_t>(m.name.size()));
        // Local header: signature, version 20, the shared fields and an empty extra field, then
        // the name and the data. The header is 30 bytes before the name.
        body += le32(0x04034B50) + le16(20) + common + le16(0) + m.name + m.packed;
        // Central record: signature, two versions, the shared fields, empty extra and comment,
        // disk 0, zero attributes and the local offset. Within it the packed size sits at byte 20,
        // the name length at byte 28 and the offset at byte 42, the spots the damage tests
        // overwrite.
        dir += le32(0x02014B50) + le16(20) + le16(20) + common + le16(0) + le16(0) + le16(0) + le16(0) + le32(0) +
               le32(offset) + m.name;
    }
    const auto n = static_cast<uint32_t>(items.size());
    // End record, with the member count at byte 10 and the directory offset at byte 16, both also
    // overwritten by the damage tests.
    return body + dir + le32(0x06054B50) + le16(0) + le16(0) + le16(n) + le16(n) +
           le32(static_cast<uint32_t>(dir.size())) + le32(static_cast<uint32_t>(body.size())) + le16(0);
}

// A recipe in the gzipped-member export format. The tests check how the reader turns its parts
// into the recipe record: the blank ingredient line, the "For the top:" line in the directions,
// the time texts, the empty total_time, the star rating and the inline photo data.
const json kPaprikaRecipe = json::parse(R"({
    "uid": "5C1E-77",
    "name": "Crème brûlée",
    "ingredients": "4 egg yolks\n500 ml cream\n\n75 g sugar",
    "directions": "Heat the cream.\nWhisk the yolks with the sugar.\nFor the top:\nBurn sugar with a torch.",
    "notes": "Chill overnight.",
    "description": "A classic.",
    "source": "Example Kitchen",
    "source_url": "https://example.com/creme",
    "servings": "4 servings",
    "prep_time": "15 mins",
    "cook_time": "1 hr 20 min",
    "total_time": "",
    "categories": ["Dessert", "French"],
    "rating": 4,
    "nutritional_info": "",
    "image_url": "https://img.example.com/creme.jpg",
    "photo_data": "iVBORw0KGgoAAAANSUhEUgPHOTODATA",
    "photo": "5C1E-77.jpg",
    "created": "2023-01-05 10:00:00"
})");

// A copy of that recipe under another name and source address.
json paprika(const std::string& name, const std::string& url) {
    json r = kPaprikaRecipe;
    r["name"] = name;
    r["source_url"] = url;
    return r;
}

// Each entry's URL, or "(none)" where it has none, so whole lists can be compared.
std::vector<std::string> urls(const ImportSource& s) {
    std::vector<std::string> out;
    for (const auto& e : s.entries) out.push_back(e.url.value_or("(none)"));
    return out;
}

// Collects one string field from each row, e.g. the raw text of every ingredient.
std::vector<std::string> texts(const json& list, const char* key) {
    std::vector<std::string> out;
    for (const auto& row : list) out.push_back(row[key].get<std::string>());
    return out;
}

using Strings = std::vector<std::string>;

// The message of the ImportError the call throws; fails the test when it throws anything else.
std::string refusal(const std::function<void()>& call) {
    // Returns the message of an ImportError. Any other std::exception, or no throw at all, records
    // a failure and returns an empty string, which then also fails the comparison it feeds.
    try {
        call();
    } catch (const ImportError& e) {
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "threw something other than ImportError: " << e.what();
        return {};
    }
    ADD_FAILURE() << "read without complaint";
    return {};
}

// ---------------------------------------------------------------- lists of links

TEST(ImportLinkLists, HeadingsAndBarsTagTheLinksAndStrayLinesAreCounted) {
    // Non-heading lines without a link are counted: the title line and the note. The untagged link
    // comes before any heading. "# Soups" tags the next two links. Text after a bar splits on
    // commas and semicolons, and text before a colon becomes the title. "## Baking ##" loses its
    // outer hashes, and each further bar adds a tag. "#" alone clears the heading, and "---" is a
    // rule, not counted.
    const std::string text =
        "My saved recipes\n"
        "https://example.com/untagged\n"
        "\n"
        "# Soups\n"
        "https://example.com/tomato-soup | quick, weeknight; vegan\n"
        "  Leek soup: https://example.com/leek  \n"
        "## Baking ##\n"
        "https://example.com/bread|Bread|Yeast\n"
        "remember to buy flour\n"
        "#\n"
        "https://example.com/after-reset\n"
        "---\n";
    auto got = readImportText(text);
    EXPECT_EQ(got.format, "text");
    ASSERT_EQ(urls(got), (Strings{"https://example.com/untagged", "https://example.com/tomato-soup",
                                  "https://example.com/leek", "https://example.com/bread",
                                  "https://example.com/after-reset"}));
    for (const auto& e : got.entries) {
        EXPECT_EQ(e.kind, "link");
        EXPECT_TRUE(e.recipe.is_null());
    }
    EXPECT_EQ(got.entries[0].tags, Strings{});
    EXPECT_EQ(got.entries[1].tags, (Strings{"Soups", "quick", "weeknight", "vegan"}));
    EXPECT_EQ(got.entries[2].tags, Strings{"Soups"});
    EXPECT_EQ(got.entries[2].title, "Leek soup");
    EXPECT_EQ(got.entries[3].tags, (Strings{"Baking", "Bread", "Yeast"}));
    EXPECT_EQ(got.entries[4].tags, Strings{});  // a bare "#" ends the heading
    // The title line and the shopping note; headings, blanks and rules are not counted.
    EXPECT_EQ(got.warnings, Strings{"2 lines without a link were left out."});
}

TEST(ImportLinkLists, FindsTheLinkInsideOtherText) {
    struct Case {
        std::string line, url;
        std::optional<std::string> title;
    };
    // One link per line. Enclosing brackets, quotes and trailing punctuation are trimmed, but a
    // parenthesis opened inside the address is kept. An upper-case scheme is lowered while the
    // host keeps its case. List numbering and a separating dash or colon stay out of the title.
    // "#1" is neither a heading nor a title, and parenthesised text after the link becomes the
    // title.
    const std::vector<Case> cases = {
        {"(https://example.com/a).", "https://example.com/a", std::nullopt},
        {"<https://example.com/b>", "https://example.com/b", std::nullopt},
        {"- [Pea soup](https://example.com/c)", "https://example.com/c", "Pea soup"},
        {"https://en.wikipedia.org/wiki/Pie_(dish),", "https://en.wikipedia.org/wiki/Pie_(dish)", std::nullopt},
        {"\"https://example.com/d?x=1&y=2\"", "https://example.com/d?x=1&y=2", std::nullopt},
        {"HTTPS://Example.com/E", "https://Example.com/E", std::nullopt},
        {"3. Tomato soup \xE2\x80\x93 https://example.com/f", "https://example.com/f", "Tomato soup"},
        {"#1 https://example.com/g", "https://example.com/g", std::nullopt},
        {"https://example.com/h (Grandma's stew)", "https://example.com/h", "Grandma's stew"},
        {"Quick bread: http://example.com/i!", "http://example.com/i", "Quick bread"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto got = readImportText(c.line);
        ASSERT_EQ(got.entries.size(), 1u);
        EXPECT_EQ(got.entries[0].url, c.url);
        EXPECT_EQ(got.entries[0].title, c.title);
    }
}

TEST(ImportLinkLists, TheSameAddressIsKeptOnceWithTagsMerged) {
    // The first two addresses count as one, although the second has an upper-case host, a fragment
    // and no trailing slash; the query string keeps the third apart. The first spelling is kept,
    // and tags merge in order of appearance: both headings, then the bar tag.
    auto got = readImportText(
        "# Dinner\n"
        "https://example.com/stew/\n"
        "# Freezer\n"
        "https://EXAMPLE.com/stew#recipe | batch\n"
        "https://example.com/stew?serves=2\n");
    ASSERT_EQ(urls(got), (Strings{"https://example.com/stew/", "https://example.com/stew?serves=2"}));
    EXPECT_EQ(got.entries[0].tags, (Strings{"Dinner", "Freezer", "batch"}));
    EXPECT_EQ(got.warnings, Strings{"1 link appeared more than once and was kept once."});
}

TEST(ImportLinkLists, TextWithoutLinksIsRefused) {
    // Empty text, text whose only address has no host, and a file with no links each get their own
    // message.
    EXPECT_EQ(refusal([] { readImportText(""); }), "There is no text to read.");
    EXPECT_EQ(refusal([] { readImportText("soup\nstew\nhttp://\n"); }), "No links were found in that text.");
    EXPECT_EQ(refusal([] { readImportFile("soup\nstew\n", "list.txt"); }), "No recipe links were found in that file.");
}

TEST(ImportLinkLists, AtMostFiveThousandEntriesAreKept) {
    // 5003 distinct links, then a repeat of number 7. The first 5000 are kept, ending at 4999, and
    // the other 3 are counted. The repeat still adds its tag to entry 7, and its warning comes
    // before the cap warning.
    std::string text;
    for (int i = 0; i < 5003; ++i) text += "https://example.com/r/" + std::to_string(i) + "\n";
    text += "https://example.com/r/7 | seen\n";  // a duplicate still merges once the list is full
    auto got = readImportFile(text, "links.txt");
    ASSERT_EQ(got.entries.size(), 5000u);
    EXPECT_EQ(got.entries.back().url, "https://example.com/r/4999");
    EXPECT_EQ(got.entries[7].tags, Strings{"seen"});
    EXPECT_EQ(got.warnings, (Strings{"1 link appeared more than once and was kept once.",
                                     "Only the first 5000 were imported; 3 more were left out."}));
}

// ---------------------------------------------------------------- CSV

TEST(ImportCsv, ReadsTheNamedColumnsWithQuotedFields) {
    // Opens with a UTF-8 byte order mark and uses CRLF endings. Quoted fields hold commas, doubled
    // quotes and a line break, which becomes a space in the title. Category splits on semicolons.
    // The row with only an image address is the one counted as left out. An address inside Notes
    // is used when Source URL is empty, and the all-empty last row is not counted.
    const std::string csv =
        "\xEF\xBB\xBFName,Image URL,Source URL,Category,Notes\r\n"
        "\"Soup, tomato\",https://img.example.com/1.jpg,https://example.com/soup,\"Dinner; Quick\",\r\n"
        "\"The \"\"best\"\" pie\",,https://example.com/pie,Baking,\"from Gran, 1987\"\r\n"
        "\"Two\nlines\",,https://example.com/two,,\r\n"
        "Only a picture,https://img.example.com/2.jpg,,Misc,\r\n"
        "Pasted,,,,\"see https://example.com/pasted, it's good\"\r\n"
        ",,,,\r\n";
    auto got = readImportFile(csv, "export.csv");
    EXPECT_EQ(got.format, "csv");
    ASSERT_EQ(urls(got), (Strings{"https://example.com/soup", "https://example.com/pie", "https://example.com/two",
                                  "https://example.com/pasted"}));
    EXPECT_EQ(got.entries[0].title, "Soup, tomato");
    EXPECT_EQ(got.entries[0].tags, (Strings{"Dinner", "Quick"}));
    EXPECT_EQ(got.entries[1].title, "The \"best\" pie");
    EXPECT_EQ(got.entries[1].tags, Strings{"Baking"});
    EXPECT_EQ(got.entries[2].title, "Two lines");
    EXPECT_EQ(got.entries[3].title, "Pasted");
    EXPECT_EQ(got.warnings, Strings{"1 row without a link was left out."});
}

TEST(ImportCsv, AHeaderIsOnlyTakenWhenItNamesTheAddressColumn) {
    struct Case {
        const char* what;
        std::string text;
        std::string format;
        Strings urls;
        std::optional<std::string> firstTitle;
    };
    // The first line decides the format. A header naming an address column, split by semicolons,
    // tabs or commas, gives csv with titles taken from the title column. A title line, a sentence
    // with commas or a file that starts straight with data is read as a text list. There, text
    // after the comma still becomes the title.
    const std::vector<Case> cases = {
        {"semicolons", "title;link\nStew;https://example.com/stew\n", "csv", {"https://example.com/stew"}, "Stew"},
        {"tabs", "url\ttitle\nhttps://example.com/a\tFirst\n", "csv", {"https://example.com/a"}, "First"},
        {"lone exact column", "URL\nhttps://example.com/a\n", "csv", {"https://example.com/a"}, std::nullopt},
        {"a title line above a list", "Recipe links\nhttps://example.com/a | x\n", "text", {"https://example.com/a"},
         std::nullopt},
        {"a sentence with commas", "Soups, stews and links\nhttps://example.com/a\n", "text",
         {"https://example.com/a"}, std::nullopt},
        {"no header at all", "https://example.com/a,Stew\nhttps://example.com/b,Pie\n", "text",
         {"https://example.com/a", "https://example.com/b"}, "Stew"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto got = readImportFile(c.text, "recipes.csv");
        EXPECT_EQ(got.format, c.format);
        EXPECT_EQ(urls(got), c.urls);
        if (!got.entries.empty()) {
            EXPECT_EQ(got.entries[0].title, c.firstTitle);
        }
    }
}

// ---------------------------------------------------------------- JSON exports

TEST(ImportJson, APlainExportBecomesTheRecipeRecord) {
    // Ingredients come as a string, an object with text, and an object with quantity, unit and
    // name. Directions are one numbered string and notes are a list. The address has spaces around
    // it and the image is an object. Times are a number, a phrase and an ISO 8601 duration, and
    // tags are a comma list plus categories.
    const std::string doc = R"({"recipes": [{
        "title": "Weeknight Dal",
        "ingredients": ["1 cup red lentils", {"text": "2 tbsp ghee"}, {"quantity": 1, "unit": "tsp", "name": "turmeric"}],
        "directions": "1. Rinse the lentils. 2. Simmer for 20 minutes.",
        "notes": ["Freezes well.", "Double the ginger."],
        "source_url": " https://example.com/dal ",
        "image": {"url": "https://img.example.com/dal.jpg"},
        "servings": 4,
        "prep_time": 10,
        "cook_time": "1 hour 10 mins",
        "total_time": "PT1H30M",
        "tags": "Dinner, Indian",
        "categories": ["Vegetarian"],
        "rating": 5
    }]})";
    auto got = readImportFile(doc, "export.json");
    EXPECT_EQ(got.format, "json");
    ASSERT_EQ(got.entries.size(), 1u);
    const auto& e = got.entries[0];
    EXPECT_EQ(e.kind, "recipe");
    EXPECT_EQ(e.url, "https://example.com/dal");
    EXPECT_EQ(e.title, "Weeknight Dal");
    EXPECT_EQ(e.tags, (Strings{"Dinner", "Indian", "Vegetarian"}));
    const json& r = e.recipe;
    EXPECT_EQ(r["title"], "Weeknight Dal");
    // Each ingredient form becomes raw text. The structured one is assembled as "1 tsp turmeric"
    // and keeps its name as item.
    EXPECT_EQ(texts(r["ingredients"], "raw"), (Strings{"1 cup red lentils", "2 tbsp ghee", "1 tsp turmeric"}));
    EXPECT_EQ(r["ingredients"][2]["item"], "turmeric");
    // The inline numbering splits the directions into steps and is dropped from their text.
    EXPECT_EQ(texts(r["steps"], "text"), (Strings{"Rinse the lentils.", "Simmer for 20 minutes."}));
    // Notes join with newlines. The address is trimmed, and its host is also kept on its own.
    EXPECT_EQ(r["notes"], "Freezes well.\nDouble the ginger.");
    EXPECT_EQ(r["source_url"], "https://example.com/dal");
    EXPECT_EQ(r["source_host"], "example.com");
    EXPECT_EQ(r["image_url"], "https://img.example.com/dal.jpg");
    EXPECT_EQ(r["servings"], 4);
    EXPECT_EQ(r["prep_min"], 10);
    // "1 hour 10 mins" gives 60 + 10 = 70, and PT1H30M gives 90.
    EXPECT_EQ(r["cook_min"], 70);
    EXPECT_EQ(r["total_min"], 90);
    // The rating goes under extra rather than into a field of its own.
    EXPECT_EQ(r["extra"]["rating"]["value"], 5);
}

TEST(ImportJson, TimesInEveryWrittenForm) {
    struct Case {
        json value;
        json minutes;
    };
    // Plain numbers and digit strings are minutes, "1:30" gives 60 + 30 = 90, and durations and
    // unit phrases are added up. "soon", 0, the empty string, -5, "1:75" and "4.5.1" all give
    // null.
    const std::vector<Case> cases = {{25, 25},          {"45", 45},      {"1:30", 90},         {"PT2H", 120},
                                     {"1 hr 5 min", 65}, {"20m", 20},     {"soon", nullptr},    {0, nullptr},
                                     {"", nullptr},      {-5, nullptr},   {"1:75", nullptr},    {"4.5.1", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        json item = {{"name", "Toast"}, {"ingredients", "1 slice bread"}, {"cook_time", c.value}};
        auto got = readImportFile(json::array({item}).dump(), "t.json");
        ASSERT_EQ(got.entries.size(), 1u);
        EXPECT_EQ(got.entries[0].recipe["cook_min"], c.minutes);
    }
}

TEST(ImportJson, EveryContainerShapeIsRead) {
    const std::string plain = R"({"name": "Pancakes", "ingredients": "2 eggs\n1 cup flour", "method": "Whisk. Fry."})";
    const std::string schema = R"({"@context": "https://schema.org", "@type": ["Recipe", "NewsArticle"],
        "name": "Shakshuka", "url": "https://example.com/shakshuka",
        "recipeIngredient": ["4 eggs", "1 can tomatoes"],
        "recipeInstructions": [{"@type": "HowToStep", "text": "Simmer the tomatoes."}],
        "recipeCategory": "Breakfast"})";
    struct Case {
        const char* what;
        std::string doc;
        Strings kinds;
    };
    // Recipes are found in a bare list, under items, under data and under data.recipes. They are
    // also found alone at the top, as a schema.org object whose @type is a list including Recipe,
    // and among the @graph nodes, where the WebPage node is passed over without a warning. Plain
    // strings holding addresses become links.
    const std::vector<Case> cases = {
        {"a list", "[" + plain + "," + schema + "]", {"recipe", "recipe"}},
        {"items", R"({"items": [)" + plain + "]}", {"recipe"}},
        {"data", R"({"data": [)" + plain + R"(, "https://example.com/x"]})", {"recipe", "link"}},
        {"data holding recipes", R"({"data": {"recipes": [)" + plain + "]}}", {"recipe"}},
        {"one recipe", plain, {"recipe"}},
        {"one schema.org recipe", schema, {"recipe"}},
        {"a JSON-LD graph", R"({"@graph": [{"@type": "WebPage", "name": "Home"}, )" + schema + "]}", {"recipe"}},
        {"a list of addresses", R"(["https://example.com/a", "https://example.com/b"])", {"link", "link"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto got = readImportFile(c.doc, "export.json");
        EXPECT_EQ(got.format, "json");
        Strings kinds;
        for (const auto& e : got.entries) kinds.push_back(e.kind);
        EXPECT_EQ(kinds, c.kinds);
        // The message is streamed only when the check fails, so front() is reached only when a
        // warning exists.
        EXPECT_TRUE(got.warnings.empty()) << got.warnings.front();
    }
}

TEST(ImportJson, SchemaOrgRecipesKeepTheirPageAndCategories) {
    // The page address comes from the @id of mainEntityOfPage. Tags are the cuisine followed by
    // the comma-split keywords, and the instructions are one string split at its line breaks.
    const std::string schema = R"({"@type": "Recipe", "name": "Shakshuka",
        "mainEntityOfPage": {"@id": "https://example.com/shakshuka"},
        "recipeIngredient": ["4 eggs", "1 can tomatoes"],
        "recipeInstructions": "Simmer the tomatoes.\nCrack in the eggs.",
        "totalTime": "PT25M", "recipeCuisine": "North African", "keywords": "eggs, brunch"})";
    auto got = readImportFile(schema, "one.json");
    ASSERT_EQ(got.entries.size(), 1u);
    const auto& e = got.entries[0];
    EXPECT_EQ(e.url, "https://example.com/shakshuka");
    EXPECT_EQ(e.tags, (Strings{"North African", "eggs", "brunch"}));
    EXPECT_EQ(e.recipe["source_url"], "https://example.com/shakshuka");
    EXPECT_EQ(e.recipe["total_min"], 25);
    EXPECT_EQ(texts(e.recipe["steps"], "text"), (Strings{"Simmer the tomatoes.", "Crack in the eggs."}));
}

TEST(ImportJson, LinksWithoutARecipeAndItemsThatAreNeither) {
    // An item with a title and an address but nothing to cook becomes a link, keeping its title
    // and its collections as tags. So does one with an empty ingredient list and a link field, and
    // a schema.org Recipe with no ingredients. The number, the unknown object, the bare word and
    // the untitled recipe are the four left out.
    const std::string doc = R"([
        {"title": "Saved for later", "url": "https://example.com/later", "collections": ["Someday"]},
        {"name": "Only a title", "ingredients": [], "link": "https://example.com/bare"},
        {"@type": "Recipe", "name": "Empty", "url": "https://example.com/empty-schema"},
        42,
        {"foo": "bar"},
        "not a link",
        {"ingredients": "1 egg"}
    ])";  // the last has no title and nowhere to fetch one from
    auto got = readImportFile(doc, "export.json");
    ASSERT_EQ(urls(got), (Strings{"https://example.com/later", "https://example.com/bare",
                                  "https://example.com/empty-schema"}));
    for (const auto& e : got.entries) EXPECT_EQ(e.kind, "link");
    EXPECT_EQ(got.entries[0].title, "Saved for later");
    EXPECT_EQ(got.entries[0].tags, Strings{"Someday"});
    EXPECT_EQ(got.entries[2].title, "Empty");
    EXPECT_EQ(got.warnings, Strings{"4 items that are neither a recipe nor a link were left out."});
}

TEST(ImportJson, BrokenOrHostileJsonIsRefusedCleanly) {
    struct Case {
        const char* what;
        std::string bytes, name, message;
    };
    // Two hundred thousand opening brackets with nothing else; they must be refused as damaged
    // within the time limit below.
    const std::string deep(200000, '[');
    // A truncated export holding addresses is still refused as damaged JSON, even when named .txt,
    // rather than being read as a link list. Plain words in a file named .json are refused the
    // same way, and an empty list has its own message.
    const std::vector<Case> cases = {
        {"cut short", R"({"recipes": [{"title": "Soup", "ingredients": ["1 on)", "export.json",
         "That JSON file is damaged or incomplete, so it could not be read."},
        {"nested without end", deep, "export.json", "That JSON file is damaged or incomplete, so it could not be read."},
        {"cut short, though it holds addresses",
         R"({"recipes": [{"title": "Soup", "url": "https://example.com/soup"}, {"title": "Pie", "ur)", "backup.txt",
         "That JSON file is damaged or incomplete, so it could not be read."},
        {"nothing in it", "[]", "export.json", "No recipes or links were found in that file."},
        {"not JSON though named so", "just some words", "export.json",
         "That JSON file is damaged or incomplete, so it could not be read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(refusal([&] { readImportFile(c.bytes, c.name); }), c.message);
        // Every refusal must also come within two seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

// ---------------------------------------------------------------- Paprika

TEST(ImportPaprika, ReadsAnExportArchive) {
    // Members: a deflated gzipped recipe at the root, a stored one in a folder, a directory entry,
    // a resource-fork file and a picture. Only the two recipe files give entries, in archive
    // order, and the others raise no warning.
    const auto zip = zipOf({
        deflated("Crème brûlée.paprikarecipe", gzip(kPaprikaRecipe.dump())),
        stored("Recipes/Dinner/Soup.paprikarecipe", gzip(paprika("Soup", "https://example.com/soup").dump())),
        deflated("Recipes/Dinner/", ""),
        deflated("__MACOSX/._Soup.paprikarecipe", "resource fork"),
        deflated("Recipes/photo.jpg", "\xFF\xD8\xFF\xE0 not really a picture"),
    });
    auto got = readImportFile(zip, "My Recipes.paprikarecipes");
    EXPECT_EQ(got.format, "paprika");
    EXPECT_TRUE(got.warnings.empty());
    ASSERT_EQ(got.entries.size(), 2u);
    const auto& e = got.entries[0];
    EXPECT_EQ(e.kind, "recipe");
    EXPECT_EQ(e.title, "Crème brûlée");
    EXPECT_EQ(e.url, "https://example.com/creme");
    EXPECT_EQ(e.tags, (Strings{"Dessert", "French"}));
    const json& r = e.recipe;
    // The blank ingredient line is dropped. The "For the top:" line becomes the section of the
    // step after it rather than a step of its own.
    EXPECT_EQ(texts(r["ingredients"], "raw"), (Strings{"4 egg yolks", "500 ml cream", "75 g sugar"}));
    EXPECT_EQ(texts(r["steps"], "text"), (Strings{"Heat the cream.", "Whisk the yolks with the sugar.",
                                                  "Burn sugar with a torch."}));
    EXPECT_EQ(r["steps"][2]["section"], "For the top");
    EXPECT_EQ(r["notes"], "Chill overnight.");
    EXPECT_EQ(r["description"], "A classic.");
    EXPECT_EQ(r["prep_min"], 15);
    // "1 hr 20 min" gives 60 + 20 = 80, and with 15 minutes of prep the blank total becomes 95.
    EXPECT_EQ(r["cook_min"], 80);
    EXPECT_EQ(r["total_min"], 95);  // left blank, so prep and cook added up
    // The servings text is kept as yield_text, and its leading number becomes servings.
    EXPECT_EQ(r["yield_text"], "4 servings");
    EXPECT_EQ(r["servings"], 4);
    EXPECT_EQ(r["image_url"], "https://img.example.com/creme.jpg");
    EXPECT_EQ(r["extra"]["rating"]["value"], 4);
    // The inline photo data must appear nowhere in the record.
    EXPECT_EQ(r.dump().find("PHOTODATA"), std::string::npos);
    EXPECT_EQ(got.entries[1].title, "Soup");
}

TEST(ImportPaprika, ReadsOneRecipeFile) {
    // A single gzipped recipe rather than an archive, with a non-Latin title and every optional
    // field empty or zero. The empty image address becomes null, and with no prep or cook time
    // there is nothing to add up, so the total stays null.
    json r = paprika("焼きおにぎり \xE2\x80\x94 grilled rice balls", "https://example.jp/onigiri");
    r["categories"] = json::array();
    r["rating"] = 0;
    r["image_url"] = "";
    r["prep_time"] = "";
    r["cook_time"] = "";
    auto got = readImportFile(gzip(r.dump()), "onigiri.paprikarecipe");
    EXPECT_EQ(got.format, "paprika");
    ASSERT_EQ(got.entries.size(), 1u);
    EXPECT_EQ(got.entries[0].title, "焼きおにぎり \xE2\x80\x94 grilled rice balls");
    const json& rec = got.entries[0].recipe;
    EXPECT_TRUE(rec["image_url"].is_null());
    EXPECT_TRUE(rec["total_min"].is_null());
    EXPECT_FALSE(rec["extra"].contains("rating"));  // 0 stars is unrated
    EXPECT_TRUE(got.entries[0].tags.empty());
}

TEST(ImportPaprika, AZipOfJsonFilesIsAJsonExport) {
    const std::string list =
        R"([{"name": "Stew", "ingredients": "1 kg beef", "steps": "Braise."}, "https://example.com/later"])";
    // A ZIP holding a JSON export in nested folders is read as json, not as the gzipped-recipe
    // format.
    auto got = readImportFile(zipOf({stored("export/2024/recipes.json", list)}), "backup.zip");
    EXPECT_EQ(got.format, "json");
    ASSERT_EQ(got.entries.size(), 2u);
    EXPECT_EQ(got.entries[0].kind, "recipe");
    EXPECT_EQ(got.entries[1].kind, "link");
}

TEST(ImportPaprika, MembersThatCannotBeReadAreLeftOut) {
    // One good member and three bad ones: bytes that are not gzip, gzip of broken JSON, and a
    // recipe with only a name. The three are counted in one warning.
    auto zip = zipOf({
        deflated("good.paprikarecipe", gzip(kPaprikaRecipe.dump())),
        deflated("garbage.paprikarecipe", "\x1F\x8B\x08 this is no gzip"),
        deflated("text.paprikarecipe", gzip("{not json")),
        deflated("empty.paprikarecipe", gzip(R"({"name": "No content"})")),
    });
    auto got = readImportFile(zip, "x.paprikarecipes");
    ASSERT_EQ(got.entries.size(), 1u);
    EXPECT_EQ(got.warnings, Strings{"3 recipes in the archive could not be read and were left out."});

    // An archive where no member can be read is refused. One with no recipe member at all gets a
    // different message.
    EXPECT_EQ(refusal([] { readImportFile(zipOf({deflated("a.paprikarecipe", "junk")}), "x.paprikarecipes"); }),
              "The recipes in that archive could not be read.");
    EXPECT_EQ(refusal([] { readImportFile(zipOf({deflated("cat.jpg", "meow")}), "x.zip"); }),
              "No recipes were found in that archive.");
}

// ---------------------------------------------------------------- archive safety

TEST(ImportArchiveSafety, DamagedArchivesAreRefused) {
    const std::string damaged = "That archive is damaged or incomplete, so it could not be read.";
    // A two-member archive to damage. rfind finds the last central record, which belongs to the
    // second member, and the end record.
    const auto good = zipOf({deflated("a.paprikarecipe", gzip(kPaprikaRecipe.dump())),
                             deflated("b.paprikarecipe", gzip(kPaprikaRecipe.dump()))});
    const size_t dirAt = good.rfind(std::string("PK\x01\x02", 4));
    const size_t eocdAt = good.rfind(std::string("PK\x05\x06", 4));
    // Returns a copy of the good archive with bytes overwritten at the given offset.
    auto patched = [&](size_t at, const std::string& bytes) {
        auto z = good;
        z.replace(at, bytes.size(), bytes);
        return z;
    };
    auto withBadData = zipOf({deflated("a.paprikarecipe", gzip(kPaprikaRecipe.dump()))});
    // Byte 60 lies inside the compressed data. The local header is 30 bytes and the name 15, so
    // the data starts at 45 and byte 60 is its sixteenth byte.
    withBadData[60] = static_cast<char>(withBadData[60] ^ 0x5A);
    ZipItem wrongCrc = deflated("a.paprikarecipe", gzip("{}"));
    // Flipping the lowest bit makes the recorded CRC disagree with the data.
    wrongCrc.crc ^= 1;
    ZipItem locked = deflated("a.paprikarecipe", gzip("{}"));
    // Setting flag bit 0 marks the member as encrypted.
    locked.flags = 1;
    struct Case {
        const char* what;
        std::string bytes, message;
    };
    // Offsets in the end and central records (see zipOf) are pointed past the file, the count is
    // raised to 40 for a two-member archive, and the name length is set to 65535. Cutting off the
    // last 3 bytes truncates the end record. Every case counts as damaged except the password one,
    // which has its own message.
    const std::vector<Case> cases = {
        {"cut in half", good.substr(0, good.size() / 2), damaged},
        {"cut before its last bytes", good.substr(0, good.size() - 3), damaged},
        {"only a signature", std::string("PK\x03\x04", 4), damaged},
        {"directory past the end", patched(eocdAt + 16, le32(0x7FFFFFF0)), damaged},
        {"directory count too high", patched(eocdAt + 10, le16(40)), damaged},
        {"member offset past the end", patched(dirAt + 42, le32(0x7FFFFFF0)), damaged},
        {"member size past the end", patched(dirAt + 20, le32(0x7FFFFFF0)), damaged},
        {"name longer than the directory", patched(dirAt + 28, le16(0xFFFF)), damaged},
        {"corrupt compressed data", withBadData, damaged},
        {"wrong checksum", zipOf({wrongCrc}), damaged},
        {"password", zipOf({locked}), "That archive is password-protected; export it again without a password."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal([&] { readImportFile(c.bytes, "x.paprikarecipes"); }), c.message);
    }
}

TEST(ImportArchiveSafety, BombsAreRefusedQuickly) {
    // The 64 MB limit in the message applies to unpacked bytes, whatever the packed size.
    const std::string tooBig = "That file unpacks to more than 64 MB, which is more than one import can take.";
    uint32_t crc = 0;
    // 200 MiB and 30 MiB of zeros, raw-deflated, each with its real CRC so that only the sizes are
    // at issue.
    const auto zeros200 = deflatedZeros(200, -15, &crc);
    uint32_t crc30 = 0;
    const auto zeros30 = deflatedZeros(30, -15, &crc30);
    // 200u << 20 is 209715200 bytes, the true unpacked size, which is over the cap on its own.
    ZipItem honest{"big.paprikarecipe", zeros200, 8, crc, 200u << 20};
    ZipItem liar = honest;
    liar.size = 100;  // says 100 bytes, unpacks to 200 MB
    // Builds a 30 MiB member under a given name. One such member is under the cap, but three make
    // 3 × 31457280 = 94371840 bytes, which is over it.
    auto thirty = [&](const char* name) { return ZipItem{name, zeros30, 8, crc30, 30u << 20}; };
    struct Case {
        const char* what;
        std::string bytes, name, message;
    };
    // The member that claims 100 bytes is refused as damaged rather than too big. The bare gzip
    // and the PDF stream carry the same 200 MiB with no ZIP around them.
    const std::vector<Case> cases = {
        {"a 200 MB member", zipOf({honest}), "x.paprikarecipes", tooBig},
        {"a member lying about its size", zipOf({liar}), "x.paprikarecipes",
         "That archive is damaged or incomplete, so it could not be read."},
        {"members adding up past the cap", zipOf({thirty("a.json"), thirty("b.json"), thirty("c.json")}), "x.zip",
         tooBig},
        {"a 200 MB gzip", deflatedZeros(200, 31), "x.paprikarecipe", tooBig},
        {"a 200 MB PDF stream",
         "%PDF-1.4\n1 0 obj\n<< /Filter /FlateDecode >>\nstream\n" + deflatedZeros(200, 15) + "\nendstream\nendobj\n",
         "x.pdf", tooBig},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(refusal([&] { readImportFile(c.bytes, c.name); }), c.message);
        // Each refusal must also come within three seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    }
}

// ---------------------------------------------------------------- PDF

TEST(ImportPdf, CollectsLinkAnnotationsFromPlainAndCompressedObjects) {
    // An object stream. Its header pairs object numbers with offsets counted from /First, which is
    // 10, the length of that header. Then come two annotations: the first writes its slashes as
    // octal escapes, and the second repeats the address with escaped parentheses that object 4
    // also holds.
    const std::string objectStream =
        "9 0 10 70 << /Type /Annot /Subtype /Link /A << /S /URI /URI (https:\\057\\057example.com/stew) >> >>\n"
        "<< /Type /Annot /A << /S /URI /URI (https://example.com/soup\\(1\\)) >> >>";
    // A content stream with a /URI entry outside any annotation, which the test expects to be
    // collected too.
    const std::string content = "BT /F1 12 Tf 72 700 Td (Stew) Tj ET\n/URI (https://example.com/from-content)";
    // Links come from a literal string with escaped parentheses, a hex string, the compressed
    // object stream, the compressed content stream whose /Filter is an array, and a literal string
    // broken by a backslash-newline, which joins the two lines. The mailto address is dropped, the
    // repeat in the object stream is kept once, and entries follow file order.
    const std::string pdf =
        "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n"
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "4 0 obj\n<< /Type /Annot /Subtype /Link /Rect [0 0 10 10]\n"
        "   /A << /Type /Action /S /URI /URI (https://example.com/soup\\(1\\)) >> >>\nendobj\n"
        "5 0 obj\n<< /Type /Annot /A << /S /URI /URI <68747470733A2F2F6578616D706C652E636F6D2F686578> >> >>\nendobj\n"
        "6 0 obj\n<< /Type /Annot /A << /S /URI /URI (mailto:cook@example.com) >> >>\nendobj\n"
        "7 0 obj\n<< /Type /ObjStm /N 2 /First 10 /Filter /FlateDecode /Length 99 >>\nstream\r\n" +
        zlibDeflate(objectStream) +
        "\r\nendstream\nendobj\n"
        "8 0 obj\n<< /Length 20 /Filter [/FlateDecode] >>\nstream\n" +
        zlibDeflate(content) +
        "\nendstream\nendobj\n"
        "11 0 obj\n<< /Type /Annot /A << /S /URI /URI (https://example.com/line\\\ncontinued) >> >>\nendobj\n"
        "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
    auto got = readImportFile(pdf, "Saved recipes.pdf");
    EXPECT_EQ(got.format, "pdf");
    EXPECT_EQ(urls(got), (Strings{"https://example.com/soup(1)", "https://example.com/hex", "https://example.com/stew",
                                  "https://example.com/from-content", "https://example.com/linecontinued"}));
    for (const auto& e : got.entries) EXPECT_EQ(e.kind, "link");
}

TEST(ImportPdf, APdfWithoutLinksIsRefused) {
    // A PDF with no link is refused. Appending a trailer with /Encrypt changes the message.
    const std::string plain = "%PDF-1.4\n1 0 obj\n<< /Length 30 >>\nstream\nBT (No links here) Tj ET\nendstream\nendobj\n";
    EXPECT_EQ(refusal([&] { readImportFile(plain, "list.pdf"); }), "No recipe links were found in that PDF.");
    EXPECT_EQ(refusal([&] { readImportFile(plain + "trailer << /Encrypt 9 0 R >>", "list.pdf"); }),
              "That PDF is encrypted, so its links cannot be read.");
}

// ---------------------------------------------------------------- telling formats apart

std::string utf16le(const std::u16string& s) {
    // Starts with the UTF-16 little-endian byte order mark, then writes each code unit low byte
    // first.
    std::string out = "\xFF\xFE";
    for (char16_t c : s) out += le16(c);
    return out;
}

TEST(ImportSniffing, TheBytesDecideTheFormatNotTheName) {
    const std::string pdf = "%PDF-1.4\n1 0 obj << /A << /S /URI /URI (https://example.com/p) >> >> endobj\n";
    const std::string paprikaZip = zipOf({deflated("a.paprikarecipe", gzip(kPaprikaRecipe.dump()))});
    struct Case {
        std::string bytes, name, format;
    };
    // Each name points to another format, and the reported format must follow the contents. The
    // cases are a plain list, a JSON array, a CSV header, a PDF, the gzipped-recipe ZIP, one
    // gzipped recipe with no extension, gzipped text, Markdown opening with a bracket, and UTF-16
    // text.
    const std::vector<Case> cases = {
        {"https://example.com/a\n", "recipes.pdf", "text"},
        {"[\"https://example.com/a\"]", "links.txt", "json"},
        {"url,title\nhttps://example.com/a,A\n", "export.pdf", "csv"},
        {pdf, "recipes.json", "pdf"},
        {paprikaZip, "list.txt", "paprika"},
        {gzip(kPaprikaRecipe.dump()), "download", "paprika"},
        {gzip("https://example.com/a\n"), "links.gz", "text"},
        {"[Soup](https://example.com/a)\n", "notes.md", "text"},  // a bracket does not make it JSON
        {utf16le(u"https://example.com/a | S\u00FC\u00DF\r\n"), "links.txt", "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " read as " + c.format);
        auto got = readImportFile(c.bytes, c.name);
        EXPECT_EQ(got.format, c.format);
        EXPECT_FALSE(got.entries.empty());
    }
    // The UTF-16 list is decoded, so its tag comes back as UTF-8.
    EXPECT_EQ(readImportFile(cases.back().bytes, "links.txt").entries[0].tags, Strings{"Süß"});
}

TEST(ImportSniffing, EmptyAndJunkFilesAreRefused) {
    // A fixed seed, so the 4 KiB of noise is the same on every run.
    std::mt19937 rng(7);
    std::string noise(4096, '\0');
    for (auto& c : noise) c = static_cast<char>(rng());
    const std::string notAFormat =
        "That file is not a recipe export, a PDF or a list of links, so it could not be read.";
    struct Case {
        const char* what;
        std::string bytes, message;
    };
    // Every case is named recipes.pdf, so the name cannot steer the result. Empty and
    // whitespace-only files count as empty. Noise, and a PNG signature followed by noise, are no
    // known format. A gzip stream cut at 40 bytes is damaged, while a whole gzip of noise unpacks
    // and is then no known format.
    const std::vector<Case> cases = {
        {"nothing", "", "The file is empty."},
        {"only blanks", " \r\n\t\n", "The file is empty."},
        {"noise", noise, notAFormat},
        {"a picture", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + noise, notAFormat},
        {"a gzip cut short", gzip(kPaprikaRecipe.dump()).substr(0, 40),
         "That file is damaged or incomplete, so it could not be read."},
        {"a gzip of noise", gzip(noise), notAFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal([&] { readImportFile(c.bytes, "recipes.pdf"); }), c.message);
    }
}

// Every byte sequence either reads or is refused with an ImportError, and whatever is read can
// be sent as JSON (valid UTF-8 throughout).
TEST(ImportSniffing, MangledFilesOnlyEverGiveImportErrors) {
    // Five valid files, one per reader: an archive with a gzipped recipe and a stored JSON member,
    // one gzipped recipe, a PDF whose compressed stream has octal escapes, a JSON list, and a CSV
    // holding bytes that are not valid UTF-8.
    const std::vector<std::pair<std::string, std::string>> fixtures = {
        {zipOf({deflated("a.paprikarecipe", gzip(kPaprikaRecipe.dump())),
                stored("b.json", json::array({kPaprikaRecipe}).dump())}),
         "x.paprikarecipes"},
        {gzip(kPaprikaRecipe.dump()), "x.paprikarecipe"},
        {"%PDF-1.5\n7 0 obj\n<< /Filter /FlateDecode >>\nstream\n" +
             zlibDeflate("<< /URI (https://example.com/\\303\\251t\\351) >>") + "\nendstream\nendobj\n",
         "x.pdf"},
        {json::array({kPaprikaRecipe, "https://example.com/x"}).dump(), "x.json"},
        {"name,url,tags\n\"a\",https://example.com/\xE9t\xE9,\"x,y\"\n", "x.csv"},
    };
    // The fixed seed makes each mangled file reproducible from its fixture and round.
    std::mt19937 rng(12345);
    int read = 0, refused = 0;
    for (const auto& [good, name] : fixtures) {
        for (int round = 0; round < 150; ++round) {
            auto bytes = good;
            // One to four edits per round, each of which overwrites a byte with a random value,
            // erases 1 to 16 bytes, or cuts the file at a random point.
            const int edits = 1 + static_cast<int>(rng() % 4);
            for (int k = 0; k < edits; ++k) {
                size_t at = rng() % bytes.size();
                switch (rng() % 3) {
                    case 0: bytes[at] = static_cast<char>(rng()); break;
                    case 1: bytes.erase(at, 1 + rng() % 16); break;
                    default: bytes.resize(at); break;
                }
                // An emptied file becomes "x", so the next rng() % bytes.size() never divides by
                // zero.
                if (bytes.empty()) bytes = "x";
            }
            try {
                auto got = readImportFile(bytes, name);
                ++read;
                for (const auto& e : got.entries) {
                    // Every field of every entry is dumped as JSON. The dump must not throw, which
                    // is how the test checks that what was read can be sent.
                    json j = {{"url", e.url ? json(*e.url) : json()}, {"title", e.title ? json(*e.title) : json()},
                              {"tags", e.tags}, {"recipe", e.recipe}};
                    EXPECT_NO_THROW(j.dump()) << name << " round " << round;
                }
            } catch (const ImportError&) {
                ++refused;
            } catch (const std::exception& e) {
                ADD_FAILURE() << name << " round " << round << ": " << e.what();
            }
        }
    }
    // Both outcomes must occur, so the edits reach both reading and refusing.
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

// Shapes that would make a careless scan quadratic; each must be settled in well under a second.
TEST(ImportSniffing, PathologicalInputsAreReadInLinearTime) {
    // 20000 "/URI (" openings, each followed by 50 backslash-newline pairs and never closed: 9 +
    // 20000 × 106 = 2120009 bytes with no link in them.
    std::string escapedBreaks = "%PDF-1.4\n";
    for (int i = 0; i < 20000; ++i) {
        escapedBreaks += "/URI (";
        for (int k = 0; k < 50; ++k) escapedBreaks += "\\\n";
    }
    std::string noHosts;
    // 300000 copies of an address with an empty host, 2400000 bytes that must give no entry.
    for (int i = 0; i < 300000; ++i) noHosts += "http:///";
    struct Case {
        const char* what;
        std::string bytes, name;
        size_t entries;
    };
    // A link followed by two million closing parentheses must give that one link, and a megabyte
    // of dashes must not hide the link after it. The last two cases give no entries.
    const std::vector<Case> cases = {
        {"a link closed by two million brackets", "https://example.com/a" + std::string(2000000, ')'), "l.txt", 1},
        {"a megabyte of dashes before a link", std::string(1000000, '-') + " https://example.com/b", "l.txt", 1},
        {"a PDF of endless continued strings", escapedBreaks, "x.pdf", 0},
        {"addresses without hosts", noHosts, "l.txt", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto start = std::chrono::steady_clock::now();
        size_t entries = 0;
        // A refusal leaves entries at 0, so the zero cases pass whether the file is read empty or
        // refused.
        try {
            entries = readImportFile(c.bytes, c.name).entries.size();
        } catch (const ImportError&) {
        }
        EXPECT_EQ(entries, c.entries);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

TEST(ImportSniffing, TextsEndUpValidUtf8) {
    // Latin-1 bytes in a list saved by an old editor, and a schema.org title in Greek.
    auto list = readImportFile("# P\xE2tisserie\nTarte \xE0 la cr\xE8me https://example.com/tarte\n", "l.txt");
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].title, "Tarte à la crème");
    EXPECT_EQ(list.entries[0].tags, Strings{"Pâtisserie"});

    auto got = readImportFile(R"({"@type": "Recipe", "name": "Σπανακόπιτα", "recipeIngredient": ["500 g σπανάκι"]})",
                              "g.json");
    ASSERT_EQ(got.entries.size(), 1u);
    EXPECT_EQ(got.entries[0].title, "Σπανακόπιτα");
    EXPECT_EQ(got.entries[0].recipe["ingredients"][0]["raw"], "500 g σπανάκι");
}

}  // namespace
