// The auto-planner's dry run (a week of lunch and dinner, with sides; then the same preferring
// the pantry) for a household of 5,000 recipes against one of 100, through a real
// kettlewise-server over HTTP, and their ratio.
//
//   kettlewise-bench-planner [runs]
//
// Both households are written straight into a fresh database first (recipes with lines, steps,
// tags, courses, cookbooks and a cook log), then the server is started on it.
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "store/recipe_store.h"

using json = nlohmann::json;
using namespace benchfixture;

namespace {

struct Timing {
    double medianMs = 0;
    size_t proposals = 0;
    int pool = 0;
};

// Sends the same dry-run request runs + 1 times over one client. The first answer is not timed;
// only it is parsed, for the proposal count and pool size. The median of the other runs is
// returned. main passes runs of at least 1, so at least one time is kept.
Timing timeDryRuns(int port, const std::string& token, int runs, bool pantry) {
    const auto today = *kw::heuristics::dayNumber(kw::todayDate());
    // Subtracting weekdayOf(today) - 1 steps back to the day weekdayOf numbers 1, and + 7 moves to
    // the week after. For example, a today with weekday 3 goes back two days, then forward seven.
    const auto monday = today - (kw::heuristics::weekdayOf(today) - 1) + 7;
    // Built once and dumped on every post, so every run asks the same thing. Between calls only
    // the pantry flag differs, and the range covers that day plus the six after it.
    const json body = {{"from", kw::heuristics::dayKey(monday)},
                       {"to", kw::heuristics::dayKey(monday + 6)},
                       {"slots", {"lunch", "dinner"}},
                       {"sides", true},
                       {"seasonal", true},
                       {"overlap", 0.3},
                       {"max_min", 45},
                       {"pantry", pantry},
                       {"dry_run", true}};
    httplib::Client cli("127.0.0.1", port);
    // Read timeout of 120 s, so that a slow answer for the 5,000-recipe library is not cut off and
    // reported as a failure.
    cli.set_read_timeout(120, 0);
    const httplib::Headers headers = {{"Authorization", "Bearer " + token}};
    std::vector<double> ms;
    Timing t;
    for (int i = 0; i < runs + 1; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto res = cli.Post("/api/index.php?r=plan/auto", headers, body.dump(), "application/json");
        const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // A missing or non-200 answer throws, which ends the whole benchmark through main's catch.
        if (!res || res->status != 200) throw std::runtime_error("plan/auto failed");
        if (i == 0) {  // the first run warms the page cache and the connection
            auto answer = json::parse(res->body);
            t.proposals = answer["proposals"].size();
            // Converting the JSON field to int throws if "pool" is absent or not a number; main's
            // catch reports that as well.
            t.pool = answer["pool"];
            continue;
        }
        ms.push_back(took);
    }
    std::sort(ms.begin(), ms.end());
    // Takes the upper middle of the sorted times: with 9 runs index 4, and with 4 runs index 2,
    // the higher of the two middle values.
    t.medianMs = ms[ms.size() / 2];
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    // hashPassword below needs the crypto library initialised, so start-up stops with status 1 if
    // that fails.
    if (!kw::crypto::init()) return 1;
    // mkdtemp creates the directory and rewrites the XXXXXX in tmpl in place, so tmpl then names
    // it.
    char tmpl[] = "/tmp/kw-bench-planner-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;
    const std::string dbPath = dir + "/kw.sqlite";
    int status = 0;
    try {
        {
            kw::db::Database db(dbPath);
            kw::db::migrate(db);
            const auto hash = kw::crypto::hashPassword(kPassword);
            // Both accounts get the hash of kPassword, which login later sends for each.
            const auto big = kw::accounts::createWithHousehold(db, "big@bench.test", "Big Library", hash);
            const auto small = kw::accounts::createWithHousehold(db, "small@bench.test", "Small Library", hash);
            auto householdOf = [&](int64_t user) {
                // Dereferences without a check: the user was created just above, so its row
                // exists.
                return *db.scalarInt("SELECT household_id FROM users WHERE id = ?", {user});
            };
            const auto seeded = std::chrono::steady_clock::now();
            // The fixed seeds 7 and 11 give each library the same recipes on every run, but
            // different recipes from each other.
            fillHousehold(db, householdOf(big), big, 5000, 7);
            fillHousehold(db, householdOf(small), small, 100, 11);
            std::fprintf(stderr, "seeded 5,100 recipes in %.1f s\n",
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - seeded).count());
        }
        Server server(KW_SERVER_BINARY, dbPath);
        const auto bigToken = login(server.port(), "big@bench.test");
        const auto smallToken = login(server.port(), "small@bench.test");
        // For each pantry setting both households are timed back to back against the one server,
        // big first.
        for (bool pantry : {false, true}) {
            const auto big = timeDryRuns(server.port(), bigToken, runs, pantry);
            const auto small = timeDryRuns(server.port(), smallToken, runs, pantry);
            std::printf("plan/auto dry run, a week of lunch and dinner with sides%s (median of %d):\n",
                        pantry ? ", preferring a 25-item pantry" : "", runs);
            std::printf("  5,000 recipes: %.1f ms (pool %d, %zu proposals)\n", big.medianMs, big.pool, big.proposals);
            std::printf("  100 recipes:   %.1f ms (pool %d, %zu proposals)\n", small.medianMs, small.pool,
                        small.proposals);
            std::printf("  ratio %.1f\n", big.medianMs / small.medianMs);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    // Clean-up runs whether or not something threw, because a failure only sets status. Setting
    // KW_BENCH_KEEP to any value keeps the directory, and remove_all reports errors through ec
    // instead of throwing.
    std::error_code ec;
    if (std::getenv("KW_BENCH_KEEP"))
        std::fprintf(stderr, "database kept in %s\n", dir.c_str());
    else
        std::filesystem::remove_all(dir, ec);
    return status;
}
