// The public recipe hub: sharing a recipe under an anonymous handle, finding, following, hiding,
// saving copies and cooks' photos. No answer here carries a name or an e-mail address: cooks
// appear only by handle.
#include <sodium.h>

#include <algorithm>
#include <cctype>

#include "core/api.h"
#include "core/clock.h"
#include "core/json_util.h"
#include "core/media.h"
#include "db/database.h"
#include "ocr/ocr.h"
#include "routes/routes.h"
#include "store/activity.h"
#include "store/hub.h"
#include "store/pantry.h"
#include "store/pictures.h"
#include "store/recipe_store.h"

namespace kw {

namespace {

// Longest side, in pixels, that ocr::cleanPhoto is asked to keep for hub photos.
constexpr int kPhotoSide = 1600;
// Limits the base64 text, not the image. Four characters carry three bytes, so 16 MiB of base64
// decodes to at most 12 MiB, the figure the 413 message gives.
constexpr size_t kMaxPhotoBase64 = 16 * 1024 * 1024;
// Page length for the feed and search, and for the pantry filter's final cut. Page n starts at
// offset n × 30.
constexpr int64_t kPageSize = 30;

// Shapes one share for answers. "mine" compares the share's owner with the caller, so the same
// share reads differently for each viewer. Image paths become absolute under the request's media
// base, and a missing image or rating becomes JSON null.
json entryJson(const hub::Share& s, int64_t me, const std::string& mediaBase) {
    return {{"id", s.id},
            {"title", s.title},
            {"course", s.course},
            {"handle", s.handle},
            {"downloads", s.downloads},
            {"shared_at", s.sharedAt},
            {"mine", s.userId == me},
            {"subscribed", s.subscribed},
            {"image", orNull(media::absolute(s.image, mediaBase))},
            {"rating", orNull(s.rating)},
            {"rating_count", s.ratingCount},
            {"cooks", s.cooks},
            // Saved into five or more libraries.
            {"hot", s.downloads >= 5}};
}

json entries(Request& req, const std::vector<hub::Share>& shares) {
    json out = json::array();
    for (const auto& s : shares) out.push_back(entryJson(s, req.me().id, req.mediaBase()));
    return out;
}

// A missing or non-numeric page reads as 0, and the result is held to 0..1000: "page=-2" gives 0,
// "page=5000" gives 1000, and the deepest offset is 30000.
int64_t pageOf(Request& req) {
    auto page = parseIntText(req.query("page").value_or("0")).value_or(0);
    return std::clamp<int64_t>(page, 0, 1000);
}

// The ten newest shares for the caller, plus whatever hub::unseenFromFollowed gives, under
// "feed_new".
json hubStrip(Request& req) {
    return {{"items", entries(req, hub::newest(req.db, req.me().id, 10))},
            {"feed_new", hub::unseenFromFollowed(req.db, req.me().id)}};
}

// Shares of the cooks the caller follows, one page at a time.
json feed(Request& req) {
    hub::Filter f;
    f.followed = true;
    f.limit = kPageSize;
    f.offset = pageOf(req) * kPageSize;
    auto shares = hub::list(req.db, req.me().id, f);
    hub::handleOf(req.db, req.me().id);
    // Stamps the caller's hub_users row with the time of this read. The shares were already read
    // before the stamp was written.
    req.db.run("UPDATE hub_users SET feed_seen_at = ? WHERE user_id = ?", {nowStamp(), req.me().id});
    return {{"results", entries(req, shares)}};
}

json search(Request& req) {
    hub::Filter f;
    f.text = trim(req.query("q").value_or(""));
    f.course = trim(req.query("course").value_or(""));
    f.popular = req.query("sort").value_or("new") == "popular";
    // Only the exact value "1" turns the pantry filter on.
    const bool pantryOnly = req.query("pantry").value_or("") == "1";
    f.offset = pageOf(req) * kPageSize;
    // With the pantry filter, up to 500 shares from the page's offset are read and then filtered
    // here, because coverage is worked out against the household pantry after the query. Without
    // the filter the query returns just one page.
    f.limit = pantryOnly ? 500 : kPageSize;
    auto shares = hub::list(req.db, req.me().id, f);
    if (pantryOnly) {
        // What the household could cook now: most of the lines at home.
        auto home = pantry::load(req.db, req.me().householdId);
        // Drops a share when pantry::coverage of its ingredient lines against the household pantry
        // is below 0.6. Content that is not a JSON object gives an empty item list. Each
        // ingredient object adds its "item", else its "raw", else "".
        std::erase_if(shares, [&](const hub::Share& s) {
            std::vector<std::string> items;
            auto content = json::parse(s.content, nullptr, false);
            if (content.is_object())
                for (const auto& i : content.value("ingredients", json::array()))
                    if (i.is_object()) items.push_back(i.value("item", i.value("raw", "")));
            return pantry::coverage(home, items) < 0.6;
        });
        // The survivors are cut to one page: if 500 are read and 42 kept, the first 30 are
        // answered. The offset still counts shares before filtering.
        if (shares.size() > size_t(kPageSize)) shares.resize(kPageSize);
    }
    return {{"results", entries(req, shares)}};
}

// Builds a cook's page: their shares (at most 200), totals over them, the caller's follow and hide
// state and, on the caller's own page only, the handles the caller follows.
json userPage(Request& req, int64_t userId, const std::string& handle) {
    const auto me = req.me().id;
    hub::Filter f;
    f.handle = handle;
    f.limit = 200;
    // The viewer id handed to hub::list is the caller only on their own page; on anyone else's
    // page it is -1.
    auto shares = hub::list(req.db, userId == me ? me : -1, f);  // a cook's page shows all their shares
    // Saves and cooks are summed over the listed shares only, so a cook with more than 200 shares
    // shows totals for the first 200.
    int64_t saves = 0, cooks = 0;
    for (const auto& s : shares) {
        saves += s.downloads;
        cooks += s.cooks;
    }
    json subscriptions = json::array();
    if (userId == me) {
        // Ordered by when each follow was made, with the handle breaking ties.
        auto st = req.db.prepare("SELECT handle FROM hub_subscriptions WHERE user_id = ? ORDER BY created_at, handle");
        st.bind(1, me);
        while (st.step()) subscriptions.push_back(st.text(0));
    }
    json list = json::array();
    // Each share is copied so that "subscribed" can be set from hub_subscriptions for the caller,
    // whatever hub::list filled in. This costs one query per share.
    for (auto s : shares) {
        s.subscribed = req.db.scalarInt("SELECT 1 FROM hub_subscriptions WHERE user_id = ? AND handle = ?", {me, s.handle})
                           .has_value();
        list.push_back(entryJson(s, me, req.mediaBase()));
    }
    return {{"handle", handle},
            {"subscribers", req.db.scalarInt("SELECT COUNT(*) FROM hub_subscriptions WHERE handle = ?", {handle}).value_or(0)},
            {"saves", saves},
            {"cooks", cooks},
            {"subscribed", req.db.scalarInt("SELECT 1 FROM hub_subscriptions WHERE user_id = ? AND handle = ?", {me, handle})
                               .has_value()},
            {"muted", req.db.scalarInt("SELECT 1 FROM hub_mutes WHERE user_id = ? AND handle = ?", {me, handle}).has_value()},
            {"mine", userId == me},
            {"recipes", list},
            {"subscriptions", subscriptions}};
}

// The caller's own page, under the handle hub::handleOf gives for them.
json mine(Request& req) { return userPage(req, req.me().id, hub::handleOf(req.db, req.me().id)); }

std::string readHandle(Request& req) {
    // The body's "handle" wins over the query's. Surrounding spaces are trimmed, and an empty
    // result is a 400.
    auto handle = trim(readText(req.body(), "handle").value_or(req.query("handle").value_or("")));
    if (handle.empty()) badRequest("Name the cook by their handle.");
    return handle;
}

// A cook's public page looked up from ?handle=. An empty handle skips the lookup and goes straight
// to 404.
json user(Request& req) {
    auto handle = trim(req.query("handle").value_or(""));
    auto userId = handle.empty() ? std::nullopt : hub::userOf(req.db, handle);
    if (!userId) notFound("Cook");
    // The page shows the handle as stored in hub_users. When that user has no row, it falls back
    // to the text that was asked for.
    auto stored = req.db.scalarText("SELECT handle FROM hub_users WHERE user_id = ?", {*userId}).value_or(handle);
    return userPage(req, *userId, stored);
}

// A copy of the share as hub::find returns it for the caller, or a 404 whose message says the
// recipe is gone from the hub.
hub::Share shareOr404(Request& req, int64_t id) {
    auto s = hub::find(req.db, req.me().id, id);
    if (!s) throw ApiError(404, "That shared recipe is no longer on the hub.");
    return *s;
}

json photosOf(Request& req, int64_t shareId) {
    json out = json::array();
    // The LEFT JOIN keeps photos whose poster has no hub_users row; they show an empty handle.
    // Ties in created_at fall back to the row id, so the order is stable.
    auto st = req.db.prepare(
        "SELECT p.picture, COALESCE(u.handle, ''), p.user_id FROM hub_photos p LEFT JOIN hub_users u ON u.user_id = p.user_id "
        "WHERE p.share_id = ? ORDER BY p.created_at, p.id");
    st.bind(1, shareId);
    // A stored picture that media::absolute cannot turn into an address is answered as "".
    while (st.step())
        out.push_back({{"url", media::absolute(st.text(0), req.mediaBase()).value_or("")},
                       {"handle", st.text(1)},
                       {"mine", st.i64(2) == req.me().id}});
    return out;
}

// One share with its full recipe content, the share it was adapted from (when there is one) and
// its photos.
json getShare(Request& req) {
    auto s = shareOr404(req, req.ids[0]);
    json out = entryJson(s, req.me().id, req.mediaBase());
    // Parsing is done without exceptions. Stored content that is not valid JSON, or is valid but
    // not an object, is answered as an empty object plus image_url.
    auto content = json::parse(s.content, nullptr, false);
    if (!content.is_object()) content = json::object();
    content["image_url"] = orNull(media::absolute(s.image, req.mediaBase()));
    if (s.adaptedFrom) {
        // The source is shown only while it can still be found for the caller; otherwise
        // adapted_from is left out.
        if (auto from = hub::find(req.db, req.me().id, *s.adaptedFrom))
            content["adapted_from"] = {{"hub_id", from->id}, {"handle", from->handle}, {"title", from->title}};
    }
    out["recipe"] = content;
    out["photos"] = photosOf(req, s.id);
    return out;
}

// Decodes the body's base64 "photo" and passes the bytes to ocr::cleanPhoto at 1600 pixels.
// keepPhoto later stores the result as image/jpeg.
std::string readPhoto(const json& body) {
    auto b64 = readText(body, "photo").value_or("");
    if (b64.size() > kMaxPhotoBase64) throw ApiError(413, "The photo is too large — at most 12 MB.");
    // Decoded bytes never outnumber base64 characters, so a buffer of the text's length always
    // fits. It is shrunk to the real length once decoding succeeds.
    std::string bytes(b64.size(), '\0');
    size_t len = 0;
    // Spaces, CR and LF inside the text are skipped. Any other character outside the standard
    // alphabet is a 400, and so is a photo that decodes to zero bytes, which covers an absent or
    // empty field.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), b64.data(), b64.size(), " \r\n",
                          &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        len == 0)
        badRequest("The photo did not arrive whole; pick it again.");
    bytes.resize(len);
    return ocr::cleanPhoto(bytes, kPhotoSide);
}

// Kept under a name made from its bytes; answers give its address.
std::string keepPhoto(db::Database& db, const std::string& jpeg) {
    // The hash output is 16 bytes, which gives 32 hex digits; the terminating NUL makes 33 chars.
    // Identical images therefore get the same name.
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), nullptr, 0);
    char hex[33];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    auto name = std::string("hub-") + hex + ".jpg";
    pictures::add(db, name, "image/jpeg", jpeg);
    // The answer is the media prefix plus the name, which is the form media::absolute turns into
    // an address.
    return media::kPrefix + name;
}

// Publishes one of the household's recipes under the caller's handle, with an optional photo, and
// answers the handle.
json share(Request& req) {
    const auto& body = req.body();
    auto recipeId = readInt(body, "recipe_id");
    if (!recipeId) badRequest("\"recipe_id\" must be the id of a recipe.");
    std::optional<std::string> photo;
    // An absent or null "photo" means no photo. Any other value must decode, and decoding happens
    // before the transaction, so a bad photo is refused with nothing written.
    if (body.contains("photo") && !body["photo"].is_null()) photo = readPhoto(body);

    db::Transaction tx(req.db);
    // The household check runs inside the transaction and before the photo is stored.
    recipes::requireInHousehold(req.db, req.me().householdId, *recipeId);
    std::optional<std::string> image;
    if (photo) image = keepPhoto(req.db, *photo);
    auto handle = hub::publish(req.db, req.me().id, *recipeId, image);
    // hub::publish gives no handle when someone in the household already shares this recipe. The
    // throw leaves the transaction uncommitted.
    if (!handle) throw ApiError(409, "Someone in your household already shares this recipe.");
    tx.commit();
    return {{"handle", *handle}};
}

// Withdraws the caller's own share of a recipe. A share of the same recipe by another household
// member is not touched. "removed" is false when the caller had no share.
json unshare(Request& req) {
    auto recipeId = readInt(req.body(), "recipe_id");
    if (!recipeId) badRequest("\"recipe_id\" must be the id of a recipe.");
    recipes::requireInHousehold(req.db, req.me().householdId, *recipeId);
    auto removed = req.db.run("DELETE FROM hub_shares WHERE recipe_id = ? AND user_id = ?", {*recipeId, req.me().id});
    return {{"removed", removed > 0}};
}

// Copies a share into the caller's household library as a new recipe and answers its id. The check
// and the creation run in one transaction.
json save(Request& req) {
    db::Transaction tx(req.db);
    auto s = shareOr404(req, req.ids[0]);
    // The saved-before check below is scoped by household, so any member's earlier copy counts.
    // Saving again answers that recipe and does not count a second download.
    const auto household = req.me().householdId;
    // Saved before: the copy already in the library.
    if (auto copy = req.db.scalarInt("SELECT c.recipe_id FROM hub_copies c JOIN recipes r ON r.id = c.recipe_id "
                                     "WHERE c.share_id = ? AND r.household_id = ?",
                                     {s.id, household}))
        return {{"recipe_id", *copy}};
    auto content = json::parse(s.content, nullptr, false);
    if (!content.is_object()) content = json::object();
    recipes::NewRecipe r;
    r.title = s.title;
    // String fields that are missing, not strings, or empty become nullopt.
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto v = content.value(key, json());
        return v.is_string() && !v.get<std::string>().empty() ? std::optional(v.get<std::string>()) : std::nullopt;
    };
    r.description = text("description");
    r.yieldText = text("yield_text");
    r.sourceUrl = text("source_url");
    if (r.sourceUrl) r.sourceHost = recipes::hostOf(*r.sourceUrl);
    r.imageUrl = s.image;
    // "servings" takes any JSON number, but "total_min" takes only an integer, so 45.5 is dropped.
    if (content.value("servings", json()).is_number()) r.servings = content["servings"].get<double>();
    if (content.value("total_min", json()).is_number_integer()) r.totalMin = content["total_min"].get<int64_t>();
    json lines = json::array(), steps = json::array();
    // Only each line's "raw" text and "section" are carried over; readIngredients parses them
    // anew.
    for (const auto& i : content.value("ingredients", json::array()))
        lines.push_back({{"raw", i.value("raw", "")}, {"section", i.value("section", json())}});
    for (const auto& st : content.value("steps", json::array())) steps.push_back(st.value("text", ""));
    r.ingredients = recipes::readIngredients(lines);
    r.steps = recipes::readSteps(steps);
    // A share whose lines and steps both parse to nothing is refused rather than saved as an empty
    // recipe.
    if (r.ingredients.empty() && r.steps.empty()) throw ApiError(409, "That shared recipe has nothing to save.");
    auto id = recipes::create(req.db, household, req.me().id, r);
    // Links the copy to the share. This row is what the saved-before check finds next time.
    req.db.run("INSERT INTO hub_copies (recipe_id, share_id) VALUES (?, ?)", {id, s.id});
    // Saving one's own share does not raise its download count, and that count also drives "hot".
    if (s.userId != req.me().id) req.db.run("UPDATE hub_shares SET downloads = downloads + 1 WHERE id = ?", {s.id});
    activity::record(req.db, household, req.me().id, "recipe_add", id, r.title, "from the recipe hub");
    tx.commit();
    return {{"recipe_id", id}};
}

// Maps a handle to its user id, or answers 404 "Cook".
int64_t cookOr404(Request& req, const std::string& handle) {
    auto userId = hub::userOf(req.db, handle);
    if (!userId) notFound("Cook");
    return *userId;
}

json subscribe(Request& req) {
    auto handle = readHandle(req);
    auto userId = cookOr404(req, handle);
    if (userId == req.me().id) badRequest("That is you.");
    // The handle is stored as hub_users spells it, so the row matches what rename later rewrites.
    // INSERT OR IGNORE skips a row that conflicts with one already there, and the answer is still
    // subscribed.
    auto stored = req.db.scalarText("SELECT handle FROM hub_users WHERE user_id = ?", {userId}).value_or(handle);
    req.db.run("INSERT OR IGNORE INTO hub_subscriptions (user_id, handle, created_at) VALUES (?, ?, ?)",
               {req.me().id, stored, nowStamp()});
    return {{"subscribed", true}};
}

json unsubscribe(Request& req) {
    auto handle = readHandle(req);
    // Deletes by the handle exactly as sent, with no lookup, so the cook need not exist any more.
    auto removed = req.db.run("DELETE FROM hub_subscriptions WHERE user_id = ? AND handle = ?", {req.me().id, handle});
    return {{"removed", removed > 0}};
}

json mute(Request& req) {
    // Hides a cook from the caller, using the same lookup, self check and stored spelling as
    // subscribe.
    auto handle = readHandle(req);
    auto userId = cookOr404(req, handle);
    if (userId == req.me().id) badRequest("That is you.");
    auto stored = req.db.scalarText("SELECT handle FROM hub_users WHERE user_id = ?", {userId}).value_or(handle);
    req.db.run("INSERT OR IGNORE INTO hub_mutes (user_id, handle, created_at) VALUES (?, ?, ?)",
               {req.me().id, stored, nowStamp()});
    return json::object();
}

json unmute(Request& req) {
    auto handle = readHandle(req);
    // Like unsubscribe, this matches the sent handle text exactly, and the answer is the same
    // whether or not a row was removed.
    req.db.run("DELETE FROM hub_mutes WHERE user_id = ? AND handle = ?", {req.me().id, handle});
    return json::object();
}

json rename(Request& req) {
    // A handle needs 3 to 24 characters, each a letter, digit or underscore: "ab" and "a-b" fail.
    auto handle = trim(readText(req.body(), "handle").value_or(""));
    const bool wellFormed = handle.size() >= 3 && handle.size() <= 24 &&
                            std::all_of(handle.begin(), handle.end(), [](char c) {
                                return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                            });
    if (!wellFormed) badRequest("A handle has 3 to 24 characters: letters, numbers and underscores.");
    // The made-up handles look like "user12345"; nobody picks one that passes for another's.
    const bool madeUp = lower(handle).rfind("user", 0) == 0 &&
                        std::all_of(handle.begin() + 4, handle.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    // madeUp is true for "user" in any case followed only by digits: "User42", and "user" itself,
    // count; "users1" does not.
    db::Transaction tx(req.db);
    const auto me = req.me().id;
    auto old = hub::handleOf(req.db, me);
    // Changing only the letter case of one's own handle needs no availability check, even in the
    // made-up form: "user12345" may become "USER12345".
    if (lower(old) == lower(handle)) {
        req.db.run("UPDATE hub_users SET handle = ? WHERE user_id = ?", {handle, me});
    } else {
        // Any other new handle must not be in the made-up form and must not already map to a user.
        if (madeUp || hub::userOf(req.db, handle)) throw ApiError(409, "That handle is taken; try another.");
        req.db.run("UPDATE hub_users SET handle = ? WHERE user_id = ?", {handle, me});
    }
    // Shares, followers and hides move with the cook.
    req.db.run("UPDATE hub_shares SET handle = ? WHERE user_id = ?", {handle, me});
    // OR IGNORE skips rows that would conflict, for instance a follower who already has a row
    // under the new handle. Such rows keep the old handle.
    req.db.run("UPDATE OR IGNORE hub_subscriptions SET handle = ? WHERE handle = ?", {handle, old});
    req.db.run("UPDATE OR IGNORE hub_mutes SET handle = ? WHERE handle = ?", {handle, old});
    tx.commit();
    return {{"handle", handle}};
}

json photo(Request& req) {
    const auto& body = req.body();
    // With "remove" set, no photo is read. Otherwise the photo must decode before the transaction
    // opens.
    const bool remove = readFlag(body, "remove");
    std::optional<std::string> jpeg;
    if (!remove) jpeg = readPhoto(body);
    db::Transaction tx(req.db);
    auto s = shareOr404(req, req.ids[0]);
    const auto me = req.me().id;
    if (remove) {
        req.db.run("DELETE FROM hub_photos WHERE share_id = ? AND user_id = ?", {s.id, me});
    } else {
        hub::handleOf(req.db, me);
        auto picture = keepPhoto(req.db, *jpeg);
        // Each cook has one photo per share: a second upload replaces the picture and its time.
        req.db.run("INSERT INTO hub_photos (share_id, user_id, picture, created_at) VALUES (?, ?, ?, ?) "
                   "ON CONFLICT (share_id, user_id) DO UPDATE SET picture = excluded.picture, created_at = excluded.created_at",
                   {s.id, me, picture, nowStamp()});
    }
    tx.commit();
    // The list is read after the commit, so it includes the change.
    return {{"photos", photosOf(req, s.id)}};
}

}  // namespace

// Every hub route needs a signed-in member. ":id" reaches the handlers as req.ids[0].
void addHubRoutes(Router& router) {
    router.add("GET", "hub/strip", Access::Member, hubStrip);
    router.add("GET", "hub/feed", Access::Member, feed);
    router.add("GET", "hub/search", Access::Member, search);
    router.add("GET", "hub/mine", Access::Member, mine);
    router.add("GET", "hub/user", Access::Member, user);
    router.add("GET", "hub/recipe/:id", Access::Member, getShare);
    router.add("POST", "hub/share", Access::Member, share);
    router.add("POST", "hub/unshare", Access::Member, unshare);
    router.add("POST", "hub/recipe/:id/save", Access::Member, save);
    router.add("POST", "hub/subscribe", Access::Member, subscribe);
    router.add("POST", "hub/unsubscribe", Access::Member, unsubscribe);
    router.add("POST", "hub/mute", Access::Member, mute);
    router.add("POST", "hub/unmute", Access::Member, unmute);
    router.add("POST", "hub/handle", Access::Member, rename);
    router.add("POST", "hub/recipe/:id/photo", Access::Member, photo);
}

}  // namespace kw
