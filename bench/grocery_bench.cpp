// Adding a planned week (lunch and dinner, seven days) to the grocery list, for a household of
// 5,000 recipes against one of 100, through a real kettlewise-server over HTTP: into an empty list,
// and again into the list that already holds that week (every line merges), and their ratios.
//
//   kettlewise-bench-grocery [runs]
//
// Both households are written straight into a fresh database first (the same generated recipes,
// cook log and pantry as the planner benchmark, and a planned week), then the server is started.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/crypto.h"
#include "db/database.h"
#include "db/schema.h"
#include "heuristics/day_key.h"
#include "server_fixture.h"
#include "store/accounts.h"
#include "store/plan.h"

using json = nlohmann::json;
using namespace benchfixture;

namespace {

// Steps back from today to the day whose weekday number is 1, then a week forward, so the plan
// always falls in next week; for example day 100 with weekday 4 gives 100 - 3 + 7 = 104.
int64_t weekStart() {
    const auto today = *kw::heuristics::dayNumber(kw::todayDate());
    return today - (kw::heuristics::weekdayOf(today) - 1) + 7;
}

// Lunch and dinner every day of next week, recipes picked at random from the household's library.
void planWeek(kw::db::Database& db, int64_t household, int64_t user, uint32_t seed) {
    std::vector<int64_t> ids;
    {
        // Ordering by id keeps the picks the same for a given seed and library, so runs plan the
        // same meals.
        auto st = db.prepare("SELECT id FROM recipes WHERE household_id = ? ORDER BY id");
        st.bind(1, household);
        while (st.step()) ids.push_back(st.i64(0));
    }
    Lcg rng{seed};
    // All fourteen entries are written in one transaction and committed together.
    kw::db::Transaction tx(db);
    for (int64_t d = 0; d < 7; ++d)
        for (const char* slot : {"lunch", "dinner"}) {
            kw::plan::NewEntry e;
            e.day = kw::heuristics::dayKey(weekStart() + d);
            e.slot = slot;
            // The seeded generator and the ordered ids decide which recipe each slot gets, so a
            // recipe may be planned more than once.
            e.recipeId = ids[rng.below(ids.size())];
            e.title = "planned";
            e.servings = 4;
            kw::plan::add(db, household, user, e);
        }
    tx.commit();
}

// The counts and line total come from the warm-up answer; only the median comes from the timed
// runs.
struct Timing {
    double medianMs = 0;
    int added = 0, merged = 0, recipes = 0;
    size_t lines = 0;
};

// Times the add of the planned week over HTTP: with intoFullList false the list is cleared before
// every add, so each one starts from empty; with it true the list is filled once first, so every
// timed add finds its lines already there.
Timing timeAdds(int port, const std::string& token, int runs, bool intoFullList) {
    const json body = {{"plan_from", kw::heuristics::dayKey(weekStart())},
                       {"plan_to", kw::heuristics::dayKey(weekStart() + 6)},
                       {"confirm", true}};
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(120, 0);
    const httplib::Headers headers = {{"Authorization", "Bearer " + token}};
    auto clear = [&] {
        auto res = cli.Post("/api/index.php?r=grocery/clear", headers, R"({"all":true})", "application/json");
        if (!res || res->status != 200) throw std::runtime_error("grocery/clear failed");
    };
    auto addWeek = [&] {
        auto res = cli.Post("/api/index.php?r=grocery", headers, body.dump(), "application/json");
        if (!res || res->status != 200) throw std::runtime_error("adding the week failed");
        return json::parse(res->body);
    };
    // The list is cleared once even in full mode, so the prefill starts from nothing and leaves
    // exactly one week in the list.
    clear();
    // The prefill's answer is discarded; it only puts the week into the list.
    if (intoFullList) addWeek();
    std::vector<double> ms;
    Timing t;
    // One extra pass is made because the first is not timed.
    for (int i = 0; i < runs + 1; ++i) {
        if (!intoFullList) clear();
        const auto start = std::chrono::steady_clock::now();
        auto answer = addWeek();
        const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (i == 0) {  // the first run warms the page cache and the connection
            t.added = answer["added"];
            t.merged = answer["merged"];
            t.recipes = answer["recipes"];
            t.lines = answer["list"]["items"].size();
            continue;
        }
        ms.push_back(took);
    }
    std::sort(ms.begin(), ms.end());
    // For the default nine runs the sorted list has nine entries and index 4 is the middle one;
    // with an even count this takes the upper of the two middle values.
    t.medianMs = ms[ms.size() / 2];
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    // A missing argument gives nine runs; a zero, negative or non-numeric argument is raised to
    // one.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    if (!kw::crypto::init()) return 1;
    // mkdtemp replaces the trailing XXXXXX in place, so tmpl holds the created directory
    // afterwards.
    char tmpl[] = "/tmp/kw-bench-grocery-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;
    const std::string dbPath = dir + "/kw.sqlite";
    int status = 0;
    try {
        {
            kw::db::Database db(dbPath);
            kw::db::migrate(db);
            const auto hash = kw::crypto::hashPassword(kPassword);
            const auto big = kw::accounts::createWithHousehold(db, "big@bench.test", "Big Library", hash);
            const auto small = kw::accounts::createWithHousehold(db, "small@bench.test", "Small Library", hash);
            auto householdOf = [&](int64_t user) {
                return *db.scalarInt("SELECT household_id FROM users WHERE id = ?", {user});
            };
            const auto seeded = std::chrono::steady_clock::now();
            // Different seeds give the two households different generated libraries and logs.
            fillHousehold(db, householdOf(big), big, 5000, 7);
            fillHousehold(db, householdOf(small), small, 100, 11);
            planWeek(db, householdOf(big), big, 3);
            planWeek(db, householdOf(small), small, 5);
            std::fprintf(stderr, "seeded 5,100 recipes in %.1f s\n",
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - seeded).count());
        }
        Server server(KW_SERVER_BINARY, dbPath);
        const auto bigToken = login(server.port(), "big@bench.test");
        const auto smallToken = login(server.port(), "small@bench.test");
        // The empty-list case runs first for both households, then the full-list case, each
        // printed with its own ratio.
        for (bool full : {false, true}) {
            const auto big = timeAdds(server.port(), bigToken, runs, full);
            const auto small = timeAdds(server.port(), smallToken, runs, full);
            std::printf("POST grocery with plan_from/plan_to, 14 planned meals, %s (median of %d):\n",
                        full ? "into the list that already holds them" : "into an empty list", runs);
            std::printf("  5,000 recipes: %.1f ms (%d recipes, %d added, %d merged, %zu lines)\n", big.medianMs,
                        big.recipes, big.added, big.merged, big.lines);
            std::printf("  100 recipes:   %.1f ms (%d recipes, %d added, %d merged, %zu lines)\n", small.medianMs,
                        small.recipes, small.added, small.merged, small.lines);
            std::printf("  ratio %.1f\n", big.medianMs / small.medianMs);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    // The error_code overload keeps remove_all from throwing during cleanup.
    std::error_code ec;
    // Setting KW_BENCH_KEEP leaves the directory and its database in place for inspection.
    if (std::getenv("KW_BENCH_KEEP"))
        std::fprintf(stderr, "database kept in %s\n", dir.c_str());
    else
        std::filesystem::remove_all(dir, ec);
    return status;
}
