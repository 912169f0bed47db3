/*
 * Tests the recipe, activity and hub calls of the api layer in two ways. The earlier slots run
 * each call against a ScriptedPeer. Replies are queued with push before the call, each call takes
 * the next one, and the peer records the request so its method, decoded query and JSON body can be
 * compared. The later slots talk to the real TestServer held by the test object, which the first
 * slot needing it starts and the others share; they sign in to demo accounts to get clients that
 * carry a token. ApiClient's failure hook is set through a static call, so one slot sets it and
 * cleanup clears it after every slot.
 */
#include "api/household_api.h"
#include "api/hub_api.h"
#include "api/recipe_api.h"
#include "api/session_api.h"
#include "scripted_peer.h"
#include "test_server.h"
#include "wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>
#include <functional>

namespace {

using Query = QList<QPair<QString, QString>>;

// The query of a request, "r" first, decoded, in the order sent.
Query queryOf(const ScriptedPeer::Request &req)
{
    // Parses the request target as a URL and keeps its query items, fully decoded, in the order
    // they arrived, duplicates included.
    Query out;
    const QUrlQuery q(QUrl(QString::fromUtf8(req.target)));
    for (const auto &[k, v] : q.queryItems(QUrl::FullyDecoded))
        out.append({k, v});
    return out;
}

// Joins the pairs as k=v with "&" and does not encode them again: {("r","tags"),("limit","5")}
// gives "r=tags&limit=5". A decoded value holding "&" or "=" is kept as is, which is why the
// expected strings contain "tomato & basil" raw.
QString describe(const Query &q)
{
    QStringList parts;
    for (const auto &[k, v] : q)
        parts << k + QLatin1Char('=') + v;
    return parts.join(QLatin1Char('&'));
}

// A 200 answer with a JSON content type and the given body.
ScriptedPeer::Reply ok(const QByteArray &body) { return {200, "application/json", body, false}; }

} // namespace

// The TestServer member lives as long as the test object, so recipes saved in one slot remain for
// the next unless deleted.
class RecipeApiTest : public QObject
{
    Q_OBJECT

    TestServer server;

    std::shared_ptr<ApiClient> signIn(const char *email)
    {
        // A client without a token, used only to log in.
        auto anonymous = ApiClient::create(server.url());
        const auto r = waitTask(api::login(anonymous, QString::fromLatin1(email),
                                           QString::fromLatin1(TestServer::password), QStringLiteral("test"),
                                           std::nullopt));
        // A new client for the same server, carrying the session token from the login.
        return ApiClient::create(server.url(), r.token);
    }

private slots:
    // The hook captures a local list in wrongShapesFailTheCall. Clearing it after every slot keeps
    // later calls from writing to that list once it is gone.
    void cleanup() { ApiClient::setFailureHook({}); }

    void listQuery_data()
    {
        // One RecipeListParams per row, with the query expected after "r=recipes".
        QTest::addColumn<api::RecipeListParams>("params");
        QTest::addColumn<QString>("query"); // after r=recipes, in the order sent
        api::RecipeListParams p;
        // Even untouched params send page 1, 100 per page and sort=updated. In every row the keys
        // after r come in alphabetical order.
        QTest::newRow("defaults") << p << "page=1&per_page=100&sort=updated";

        api::RecipeListParams all;
        // Holds spaces and "&": it is sent encoded, and once decoded here it reads as typed.
        all.q = QStringLiteral("tomato & basil");
        all.tag = QStringLiteral("quick");
        // A true flag is sent as favorite=1.
        all.favorite = true;
        all.sort = QStringLiteral("pantry");
        all.perPage = 20;
        all.collectionId = 4;
        all.ingredients = QStringLiteral("egg, leek");
        all.maxMin = 30;
        // Fractions are sent as written: 0.5 here and 3.5 for the rating.
        all.pantryMin = 0.5;
        all.minRating = 3.5;
        all.course = QStringLiteral("side");
        // Setting every field gives twelve keys after r, sorted by name.
        QTest::newRow("everything") << all
                                    << "collection=4&course=side&favorite=1&ingredients=egg, leek&max_min=30&min_rating=3.5"
                                       "&page=1&pantry_min=0.5&per_page=20&q=tomato & basil&sort=pantry&tag=quick";

        // Values that do not narrow the list are left out; a given pantry minimum of 0 is sent.
        api::RecipeListParams blanks;
        blanks.tag = QString();
        blanks.collectionId = 0;
        // In this row that covers the empty tag, collection 0, and negative minutes or rating.
        blanks.maxMin = -5;
        blanks.minRating = -1;
        // The defaults row sends no pantry_min, so an explicit 0 has to be told apart from a value
        // never set.
        blanks.pantryMin = 0;
        QTest::newRow("blank values") << blanks << "page=1&pantry_min=0&per_page=100&sort=updated";
    }
    void listQuery()
    {
        QFETCH(api::RecipeListParams, params);
        QFETCH(QString, query);
        // A fresh peer per row, so requests().at(0) is this row's only request.
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        // Queued before the call, since the peer answers in push order.
        peer.push(ok(R"({"items":[]})"));
        waitTask(api::listRecipes(ApiClient::create(peer.url(), QStringLiteral("t")), params));
        const auto &req = peer.requests().at(0);
        // A list is fetched with GET and no body.
        QCOMPARE(req.method, QByteArray("GET"));
        QVERIFY(req.body.isEmpty());
        // r=recipes must come first, ahead of the sorted keys.
        QCOMPARE(describe(queryOf(req)), QStringLiteral("r=recipes&") + query);
    }

    // Every other endpoint: method, route, extra query and body as sent.
    void requestsOnTheWire()
    {
        // One endpoint call, with the method, the query as describe prints it, and the body
        // expected on the wire.
        struct Case
        {
            const char *name;
            // Takes the client and awaits one api call; its result is dropped, because only the
            // request matters.
            std::function<QCoro::Task<void>(std::shared_ptr<ApiClient>)> call;
            // The canned answer must have the shape the call expects, or the call would throw, as
            // wrongShapesFailTheCall shows, and the case would fail.
            QByteArray reply;
            QByteArray method;
            QString query;
            QByteArray body; // empty: no body at all
        };
        using C = std::shared_ptr<ApiClient>;
        // A draft with a source link: the expected body repeats sourceUrl as the top-level "url".
        Recipe draft;
        draft.title = QStringLiteral("Dal");
        draft.sourceUrl = QStringLiteral("https://a.example/dal");
        // The top-level "tags" in the expected body stays an empty array despite this tag.
        draft.tags = {QStringLiteral("kept-local")};
        draft.course = QStringLiteral("main");
        // A default recipe has no source, so "url" is expected as JSON null rather than left out.
        Recipe pasted;
        const QList<Case> cases{
            {"getRecipe", [](C c) -> QCoro::Task<void> { co_await api::getRecipe(c, 42); },
             R"({"recipe":{}})", "GET", "r=recipes/42", {}},
            {"saveRecipe", [draft](C c) -> QCoro::Task<void> { co_await api::saveRecipe(c, draft); },
             R"({"recipe":{"id":1}})", "POST", "r=recipes",
             QJsonDocument(QJsonObject{{"recipe", draft.toJson()}, {"url", "https://a.example/dal"}, {"tags", QJsonArray()},
                                       {"allow_duplicate", false}}).toJson(QJsonDocument::Compact)},
            {"saveRecipe without source", [pasted](C c) -> QCoro::Task<void> { co_await api::saveRecipe(c, pasted); },
             R"({"recipe":{"id":1}})", "POST", "r=recipes",
             QJsonDocument(QJsonObject{{"recipe", pasted.toJson()}, {"url", QJsonValue::Null}, {"tags", QJsonArray()},
                                       {"allow_duplicate", false}}).toJson(QJsonDocument::Compact)},
            {"updateRecipe", [](C c) -> QCoro::Task<void> {
                 // Built before co_await: GCC mishandles brace-initialised temporaries there.
                 const QJsonObject changes{{"notes", "less salt"}, {"tags", QJsonArray{"a"}}, {"course", ""}};
                 // "course" set to an empty string is expected in the body as "", not dropped.
                 co_await api::updateRecipe(c, 7, changes);
             },
             R"({"recipe":{}})", "PATCH", "r=recipes/7", R"({"course":"","notes":"less salt","tags":["a"]})"},
            {"deleteRecipe", [](C c) -> QCoro::Task<void> { co_await api::deleteRecipe(c, 7); },
             R"({"ok":true})", "DELETE", "r=recipes/7", {}},
            {"tags", [](C c) -> QCoro::Task<void> { co_await api::tags(c); }, R"({"tags":[]})", "GET", "r=tags", {}},
            {"collections", [](C c) -> QCoro::Task<void> { co_await api::collections(c); },
             R"({"collections":[]})", "GET", "r=collections", {}},
            {"collectionCreate with description", [](C c) -> QCoro::Task<void> {
                 // With a description the body carries both fields; the next case, without one,
                 // expects only "name".
                 co_await api::collectionCreate(c, QStringLiteral("Soups"), QStringLiteral("Warm"));
             },
             R"({"collection":{}})", "POST", "r=collections", R"({"description":"Warm","name":"Soups"})"},
            {"collectionCreate name only", [](C c) -> QCoro::Task<void> { co_await api::collectionCreate(c, QStringLiteral("Soups")); },
             R"({"collection":{}})", "POST", "r=collections", R"({"name":"Soups"})"},
            {"collectionUpdate", [](C c) -> QCoro::Task<void> {
                 // An empty QString description is sent as "description":"", whereas a create
                 // without one leaves the key out.
                 co_await api::collectionUpdate(c, 3, QStringLiteral("Stews"), QString());
             },
             R"({"collection":{}})", "PATCH", "r=collections/3", R"({"description":"","name":"Stews"})"},
            {"collectionDelete", [](C c) -> QCoro::Task<void> { co_await api::collectionDelete(c, 3); },
             R"({})", "DELETE", "r=collections/3", {}},
            {"recipeSetCollections", [](C c) -> QCoro::Task<void> { const QList<qint64> ids{2, 5}; co_await api::recipeSetCollections(c, 9, ids); },
             R"({"collections":[]})", "POST", "r=recipes/9/collections", R"({"collection_ids":[2,5]})"},
            {"recipeSetCollections to none", [](C c) -> QCoro::Task<void> { co_await api::recipeSetCollections(c, 9, QList<qint64>()); },
             R"({"collections":[]})", "POST", "r=recipes/9/collections", R"({"collection_ids":[]})"},
            {"versions", [](C c) -> QCoro::Task<void> { co_await api::versions(c, 9); },
             R"({"versions":[]})", "GET", "r=recipes/9/versions", {}},
            {"versionRestore", [](C c) -> QCoro::Task<void> { co_await api::versionRestore(c, 31); },
             R"({"recipe":{}})", "POST", "r=versions/31/restore", {}},
            {"classifyCourses", [](C c) -> QCoro::Task<void> { co_await api::classifyCourses(c); },
             R"({"counts":{}})", "POST", "r=recipes/classify-courses", R"({"all":false})"},
            {"activity for the household page", [](C c) -> QCoro::Task<void> { co_await api::activity(c, 40); },
             R"({"events":[]})", "GET", "r=activity&limit=40", {}},
            {"activity unseen from others", [](C c) -> QCoro::Task<void> {
                 // A since value and others=true add since= and others=1; as with the list, the
                 // keys after r come sorted.
                 co_await api::activity(c, 20, QStringLiteral("2024-03-09 20:00:00"), true);
             },
             R"({"events":[]})", "GET", "r=activity&limit=20&others=1&since=2024-03-09 20:00:00", {}},
            {"hubStrip", [](C c) -> QCoro::Task<void> { co_await api::hubStrip(c); }, R"({})", "GET", "r=hub/strip", {}},
        };
        // A fresh peer per case, so each one sees only its own request.
        for (const Case &c : cases) {
            ScriptedPeer peer;
            QVERIFY(peer.listen());
            peer.push(ok(c.reply));
            // A throw inside one case becomes a QFAIL naming that case. QFAIL ends the slot, so
            // the cases after it do not run.
            try {
                waitTask(c.call(ApiClient::create(peer.url(), QStringLiteral("t"))));
            } catch (const std::exception &e) {
                QFAIL(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name), QString::fromUtf8(e.what()))));
            }
            // Exactly one request per call: no retry and no extra fetch.
            QCOMPARE(peer.requests().size(), 1);
            const auto &req = peer.requests().at(0);
            QVERIFY2(req.method == c.method, c.name);
            // On a mismatch the message shows the query actually sent.
            QVERIFY2(describe(queryOf(req)) == c.query, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name), describe(queryOf(req)))));
            // An empty expected body means the request must carry no body at all.
            if (c.body.isEmpty()) {
                QVERIFY2(req.body.isEmpty(), c.name);
            } else {
                QVERIFY2(req.header("Content-Type") == "application/json", c.name);
                // Compared as parsed JSON, so key order and spacing in the expected bytes do not
                // matter.
                QVERIFY2(QJsonDocument::fromJson(req.body) == QJsonDocument::fromJson(c.body),
                         qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name), QString::fromUtf8(req.body))));
            }
        }
    }

    // Answers with odd types or stray entries are still read. The eight replies below are used in
    // the order of the calls that follow.
    void answersAreReadLeniently()
    {
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        // The bare 3 is skipped and the id "2" is read as the number 2, leaving two items.
        peer.push(ok(R"({"items":[{"id":1,"title":"A"},3,{"id":"2"}]})"));
        // A total given as the string "57" is read as 57.
        peer.push(ok(R"({"items":[{"id":1}],"total":"57"})"));
        // "duplicate":1 is read as false, as the first save below shows; only true counts.
        peer.push(ok(R"({"recipe":{"id":5},"duplicate":1})"));
        peer.push(ok(R"({"recipe":{"id":5},"duplicate":true})"));
        // id 2.9 becomes 2, the empty object becomes {0, ""}, and "x" is skipped.
        peer.push(ok(R"({"collections":[{"id":2.9,"name":"B"},{},"x"]})"));
        // "12" becomes 12 and 4.0 becomes 4; the unreadable side count is kept as 0.
        peer.push(ok(R"({"classified":"12","changed":3,"counts":{"main":4.0,"side":"x"}})"));
        // The actor's name is taken from the nested actor object.
        peer.push(ok(R"({"events":[{"kind":"recipe_add","actor":{"name":"Ada"}}],"now":"2024-03-11 10:00:00"})"));
        // There is no feed count in this strip answer, so feedNew reads as 0.
        peer.push(ok(R"({"items":[{"id":1,"hot":true}]})"));
        auto client = ApiClient::create(peer.url(), QStringLiteral("t"));

        const auto list = waitTask(api::listRecipes(client, {}));
        QCOMPARE(list.items.size(), 2);
        QCOMPARE(list.items[1].id, std::optional<qint64>(2));
        QCOMPARE(list.total, 2); // absent: the number of items
        QCOMPARE(waitTask(api::listRecipes(client, {})).total, 57);

        QVERIFY(!waitTask(api::saveRecipe(client, Recipe{})).duplicate);
        const auto dup = waitTask(api::saveRecipe(client, Recipe{}));
        QVERIFY(dup.duplicate);
        QCOMPARE(dup.recipe.id, std::optional<qint64>(5));

        // The ids sent do not affect the answer, which comes from the queued reply.
        const auto books = waitTask(api::recipeSetCollections(client, 1, {2}));
        QCOMPARE(books, (QList<CollectionRef>{{2, QStringLiteral("B")}, {0, QString()}}));

        const auto sorting = waitTask(api::classifyCourses(client));
        QCOMPARE(sorting.classified, 12);
        QCOMPARE(sorting.changed, 3);
        QCOMPARE(sorting.counts.value(QStringLiteral("main")), 4);
        // The −1 default is not what comes back, so "side" is present with 0.
        QCOMPARE(sorting.counts.value(QStringLiteral("side"), -1), 0);

        const auto feed = waitTask(api::activity(client, 40));
        QCOMPARE(feed.now, QStringLiteral("2024-03-11 10:00:00"));
        QCOMPARE(feed.events.at(0).actorName, QStringLiteral("Ada"));

        const auto strip = waitTask(api::hubStrip(client));
        QCOMPARE(strip.feedNew, 0);
        QVERIFY(strip.items.at(0).hot);
    }

    // A wrong shape is a failed call: the one error type, heard by the failure hook.
    void wrongShapesFailTheCall_data()
    {
        // endpoint picks a call in the switch below: 0 to 4 each name one call, and any other
        // number takes activity.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("endpoint");
        QTest::newRow("list items not a list") << QByteArray(R"({"items":{"id":1}})") << 0;
        QTest::newRow("ingredients of an item not a list") << QByteArray(R"({"items":[{"ingredients":"eggs"}]})") << 0;
        QTest::newRow("recipe missing") << QByteArray(R"({"ok":true})") << 1;
        QTest::newRow("recipe not an object") << QByteArray(R"({"recipe":[{"id":1}]})") << 1;
        QTest::newRow("recipe tags not a list") << QByteArray(R"({"recipe":{"tags":"a"}})") << 1;
        QTest::newRow("tag list not a list") << QByteArray(R"({"tags":"soup"})") << 2;
        // An empty object for collectionCreate: there is no "collection" key.
        QTest::newRow("collection missing") << QByteArray(R"({})") << 3;
        QTest::newRow("versions not a list") << QByteArray(R"({"versions":5})") << 4;
        QTest::newRow("events not a list") << QByteArray(R"({"events":"none"})") << 5;
    }
    void wrongShapesFailTheCall()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, endpoint);
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        peer.push(ok(reply));
        QStringList heard;
        // Records each failure as "route: error"; the status argument is not used here.
        ApiClient::setFailureHook([&](const QString &route, std::optional<int>, const QString &error) {
            heard << route + QStringLiteral(": ") + error;
        });
        auto client = ApiClient::create(peer.url(), QStringLiteral("t"));
        // Holds the call's failure, if it failed.
        std::optional<ApiException> failure;
        QString route;
        switch (endpoint) {
        // Routes reach the hook without "r=" and with their ids, as in "recipes/3".
        case 0: failure = apiFailureOf(api::listRecipes(client, {})); route = "recipes"; break;
        case 1: failure = apiFailureOf(api::getRecipe(client, 3)); route = "recipes/3"; break;
        case 2: failure = apiFailureOf(api::tags(client)); route = "tags"; break;
        case 3: failure = apiFailureOf(api::collectionCreate(client, QStringLiteral("x"))); route = "collections"; break;
        case 4: failure = apiFailureOf(api::versions(client, 3)); route = "recipes/3/versions"; break;
        default: failure = apiFailureOf(api::activity(client, 20)); route = "activity"; break;
        }
        QVERIFY(failure);
        QCOMPARE(failure->error(), QStringLiteral("Unexpected response from server."));
        // The hook heard the failure exactly once, for this route, with the same message.
        QCOMPARE(heard, QStringList{route + QStringLiteral(": Unexpected response from server.")});
    }

    void serverErrorsReachTheCaller()
    {
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        // A 404 carrying a JSON error body.
        peer.push({404, "application/json", R"({"error":"Recipe not found."})", false});
        const auto failure = apiFailureOf(api::getRecipe(ApiClient::create(peer.url(), QStringLiteral("t")), 999));
        QVERIFY(failure);
        // The message comes from the body's "error", and the status is kept. value_or(0) fails the
        // compare when no status is set.
        QCOMPARE(failure->error(), QStringLiteral("Recipe not found."));
        QCOMPARE(failure->status().value_or(0), 404);
    }

    // Against the real server with the demo household.

    // Query values reach the server exactly as typed, whatever characters they hold.
    void queryValuesSurviveTheTrip_data()
    {
        // Characters that carry meaning inside a URL query, plus runs of spaces and non-Latin
        // letters.
        QTest::addColumn<QString>("text");
        QTest::newRow("plus") << "salt+pepper";
        // This value must reach the server unchanged and must not be unescaped along the way.
        QTest::newRow("percent escape") << "100%41";
        QTest::newRow("ampersand and equals") << "a&b=c";
        QTest::newRow("hash") << "no#1";
        QTest::newRow("spaces") << "two  spaces";
        QTest::newRow("non-Latin") << "crème brûlée борщ";
    }
    void queryValuesSurviveTheTrip()
    {
        QFETCH(QString, text);
        // port() is 0 until the shared server has started, so only the first slot to get here
        // starts it.
        if (!server.port())
            QVERIFY2(server.start(), qPrintable(server.error()));
        // The member account of the demo household.
        auto milo = signIn(TestServer::memberEmail);
        Recipe r;
        // The title holds the text so that the search below can find this recipe.
        r.title = QStringLiteral("Trip ") + text;
        const auto saved = waitTask(api::saveRecipe(milo, r));
        QVERIFY(saved.recipe.id);
        // The text becomes the recipe's only tag.
        waitTask(api::updateRecipe(milo, *saved.recipe.id, QJsonObject{{QStringLiteral("tags"), QJsonArray{text}}}));

        api::RecipeListParams byTag;
        byTag.tag = text;
        const auto tagged = waitTask(api::listRecipes(milo, byTag));
        // A tag filter must match the text exactly, so only this recipe comes back.
        QCOMPARE(tagged.items.size(), 1);
        QCOMPARE(tagged.items[0].id, saved.recipe.id);

        api::RecipeListParams bySearch;
        bySearch.q = text;
        // The search matches words, so others may come along; the recipe must be among them.
        const auto found = waitTask(api::listRecipes(milo, bySearch));
        QVERIFY(std::any_of(found.items.cbegin(), found.items.cend(), [&](const Recipe &x) { return x.id == saved.recipe.id; }));
        // Removed so the shared library is as it was for later rows and slots.
        waitTask(api::deleteRecipe(milo, *saved.recipe.id));
    }

    void libraryListAndFetch()
    {
        if (!server.port())
            QVERIFY2(server.start(), qPrintable(server.error()));
        // The admin account.
        auto ada = signIn(TestServer::adminEmail);
        const auto all = waitTask(api::listRecipes(ada, {}));
        // The demo library holds more than five recipes, all with positive ids.
        QVERIFY(all.items.size() > 5);
        // All of them fit in one page of 100, so total equals the count returned.
        QCOMPARE(all.total, all.items.size());
        for (const Recipe &r : all.items)
            QVERIFY(r.id && *r.id > 0);

        api::RecipeListParams favourites;
        favourites.favorite = true;
        const auto favs = waitTask(api::listRecipes(ada, favourites));
        // There are fewer favourites than recipes, and each one returned is marked.
        QVERIFY(favs.items.size() < all.items.size());
        for (const Recipe &r : favs.items)
            QVERIFY(r.isFavorite);

        api::RecipeListParams search;
        search.q = QStringLiteral("pancakes");
        const auto found = waitTask(api::listRecipes(ada, search));
        // Exactly one demo recipe matches.
        QCOMPARE(found.items.size(), 1);
        QCOMPARE(found.items[0].title, QStringLiteral("Buttermilk Pancakes"));

        // The full recipe carries the ingredients and steps that the list entry is not checked
        // for.
        const Recipe full = waitTask(api::getRecipe(ada, *found.items[0].id));
        QCOMPARE(full.id, found.items[0].id);
        QVERIFY(!full.ingredients.isEmpty());
        QVERIFY(!full.steps.isEmpty());
        QCOMPARE(full.yieldLabel(), QStringLiteral("12 pancakes"));

        // Another household's recipe is not reachable.
        auto olga = signIn(TestServer::otherHouseEmail);
        const auto theirs = waitTask(api::listRecipes(olga, {}));
        QVERIFY(!theirs.items.isEmpty());
        // The admin asks for that household's recipe by id; any status from 400 up passes.
        const auto failure = apiFailureOf(api::getRecipe(ada, *theirs.items[0].id));
        QVERIFY(failure);
        QVERIFY(failure->status().value_or(0) >= 400);
    }

    void saveChangeAndVersions()
    {
        if (!server.port())
            QVERIFY2(server.start(), qPrintable(server.error()));
        auto ada = signIn(TestServer::adminEmail);
        Recipe draft;
        draft.title = QStringLiteral("Test Kitchen Flatbread");
        draft.sourceUrl = QStringLiteral("https://testkitchen.example/flatbread");
        draft.servings = 4;
        draft.prepMin = 15;
        Ingredient flour;
        flour.raw = QStringLiteral("250 g flour");
        flour.item = QStringLiteral("flour");
        flour.qty = 250;
        flour.unit = QStringLiteral("g");
        draft.ingredients = {flour};
        draft.steps = {RecipeStep{QStringLiteral("Mix and rest."), std::nullopt}};
        // Fields outside the recipe's own members travel in extra; author() reads the author from
        // there.
        draft.extra = QJsonObject{{"author", "Tess"}};

        const auto saved = waitTask(api::saveRecipe(ada, draft));
        QVERIFY(!saved.duplicate);
        QVERIFY(saved.recipe.id);
        const qint64 id = *saved.recipe.id;
        QCOMPARE(saved.recipe.title, draft.title);
        QCOMPARE(saved.recipe.ingredients.size(), 1);
        QCOMPARE(saved.recipe.author(), std::optional<QString>(QStringLiteral("Tess")));

        // Saving the same draft again creates nothing: the result is flagged as a duplicate and
        // carries the first id.
        const auto again = waitTask(api::saveRecipe(ada, draft));
        QVERIFY(again.duplicate);
        QCOMPARE(again.recipe.id, saved.recipe.id);

        // Notes, tags and course from the recipe page's editor.
        const Recipe tagged = waitTask(api::updateRecipe(
            ada, id, QJsonObject{{"notes", "Use a hot pan."}, {"tags", QJsonArray{"bread", "quick"}}, {"course", "bread"}}));
        // The update answers with the whole updated recipe, and setting a course also marks
        // courseSet.
        QCOMPARE(tagged.notes, std::optional<QString>(QStringLiteral("Use a hot pan.")));
        QCOMPARE(tagged.course, std::optional<QString>(QStringLiteral("bread")));
        QVERIFY(tagged.courseSet);
        QVERIFY(tagged.tags.contains(QStringLiteral("quick")));

        api::RecipeListParams byTag;
        byTag.tag = QStringLiteral("quick");
        // Listing by the new tag must include the recipe.
        const auto quick = waitTask(api::listRecipes(ada, byTag));
        QVERIFY(std::any_of(quick.items.cbegin(), quick.items.cend(), [&](const Recipe &r) { return r.id == id; }));
        // The tag counts include "quick" at least once.
        const auto tagCounts = waitTask(api::tags(ada));
        QVERIFY(std::any_of(tagCounts.cbegin(), tagCounts.cend(),
                            [](const TagCount &t) { return t.name == QLatin1String("quick") && t.count >= 1; }));

        // A title change keeps the earlier state as a version, which can be put back.
        QVERIFY(waitTask(api::versions(ada, id)).isEmpty());
        // The earlier notes and tags update left no version, as the empty list just above shows.
        const Recipe renamed = waitTask(api::updateRecipe(ada, id, QJsonObject{{"title", "Skillet Flatbread"}}));
        QCOMPARE(renamed.title, QStringLiteral("Skillet Flatbread"));
        const auto kept = waitTask(api::versions(ada, id));
        // One version, holding the old title, its one ingredient, its one step and a label.
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].title, QStringLiteral("Test Kitchen Flatbread"));
        QCOMPARE(kept[0].ingredientCount, 1);
        QCOMPARE(kept[0].stepCount, 1);
        QVERIFY(!kept[0].label.isEmpty());

        // The favourite toggle.
        QVERIFY(waitTask(api::updateRecipe(ada, id, QJsonObject{{"is_favorite", true}})).isFavorite);

        // The restore is a POST without a body. Qt sends it without "Content-Length: 0" and the
        // test server's HTTP library refuses such a request; remove this mark once the
        // transport sends the header.
        std::optional<Recipe> restored;
        // Keeps the server's message so that the check below shows why the restore failed.
        QString restoreFailure;
        try {
            // kept[0].id is the version's own id, not the recipe's.
            restored = waitTask(api::versionRestore(ada, kept[0].id));
        } catch (const ApiException &e) {
            restoreFailure = e.error();
        }
        QVERIFY2(restored, qPrintable(restoreFailure));
        QCOMPARE(restored->id, std::optional<qint64>(id));
        // The title goes back to the saved version's.
        QCOMPARE(restored->title, QStringLiteral("Test Kitchen Flatbread"));
        QCOMPARE(restored->notes, tagged.notes); // notes stay
    }

    void deleteRecipe()
    {
        if (!server.port())
            QVERIFY2(server.start(), qPrintable(server.error()));
        auto milo = signIn(TestServer::memberEmail);
        Recipe draft;
        draft.title = QStringLiteral("Short-lived Toast");
        // Saved by the member, so that same account deletes it.
        const qint64 id = *waitTask(api::saveRecipe(milo, draft)).recipe.id;
        waitTask(api::deleteRecipe(milo, id));
        // Fetching it afterwards fails with 404.
        const auto gone = apiFailureOf(api::getRecipe(milo, id));
        QVERIFY(gone);
        QCOMPARE(gone->status().value_or(0), 404);
        // A second delete of the same id fails too.
        QVERIFY(apiFailureOf(api::deleteRecipe(milo, id)));
    }

    void cookbooks()
    {
        if (!server.port())
            QVERIFY2(server.start(), qPrintable(server.error()));
        auto milo = signIn(TestServer::memberEmail);
        // The demo household has a collection "Weeknight dinners" that holds six recipes and has a
        // description.
        const auto before = waitTask(api::collections(milo));
        QVERIFY(std::any_of(before.cbegin(), before.cend(), [](const Collection &c) {
            return c.name == QLatin1String("Weeknight dinners") && c.count == 6 && c.description;
        }));

        // Created without a description: description stays empty and count starts at 0.
        const Collection made = waitTask(api::collectionCreate(milo, QStringLiteral("Soups")));
        QVERIFY(made.id > 0);
        QCOMPARE(made.name, QStringLiteral("Soups"));
        QVERIFY(!made.description);
        QCOMPARE(made.count, 0);

        // Name and description are both replaced; the new name contains "&" and comes back
        // unchanged.
        const Collection renamed = waitTask(api::collectionUpdate(milo, made.id, QStringLiteral("Soups & stews"),
                                                                  QStringLiteral("For cold days")));
        QCOMPARE(renamed.id, made.id);
        QCOMPARE(renamed.name, QStringLiteral("Soups & stews"));
        QCOMPARE(renamed.description, std::optional<QString>(QStringLiteral("For cold days")));

        api::RecipeListParams search;
        search.q = QStringLiteral("Roasted Red Pepper Soup");
        // value(0) gives a default Recipe without an id when nothing matches, so the check below
        // fails instead of indexing past the end.
        const Recipe soup = waitTask(api::listRecipes(milo, search)).items.value(0);
        QVERIFY(soup.id);
        // The answer lists the recipe's collections after the change, and a fresh fetch of the
        // recipe must match it.
        const auto refs = waitTask(api::recipeSetCollections(milo, *soup.id, {made.id}));
        QCOMPARE(refs, (QList<CollectionRef>{{made.id, QStringLiteral("Soups & stews")}}));
        QCOMPARE(waitTask(api::getRecipe(milo, *soup.id)).collections, refs);

        api::RecipeListParams inBook;
        inBook.collectionId = made.id;
        // Filtering by the new collection's id returns only the soup.
        const auto listed = waitTask(api::listRecipes(milo, inBook));
        QCOMPARE(listed.items.size(), 1);
        QCOMPARE(listed.items[0].id, soup.id);

        // Setting no collections empties the list before the collection itself is deleted.
        QVERIFY(waitTask(api::recipeSetCollections(milo, *soup.id, {})).isEmpty());
        waitTask(api::collectionDelete(milo, made.id));
        const auto after = waitTask(api::collections(milo));
        QVERIFY(std::none_of(after.cbegin(), after.cend(), [&](const Collection &c) { return c.id == made.id; }));
        // The collection count is back to what it was before.
        QCOMPARE(after.size(), before.size());
    }

    void activityAndHubStrip()
    {
        if (!server.port())
            QVERIFY2(server.start(), qPrintable(server.error()));
        auto ada = signIn(TestServer::adminEmail);
        // now is the server's time of answering.
        const auto feed = waitTask(api::activity(ada, 40));
        QVERIFY(!feed.now.isEmpty());
        QVERIFY(!feed.events.isEmpty());
        // The demo data holds a "cooked" event by a named household member, with a reference id.
        QVERIFY(std::any_of(feed.events.cbegin(), feed.events.cend(), [](const ActivityEvent &e) {
            return e.kind == QLatin1String("cooked") && e.actorName == QLatin1String("Milo") && e.refId;
        }));

        // Only the others' events, and none newer than the moment just answered.
        const auto others = waitTask(api::activity(ada, 20, std::nullopt, true));
        QVERIFY(std::none_of(others.events.cbegin(), others.events.cend(),
                             [](const ActivityEvent &e) { return e.actorName == QLatin1String("Ada"); }));
        QVERIFY(!others.events.isEmpty());
        // Passing the first answer's now as since finds nothing newer.
        QVERIFY(waitTask(api::activity(ada, 20, feed.now, true)).events.isEmpty());

        const auto strip = waitTask(api::hubStrip(ada));
        // The strip holds at most ten items and never a negative count of new feed entries.
        QVERIFY(strip.items.size() <= 10);
        QVERIFY(strip.feedNew >= 0);
    }
};

// Runs the slots with only a core application object, enough for the event loop that the awaited
// calls need.
QTEST_GUILESS_MAIN(RecipeApiTest)
#include "tst_recipe_api.moc"
