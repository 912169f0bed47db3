// The recipe hub over HTTP: sharing under a handle, finding, following, hiding, saving copies,
// photos, and that no answer gives a cook's name or e-mail away.
#include <gtest/gtest.h>

#include <httplib.h>
#include <leptonica/allheaders.h>
#include <sodium.h>
#include <zlib.h>

#include <string>

#include "server_process.h"

namespace {

// Stores a recipe for the given account through the recipes endpoint and returns the id the server
// assigns. A non-200 answer is reported with its body but does not stop the test.
int64_t saveRecipe(Api& api, json recipe) {
    auto r = api.post("recipes", {{"recipe", recipe}});
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body["recipe"]["id"].get<int64_t>();
}

// A hand-typed recipe with private notes. The tests expect its description, ingredients and steps
// on the hub, and expect its notes to be left out of any saved copy.
const json kSoup = {{"title", "Smoky Pepper Soup"},
                    {"description", "Our own, from the allotment."},
                    {"servings", 4},
                    {"ingredients", {"4 red peppers", "1 onion", "2 cups stock"}},
                    {"steps", {"Roast the peppers.", "Simmer everything for 20 minutes.", "Blend."}},
                    {"notes", "Zephyrine likes it hotter."}};
// A recipe with a source address, standing for one imported from a site. On the hub its steps are
// withheld and its description loses the site's own text.
const json kImported = {{"title", "Site Lasagne"},
                        {"source_url", "https://pastaplace.example/lasagne"},
                        {"description", "The site's own long story about lasagne."},
                        {"servings", 6},
                        {"total_min", 90},
                        {"ingredients", {"12 lasagne sheets", "500 g ragu"}},
                        {"steps", {"Layer.", "Bake for 45 minutes."}}};

// Joins a prefix, an id and an optional suffix into a route, e.g. prefix "hub/recipe/", id 12 and
// suffix "/save" give "hub/recipe/12/save".
std::string path(const char* prefix, int64_t id, const char* suffix = "") {
    return std::string(prefix) + std::to_string(id) + suffix;
}

// Finds the hub id of a share by searching for its title, newest first, and taking the first
// result whose title matches exactly. Only page 0 is looked at; a miss records a failure and
// returns 0.
int64_t shareIdOf(Api& api, const std::string& title) {
    auto r = api.get("hub/search", {{"q", title}, {"sort", "new"}, {"page", "0"}});
    const auto results = r.body["results"];
    for (const auto& e : results)
        if (e["title"] == title) return e["id"].get<int64_t>();
    ADD_FAILURE() << "not on the hub: " << title;
    return 0;
}

// A small PNG carrying a text chunk, as cameras and apps leave places and names in files.
std::string pngWithText(const std::string& text) {
    // Draws a 40 by 30 image filled with one colour and encodes it as PNG in memory. The Leptonica
    // buffer is copied into a string and then released with lept_free.
    Pix* pix = pixCreate(40, 30, 32);
    pixSetAllArbitrary(pix, 0xCC663300);
    l_uint8* data = nullptr;
    size_t size = 0;
    pixWriteMemPng(&data, &size, pix, 0.0f);
    pixDestroy(&pix);
    std::string png(reinterpret_cast<char*>(data), size);
    lept_free(data);
    // Chunk type and data are kept in one string because the PNG chunk CRC covers both. The data
    // is a keyword, a NUL separator and the text.
    std::string body = "tEXt" + std::string("Comment") + '\0' + text;
    std::string chunk;
    // The length field counts only the data, so the four type bytes are taken off. The length and
    // the CRC are both written big-endian, most significant byte first.
    uint32_t len = uint32_t(body.size() - 4);
    for (int i = 3; i >= 0; --i) chunk += char((len >> (8 * i)) & 0xFF);
    chunk += body;
    uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    for (int i = 3; i >= 0; --i) chunk += char((crc >> (8 * i)) & 0xFF);
    // Offset 33 is the 8-byte signature plus the header chunk: a 4-byte length, a 4-byte type, 13
    // bytes of data and a 4-byte CRC.
    png.insert(8 + 25, chunk);  // after the signature and the header chunk
    return png;
}

std::string base64(const std::string& bytes) {
    // The length libsodium reports includes a terminating NUL, so the string is sized for it. The
    // NUL is cut off two lines down.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

}  // namespace

TEST(Hub, ShareFindFollowAndSaveACopy) {
    ServerProcess server;
    // Two fresh accounts: the first shares recipes; the second finds, follows and saves them.
    auto zoe = newAccount(server, "zq@hub.test", "Zephyrine Quackenbush");
    auto bo = newAccount(server, "bo@hub.test", "Bo Vandermeer");
    const auto soup = saveRecipe(zoe, kSoup);
    const auto lasagne = saveRecipe(zoe, kImported);

    auto shared = zoe.post("hub/share", {{"recipe_id", soup}});
    ASSERT_EQ(shared.status, 200) << shared.body.dump();
    const std::string handle = shared.body["handle"].get<std::string>();
    // A handle given on the first share, before any handle is chosen, starts with "user".
    EXPECT_EQ(handle.rfind("user", 0), 0u);
    // Sharing the imported recipe too gives the cook two shares. The feed, user page and hub/mine
    // counts below rely on that.
    ASSERT_EQ(zoe.post("hub/share", {{"recipe_id", lasagne}}).status, 200);
    // Sharing also marks the cook's own private recipe as shared.
    EXPECT_EQ(zoe.get(path("recipes/", soup)).body["recipe"]["hub_shared"], true);

    // The hand-typed recipe goes out whole; the imported one keeps its words at its source.
    const auto soupShare = shareIdOf(bo, "Smoky Pepper Soup");
    // Seen from the other account, the share carries the sharer's handle, has mine set to false
    // and holds the full hand-typed content.
    auto view = bo.get(path("hub/recipe/", soupShare));
    ASSERT_EQ(view.status, 200) << view.body.dump();
    EXPECT_EQ(view.body["handle"], handle);
    EXPECT_EQ(view.body["mine"], false);
    EXPECT_EQ(view.body["recipe"]["steps"].size(), 3u);
    EXPECT_EQ(view.body["recipe"]["description"], "Our own, from the allotment.");
    EXPECT_EQ(view.body["recipe"]["ingredients"].size(), 3u);
    // For the imported recipe the hub gives no steps and sets steps_at_source. It keeps the source
    // address but drops the site's description text that find looks for.
    auto site = bo.get(path("hub/recipe/", shareIdOf(bo, "Site Lasagne"))).body["recipe"];
    EXPECT_TRUE(site["steps"].empty());
    EXPECT_EQ(site["steps_at_source"], true);
    EXPECT_EQ(site["source_url"], "https://pastaplace.example/lasagne");
    EXPECT_EQ(site["description"].get<std::string>().find("long story"), std::string::npos);

    // Following brings the cook's shares into the feed and counts them as new until it is read.
    ASSERT_EQ(bo.post("hub/subscribe", {{"handle", handle}}).body["subscribed"], true);
    // The strip counts both shares as new. Reading feed page 0 marks them read, so the second
    // strip call gives 0; swapping these calls changes the expected counts.
    EXPECT_EQ(bo.get("hub/strip").body["feed_new"], 2);
    EXPECT_EQ(bo.get("hub/feed", {{"page", "0"}}).body["results"].size(), 2u);
    EXPECT_EQ(bo.get("hub/strip").body["feed_new"], 0);
    // The user page shows one follower, the viewer's own follow, and both shares.
    auto page = bo.get("hub/user", {{"handle", handle}}).body;
    EXPECT_EQ(page["subscribers"], 1);
    EXPECT_EQ(page["subscribed"], true);
    EXPECT_EQ(page["recipes"].size(), 2u);

    // A saved copy is the saver's own recipe; saving twice gives the same copy.
    auto saved = bo.post(path("hub/recipe/", soupShare, "/save"));
    ASSERT_EQ(saved.status, 200) << saved.body.dump();
    const auto copy = saved.body["recipe_id"].get<int64_t>();
    auto mine = bo.get(path("recipes/", copy)).body["recipe"];
    EXPECT_EQ(mine["title"], "Smoky Pepper Soup");
    EXPECT_EQ(mine["ingredients"].size(), 3u);
    EXPECT_EQ(mine["steps"].size(), 3u);
    EXPECT_TRUE(mine["notes"].is_null());
    // A second save returns the same copy id, and downloads stays at 1.
    EXPECT_EQ(bo.post(path("hub/recipe/", soupShare, "/save")).body["recipe_id"], copy);
    EXPECT_EQ(bo.get(path("hub/recipe/", soupShare)).body["downloads"], 1);

    // Cooking the original or a saved copy counts for the share, with the average rating.
    ASSERT_EQ(zoe.post(path("recipes/", soup, "/log"), {{"cooked_at", "2026-01-02"}, {"rating", 5}}).status, 200);
    ASSERT_EQ(bo.post(path("recipes/", copy, "/log"), {{"cooked_at", "2026-01-03"}, {"rating", 4}}).status, 200);
    ASSERT_EQ(bo.post(path("recipes/", copy, "/log"), {{"cooked_at", "2026-01-04"}}).status, 200);
    auto counted = bo.get(path("hub/recipe/", soupShare)).body;
    EXPECT_EQ(counted["cooks"], 3);
    EXPECT_EQ(counted["rating"], 4.5);
    EXPECT_EQ(counted["rating_count"], 2);
    // The user page adds up cooks over the cook's shares, here 3.
    EXPECT_EQ(bo.get("hub/user", {{"handle", handle}}).body["cooks"], 3);

    // Shared again from the copy, it says where it came from.
    ASSERT_EQ(bo.post("hub/share", {{"recipe_id", copy}}).status, 200);
    // The saver's handle comes from hub/mine. Their page lists just the one share made from the
    // copy.
    auto adapted = zoe.get("hub/user", {{"handle", bo.get("hub/mine").body["handle"].get<std::string>()}}).body["recipes"];
    ASSERT_EQ(adapted.size(), 1u);
    // adapted_from links the new share to the original's hub id and handle.
    auto from = zoe.get(path("hub/recipe/", adapted[0]["id"].get<int64_t>())).body["recipe"]["adapted_from"];
    EXPECT_EQ(from["hub_id"], soupShare);
    EXPECT_EQ(from["handle"], handle);

    // Sharing after an edit updates the public copy rather than adding one.
    ASSERT_EQ(zoe.patch(path("recipes/", soup), {{"title", "Smokier Pepper Soup"}}).status, 200);
    ASSERT_EQ(zoe.post("hub/share", {{"recipe_id", soup}}).status, 200);
    EXPECT_EQ(bo.get(path("hub/recipe/", soupShare)).body["title"], "Smokier Pepper Soup");
    EXPECT_EQ(zoe.get("hub/mine").body["recipes"].size(), 2u);

    // Hiding a cook takes their shares out of search and feed, not out of their page.
    ASSERT_EQ(bo.post("hub/mute", {{"handle", handle}}).status, 200);
    const auto hidden = bo.get("hub/search", {{"q", "Soup"}}).body["results"];
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0]["mine"], true);
    EXPECT_TRUE(bo.get("hub/feed").body["results"].empty());
    EXPECT_EQ(bo.get("hub/user", {{"handle", handle}}).body["muted"], true);
    ASSERT_EQ(bo.post("hub/unmute", {{"handle", handle}}).status, 200);
    EXPECT_EQ(bo.get("hub/search", {{"q", "Soup"}}).body["results"].size(), 2u);

    // The owner deletes the recipe; the public copy stays for those who read it.
    ASSERT_EQ(zoe.del(path("recipes/", soup)).status, 200);
    EXPECT_EQ(bo.get(path("hub/recipe/", soupShare)).status, 200);
    // Withdrawn, it is gone.
    ASSERT_EQ(zoe.post("hub/unshare", {{"recipe_id", lasagne}}).body["removed"], true);
    EXPECT_EQ(zoe.post("hub/unshare", {{"recipe_id", lasagne}}).body["removed"], false);
}

TEST(Hub, HandlesAndPhotosGiveNoNameEmailOrMetadataAway) {
    ServerProcess server;
    auto zoe = newAccount(server, "zq@hub.test", "Zephyrine Quackenbush");
    auto bo = newAccount(server, "bo@hub.test", "Bo Vandermeer");
    const auto soup = saveRecipe(zoe, kSoup);

    // A photo carrying where it was taken goes out as a fresh JPEG without it.
    auto shared = zoe.post("hub/share", {{"recipe_id", soup}, {"photo", base64(pngWithText("GPS 51.5,-0.12 Zephyrine"))}});
    ASSERT_EQ(shared.status, 200) << shared.body.dump();
    const auto id = shareIdOf(bo, "Smoky Pepper Soup");
    // The second account adds its own photo to the share. The answer lists the share's photos,
    // with this one marked mine.
    auto photo = bo.post(path("hub/recipe/", id, "/photo"), {{"photo", base64(pngWithText("Bo's kitchen, Vandermeer"))}});
    ASSERT_EQ(photo.status, 200) << photo.body.dump();
    ASSERT_EQ(photo.body["photos"].size(), 1u);
    EXPECT_EQ(photo.body["photos"][0]["mine"], true);

    auto view = bo.get(path("hub/recipe/", id)).body;
    // Media is fetched with a plain client on the server's port. Taking the URL from /media/
    // onwards works whether the answer gives a full or a relative address.
    httplib::Client media("127.0.0.1", server.port());
    for (const std::string url : {view["image"].get<std::string>(), view["photos"][0]["url"].get<std::string>()}) {
        auto at = url.find("/media/");
        ASSERT_NE(at, std::string::npos) << url;
        auto res = media.Get(url.substr(at));
        ASSERT_TRUE(res && res->status == 200) << url;
        // Each file must open with the JPEG start-of-image bytes and contain none of the text
        // planted in either PNG.
        EXPECT_EQ(res->body.substr(0, 2), "\xFF\xD8");
        EXPECT_EQ(res->body.find("GPS"), std::string::npos);
        EXPECT_EQ(res->body.find("Vandermeer"), std::string::npos);
    }

    // Choosing a custom handle and following it gives the strip, feed and user page content that
    // names the handle.
    ASSERT_EQ(zoe.post("hub/handle", {{"handle", "sauce_sorcerer"}}).status, 200);
    ASSERT_EQ(bo.post("hub/subscribe", {{"handle", "sauce_sorcerer"}}).status, 200);

    // Every hub answer, for both cooks: handles only.
    std::string all;
    for (Api* api : {&zoe, &bo}) {
        for (const auto& r : {api->get("hub/strip"), api->get("hub/feed"), api->get("hub/search", {{"q", ""}}),
                              api->get("hub/mine"), api->get("hub/user", {{"handle", "sauce_sorcerer"}}),
                              api->get(path("hub/recipe/", id))})
            all += r.body.dump();
    }
    all += bo.post(path("hub/recipe/", id, "/photo"), {{"remove", 1}}).body.dump();
    all += zoe.post("hub/share", {{"recipe_id", soup}}).body.dump();
    // No part of either display name and no e-mail domain may appear anywhere in the gathered
    // answers.
    for (const char* secret : {"Zephyrine", "Quackenbush", "Bo Vandermeer", "Vandermeer", "@hub.test"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
    // The chosen handle must appear, which shows the gathered answers are not empty.
    EXPECT_NE(all.find("sauce_sorcerer"), std::string::npos);
}

TEST(Hub, EveryActionIsCheckedForOwnerAndHousehold) {
    ServerProcess server;
    // Seeded accounts. The cases treat the second login as sharing a household with the first,
    // since sharing the first's recipe from it gives 409, and the third login as outside it,
    // getting 404.
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    auto milo = Api::login(server.port(), "milo@kettlewise.test");
    auto olga = Api::login(server.port(), "olga@kettlewise.test");
    const auto adas = saveRecipe(ada, kSoup);
    ASSERT_EQ(ada.post("hub/share", {{"recipe_id", adas}}).status, 200);
    const auto handle = ada.get("hub/mine").body["handle"].get<std::string>();
    const auto shareId = shareIdOf(olga, "Smoky Pepper Soup");
    // The third account takes the handle beetqueen. It is used below to show that taking BeetQueen
    // counts as a clash, whatever the case.
    ASSERT_EQ(olga.post("hub/handle", {{"handle", "beetqueen"}}).status, 200);
    // Share counts taken here are compared at the end, to show no refused call added or removed a
    // share.
    const auto adasShares = ada.get("hub/mine").body["recipes"].size();
    const auto olgasShares = olga.get("hub/mine").body["recipes"].size();

    struct Case {
        const char* what;
        Api* api;
        std::string route;
        json body;
        int status;
    };
    // Each case posts one body and expects the given status: 404 for something missing or in
    // another household, 409 for a clash, 400 for bad input and 413 for an oversize photo. That
    // photo is 17 MiB of a valid Base64 character, so only its size can fail it. user12345 has the
    // form of an assigned handle and is refused as a clash.
    const std::vector<Case> cases = {
        {"share another household's recipe", &olga, "hub/share", {{"recipe_id", adas}}, 404},
        {"withdraw another household's recipe", &olga, "hub/unshare", {{"recipe_id", adas}}, 404},
        {"share what a housemate shares", &milo, "hub/share", {{"recipe_id", adas}}, 409},
        {"share no recipe", &ada, "hub/share", json::object(), 400},
        {"save a share that is not there", &olga, "hub/recipe/999999/save", json::object(), 404},
        {"a photo for a share that is not there", &olga, "hub/recipe/999999/photo", {{"remove", 1}}, 404},
        {"a photo that is no picture", &olga, path("hub/recipe/", shareId, "/photo"), {{"photo", base64("not a picture at all")}}, 400},
        {"a photo that is not Base64", &olga, path("hub/recipe/", shareId, "/photo"), {{"photo", "%%%"}}, 400},
        {"a photo too large", &olga, path("hub/recipe/", shareId, "/photo"), {{"photo", std::string(17 * 1024 * 1024, 'A')}}, 413},
        {"follow nobody", &olga, "hub/subscribe", {{"handle", "nobody_here"}}, 404},
        {"follow oneself", &ada, "hub/subscribe", {{"handle", handle}}, 400},
        {"hide oneself", &ada, "hub/mute", {{"handle", handle}}, 400},
        {"take another's handle", &ada, "hub/handle", {{"handle", "BeetQueen"}}, 409},
        {"take a made-up handle", &ada, "hub/handle", {{"handle", "user12345"}}, 409},
        {"a handle with spaces", &ada, "hub/handle", {{"handle", "sauce wizard"}}, 400},
        {"a handle too short", &ada, "hub/handle", {{"handle", "ab"}}, 400},
    };
    for (const auto& c : cases) {
        auto r = c.api->post(c.route, c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.dump();
        // Every refusal must also carry an error message.
        EXPECT_FALSE(r.error().empty()) << c.what;
    }
    EXPECT_EQ(olga.get("hub/user", {{"handle", "nobody_here"}}).status, 404);
    EXPECT_EQ(olga.get("hub/recipe/999999").status, 404);
    // An Api with no login is refused with 401.
    EXPECT_EQ(Api(server.port()).get("hub/search").status, 401);
    // Nothing changed hands.
    EXPECT_EQ(ada.get("hub/mine").body["recipes"].size(), adasShares);
    EXPECT_EQ(olga.get("hub/mine").body["recipes"].size(), olgasShares);
    EXPECT_EQ(ada.get("hub/mine").body["handle"], handle);
}

namespace {

// Runs against the server's seeded hub data. The counts, handles and titles expected here come
// from that data, not from anything this test creates.
TEST(Hub, TheDemoHubHasCooksToFollowAndUnreadShares) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    auto strip = ada.get("hub/strip").body;
    // The strip holds six items and counts three feed shares as unread.
    EXPECT_EQ(strip["feed_new"], 3);
    EXPECT_EQ(strip["items"].size(), 6u);
    auto mine = ada.get("hub/mine").body;
    EXPECT_EQ(mine["handle"], "user31416");
    ASSERT_EQ(mine["recipes"].size(), 1u);
    EXPECT_EQ(mine["recipes"][0]["title"], "Lemon Drizzle Cake");
    // Subscriptions come back as exactly this array, in this order.
    EXPECT_EQ(mine["subscriptions"], json::array({"beetqueen", "saucewizard"}));

    auto borscht = ada.get(path("hub/recipe/", shareIdOf(ada, "Olga's Beet Borscht"))).body;
    EXPECT_EQ(borscht["handle"], "beetqueen");
    EXPECT_EQ(borscht["subscribed"], true);
    ASSERT_EQ(borscht["photos"].size(), 1u);
    // The photo on the borscht share was added by another cook, and it carries only that cook's
    // handle.
    EXPECT_EQ(borscht["photos"][0]["handle"], "user48213");
    EXPECT_FALSE(borscht["recipe"]["ingredients"].empty());
    // Newest first: the feed opens on the borscht, shared two days ago.
    auto feed = ada.get("hub/feed").body["results"];
    ASSERT_EQ(feed.size(), 4u);
    EXPECT_EQ(feed[0]["title"], "Olga's Beet Borscht");
}

}  // namespace
