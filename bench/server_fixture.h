/*
 * Builds households of generated recipes directly in a database and runs the server binary against
 * it for benchmarks. An Lcg seeded per household drives makeRecipe's choices from fixed word
 * lists, so the same seed always yields the same library. fillHousehold writes count recipes with
 * pinned courses, cook-log rows, 25 pantry items and five collections in one transaction. Server
 * forks the binary on that database, reads the chosen port from the child's stdout, and stops it
 * with SIGTERM on destruction. login then signs in with kPassword, so the database must be filled
 * before the Server is started.
 */
#pragma once

// What the server benchmarks share: deterministic households of generated recipes written straight
// into a fresh database, and a kettlewise-server started on it.
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/clock.h"
#include "db/database.h"
#include "store/recipe_store.h"

namespace benchfixture {

using json = nlohmann::json;

// The single password for every bench account: hashed when the accounts are created and sent by
// login.
inline const char* const kPassword = "bench-password";

// A small deterministic generator, so that every run measures the same libraries.
struct Lcg {
    // Holds the seed at first; uint32_t arithmetic wraps modulo 2^32.
    uint32_t state;
    // One linear congruential step; for example, state 0 becomes 1013904223.
    uint32_t next() { return state = state * 1664525u + 1013904223u; }
    // Drops the low 8 bits, whose periods are short in such a generator, before reducing modulo n.
    // The result lies in [0, n), and n must be non-zero.
    size_t below(size_t n) { return static_cast<size_t>(next() >> 8) % n; }
};

inline const std::vector<const char*>& proteins() {
    // Function-local statics are built on first use and shared after that; the lists hold 12
    // proteins, 26 produce items and 12 pantry staples.
    static const std::vector<const char*> v = {"chicken thighs", "beef mince", "pork shoulder", "salmon fillets",
                                               "firm tofu", "chickpeas", "red lentils", "prawns", "lamb chops",
                                               "black beans", "halloumi", "cod fillets"};
    return v;
}
inline const std::vector<const char*>& produce() {
    static const std::vector<const char*> v = {
        "onion", "garlic", "carrots", "tomatoes", "spinach", "broccoli", "red pepper", "zucchini", "mushrooms",
        "potatoes", "sweet potato", "kale", "leeks", "cabbage", "green beans", "lemon", "lime", "basil",
        "coriander", "ginger", "cauliflower", "butternut squash", "peas", "asparagus", "fennel", "cucumber"};
    return v;
}
inline const std::vector<const char*>& pantry() {
    static const std::vector<const char*> v = {"olive oil", "soy sauce", "cumin", "smoked paprika", "rice",
                                               "pasta", "coconut milk", "vegetable stock", "butter", "flour",
                                               "honey", "parmesan"};
    return v;
}

// Mostly mains and sides, as a cooking household's library is; the rest other courses.
inline kw::recipes::NewRecipe makeRecipe(int n, Lcg& rng, std::string& course) {
    static const char* dishes[] = {"Stew", "Curry", "Traybake", "Pasta", "Salad", "Soup", "Stir-Fry", "Bake",
                                   "Tacos", "Risotto", "Pie", "Bowl"};
    // Every index is equally likely, so a course is main half the time, side a sixth, and each of
    // the other four a twelfth.
    static const char* courses[] = {"main", "main", "main", "main", "main", "main", "side", "side",
                                    "breakfast", "dessert", "snack", "sauce"};
    kw::recipes::NewRecipe r;
    const auto protein = proteins()[rng.below(proteins().size())];
    const auto veg = produce()[rng.below(produce().size())];
    r.title = std::string(veg) + " and " + protein + " " + dishes[rng.below(12)] + " No. " + std::to_string(n);
    course = courses[rng.below(12)];
    // Servings from 2 to 8.
    r.servings = double(2 + rng.below(7));
    // Nine recipes in ten get a total time of 10 to 160 minutes in steps of 10; the rest have
    // none.
    if (rng.below(10) != 0) r.totalMin = int64_t(10 + rng.below(16) * 10);
    r.favorite = rng.below(8) == 0;
    json lines = json::array();
    // One protein line, 3 to 6 chopped produce lines, three pantry lines and a salt line: 8 to 11
    // lines in all, parsed by readIngredients.
    lines.push_back(std::to_string(1 + rng.below(3)) + " lb " + protein);
    const size_t vegCount = 3 + rng.below(4);
    for (size_t i = 0; i < vegCount; ++i)
        lines.push_back(std::to_string(1 + rng.below(4)) + " " + produce()[rng.below(produce().size())] + ", chopped");
    for (size_t i = 0; i < 3; ++i) lines.push_back("2 tbsp " + std::string(pantry()[rng.below(pantry().size())]));
    lines.push_back("Salt and pepper to taste");
    r.ingredients = kw::recipes::readIngredients(lines);
    json steps = json::array({"Prepare everything.", "Cook for " + std::to_string(10 + rng.below(30)) + " minutes.",
                              "Simmer for 15 minutes and serve."});
    r.steps = kw::recipes::readSteps(steps);
    static const char* tags[] = {"quick", "family", "mexican", "comfort", "vegetarian", "spicy", "freezer"};
    // The two tags are drawn independently; when both draws match, only one is kept.
    r.tags = {tags[rng.below(7)], tags[rng.below(7)]};
    if (r.tags[0] == r.tags[1]) r.tags.pop_back();
    return r;
}

// Everything goes through one Transaction and is committed at the end. Each recipe gets 0 to 3
// cook-log rows, each count equally likely, dated 1 to 300 days back with a rating of 1 to 5.
inline void fillHousehold(kw::db::Database& db, int64_t household, int64_t user, int count, uint32_t seed) {
    Lcg rng{seed};
    kw::db::Transaction tx(db);
    std::vector<int64_t> ids;
    for (int n = 1; n <= count; ++n) {
        std::string course;
        auto recipe = makeRecipe(n, rng, course);
        auto id = kw::recipes::create(db, household, user, recipe);
        kw::recipes::pinCourse(db, id, course);
        ids.push_back(id);
        // About half were made before, some of them lately.
        const size_t times = rng.below(4);
        for (size_t t = 0; t < times; ++t)
            db.run("INSERT INTO cook_log (recipe_id, user_id, cooked_at, rating, created_at) VALUES (?, ?, ?, ?, ?)",
                   {id, user, kw::todayDate(-static_cast<int>(1 + rng.below(300))), int64_t(1 + rng.below(5)),
                    kw::nowStamp()});
    }
    // A stocked pantry, for the runs that prefer what it covers.
    for (size_t i = 0; i < produce().size(); i += 2)
        db.run("INSERT INTO pantry_items (household_id, name, created_at) VALUES (?, ?, ?)",
               {household, std::string(produce()[i]), kw::nowStamp()});
    // Together with the 13 produce items at even indexes (0, 2, …, 24), these 12 make the 25-item
    // pantry the planner bench names.
    for (const auto* item : pantry())
        db.run("INSERT INTO pantry_items (household_id, name, created_at) VALUES (?, ?, ?)",
               {household, std::string(item), kw::nowStamp()});
    // Five books, each given ids.size() / 10 random picks: 500 for 5,000 recipes and 10 for 100.
    // INSERT OR IGNORE skips a pick that breaks a constraint, so a book can end up with fewer.
    for (int b = 0; b < 5; ++b) {
        auto book = db.insert("INSERT INTO collections (household_id, name, created_at) VALUES (?, ?, ?)",
                              {household, "Book " + std::to_string(b), kw::nowStamp()});
        for (size_t i = 0; i < ids.size() / 10; ++i)
            db.run("INSERT OR IGNORE INTO collection_recipes (collection_id, recipe_id, added_at) VALUES (?, ?, ?)",
                   {book, ids[rng.below(ids.size())], kw::nowStamp()});
    }
    tx.commit();
}

class Server {
public:
    Server(const std::string& binary, const std::string& dbPath) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        // The child points stdout at the pipe, closes both pipe ends, silences stderr and execs
        // with port 0. It exits 126 if stderr cannot be reopened and 127 if exec fails.
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            if (!freopen("/dev/null", "w", stderr)) _exit(126);
            execl(binary.c_str(), binary.c_str(), "--port", "0", "--db", dbPath.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent closes its write end, so fgets sees end of file once the child closes or
        // exits, instead of blocking forever.
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        char line[512];
        const std::string marker = "kettlewise-server listening on http://127.0.0.1:";
        while (fgets(line, sizeof line, f))
            if (std::string(line).rfind(marker, 0) == 0) {
                // atoi reads the digits after the marker and stops at the first non-digit, such as
                // the newline.
                port_ = std::atoi(line + marker.size());
                break;
            }
        fclose(f);
        // Throws when the output ended without the marker line or gave no positive port.
        if (port_ <= 0) throw std::runtime_error("the server did not start");
    }
    // Sends SIGTERM and waits for the child, so it is reaped before the Server is gone.
    ~Server() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

inline std::string login(int port, const std::string& email) {
    httplib::Client cli("127.0.0.1", port);
    auto res = cli.Post("/api/index.php?r=auth/login", json({{"email", email}, {"password", kPassword}}).dump(),
                        "application/json");
    if (!res || res->status != 200) throw std::runtime_error("could not sign in as " + email);
    // Returns the "token" field; the conversion to string throws if it is missing or not a string.
    return json::parse(res->body)["token"];
}

}  // namespace benchfixture
