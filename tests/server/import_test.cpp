// Recipes from pages, text and files on a real server: the demo's recipe site on this machine,
// sites played on the loopback interface (one that refuses the server, one that redirects for
// ever), the guard against fetching private addresses, and import jobs run batch by batch,
// across a restart, without saving anything twice.
#include <gtest/gtest.h>
#include <httplib.h>

#include <set>

#include "loopback_peer.h"
#include "server_process.h"

namespace {

using json = nlohmann::json;

std::string site(const ServerProcess& server, const std::string& page) {
    return "http://127.0.0.1:" + std::to_string(server.port()) + "/demo-site/" + page;
}

// Posts a multipart form straight through httplib, since a file travels as form items rather than
// as JSON. The bearer token goes in the Authorization header, and the 120-second read timeout
// leaves room for a slow import.
Reply multipart(int port, const std::string& token, const std::string& route, const httplib::MultipartFormDataItems& items) {
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(120, 0);
    auto res = cli.Post("/api/index.php?r=" + route, {{"Authorization", "Bearer " + token}}, items);
    Reply r;
    // A failed connection leaves res empty, so the Reply comes back exactly as it was
    // default-built.
    if (!res) return r;
    r.status = res->status;
    // Parsing with exceptions turned off makes a body that is not JSON become a discarded value
    // instead of throwing.
    r.body = json::parse(res->body, nullptr, false);
    return r;
}

// Posts to the job's run route again and again, keeping the job object from each reply, until its
// status is "done" or maxRuns calls (40 by default) have been made. The final check fails the test
// if the job never finished, and the last job seen is returned either way.
json runToEnd(Api& api, int64_t job, int maxRuns = 40) {
    json last;
    for (int i = 0; i < maxRuns; ++i) {
        auto r = api.post("import/" + std::to_string(job) + "/run");
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_EQ(r.status, 200) << r.error();
        last = r.body["job"];
        if (last["status"] == "done") break;
    }
    EXPECT_EQ(last["status"], "done");
    return last;
}

// Asks for one recipe per page to keep the reply small and reads only "total"; -1 marks a missing
// total and can never equal a real count.
int64_t recipeCount(Api& api) { return api.get("recipes", {{"per_page", "1"}}).body.value("total", int64_t(-1)); }

TEST(Extract, PagesInEachShapeFromTheDemoSite) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    // Each case gives the page, the title it must yield, and how many ingredient and step entries
    // the extracted recipe must hold.
    struct Case {
        const char* page;
        const char* title;
        size_t ingredients, steps;
    } cases[] = {
        {"soup.html", "Smoky Tomato Soup", 8, 4},
        {"cake.html", "Lemon Drizzle Cake", 6, 4},
        {"slaw.html", "Crunchy Peanut Slaw", 6, 3},
    };
    for (const auto& c : cases) {
        // Any failure in this iteration is labelled with the page name.
        SCOPED_TRACE(c.page);
        // A null html field leaves the fetching to the server, which is why via must not be
        // "client" below.
        auto r = ada.post("extract", {{"url", site(server, c.page)}, {"html", nullptr}});
        ASSERT_EQ(r.status, 200) << r.error();
        EXPECT_EQ(r.body["recipe"]["title"], c.title);
        EXPECT_EQ(r.body["recipe"]["ingredients"].size(), c.ingredients);
        EXPECT_EQ(r.body["recipe"]["steps"].size(), c.steps);
        EXPECT_EQ(r.body["recipe"]["source_url"], site(server, c.page));
        // Nothing has been saved yet at this point, so no page can match an existing recipe.
        EXPECT_FALSE(r.body.contains("existing_id"));
        EXPECT_NE(r.body["via"], "client");
    }

    // Saved once, the same link answers with the saved recipe instead of a new one.
    auto first = ada.post("extract", {{"url", site(server, "soup.html")}, {"html", nullptr}});
    // Saves the extracted soup unchanged, so the next extract of the same link can be matched to
    // it by its source_url.
    auto saved = ada.post("recipes", {{"recipe", first.body["recipe"]}});
    ASSERT_EQ(saved.status, 200);
    auto again = ada.post("extract", {{"url", site(server, "soup.html")}, {"html", nullptr}});
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.body["existing_id"], saved.body["recipe"]["id"]);

    // The page the program fetched itself is read as it is sent.
    auto fromDevice = ada.post("extract", {{"url", "https://example.org/r/1"},
                                           {"html", "<html><body><h1>Toast</h1><h2>Ingredients</h2><ul><li>2 slices "
                                                    "bread</li><li>Butter</li></ul><h2>Method</h2><ol><li>Toast the "
                                                    "bread.</li><li>Butter it.</li></ol></body></html>"}});
    // Both url and html are sent here, and via "client" shows that the supplied html was the page
    // that was read.
    ASSERT_EQ(fromDevice.status, 200) << fromDevice.error();
    EXPECT_EQ(fromDevice.body["via"], "client");
    EXPECT_EQ(fromDevice.body["recipe"]["title"], "Toast");

    // A page with no recognisable recipe gives 422 with this exact message rather than an empty
    // recipe.
    auto notRecipe = ada.post("extract", {{"url", "https://example.org/about"}, {"html", "<p>About us.</p>"}});
    EXPECT_EQ(notRecipe.status, 422);
    EXPECT_EQ(notRecipe.error(), "No recipe found on that page.");

    // Plain text sent with source "photo" is reported as via "ocr". Its three ingredient lines
    // under the Ingredients heading must become three ingredients.
    auto text = ada.post("extract", {{"text", "Quick Hummus\n\nIngredients\n1 can chickpeas\n2 tbsp tahini\n1 lemon, "
                                               "juiced\n\nMethod\n1. Blend everything until smooth.\n2. Season."},
                                     {"source", "photo"}});
    ASSERT_EQ(text.status, 200) << text.error();
    EXPECT_EQ(text.body["recipe"]["title"], "Quick Hummus");
    EXPECT_EQ(text.body["recipe"]["ingredients"].size(), 3u);
    EXPECT_EQ(text.body["via"], "ocr");
}

TEST(Extract, TheServerFetchesOnlyPublicAddressesUnlessTheHouseholdAllowsThem) {
    ServerProcess server;
    auto olga = Api::login(server.port(), "olga@kettlewise.test");
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    // The port string is reused to spell this machine's address in the refused list.
    const auto port = std::to_string(server.port());
    // Olga's household allows nothing private; the demo household allows only this machine.
    struct Case {
        std::string url;
        int status;
    } refused[] = {
        {site(server, "soup.html"), 400},
        {"http://localhost:" + port + "/demo-site/soup.html", 400},
        {"http://[::1]:" + port + "/", 400},
        {"http://10.0.0.1/", 400},
        {"http://169.254.169.254/latest/meta-data/", 400},
        {"http://0x7f000001:" + port + "/", 400},
        {"http://2130706433:" + port + "/", 400},
        {"http://user@127.0.0.1:" + port + "/", 400},
        {"file:///etc/passwd", 400},
        {"gopher://127.0.0.1/", 400},
    };
    // The list holds the demo link itself, localhost by name, IPv6 loopback, a 10.x address, a
    // link-local address, addresses written as bare numbers, a url carrying user info, and file
    // and gopher schemes. Every one must get 400 for Olga.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.url);
        auto r = olga.post("extract", {{"url", c.url}, {"html", nullptr}});
        EXPECT_EQ(r.status, c.status);
        // A refusal by the guard is not a "blocked" reply. That flag is kept for a site that
        // answered with a refusal page, as the /refuse check further down shows.
        EXPECT_FALSE(r.body.value("blocked", false));
    }
    // Allowed by name, not by where a name leads: [::1] and 10.x stay refused for the demo too.
    EXPECT_EQ(ada.post("extract", {{"url", "http://[::1]:" + port + "/demo-site/soup.html"}}).status, 400);
    EXPECT_EQ(ada.post("extract", {{"url", "http://10.0.0.1/"}}).status, 400);

    // Each redirect is checked again: an allowed host that points elsewhere is refused there,
    // and one that redirects for ever stops.
    LoopbackPeer peer;
    // /elsewhere redirects from an allowed host to a private address, so the target must be
    // checked again and refused with 400.
    peer.server().Get("/elsewhere", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("http://10.1.2.3/recipe");
    });
    // Each /loop/N redirects to /loop/N+1, for example /loop/0 to /loop/1 to /loop/2, so the chain
    // never ends and the server must stop with 502.
    peer.server().Get(R"(/loop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect("/loop/" + std::to_string(std::stoi(req.matches[1]) + 1));
    });
    // A 403 answer with an html page must come back as 502 with blocked set to true.
    peer.server().Get("/refuse", [](const httplib::Request&, httplib::Response& res) {
        res.status = 403;
        res.set_content("<html><title>Access denied</title></html>", "text/html");
    });
    // Eight bytes served as image/png, which the server must turn away with 415.
    peer.server().Get("/picture.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string("\x89PNG\r\n\x1a\n", 8), "image/png");
    });
    peer.server().Get("/huge", [](const httplib::Request&, httplib::Response& res) {
        // A recipe at the top of a page far larger than the server reads.
        res.set_content_provider("text/html", [](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
                const std::string head =
                    R"(<html><head><script type="application/ld+json">{"@type":"Recipe","name":"Big Page Stew",)"
                    R"("recipeIngredient":["1 kg beef","2 onions"],"recipeInstructions":"Stew it."}</script></head><body>)";
                sink.write(head.data(), head.size());
                return true;
            }
            // Past 64 MiB (67108864 bytes) the provider ends the stream itself, so this peer stops
            // even if the server keeps reading.
            if (offset > 64u * 1024 * 1024) return false;  // the server must stop long before this
            const std::string filler(64 * 1024, 'x');
            // The write's result is passed back, so once the server closes the connection the
            // failed write ends the stream.
            return sink.write(filler.data(), filler.size());
        });
    });
    peer.start();
    auto elsewhere = ada.post("extract", {{"url", peer.url() + "/elsewhere"}});
    EXPECT_EQ(elsewhere.status, 400);
    auto loop = ada.post("extract", {{"url", peer.url() + "/loop/0"}});
    EXPECT_EQ(loop.status, 502);
    EXPECT_EQ(loop.error(), "That link redirects too many times.");
    auto blocked = ada.post("extract", {{"url", peer.url() + "/refuse"}});
    EXPECT_EQ(blocked.status, 502);
    EXPECT_TRUE(blocked.body.value("blocked", false));
    auto picture = ada.post("extract", {{"url", peer.url() + "/picture.png"}});
    EXPECT_EQ(picture.status, 415);
    auto huge = ada.post("extract", {{"url", peer.url() + "/huge"}});
    // Success shows the server read only the start of the page, where the recipe sits, and still
    // found it.
    ASSERT_EQ(huge.status, 200) << huge.error();
    EXPECT_EQ(huge.body["recipe"]["title"], "Big Page Stew");
}

TEST(Import, LinksAndAnExportBecomeRecipesOnceWithTheirCategories) {
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    const auto before = recipeCount(ada);
    // A "#" line heads the links below it, and " | soup, weeknight" adds categories to one link.
    // The soup link appears twice.
    const std::string links = "# Demo site\n" + site(server, "soup.html") + " | soup, weeknight\n" +
                              site(server, "cake.html") + "\n" + site(server, "soup.html") + "\n";
    // A null filename marks this as pasted text. The "Import test" tag is added to each recipe,
    // and update_existing false leaves saved recipes alone.
    auto started = ada.post("import", {{"text", links}, {"filename", nullptr}, {"tags", {"Import test"}},
                                       {"update_existing", false}});
    ASSERT_EQ(started.status, 200) << started.error();
    const auto job = started.body["job"];
    EXPECT_EQ(job["counts"]["total"], 2);  // the repeated link counts once
    EXPECT_EQ(job["counts"]["links"], 2);
    EXPECT_EQ(job["tags"]["Demo site"], 2);
    // Creating the job does not finish it; recipes are saved only through the run route.
    EXPECT_NE(job["status"], "done");
    ASSERT_EQ(job["preview"].size(), 2u);
    EXPECT_EQ(job["preview"][0]["status"], "pending");

    auto done = runToEnd(ada, job["id"]);
    EXPECT_EQ(done["counts"]["imported"], 2);
    EXPECT_EQ(done["counts"]["pending"], 0);
    EXPECT_EQ(recipeCount(ada), before + 2);
    // The preview follows the order of the text, so entry 0 is the soup.
    const auto soupId = done["preview"][0]["recipe_id"].get<int64_t>();
    auto soup = ada.get("recipes/" + std::to_string(soupId)).body["recipe"];
    std::set<std::string> tags;
    // A tag may come back as a plain string or as an object with a name, and both are reduced to
    // the name.
    for (const auto& t : soup["tags"]) tags.insert(t.is_string() ? t.get<std::string>() : t.value("name", ""));
    // The soup carries its heading, both of its categories and the job tag.
    for (const char* want : {"Demo site", "soup", "weeknight", "Import test"}) EXPECT_TRUE(tags.count(want)) << want;

    // The same links again: everything is already there.
    auto second = ada.post("import", {{"text", links}, {"tags", json::array()}});
    auto again = runToEnd(ada, second.body["job"]["id"]);
    // Both links already exist, so both are skipped and the recipe count stays the same.
    EXPECT_EQ(again["counts"]["skipped"], 2);
    EXPECT_EQ(recipeCount(ada), before + 2);

    // A recipe-app export sent as a file, whatever its name says.
    const std::string exportJson = R"({"recipes":[{"name":"Overnight Oats","categories":["Breakfast"],
        "ingredients":"1 cup oats\n1 cup milk","directions":"Stir.\nChill overnight."}]})";
    // Each item is name, content, filename and content type. The file is named .txt and sent as
    // text/plain, yet the job must still report json format.
    auto file = multipart(server.port(), ada.token(), "import",
                          {{"tags", "Mine, ", "", ""}, {"update_existing", "0", "", ""},
                           {"file", exportJson, "export.txt", "text/plain"}});
    ASSERT_EQ(file.status, 200) << file.body.dump();
    EXPECT_EQ(file.body["job"]["format"], "json");
    EXPECT_EQ(file.body["job"]["counts"]["recipes"], 1);
    auto oats = runToEnd(ada, file.body["job"]["id"]);
    EXPECT_EQ(oats["counts"]["imported"], 1);

    // An empty file is refused with 400 and a non-empty error message.
    auto empty = multipart(server.port(), ada.token(), "import", {{"file", "", "empty.json", "application/json"}});
    EXPECT_EQ(empty.status, 400);
    EXPECT_FALSE(empty.body.value("error", "").empty());

    // Another household sees none of it.
    auto olga = Api::login(server.port(), "olga@kettlewise.test");
    const auto id = std::to_string(job["id"].get<int64_t>());
    // For Olga the job answers 404 on get, run and delete, just as it does for Ada once she has
    // deleted it.
    EXPECT_EQ(olga.get("import/" + id).status, 404);
    EXPECT_EQ(olga.post("import/" + id + "/run").status, 404);
    EXPECT_EQ(olga.del("import/" + id).status, 404);
    EXPECT_EQ(ada.del("import/" + id).status, 200);
    EXPECT_EQ(ada.get("import/" + id).status, 404);
}

TEST(Import, AJobCutOffByARestartGoesOnWithoutDoubles) {
    // The pages live on their own site, which outlives the server's restart.
    LoopbackPeer pages;
    // Each /r/N page holds a JSON-LD recipe named "Dish N", so ten links give ten distinct titles.
    pages.server().Get(R"(/r/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        const std::string n = req.matches[1];
        res.set_content(R"(<script type="application/ld+json">{"@type":"Recipe","name":"Dish )" + n +
                            R"(","recipeIngredient":["1 cup rice","2 cups water"],"recipeInstructions":"Cook it."}</script>)",
                        "text/html");
    });
    pages.start();

    // The server starts after the pages, whose peer keeps serving while the server stops and
    // starts again.
    ServerProcess server;
    auto ada = Api::login(server.port(), "ada@kettlewise.test");
    const auto before = recipeCount(ada);
    std::string links;
    for (int i = 0; i < 10; ++i) links += pages.url() + "/r/" + std::to_string(i) + "\n";
    auto started = ada.post("import", {{"text", links}});
    ASSERT_EQ(started.status, 200) << started.error();
    const auto id = std::to_string(started.body["job"]["id"].get<int64_t>());
    // One run call must import some of the ten links but not all of them, leaving work for after
    // the restart.
    auto first = ada.post("import/" + id + "/run").body["job"];
    const auto doneFirst = first["counts"]["imported"].get<int>();
    EXPECT_GT(doneFirst, 0);
    EXPECT_LT(doneFirst, 10);

    server.stop();
    // The server comes back with --demo, and Ada logs in again before using the job.
    server.start({"--demo"});
    ada = Api::login(server.port(), "ada@kettlewise.test");
    auto status = ada.get("import/" + id);
    ASSERT_EQ(status.status, 200);
    // The job's counts survived the restart, with imported and pending still adding up to ten.
    EXPECT_EQ(status.body["job"]["counts"]["imported"], doneFirst);
    EXPECT_EQ(status.body["job"]["counts"]["pending"], 10 - doneFirst);

    auto done = runToEnd(ada, std::stoll(id));
    EXPECT_EQ(done["counts"]["imported"], 10);
    EXPECT_EQ(done["counts"]["failed"], 0);
    EXPECT_EQ(recipeCount(ada), before + 10);
    std::set<std::string> titles;
    // Takes up to 500 recipes in one page and keeps the distinct titles beginning "Dish "; rfind
    // at position 0 is a prefix test. Ten distinct titles together with a count of before + 10
    // show that no recipe was saved twice.
    const auto list = ada.get("recipes", {{"per_page", "500"}});
    for (const auto& r : list.body["items"])
        if (r["title"].get<std::string>().rfind("Dish ", 0) == 0) titles.insert(r["title"].get<std::string>());
    EXPECT_EQ(titles.size(), 10u);
}

}  // namespace
