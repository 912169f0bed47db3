// The demo's recipe hub: a few cooks of both households sharing under handles, Ada following
// two of them (with three shares she has not read yet), and one cook's photo of another's dish.
#include <stdexcept>

#include "core/clock.h"
#include "db/database.h"
#include "seed/demo_seed.h"
#include "store/hub.h"

namespace kw::seed {

namespace {

struct DemoShare {
    int64_t user;
    int64_t household;
    const char* title;
    int daysAgo;
    int downloads;
};

int64_t recipeCalled(db::Database& db, int64_t household, const char* title) {
    auto id = db.scalarInt("SELECT id FROM recipes WHERE household_id = ? AND title = ? ORDER BY id LIMIT 1",
                           {household, std::string(title)});
    if (!id) throw std::runtime_error(std::string("demo hub: no recipe called ") + title);
    return *id;
}

}  // namespace

void seedDemoHub(db::Database& db, const DemoHubCooks& c) {
    const std::pair<int64_t, const char*> handles[] = {
        {c.ada, "user31416"}, {c.milo, "user48213"}, {c.tess, "saucewizard"}, {c.olga, "beetqueen"}};
    for (const auto& [user, handle] : handles)
        db.run("INSERT INTO hub_users (user_id, handle) VALUES (?, ?)", {user, std::string(handle)});

    const DemoShare shares[] = {
        {c.olga, c.otherHousehold, "Olga's Beet Borscht", 2, 6},
        {c.olga, c.otherHousehold, "Classic Hummus", 9, 2},
        {c.tess, c.demoHousehold, "Five-Minute Garlic Yogurt Sauce", 4, 3},
        {c.tess, c.demoHousehold, "Mushroom Risotto", 12, 1},
        {c.milo, c.demoHousehold, "Shakshuka", 6, 0},
        {c.ada, c.demoHousehold, "Lemon Drizzle Cake", 20, 1},
    };
    const int64_t now = unixSeconds() * 1000;
    int64_t borscht = 0;
    for (const auto& s : shares) {
        auto recipe = recipeCalled(db, s.household, s.title);
        hub::publish(db, s.user, recipe, std::nullopt);
        auto share = db.scalarInt("SELECT id FROM hub_shares WHERE recipe_id = ?", {recipe});
        db.run("UPDATE hub_shares SET shared_at = ?, downloads = ? WHERE id = ?",
               {stampAt(now - int64_t(s.daysAgo) * 86400000 - 3 * 3600000), int64_t(s.downloads), *share});
        if (s.user == c.olga && !borscht) borscht = *share;
    }
    // Ada read her feed ten days ago: what came after is new.
    db.run("UPDATE hub_users SET feed_seen_at = ? WHERE user_id = ?", {stampAt(now - 10LL * 86400000), c.ada});
    for (const char* followed : {"beetqueen", "saucewizard"})
        db.run("INSERT INTO hub_subscriptions (user_id, handle, created_at) VALUES (?, ?, ?)",
               {c.ada, std::string(followed), stampAt(now - 30LL * 86400000)});
    // Milo made Olga's borscht and showed how it turned out (with the dish's own drawing).
    auto picture = db.scalarText("SELECT image FROM hub_shares WHERE id = ?", {borscht});
    if (picture)
        db.run("INSERT INTO hub_photos (share_id, user_id, picture, created_at) VALUES (?, ?, ?, ?)",
               {borscht, c.milo, *picture, stampAt(now - 86400000)});
}

}  // namespace kw::seed
