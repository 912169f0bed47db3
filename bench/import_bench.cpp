// Reading recipes from the web, through a real kettlewise-server:
//   1. extracting the recipe from a 2 MB blog page (the recipe's data at the end, behind the
//      story, the ads and the scripts): in the process, and over HTTP as the program sends a page
//      it fetched itself;
//   2. a job of 500 links, end to end: the links sent, the preview, and every batch run until the
//      server says it is done, the pages served by a recipe site on this machine.
//
//   kettlewise-bench-import [runs]
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/crypto.h"
#include "db/database.h"
#include "db/schema.h"
#include "heuristics/recipe_extract.h"
#include "server_fixture.h"
#include "store/accounts.h"

using json = nlohmann::json;
using namespace benchfixture;
using Clock = std::chrono::steady_clock;

namespace {

// Converts a steady-clock span to fractional milliseconds.
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes its own copy to sort and returns the upper middle for even counts; callers always pass at
// least one sample because runs is at least one.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Builds a JSON-LD block with a graph holding a WebPage and a Recipe, whose name carries n so each
// served page is distinct; it has seven ingredients, which the in-process check relies on, and its
// steps mix a section with plain steps.
std::string recipeJsonLd(int n) {
    return R"(<script type="application/ld+json">{"@context":"https://schema.org","@graph":[{"@type":"WebPage"},)"
           R"({"@type":"Recipe","name":"Bench Stew )" +
           std::to_string(n) +
           R"(","recipeYield":"4","prepTime":"PT15M","cookTime":"PT1H",)"
           R"("recipeIngredient":["1 kg beef shin","2 onions, sliced","3 carrots","2 tbsp flour","500 ml stock",)"
           R"("1 bay leaf","Salt and pepper"],"recipeInstructions":[{"@type":"HowToSection","name":"Brown",)"
           R"("itemListElement":[{"@type":"HowToStep","text":"Brown the beef in batches."}]},)"
           R"({"@type":"HowToStep","text":"Soften the onions and carrots, stir in the flour."},)"
           R"({"@type":"HowToStep","text":"Add the stock and bay, cover and simmer for 1 hour."}]}]}</script>)";
}

// A long recipe blog post: paragraphs, ad slots and scripts, the recipe card at the very end.
std::string bigPage(size_t bytes) {
    // The head gets forty ad scripts before the body starts.
    std::string page = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Bench Stew</title>";
    for (int i = 0; i < 40; ++i)
        page += "<script>window.ads=window.ads||[];ads.push({slot:" + std::to_string(i) + ",sizes:[[300,250]]});</script>";
    page += "</head><body><article><h1>The stew that got me through winter</h1>";
    int n = 0;
    // Paragraphs are added until the page reaches the requested size, so it ends a little over it
    // before the recipe is appended.
    while (page.size() < bytes) {
        // n is incremented inside this expression, so the link uses the next number: paragraph 0
        // links to /tips/1.
        page += "<p>Paragraph " + std::to_string(n++) +
                " of a story about a grandmother, a kitchen, a cast-iron pot and a long afternoon of rain &amp; "
                "patience, with <a href=\"/tips/" +
                std::to_string(n) + "\">a tip</a> and <em>feelings</em> — “quoted” café memories.</p>";
        // An ad block follows every 25th paragraph.
        if (n % 25 == 0) page += "<div class=\"ad\"><img src=\"/ad.png\" alt=\"Buy now\"></div>";
    }
    page += "</article>" + recipeJsonLd(0) + "</body></html>";
    return page;
}

}  // namespace

int main(int argc, char** argv) {
    // A missing argument gives nine runs; a zero, negative or non-numeric one is raised to one.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    if (!kw::crypto::init()) return 1;
    char tmpl[] = "/tmp/kw-bench-import-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;
    const std::string dbPath = dir + "/kw.sqlite";
    int status = 0;
    try {
        {
            // The database is closed at the end of this block, before the server opens it.
            kw::db::Database db(dbPath);
            kw::db::migrate(db);
            const auto user =
                kw::accounts::createWithHousehold(db, "cook@bench.test", "Bench Kitchen", kw::crypto::hashPassword(kPassword));
            // The recipe site below runs on this machine, which a household must allow.
            db.run("UPDATE households SET fetch_private_hosts = '127.0.0.1' WHERE id = "
                   "(SELECT household_id FROM users WHERE id = ?)",
                   {user});
        }

        // Two MiB of page, with the recipe only after all of it.
        const std::string page = bigPage(2u * 1024 * 1024);
        std::vector<double> inProcess;
        for (int i = 0; i < runs; ++i) {
            const auto t = Clock::now();
            auto found = kw::heuristics::extractFromHtml(page, "https://blog.example/stew");
            inProcess.push_back(ms(Clock::now() - t));
            // Each run also checks the result: no recipe, or a count other than the seven
            // ingredients in recipeJsonLd, stops the benchmark.
            if (!found || found->recipe["ingredients"].size() != 7) throw std::runtime_error("the big page was not read");
        }

        httplib::Server site;
        // Any path /r/<number> answers a short page whose recipe name carries that number.
        site.Get(R"(/r/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("<html><head><title>Stew</title>" + recipeJsonLd(std::stoi(req.matches[1])) +
                                "</head><body><p>A short page.</p></body></html>",
                            "text/html");
        });
        // Binding to any free local port gives the port the import links point at.
        const int sitePort = site.bind_to_any_port("127.0.0.1");
        // The site serves on its own thread while the server fetches from it.
        std::thread siteThread([&] { site.listen_after_bind(); });

        {
            // This block closes the client and the server before the site is stopped below.
            Server server(KW_SERVER_BINARY, dbPath);
            const auto token = login(server.port(), "cook@bench.test");
            httplib::Client cli("127.0.0.1", server.port());
            // A long read timeout, since one request carries the full page or a whole batch.
            cli.set_read_timeout(300, 0);
            const httplib::Headers headers = {{"Authorization", "Bearer " + token}};

            // The page goes in the request body with its address, so the server reads the HTML it
            // is given.
            const std::string body = json({{"url", "https://blog.example/stew"}, {"html", page}}).dump();
            std::vector<double> overHttp;
            for (int i = 0; i < runs; ++i) {
                const auto t = Clock::now();
                auto res = cli.Post("/api/index.php?r=extract", headers, body, "application/json");
                overHttp.push_back(ms(Clock::now() - t));
                if (!res || res->status != 200) throw std::runtime_error("extract over HTTP failed");
            }
            std::printf("Extracting a recipe from a %.1f MB page, recipe data at the end (median of %d):\n",
                        double(page.size()) / (1024 * 1024), runs);
            std::printf("  in the process:           %.1f ms\n", median(inProcess));
            std::printf("  POST extract with html:   %.1f ms\n", median(overHttp));

            std::string links;
            for (int i = 0; i < 500; ++i)
                links += "http://127.0.0.1:" + std::to_string(sitePort) + "/r/" + std::to_string(i) + "\n";
            const auto started = Clock::now();
            // Starting the job returns the preview, so its reply marks the end of the preview
            // time.
            auto res = cli.Post("/api/index.php?r=import", headers, json({{"text", links}, {"tags", json::array()}}).dump(),
                                "application/json");
            if (!res || res->status != 200) throw std::runtime_error("import did not start");
            const auto previewed = Clock::now();
            const auto id = std::to_string(json::parse(res->body)["job"]["id"].get<int64_t>());
            int batches = 0;
            json job;
            // Batches are run one after another until the job reports done, or until 1000 batches
            // have run.
            do {
                auto run = cli.Post("/api/index.php?r=import/" + id + "/run", headers, "", "application/json");
                if (!run || run->status != 200) throw std::runtime_error("an import batch failed");
                job = json::parse(run->body)["job"];
                ++batches;
            } while (job["status"] != "done" && batches < 1000);
            const auto finished = Clock::now();
            std::printf("Importing 500 links from a recipe site on this machine, end to end:\n");
            std::printf("  preview:  %.0f ms\n", ms(previewed - started));
            // The per-recipe figure divides the whole time, preview included, by the 500 links.
            std::printf("  all:      %.1f s in %d batches (%.1f ms a recipe), %d imported, %d failed\n",
                        ms(finished - started) / 1000, batches, ms(finished - started) / 500,
                        job["counts"]["imported"].get<int>(), job["counts"]["failed"].get<int>());
        }
        // stop makes listen_after_bind return, so the site thread can be joined.
        site.stop();
        siteThread.join();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return status;
}
