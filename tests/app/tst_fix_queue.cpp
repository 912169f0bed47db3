// The fix queue: its records, the bulk page's batches, ticks and discards and the review page's
// proposal, apply and keep against a scripted server for the faults; then both pages in the real
// window against the demo server, by mouse and keyboard, and "Smart fix" from a recipe's menu.
#include "signed_in.h"

#include "api/recipe_api.h"
#include "models/fix_queue.h"
#include "screens/fix_queue_model.h"
#include "screens/tidy_model.h"
#include "scripted_peer.h"
#include "state/library_list.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QUrlQuery>
#include <functional>

namespace {

// Parses JSON text into an object; for malformed text or a top-level array, Qt's parser leaves a
// null document, so the result is an empty object and the record readers get no fields at all.
QJsonObject obj(const char *json) { return QJsonDocument::fromJson(json).object(); }

// Builds one scripted reply from the body, status and delay given, so handlers can return canned
// answers in one call; by default the reply is 200 and sent at once.
ScriptedPeer::Reply answer(const QByteArray &body, int status = 200, int delayMs = 0)
{
    ScriptedPeer::Reply r;
    r.status = status;
    r.body = body;
    r.delayMs = delayMs;
    return r;
}

// Serialises the object compactly and hands it to the byte overload, so both overloads build
// replies the same way.
ScriptedPeer::Reply answer(const QJsonObject &o, int status = 200, int delayMs = 0)
{
    return answer(QJsonDocument(o).toJson(QJsonDocument::Compact), status, delayMs);
}

// The route is the "r" query item of the request target, for example "recipes/9" or
// "fixqueue/4/discard"; a target without it gives an empty string, which matches no handler branch
// and so falls to the "{}" default.
QString routeOf(const ScriptedPeer::Request &r)
{
    return QUrlQuery(QUrl(QString::fromUtf8(r.target)).query()).queryItemValue(QStringLiteral("r"));
}

// A program signed in to a scripted server; calls it does not script answer "{}".
struct Scripted
{
    // Records every request it receives, which `calls` later filters, and sends the reply chosen
    // by the handler installed in `start`.
    ScriptedPeer peer;
    FakePlatform platform;
    // Created only in `start`, after the peer listens, so the session signs in against the peer's
    // address.
    std::unique_ptr<AppState> state;
    // Per-test answer hook, read on each request rather than copied at start; a test's lambda that
    // captures locals by reference therefore changes later answers when those locals change.
    // Returning nullopt falls through to the "{}" default.
    std::function<std::optional<ScriptedPeer::Reply>(const QString &route, const ScriptedPeer::Request &)> handler;

    // Order matters: the peer must listen before its URL is known, and the handler must be in
    // place before the state restores and signs in, since those steps already send requests.
    // Returns false only when the peer cannot listen; both `waitTask` calls block until their task
    // finishes.
    bool start()
    {
        if (!peer.listen())
            return false;
        peer.answerSiteApart();
        // Captures `this`, which holds because the peer is a member and dies with this object.
        peer.setHandler([this](const ScriptedPeer::Request &r) {
            if (handler)
                if (auto reply = handler(routeOf(r), r))
                    return *reply;
            return answer(QByteArray("{}"));
        });
        // Each Scripted builds a fresh state from its own fake platform, so no test shares session
        // or toasts with another.
        state = std::make_unique<AppState>(platform.services());
        waitTask(state->restore());
        waitTask(state->session()->signIn(peer.url(), QStringLiteral("t"), std::nullopt));
        return true;
    }
    // The requests to a route, by method.
    QList<ScriptedPeer::Request> calls(const QString &route, const QByteArray &method) const
    {
        // Keeps the peer's arrival order, so tests can compare batches by position, as in
        // `posts[0]` through `posts[2]`.
        QList<ScriptedPeer::Request> out;
        const QList<ScriptedPeer::Request> all = peer.requests();
        for (const ScriptedPeer::Request &r : all)
            if (routeOf(r) == route && r.method == method)
                out.append(r);
        return out;
    }
    // Empty unless a toast is showing, so comparing against an empty string checks that no message
    // is up.
    QString toast() const { return state->toasts()->visible() ? state->toasts()->message() : QString(); }
};

// {"items": [...]} of recipes 1..n by (id, queued).
QJsonObject candidates(const QList<std::pair<int, bool>> &rows)
{
    // Every row gets the same title pattern, two reasons, four ingredients and one step; for
    // example `{{3, true}}` gives id 3, "Recipe 3 | Some Blog", queued. "pending" is always 0.
    QJsonArray items;
    for (const auto &[id, queued] : rows)
        items.append(QJsonObject{{QStringLiteral("id"), id},
                                 {QStringLiteral("title"), QStringLiteral("Recipe %1 | Some Blog").arg(id)},
                                 {QStringLiteral("reasons"), QJsonArray{QStringLiteral("messy title"), QStringLiteral("run-on step")}},
                                 {QStringLiteral("queued"), queued},
                                 {QStringLiteral("ingredient_count"), 4},
                                 {QStringLiteral("step_count"), 1}});
    return QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("pending"), 0}};
}

QJsonObject queueItem(int id, const QString &title)
{
    // The recipe id is ten times the item id (item 4 points at recipe 40), so tests can tell the
    // two ids apart. The summary reads ingredients 4 → 4, steps 1 → 4 and a new title, next to
    // three change lines.
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("recipe_id"), id * 10},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("changes"), QJsonArray{QStringLiteral("Split the method into 4 steps"), QStringLiteral("Parsed 3 lines"), QStringLiteral("Dropped the site name")}},
                       {QStringLiteral("summary"), obj(R"({"ingredients": [4, 4], "steps": [1, 4], "title": true})")},
                       {QStringLiteral("recipe"), QJsonObject{{QStringLiteral("title"), title}}}};
}

// Wraps items as the fix-queue list answer; an empty list models a queue with no proposals.
QJsonObject queue(const QList<QJsonObject> &items)
{
    QJsonArray list;
    for (const QJsonObject &i : items)
        list.append(i);
    return QJsonObject{{QStringLiteral("items"), list}};
}

QList<qint64> idsOf(const ScriptedPeer::Request &r)
{
    // Reads the "ids" array of a POST body in its order; an element that is not an integer reads
    // as 0, and a missing array gives an empty list.
    QList<qint64> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(r.body).object().value(QStringLiteral("ids")).toArray())
        out.append(v.toInteger());
    return out;
}

// Reads the map a list model exposes under Qt::UserRole for column 0; a row out of range gives an
// invalid index, and with it an empty map.
QVariantMap rowOf(QAbstractItemModel *list, int row) { return list->data(list->index(row, 0), Qt::UserRole).toMap(); }

// The bulk page's model, loaded against the scripted server; none when it never finishes.
std::unique_ptr<FixQueueModel> loadedQueue(Scripted &s)
{
    // Setting the app state starts the load, which is why the wait below watches `loading()` turn
    // false.
    auto model = std::make_unique<FixQueueModel>();
    model->setAppState(s.state.get());
    // Five seconds at most; returning nullptr lets the caller's QVERIFY fail rather than hang the
    // run.
    if (!QTest::qWaitFor([&] { return !model->loading(); }, 5000))
        return nullptr;
    return model;
}

// A messy recipe: a site name in the title, a box glyph and an HTML entity in the ingredients and
// one run-on step, along with notes, a tag and the favourite mark that a tidy must not touch.
const char *kRecipe = R"({"recipe": {"id": 9, "title": "Pea Soup | Blog", "notes": "Less salt.", "tags": ["soup"], "is_favorite": true,)"
                      R"( "ingredients": [{"raw": "▢ 500 g peas"}, {"raw": "salt &amp; pepper"}], "steps": [{"text": "Cook. Blend. Serve."}]}})";
// The tidied answer for the same recipe: a clean title, four servings, parsed quantities, three
// steps, two change lines and a summary of ingredients 2 → 2 and steps 1 → 3.
const char *kTidied = R"({"recipe": {"id": 9, "title": "Pea Soup", "notes": "Less salt.", "tags": ["soup"], "is_favorite": true, "servings": 4,)"
                      R"( "ingredients": [{"raw": "500 g peas", "qty": 500, "unit": "g", "item": "peas"}, {"raw": "salt and pepper", "item": "salt and pepper"}],)"
                      R"( "steps": [{"text": "Cook."}, {"text": "Blend."}, {"text": "Serve."}]}, "changes": ["Parsed 2 lines", "Split the method"],)"
                      R"( "summary": {"ingredients": [2, 2], "steps": [1, 3], "title": true}})";

} // namespace

// Runs first the record and model checks against a scripted server, then the window checks against
// the demo server, each test with its own state.
class TestFixQueue : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Installed once, before any test loads QML.
        installQmlWarningGuard();
        // `mkpath` also succeeds when the directory is already there.
        QDir().mkpath(QStringLiteral("/tmp/xdg"));
    }

    // Lenient fields: numbers as text or with decimals, odd list elements, flags only when true.
    void candidateRecord()
    {
        // The id arrives as text and still reads as 12; list elements that are not text turn into
        // text, and "queued": 1 is not true, so the flag stays off.
        const FixCandidate c = FixCandidate::fromJson(obj(R"({"id": "12", "title": "Soup", "reasons": ["▢ boxes", 3, true], "queued": 1})"));
        QCOMPARE(c.id, 12);
        QCOMPARE(c.reasons, (QStringList{QStringLiteral("▢ boxes"), QStringLiteral("3"), QStringLiteral("true")}));
        QVERIFY(!c.queued);
        // 7.9 truncates to 7, a reasons value that is not a list gives no reasons, and a missing
        // title reads as empty.
        const FixCandidate odd = FixCandidate::fromJson(obj(R"({"id": 7.9, "reasons": "messy", "queued": true})"));
        QCOMPARE(odd.id, 7);
        QCOMPARE(odd.title, QString());
        QVERIFY(odd.reasons.isEmpty());
        QVERIFY(odd.queued);
        // Text that is not a number yields id 0 rather than failing.
        QCOMPARE(FixCandidate::fromJson(obj(R"({"id": "seven"})")).id, 0);
    }

    void summaryLabel_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("reviewSummary");
        // The list label is lower case and says "new title", while the review summary is
        // capitalised and quotes the recipe's title, here “Pea Soup”.
        QTest::newRow("all there") << R"({"summary": {"ingredients": [9, 8], "steps": [1, 4], "title": true}, "recipe": {"title": "Pea Soup"}})"
                                   << "ingredients 9 → 8 · steps 1 → 4 · new title"
                                   << "Ingredients 9 → 8 · steps 1 → 4 · title “Pea Soup”";
        // One element, or a value that is not a list, counts as 0 → 0; with no title flag, the
        // title part is left out of both texts.
        QTest::newRow("one element, not a list") << R"({"summary": {"ingredients": [9], "steps": "1,4"}, "recipe": {}})"
                                                 << "ingredients 0 → 0 · steps 0 → 0"
                                                 << "Ingredients 0 → 0 · steps 0 → 0";
        // "9" reads as 9 and 8.7 as 8, and elements past the second are ignored; null and "x" read
        // as 0, and a title flag of "yes" is not true, so no title part appears.
        QTest::newRow("text, decimals and blanks") << R"({"summary": {"ingredients": ["9", 8.7, 5], "steps": [null, "x"], "title": "yes"}, "recipe": {}})"
                                                   << "ingredients 9 → 8 · steps 0 → 0"
                                                   << "Ingredients 9 → 8 · steps 0 → 0";
        // A summary that is not an object gives zero counts and no title, the same as a missing
        // one.
        QTest::newRow("summary not an object") << R"({"summary": [[1, 2]], "recipe": {}})"
                                               << "ingredients 0 → 0 · steps 0 → 0"
                                               << "Ingredients 0 → 0 · steps 0 → 0";
    }
    void summaryLabel()
    {
        QFETCH(QString, item);
        QFETCH(QString, label);
        QFETCH(QString, reviewSummary);
        // The row's JSON is converted through UTF-8 so that `obj` can parse it, since `obj` takes
        // a C string.
        const FixQueueItem i = FixQueueItem::fromJson(obj(item.toUtf8().constData()));
        QCOMPARE(i.summaryLabel(), label);
        // Any object under "recipe", even an empty one, gives a proposal; only its absence or a
        // non-object removes it, as the next test shows.
        QVERIFY(i.proposal());
        QCOMPARE(i.proposal()->summaryText(), reviewSummary);
        // The answer of a one-off tidy reads the same way.
        QCOMPARE(TidyProposal::fromJson(obj(item.toUtf8().constData())).summaryText(), reviewSummary);
    }

    // An item whose "recipe" or "before" holds no object has no proposal or no before-state.
    void itemWithoutProposal()
    {
        // "recipe" is null and "before" is text, so neither becomes a recipe, while the id and the
        // other fields still read.
        const FixQueueItem i = FixQueueItem::fromJson(obj(R"({"id": 4, "title": "Soup", "recipe": null, "before": "gone", "changes": ["x"]})"));
        QCOMPARE(i.id, 4);
        QVERIFY(!i.recipe);
        QVERIFY(!i.before);
        QVERIFY(!i.proposal());
    }

    void runAnswer()
    {
        // "done" keeps every element whatever its type, so it holds 3; a "skipped" that is not a
        // list gives none. Failed objects become "id: error", with an empty error when none is
        // given; failed text is kept as it stands and a bare number turns into its text. "pending"
        // as text reads as 2.
        const FixRunResult r = FixRunResult::fromJson(obj(R"({"done": ["3", 4.5, "x"], "skipped": 8, "failed": [{"id": 12, "error": "model gave up"}, "14: timed out", {"id": "15"}, 16], "pending": "2"})"));
        QCOMPARE(r.done.size(), 3);
        QVERIFY(r.skipped.isEmpty());
        QCOMPARE(r.failed, (QStringList{QStringLiteral("12: model gave up"), QStringLiteral("14: timed out"), QStringLiteral("15: "), QStringLiteral("16")}));
        QCOMPARE(r.pending, 2);
    }

    // The one-off save sends the writable fields only, absent ones as null: never notes, tags,
    // cookbooks or the favourite mark.
    void patchKeys()
    {
        const TidyProposal p = TidyProposal::fromJson(obj(kTidied));
        const QJsonObject patch = p.patch();
        // QJsonObject lists its keys in sorted order. The patch carries ten writable fields,
        // including timing and yield fields that kTidied never mentions.
        QCOMPARE(patch.keys(), (QStringList{QStringLiteral("cook_min"), QStringLiteral("description"), QStringLiteral("extra"),
                                            QStringLiteral("ingredients"), QStringLiteral("prep_min"), QStringLiteral("servings"),
                                            QStringLiteral("steps"), QStringLiteral("title"), QStringLiteral("total_min"),
                                            QStringLiteral("yield_text")}));
        QCOMPARE(patch.value(QStringLiteral("title")).toString(), QStringLiteral("Pea Soup"));
        QCOMPARE(patch.value(QStringLiteral("servings")).toDouble(), 4.0);
        // A field the proposal lacks is sent as an explicit null rather than left out.
        QVERIFY(patch.value(QStringLiteral("description")).isNull());
        QCOMPARE(patch.value(QStringLiteral("steps")).toArray().size(), 3);
        QCOMPARE(p.changes, (QStringList{QStringLiteral("Parsed 2 lines"), QStringLiteral("Split the method")}));
    }

    void reviewLines_data()
    {
        QTest::addColumn<QString>("recipe");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QStringList>("ingredients");
        QTest::addColumn<QStringList>("steps");
        // Headings run side by side with the lines: the first line of each run of one section gets
        // its name in capitals, and the lines after it get none. An unsectioned line after a
        // sectioned run gets "INGREDIENTS". Quantities read 1.5 as "1 ½", add "–2" from qty_high,
        // put "cups" in the plural above one, show a note in brackets, drop a quantity of 0 and
        // fall back to "raw" when there is no item.
        QTest::newRow("a heading per run, INGREDIENTS after a sectioned run")
            << R"({"ingredients": [{"item": "flour", "qty": 1.5, "qty_high": 2, "unit": "cup", "note": "sifted", "section": "Dough"},)"
               R"( {"item": "yeast", "qty": 1, "unit": "tsp", "section": "Dough"}, {"item": "cheese", "qty": 0, "section": "Filling"},)"
               R"( {"raw": "salt to taste"}, {"item": "oil", "qty": 2, "unit": "tbsp"}], "steps": [{"text": "Mix."}]})"
            << QStringList{"DOUGH", "", "FILLING", "INGREDIENTS", ""}
            << QStringList{"• 1 ½–2 cups flour (sifted)", "• 1 tsp yeast", "• cheese", "• salt to taste", "• 2 tbsp oil"}
            << QStringList{"1. Mix."};
        // Nothing precedes the unsectioned rice line, so it takes no "INGREDIENTS" heading; the
        // later sectioned line still gets "SAUCE".
        QTest::newRow("an unsectioned first line stands without a heading")
            << R"({"ingredients": [{"item": "rice", "qty": 1, "unit": "cup"}, {"item": "soy", "note": "dark", "section": "Sauce"}]})"
            << QStringList{"", "SAUCE"} << QStringList{"• 1 cup rice", "• soy (dark)"} << QStringList{};
        // Step sections show as a bracketed prefix only where a sectioned run begins: "Whisk."
        // opens Sauce, "Season." continues it, "Plate." has none, and "Pour." starts Sauce again.
        // Ingredients without sections keep empty headings.
        QTest::newRow("sections on steps only")
            << R"({"ingredients": [{"item": "eggs", "qty": 2}], "steps": [{"text": "Whisk.", "section": "Sauce"},)"
               R"( {"text": "Season.", "section": "Sauce"}, {"text": "Plate."}, {"text": "Pour.", "section": "Sauce"}]})"
            << QStringList{""} << QStringList{"• 2 eggs"}
            << QStringList{"1. [Sauce] Whisk.", "2. Season.", "3. Plate.", "4. [Sauce] Pour."};
        // With no sections anywhere, every heading is empty and steps are just numbered.
        QTest::newRow("no sections") << R"({"ingredients": [{"item": "a"}, {"item": "b"}], "steps": [{"text": "Go."}, {"text": "Stop."}]})"
                                     << QStringList{"", ""} << QStringList{"• a", "• b"} << QStringList{"1. Go.", "2. Stop."};
    }
    void reviewLines()
    {
        QFETCH(QString, recipe);
        QFETCH(QStringList, headings);
        QFETCH(QStringList, ingredients);
        QFETCH(QStringList, steps);
        // `Recipe::fromJson` is given the recipe object itself, not one wrapped in "recipe".
        const TidyLines lines = TidyLines::of(Recipe::fromJson(obj(recipe.toUtf8().constData())));
        QStringList gotHeadings;
        QStringList gotLines;
        for (const TidyLines::Line &l : lines.ingredients) {
            gotHeadings.append(l.heading);
            gotLines.append(l.text);
        }
        QCOMPARE(gotHeadings, headings);
        QCOMPARE(gotLines, ingredients);
        QCOMPARE(lines.steps, steps);
    }

    void doneMessage_data()
    {
        QTest::addColumn<int>("ready");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("message");
        // The noun is singular only for exactly one and plural for zero; the failed part appears
        // only when the failed count is above zero.
        QTest::newRow("one") << 1 << 0 << "1 proposal ready.";
        QTest::newRow("none") << 0 << 0 << "0 proposals ready.";
        QTest::newRow("some failed") << 3 << 1 << "3 proposals ready, 1 failed.";
    }
    void doneMessage()
    {
        QFETCH(int, ready);
        QFETCH(int, failed);
        QFETCH(QString, message);
        QCOMPARE(FixQueueModel::doneMessage(ready, failed), message);
    }

    // Twelve ticked recipes go in the order they were ticked, five at a time, each batch waiting
    // for the one before; skipped ones count as ready. Afterwards the ticks are gone, the lists
    // reload and the page shows the proposals.
    void runSendsTheTickedInBatches()
    {
        Scripted s;
        // Recipes 1 to 12 can be ticked; 13 already has a proposal queued.
        QList<std::pair<int, bool>> rows;
        for (int id = 1; id <= 12; ++id)
            rows.append({id, false});
        rows.append({13, true});
        // Each answer takes 150 ms: a batch sent before the last one's answer arrives early.
        QElapsedTimer clock;
        clock.start();
        QList<qint64> sentAt;
        // Answers the two list loads and decides each POSTed id: 9 skipped, 1 failed as an object,
        // 2 failed as text, and the rest done, every POST answered 150 ms late. `sentAt` records
        // when each batch reaches the server.
        s.handler = [&](const QString &route, const ScriptedPeer::Request &r) -> std::optional<ScriptedPeer::Reply> {
            if (route == QLatin1String("recipes/needs-fixing"))
                return answer(candidates(rows));
            if (route == QLatin1String("recipes/fix-queue") && r.method == "GET")
                return answer(queue({}));
            if (route == QLatin1String("recipes/fix-queue") && r.method == "POST") {
                sentAt.append(clock.elapsed());
                QJsonArray done;
                QJsonArray skipped;
                QJsonArray failed;
                for (qint64 id : idsOf(r)) {
                    if (id == 9)
                        skipped.append(id);
                    else if (id == 1)
                        failed.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("error"), QStringLiteral("gave up")}});
                    else if (id == 2)
                        failed.append(QStringLiteral("2: no answer"));
                    else
                        done.append(id);
                }
                return answer(QJsonObject{{QStringLiteral("done"), done}, {QStringLiteral("skipped"), skipped},
                                          {QStringLiteral("failed"), failed}, {QStringLiteral("pending"), 0}}, 200, 150);
            }
            return std::nullopt;
        };
        QVERIFY(s.start());
        auto model = loadedQueue(s);
        QVERIFY(model);
        // The tester checks the candidate model's signals and indexes for as long as it lives,
        // here through the whole run.
        QAbstractItemModelTester tester(model->candidateList());
        QCOMPARE(model->view(), FixQueueModel::List);
        // The count in the label includes the queued recipe, so it reads 13.
        QCOMPARE(model->needsLabel(), QStringLiteral("Needs fixing (13)"));
        QCOMPARE(model->candidateList()->rowCount(), 13);
        // Row 12 is recipe 13: its reasons end with "proposal ready", it shows as ticked and it
        // cannot be used.
        const QVariantMap queued = rowOf(model->candidateList(), 12);
        QCOMPARE(queued.value(QStringLiteral("reasons")).toString(), QStringLiteral("messy title · run-on step · proposal ready"));
        QVERIFY(queued.value(QStringLiteral("ticked")).toBool());
        QVERIFY(!queued.value(QStringLiteral("usable")).toBool());

        model->toggle(13); // queued: cannot be ticked
        // Ticking from 12 down to 1 sets the sending order, so the batches should read 12..8, 7..3
        // and 2, 1.
        for (int id = 12; id >= 1; --id)
            model->toggle(id);
        QCOMPARE(model->tidyText(), QStringLiteral("Tidy 12 with AI"));
        // Every usable candidate is ticked, so the toggle offers "None".
        QCOMPARE(model->allNoneText(), QStringLiteral("None"));
        QStringList progress;
        // Records the progress text on each change, skipping repeats, so the list below holds each
        // distinct step once.
        connect(model.get(), &FixQueueModel::changed, this, [&] {
            if (progress.isEmpty() || progress.last() != model->progress())
                progress.append(model->progress());
        });
        // Counted before the run so the final check can demand exactly one more load.
        const int loadsBefore = s.calls(QStringLiteral("recipes/needs-fixing"), "GET").size();
        model->run();
        QVERIFY(model->running());
        model->toggle(3); // no ticking while it runs
        model->allNone();
        // Neither the toggle nor "None" took effect while running: all twelve stay chosen.
        QCOMPARE(model->chosen().size(), 12);
        QTRY_VERIFY_WITH_TIMEOUT(!model->running(), 10000);

        const QList<ScriptedPeer::Request> posts = s.calls(QStringLiteral("recipes/fix-queue"), "POST");
        // Twelve ids at five per batch make batches of 5, 5 and 2, so three POSTs, each carrying
        // "max": 5.
        QCOMPARE(posts.size(), 3);
        QCOMPARE(idsOf(posts[0]), (QList<qint64>{12, 11, 10, 9, 8}));
        QCOMPARE(idsOf(posts[1]), (QList<qint64>{7, 6, 5, 4, 3}));
        QCOMPARE(idsOf(posts[2]), (QList<qint64>{2, 1}));
        for (const ScriptedPeer::Request &p : posts)
            QCOMPARE(QJsonDocument::fromJson(p.body).object().value(QStringLiteral("max")).toInt(), 5);
        QCOMPARE(sentAt.size(), 3);
        // Each gap must come near the 150 ms reply delay; a batch sent before the previous answer
        // arrived would leave a gap near zero.
        QVERIFY2(sentAt[1] - sentAt[0] >= 140 && sentAt[2] - sentAt[1] >= 140, "a batch went before the last one's answer");
        // Progress counts the ids already sent: 0 before any answer, 5 and 10 after each batch, 12
        // at the end, then empty once the run is over.
        QCOMPARE(progress, (QStringList{QStringLiteral("Tidying 0 of 12…"), QStringLiteral("Tidying 5 of 12…"),
                                        QStringLiteral("Tidying 10 of 12…"), QStringLiteral("Tidying 12 of 12…"), QString()}));
        // Of the twelve, ids 1 and 2 failed and skipped id 9 counts as ready, giving 10 ready and
        // 2 failed.
        QCOMPARE(s.toast(), QStringLiteral("10 proposals ready, 2 failed."));
        QVERIFY(model->chosen().isEmpty());
        QCOMPARE(model->tab(), QStringLiteral("proposals"));
        // QTRY because the reload after a run arrives asynchronously.
        QTRY_COMPARE(s.calls(QStringLiteral("recipes/needs-fixing"), "GET").size(), loadsBefore + 1);
    }

    // A failed batch stops the run: the message says why, the ticks stay and nothing reloads.
    void failedRunKeepsTheTicks_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        // A 503 with "not_configured" true replaces the server's text with a pointer to the
        // settings.
        QTest::newRow("no model key") << 503 << R"({"error": "Smart clean-up is not set up.", "not_configured": true})"
                                      << "Needs the smart clean-up key (Settings → Server settings).";
        QTest::newRow("other error") << 500 << R"({"error": "The model timed out."})" << "The model timed out.";
        // The flag as the text "true" does not count, so the server's own error is shown.
        QTest::newRow("not configured is only true") << 503 << R"({"error": "Busy.", "not_configured": "true"})" << "Busy.";
    }
    void failedRunKeepsTheTicks()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, message);
        Scripted s;
        // The GET branch returns first, so `posts` counts only the POSTs: the first gets five
        // done, and the second gets the scripted failure.
        int posts = 0;
        s.handler = [&](const QString &route, const ScriptedPeer::Request &r) -> std::optional<ScriptedPeer::Reply> {
            if (route == QLatin1String("recipes/needs-fixing"))
                return answer(candidates({{1, false}, {2, false}, {3, false}, {4, false}, {5, false}, {6, false}, {7, false}}));
            if (route == QLatin1String("recipes/fix-queue") && r.method == "GET")
                return answer(queue({}));
            if (route == QLatin1String("recipes/fix-queue") && ++posts == 1)
                return answer(QJsonObject{{QStringLiteral("done"), QJsonArray{1, 2, 3, 4, 5}}});
            if (route == QLatin1String("recipes/fix-queue"))
                return answer(body.toUtf8(), status);
            return std::nullopt;
        };
        QVERIFY(s.start());
        auto model = loadedQueue(s);
        QVERIFY(model);
        // From "All", every one of the seven unqueued candidates is ticked.
        model->allNone();
        QCOMPARE(model->chosen().size(), 7);
        model->run();
        QTRY_VERIFY_WITH_TIMEOUT(!model->running(), 10000);
        QCOMPARE(s.toast(), message);
        // Seven ids make a batch of 5 and a batch of 2; the second fails, so exactly two POSTs are
        // sent.
        QCOMPARE(posts, 2);
        // Even the five the first batch finished stay ticked, because the run failed before it
        // ended.
        QCOMPARE(model->chosen().size(), 7);
        QCOMPARE(model->progress(), QString());
        QCOMPARE(model->tab(), QStringLiteral("needs"));
        // Gives a reload time to happen before checking that only the first load was sent.
        QTest::qWait(100);
        QCOMPARE(s.calls(QStringLiteral("recipes/needs-fixing"), "GET").size(), 1);
    }

    // Leaving the page mid-run: the answer on its way is dropped and no further batch goes.
    void leavingStopsTheRun()
    {
        Scripted s;
        s.handler = [&](const QString &route, const ScriptedPeer::Request &r) -> std::optional<ScriptedPeer::Reply> {
            if (route == QLatin1String("recipes/needs-fixing"))
                return answer(candidates({{1, false}, {2, false}, {3, false}, {4, false}, {5, false}, {6, false}, {7, false}}));
            if (route == QLatin1String("recipes/fix-queue") && r.method == "GET")
                return answer(queue({}));
            if (route == QLatin1String("recipes/fix-queue"))
                return answer(QJsonObject{{QStringLiteral("done"), QJsonArray{1, 2, 3, 4, 5}}}, 200, 300);
            return std::nullopt;
        };
        QVERIFY(s.start());
        auto model = loadedQueue(s);
        QVERIFY(model);
        model->allNone();
        model->run();
        // Waits until the first batch has reached the server, so leaving happens mid-run.
        QTRY_COMPARE(s.calls(QStringLiteral("recipes/fix-queue"), "POST").size(), 1);
        model->leave();
        // 800 ms is well past the 300 ms reply, so a second batch, had one gone, would be recorded
        // by now.
        QTest::qWait(800);
        QCOMPARE(s.calls(QStringLiteral("recipes/fix-queue"), "POST").size(), 1);
        // The progress stays where it was when the page was left, and no toast reports the dropped
        // answer.
        QCOMPARE(model->progress(), QStringLiteral("Tidying 0 of 7…"));
        QCOMPARE(s.toast(), QString());
        QCOMPARE(s.calls(QStringLiteral("recipes/needs-fixing"), "GET").size(), 1);
    }

    // Ticks survive a rescan only on recipes that can still be sent; "All" and "None" work on
    // those; with every candidate queued there is nothing to tick and no bar; with proposals
    // and no candidates the page turns to the proposals.
    void ticksAcrossRescans()
    {
        Scripted s;
        // Captured by reference in the handler, so reassigning `needs` and `waiting` changes what
        // the next reload receives.
        QJsonObject needs = candidates({{1, false}, {2, false}, {3, false}});
        QJsonObject waiting = queue({});
        s.handler = [&](const QString &route, const ScriptedPeer::Request &r) -> std::optional<ScriptedPeer::Reply> {
            if (route == QLatin1String("recipes/needs-fixing"))
                return answer(needs);
            if (route == QLatin1String("recipes/fix-queue") && r.method == "GET")
                return answer(waiting);
            return std::nullopt;
        };
        QVERIFY(s.start());
        auto model = loadedQueue(s);
        QVERIFY(model);
        QAbstractItemModelTester tester(model->candidateList());
        // Tickable candidates exist, so the bar shows, and with nothing ticked its toggle offers
        // "All".
        QVERIFY(model->showBar());
        QCOMPARE(model->allNoneText(), QStringLiteral("All"));
        model->toggle(3);
        model->toggle(1);
        model->toggle(2);
        // The chosen list keeps the tick order, not the id order.
        QCOMPARE(model->chosen(), (QList<qint64>{3, 1, 2}));
        model->toggle(1);
        QCOMPARE(model->chosen(), (QList<qint64>{3, 2}));
        // Ticking 1 again places it last, giving 3, 2, 1 before the rescan.
        model->toggle(1);

        // After this scan 1 is queued, 3 is gone and 4 is new, so of the old ticks only 2 can
        // survive.
        needs = candidates({{1, true}, {2, false}, {4, false}});
        waiting = queue({queueItem(21, QStringLiteral("Recipe 1"))});
        model->reload();
        // `reload` switches to the loading view at once, before any answer.
        QCOMPARE(model->view(), FixQueueModel::Loading);
        QTRY_VERIFY(!model->loading());
        QCOMPARE(model->chosen(), (QList<qint64>{2}));
        QCOMPARE(model->proposalsLabel(), QStringLiteral("Proposals (1)"));
        // The tab stays on "needs" while candidates remain, even with a proposal waiting.
        QCOMPARE(model->tab(), QStringLiteral("needs"));
        QCOMPARE(model->allNoneText(), QStringLiteral("All"));
        // "All" ticks only the usable candidates, 2 and 4, leaving queued 1 alone, in list order
        // after the kept tick.
        model->allNone();
        QCOMPARE(model->chosen(), (QList<qint64>{2, 4}));
        QCOMPARE(model->allNoneText(), QStringLiteral("None"));
        model->allNone();
        QVERIFY(model->chosen().isEmpty());
        QCOMPARE(model->tidyText(), QStringLiteral("Tidy 0 with AI"));

        // Every candidate is queued, so nothing can be ticked and no bar shows.
        needs = candidates({{1, true}, {2, true}});
        model->reload();
        QTRY_VERIFY(!model->loading());
        QVERIFY(!model->showBar());

        // No candidates and one proposal: the page switches itself to the proposals tab.
        needs = candidates({});
        model->reload();
        QTRY_VERIFY(!model->loading());
        QCOMPARE(model->tab(), QStringLiteral("proposals"));
        QCOMPARE(model->needsLabel(), QStringLiteral("Needs fixing (0)"));
        model->setTab(QStringLiteral("needs"));
        // Switching back by hand shows the empty view for the needs list.
        QCOMPARE(model->view(), FixQueueModel::Empty);
    }

    // Discarding from the list: the row leaves on success and stays, with the reason, on failure.
    void discardFromTheList()
    {
        Scripted s;
        // A successful discard of item 4 drops the first entry here, so the list reload that
        // follows returns only item 5.
        QList<QJsonObject> waiting{queueItem(4, QStringLiteral("Pea Soup")), queueItem(5, QStringLiteral("Slaw"))};
        s.handler = [&](const QString &route, const ScriptedPeer::Request &r) -> std::optional<ScriptedPeer::Reply> {
            if (route == QLatin1String("recipes/needs-fixing"))
                return answer(candidates({}));
            if (route == QLatin1String("recipes/fix-queue") && r.method == "GET")
                return answer(queue(waiting));
            // Item 5's discard fails with 404, and the row must stay.
            if (route == QLatin1String("fixqueue/5/discard"))
                return answer(QByteArray(R"({"error": "Not found."})"), 404);
            if (route == QLatin1String("fixqueue/4/discard")) {
                waiting.removeFirst();
                return answer(QByteArray("{}"));
            }
            return std::nullopt;
        };
        QVERIFY(s.start());
        auto model = loadedQueue(s);
        QVERIFY(model);
        QAbstractItemModelTester tester(model->proposalList());
        QCOMPARE(model->tab(), QStringLiteral("proposals"));
        QCOMPARE(model->proposalList()->rowCount(), 2);
        // The detail joins the summary label and, on a second line, the first two changes with " ·
        // "; the third change, "Dropped the site name", is not shown.
        QCOMPARE(rowOf(model->proposalList(), 0).value(QStringLiteral("detail")).toString(),
                 QStringLiteral("ingredients 4 → 4 · steps 1 → 4 · new title\nSplit the method into 4 steps · Parsed 3 lines"));

        model->discard(5);
        // The server's error text from the 404 becomes the toast.
        QTRY_COMPARE(s.toast(), QStringLiteral("Not found."));
        QCOMPARE(model->proposalList()->rowCount(), 2);
        model->discard(4);
        // QTRY because the row goes only after the discard's answer comes back.
        QTRY_COMPARE(model->proposalList()->rowCount(), 1);
        QCOMPARE(rowOf(model->proposalList(), 0).value(QStringLiteral("id")).toLongLong(), 5);
        QCOMPARE(model->proposalsLabel(), QStringLiteral("Proposals (1)"));
    }

    void loadFailureShowsInPlace()
    {
        Scripted s;
        s.handler = [&](const QString &route, const ScriptedPeer::Request &) -> std::optional<ScriptedPeer::Reply> {
            if (route == QLatin1String("recipes/needs-fixing"))
                return answer(QByteArray("<h1>down</h1>"), 500);
            return std::nullopt;
        };
        QVERIFY(s.start());
        auto model = loadedQueue(s);
        QVERIFY(model);
        QCOMPARE(model->view(), FixQueueModel::Failed);
        QCOMPARE(model->loadError(), QStringLiteral("Server error (HTTP 500)."));
        QVERIFY(!model->showBar());
        // The queue is not requested once the candidate load fails, so the two loads run in
        // sequence, candidates first.
        QVERIFY(s.calls(QStringLiteral("recipes/fix-queue"), "GET").isEmpty());
    }

    // A queued proposal: before against after; an item that lost its proposal fails with
    // "Try again", and trying again can find it.
    void reviewAQueuedProposal()
    {
        Scripted s;
        int gets = 0;
        // `gets` counts item fetches: the first answer has lost its proposal and the second is
        // complete.
        s.handler = [&](const QString &route, const ScriptedPeer::Request &) -> std::optional<ScriptedPeer::Reply> {
            if (route != QLatin1String("fixqueue/4"))
                return std::nullopt;
            if (++gets == 1)
                return answer(QByteArray(R"({"item": {"id": 4, "title": "Pea Soup", "recipe": null}})"));
            // The complete item is kTidied with the queue id and the messy recipe as its
            // before-state.
            QJsonObject full = obj(kTidied);
            full.insert(QStringLiteral("id"), 4);
            full.insert(QStringLiteral("before"), obj(kRecipe).value(QStringLiteral("recipe")));
            return answer(QJsonObject{{QStringLiteral("item"), full}});
        };
        QVERIFY(s.start());
        TidyModel model;
        model.setAppState(s.state.get());
        model.open(QStringLiteral("/fixqueue/:id"), QVariant(qint64(4)));
        // `open` switches to the working view at once, before the fetch returns.
        QCOMPARE(model.view(), TidyModel::Working);
        QTRY_COMPARE(model.view(), TidyModel::Failed);
        QCOMPARE(model.errorText(), QStringLiteral("That proposal is no longer available."));
        // A missing proposal is not a configuration problem, so retry stays on offer.
        QVERIFY(!model.notConfigured());

        model.retry();
        QTRY_COMPARE(model.view(), TidyModel::Proposal);
        QCOMPARE(model.summaryText(), QStringLiteral("Ingredients 2 → 2 · steps 1 → 3 · title “Pea Soup”"));
        QCOMPARE(model.changeLines(), (QStringList{QStringLiteral("• Parsed 2 lines"), QStringLiteral("• Split the method")}));
        // A review opens on the after side.
        QCOMPARE(model.side(), QStringLiteral("after"));
        QCOMPARE(model.ingredientLines().first().toMap().value(QStringLiteral("text")).toString(), QStringLiteral("• 500 g peas"));
        QCOMPARE(model.stepLines().size(), 3);
        model.setSide(QStringLiteral("before"));
        // The before side shows the raw line, glyph included, and the single run-on step.
        QCOMPARE(model.ingredientLines().first().toMap().value(QStringLiteral("text")).toString(), QStringLiteral("• ▢ 500 g peas"));
        QCOMPARE(model.stepLines(), QStringList{QStringLiteral("1. Cook. Blend. Serve.")});

        // An address whose id does not read asks nothing.
        TidyModel none;
        none.setAppState(s.state.get());
        // An empty QVariant carries no id, so the model fails without sending a fetch, which is
        // why `gets` stays at 2.
        none.open(QStringLiteral("/fixqueue/:id"), QVariant());
        QTRY_COMPARE(none.view(), TidyModel::Failed);
        QCOMPARE(none.errorText(), QStringLiteral("That proposal is no longer available."));
        QCOMPARE(gets, 2);
    }

    // One recipe tidied on the spot: without a model key the page says where it is added and
    // offers no retry; with one, "Apply" saves the proposal's fields with the version label and
    // closes the page.
    void tidyOneRecipe()
    {
        Scripted s;
        // Read by reference in the handler: the tidy route answers 503 until the flag turns true.
        bool configured = false;
        s.handler = [&](const QString &route, const ScriptedPeer::Request &r) -> std::optional<ScriptedPeer::Reply> {
            if (route == QLatin1String("recipes/9") && r.method == "GET")
                return answer(QByteArray(kRecipe));
            if (route == QLatin1String("recipes/9") && r.method == "PATCH")
                return answer(QByteArray(kRecipe));
            if (route == QLatin1String("recipes/9/tidy"))
                return configured ? answer(QByteArray(kTidied))
                                  : answer(QByteArray(R"({"error": "No model key.", "not_configured": true})"), 503);
            return std::nullopt;
        };
        QVERIFY(s.start());
        Router *router = s.state->router();
        // Pushing the tidy page over the start page makes two pages; a successful apply must pop
        // back to one.
        router->push(QStringLiteral("/recipe/9/tidy"));
        QCOMPARE(router->pageCount(), 2);

        TidyModel failing;
        failing.setAppState(s.state.get());
        failing.open(QStringLiteral("/recipe/:id/tidy"), QVariant(qint64(9)));
        QTRY_COMPARE(failing.view(), TidyModel::Failed);
        // "not_configured" true marks the failure, and the page shows the server's error text.
        QVERIFY(failing.notConfigured());
        QCOMPARE(failing.errorText(), QStringLiteral("No model key."));
        // With no model key the retry does nothing, so only the first tidy POST is recorded.
        failing.retry();
        QTest::qWait(100);
        QCOMPARE(s.calls(QStringLiteral("recipes/9/tidy"), "POST").size(), 1);

        configured = true;
        TidyModel model;
        model.setAppState(s.state.get());
        model.open(QStringLiteral("/recipe/:id/tidy"), QVariant(qint64(9)));
        QTRY_COMPARE(model.view(), TidyModel::Proposal);
        model.setSide(QStringLiteral("before"));
        // The before side shows the two ingredients of the messy recipe.
        QCOMPARE(model.ingredientLines().size(), 2);
        model.apply();
        // `applying` turns on at once, before the PATCH answer arrives.
        QVERIFY(model.applying());
        QTRY_COMPARE(router->pageCount(), 1);
        QCOMPARE(s.toast(), QStringLiteral("Tidied — notes, tags and cookbooks untouched."));
        const QList<ScriptedPeer::Request> patches = s.calls(QStringLiteral("recipes/9"), "PATCH");
        QCOMPARE(patches.size(), 1);
        const QJsonObject sent = QJsonDocument::fromJson(patches.first().body).object();
        // The PATCH body is the proposal's patch plus "version_label", which is why there are
        // eleven keys here against the ten in patchKeys.
        QCOMPARE(sent.keys(), (QStringList{QStringLiteral("cook_min"), QStringLiteral("description"), QStringLiteral("extra"),
                                           QStringLiteral("ingredients"), QStringLiteral("prep_min"), QStringLiteral("servings"),
                                           QStringLiteral("steps"), QStringLiteral("title"), QStringLiteral("total_min"),
                                           QStringLiteral("version_label"), QStringLiteral("yield_text")}));
        QCOMPARE(sent.value(QStringLiteral("version_label")).toString(), QStringLiteral("Before Smart fix"));
        QCOMPARE(sent.value(QStringLiteral("title")).toString(), QStringLiteral("Pea Soup"));
    }

    // Applying a queued proposal that the recipe has outgrown: the server's reason, and the page
    // stays usable; "Keep as is" then discards it and closes, even when the discard fails.
    void queuedApplyConflictThenKeep()
    {
        Scripted s;
        s.handler = [&](const QString &route, const ScriptedPeer::Request &) -> std::optional<ScriptedPeer::Reply> {
            // The item is kTidied under id 4 with no before-state; the apply answers 409 and the
            // discard answers an HTML 500.
            if (route == QLatin1String("fixqueue/4")) {
                QJsonObject full = obj(kTidied);
                full.insert(QStringLiteral("id"), 4);
                return answer(QJsonObject{{QStringLiteral("item"), full}});
            }
            if (route == QLatin1String("fixqueue/4/apply"))
                return answer(QByteArray(R"({"error": "The recipe changed since this proposal was made."})"), 409);
            if (route == QLatin1String("fixqueue/4/discard"))
                return answer(QByteArray("<h1>down</h1>"), 500);
            return std::nullopt;
        };
        QVERIFY(s.start());
        Router *router = s.state->router();
        // Two pushes put the review over the queue page, so closing the review returns to
        // "/fix-queue".
        router->push(QStringLiteral("/fix-queue"));
        router->push(QStringLiteral("/fixqueue/4"));
        TidyModel model;
        model.setAppState(s.state.get());
        model.open(QStringLiteral("/fixqueue/:id"), QVariant(qint64(4)));
        QTRY_COMPARE(model.view(), TidyModel::Proposal);
        model.apply();
        QTRY_VERIFY(!model.applying());
        QCOMPARE(s.toast(), QStringLiteral("The recipe changed since this proposal was made."));
        // After the conflict the proposal is still on screen and the page has not closed.
        QCOMPARE(model.view(), TidyModel::Proposal);
        QCOMPARE(router->pageCount(), 2);

        model.keep();
        // `keep` marks the page busy at once.
        QVERIFY(model.busy());
        // The page closes although the discard answered 500.
        QTRY_COMPARE(router->pageCount(), 1);
        QCOMPARE(s.calls(QStringLiteral("fixqueue/4/discard"), "POST").size(), 1);
        QCOMPARE(router->location(), QStringLiteral("/fix-queue"));
    }
    // The bulk page in the window, reached from the library's menu by keyboard: two messy demo
    // recipes ticked by mouse and keyboard and tidied; one proposal reviewed before against
    // after, left by Escape, then applied; the other discarded by keyboard.
    void bulkPageInTheWindow()
    {
        SignedIn page;
        QVERIFY(page.start());
        ToastLog toasts(page);
        Router *router = page.state->router();

        // The library's more button opens its menu, and focus lands in the menu's search field.
        clickItem(&page.view, page.find("moreAction"));
        QTRY_VERIFY(page.find("menuSearch") && page.find("menuSearch")->hasActiveFocus());
        auto *menuRow = qobject_cast<QQuickItem *>(findByName(page.view.contentItem(), QStringLiteral("menuFixQueue")));
        QVERIFY(menuRow);
        // Moves down at most twenty times, so a missing route to the row ends the loop instead of
        // hanging it.
        for (int i = 0; i < 20 && !menuRow->hasActiveFocus(); ++i)
            QTest::keyClick(&page.view, Qt::Key_Down);
        QVERIFY(menuRow->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Return);
        QTRY_COMPARE(router->location(), QStringLiteral("/fix-queue"));
        FixQueueModel *model = nullptr;
        // The double brackets let the assignment stand as the condition; QTRY retries until the
        // page's model exists.
        QTRY_VERIFY((model = qobject_cast<FixQueueModel *>(findByName(page.view.contentItem(), QStringLiteral("fixQueueModel")))));
        // The longer timeout gives the demo server time to scan the library.
        QTRY_COMPARE_WITH_TIMEOUT(model->view(), FixQueueModel::List, 10000);
        QQuickItem *screen = page.find("fixQueueScreen");
        QVERIFY(screen);
        QTRY_VERIFY(focusWithin(screen));
        QVERIFY(page.find("fixQueueHint"));

        qint64 muffins = 0;
        qint64 beans = 0;
        // The two messy demo recipes are found by title prefix; on a fresh demo library none
        // should be queued yet.
        const QList<FixCandidate> found = model->candidates();
        for (const FixCandidate &c : found) {
            if (c.title.startsWith(QLatin1String("Blueberry Streusel Muffins")))
                muffins = c.id;
            if (c.title.startsWith(QLatin1String("SESAME GARLIC")))
                beans = c.id;
            QVERIFY2(!c.queued, qPrintable(c.title));
        }
        QVERIFY(muffins && beans);
        QCOMPARE(page.find("fixQueueNeedsTab")->property("text").toString(), model->needsLabel());
        // Object names carry the id, so "fixTick" with id 12 looks up "fixTick12".
        const auto find = [&](const char *name, qint64 id) { return page.find(qPrintable(QString::fromLatin1(name) + QString::number(id))); };
        // Rows are made again when the list changes: a tick may be missing for a moment.
        const auto ticked = [&](qint64 id) {
            // Both checks need the tick to exist, so a row rebuilt mid-check counts as neither
            // ticked nor unticked, and QTRY waits.
            QQuickItem *tick = find("fixTick", id);
            return tick && tick->property("checked").toBool();
        };
        const auto unticked = [&](qint64 id) {
            QQuickItem *tick = find("fixTick", id);
            return tick && !tick->property("checked").toBool();
        };

        // "All" and "None" tick and untick what the boxes show.
        QQuickItem *allNone = page.find("fixQueueAllNone");
        QCOMPARE(allNone->property("text").toString(), QStringLiteral("All"));
        clickItem(&page.view, allNone);
        QTRY_VERIFY(ticked(muffins) && ticked(beans));
        QCOMPARE(allNone->property("text").toString(), QStringLiteral("None"));
        clickItem(&page.view, allNone);
        QTRY_VERIFY(unticked(muffins) && unticked(beans));
        // With nothing ticked the tidy button is disabled.
        QVERIFY(!page.find("fixQueueTidy")->isEnabled());

        // One ticked by mouse, the other by keyboard.
        QTRY_VERIFY(find("fixTick", muffins));
        find("fixTick", muffins)->forceActiveFocus(); // brings it into view
        clickItem(&page.view, find("fixTick", muffins));
        QTRY_VERIFY(ticked(muffins));
        QCOMPARE(page.find("fixQueueTidy")->property("text").toString(), QStringLiteral("Tidy 1 with AI"));
        // Clicking the tick left keyboard focus on it, so the Tab order can start from there.
        QVERIFY(find("fixTick", muffins)->hasActiveFocus());
        // Tab moves from a row's tick to its open button, then on to the next row's tick.
        QTest::keyClick(&page.view, Qt::Key_Tab);
        QVERIFY(find("fixOpen", muffins)->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Tab);
        QVERIFY(find("fixTick", beans)->hasActiveFocus());
        QTest::keyClick(&page.view, Qt::Key_Space);
        QTRY_COMPARE(page.find("fixQueueTidy")->property("text").toString(), QStringLiteral("Tidy 2 with AI"));
        // The chosen list holds muffins then beans, the order they were ticked.
        QCOMPARE(model->chosen(), (QList<qint64>{muffins, beans}));

        // A look at one of them first: the ticks are still there on the way back.
        clickItem(&page.view, find("fixOpen", beans));
        QTRY_COMPARE(router->location(), QStringLiteral("/recipe/%1").arg(beans));
        QTRY_VERIFY(page.find("recipeScreen"));
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QTRY_COMPARE(router->location(), QStringLiteral("/fix-queue"));
        QTRY_VERIFY(screen->isVisible() && focusWithin(screen));
        QCOMPARE(model->chosen(), (QList<qint64>{muffins, beans}));
        clickItem(&page.view, page.find("fixQueueTidy"));
        // Two proposals from the demo server can take a while, so the wait is up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(toasts.saw(QStringLiteral("2 proposals ready.")), 20000);
        QTRY_VERIFY(page.find("fixQueueProposals"));
        QTRY_COMPARE(model->proposals().size(), 2);
        QCOMPARE(page.find("fixQueueProposalsTab")->property("text").toString(), QStringLiteral("Proposals (2)"));

        // The recipes are queued now: ticked, not tickable, marked, and no bar.
        clickItem(&page.view, page.find("fixQueueNeedsTab"));
        QTRY_VERIFY(find("fixTick", muffins));
        QVERIFY(find("fixTick", muffins)->property("checked").toBool());
        QVERIFY(!find("fixTick", muffins)->isEnabled());
        QVERIFY2(find("fixReasons", muffins)->property("text").toString().endsWith(QStringLiteral(" · proposal ready")), qPrintable(find("fixReasons", muffins)->property("text").toString()));
        QVERIFY(!page.find("fixQueueBar"));
        shot(page.view, "fix-queue-queued");
        clickItem(&page.view, page.find("fixQueueProposalsTab"));

        qint64 muffinsItem = 0;
        qint64 beansItem = 0;
        const QList<FixQueueItem> waiting = model->proposals();
        for (const FixQueueItem &p : waiting)
            (p.title.startsWith(QLatin1String("Blueberry")) ? muffinsItem : beansItem) = p.id;
        QVERIFY(muffinsItem && beansItem);
        QTRY_VERIFY(find("fixProposal", muffinsItem));
        // The demo muffins start with nine ingredients, so the detail opens "ingredients 9 → ".
        QVERIFY(find("fixProposalDetail", muffinsItem)->property("text").toString().startsWith(QStringLiteral("ingredients 9 → ")));

        // The review: after by default, before on request; Escape goes back to the list.
        clickItem(&page.view, find("fixProposal", muffinsItem));
        QTRY_COMPARE(router->location(), QStringLiteral("/fixqueue/%1").arg(muffinsItem));
        // Opening a proposal gives the Apply button focus, and the queue page is hidden behind the
        // review.
        QTRY_VERIFY_WITH_TIMEOUT(page.find("tidyApply") && page.find("tidyApply")->hasActiveFocus(), 10000);
        QVERIFY(!screen->isVisible());
        QVERIFY(page.find("tidySummaryText")->property("text").toString().startsWith(QStringLiteral("Ingredients 9 → ")));
        // The after side has lost the box glyph, while the before side shows it on the first line.
        QVERIFY(!page.find("tidyIngredient0")->property("text").toString().contains(QStringLiteral("▢")));
        clickItem(&page.view, page.find("tidyBefore"));
        QTRY_VERIFY(page.find("tidyIngredient0")->property("text").toString().startsWith(QStringLiteral("• ▢")));
        shot(page.view, "tidy-before");
        // The page keys read on down a long recipe while the buttons keep the keyboard.
        page.find("tidyApply")->forceActiveFocus();
        // The content item of "tidyBody" is the flickable part, whose contentY moves when the page
        // scrolls.
        auto *flick = page.find("tidyBody")->property("contentItem").value<QQuickItem *>();
        QVERIFY(flick);
        QTest::keyClick(&page.view, Qt::Key_PageDown);
        QTRY_VERIFY(flick->property("contentY").toDouble() > 0);
        // PageDown scrolled the body but focus stayed on Apply.
        QVERIFY(page.find("tidyApply")->hasActiveFocus());
        // The spy catches the list reload that follows the return from the review.
        QSignalSpy reloaded(model, &FixQueueModel::changed);
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QTRY_COMPARE(router->location(), QStringLiteral("/fix-queue"));
        QTRY_VERIFY(screen->isVisible() && focusWithin(screen));
        QTRY_VERIFY(reloaded.count() > 0 && !model->loading());
        // Nothing was applied, so both proposals are still listed.
        QCOMPARE(model->proposals().size(), 2);

        // Applied: the message, back on the list, which has lost it; the library has the new title.
        clickItem(&page.view, find("fixProposal", muffinsItem));
        QTRY_VERIFY_WITH_TIMEOUT(page.find("tidyApply") && page.find("tidyApply")->hasActiveFocus(), 10000);
        // Space presses the focused Apply button.
        QTest::keyClick(&page.view, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(toasts.saw(QStringLiteral("Tidied — notes, tags and cookbooks untouched.")), 10000);
        QTRY_COMPARE(router->location(), QStringLiteral("/fix-queue"));
        QTRY_COMPARE(model->proposals().size(), 1);
        QTRY_VERIFY(!find("fixProposal", muffinsItem));
        // Fetched from the server, so the check rests on the saved recipe and not on the screen.
        const Recipe tidied = waitTask(api::getRecipe(page.state->apiClient(), muffins));
        QVERIFY2(!tidied.title.contains(QLatin1Char('|')), qPrintable(tidied.title));
        // The library lists the new title under the same recipe id.
        QTRY_VERIFY_WITH_TIMEOUT(idOf(page, tidied.title) == muffins, 10000);

        // Discarded by keyboard: the list says there is nothing left.
        QQuickItem *discard = find("fixDiscard", beansItem);
        QVERIFY(discard);
        discard->forceActiveFocus();
        QTest::keyClick(&page.view, Qt::Key_Space);
        QTRY_VERIFY(page.find("fixQueueNoProposals"));
        QCOMPARE(page.find("fixQueueProposalsTab")->property("text").toString(), QStringLiteral("Proposals (0)"));
        // Once its row is gone, focus stays within the queue page.
        QVERIFY(focusWithin(screen));

        // Escape from the queue page returns to the library at "/".
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QTRY_COMPARE(router->location(), QStringLiteral("/"));
        QTRY_VERIFY(page.find("libraryScreen"));
    }

    // "Smart fix" from a recipe's menu: kept as is, then applied by keyboard with a version kept;
    // a recipe the rules cannot mend says where the model key goes and offers no retry.
    void smartFixFromTheRecipeMenu()
    {
        SignedIn page;
        QVERIFY(page.start());
        ToastLog toasts(page);
        Router *router = page.state->router();
        // One of the demo recipes with a messy title; the same recipe the bulk test tidies.
        const QString title = QStringLiteral("SESAME GARLIC GREEN BEANS (Video) - Side Dish Studio");
        const qint64 beans = idOf(page, title);
        QVERIFY(beans);
        const QString recipeLocation = QStringLiteral("/recipe/%1").arg(beans);
        openRecipe(page, title);
        QTRY_VERIFY_WITH_TIMEOUT(page.find("recipeMoreAction"), 10000);

        QVERIFY(chooseFromRecipeMenu(page, "menuSmartFix"));
        QTRY_COMPARE(router->location(), recipeLocation + QStringLiteral("/tidy"));
        // The tidy page opens with Apply focused, and the recipe page is no longer shown.
        QTRY_VERIFY_WITH_TIMEOUT(page.find("tidyApply") && page.find("tidyApply")->hasActiveFocus(), 10000);
        QVERIFY(page.find("tidyStep1")); // the run-on method, split
        QVERIFY(!page.find("recipeScreen"));
        // "Keep" leaves the recipe as it was, which the server fetch below confirms.
        clickItem(&page.view, page.find("tidyKeep"));
        QTRY_COMPARE(router->location(), recipeLocation);
        QTRY_VERIFY(page.find("recipeScreen"));
        QCOMPARE(waitTask(api::getRecipe(page.state->apiClient(), beans)).title, title);

        QVERIFY(chooseFromRecipeMenu(page, "menuSmartFix"));
        QTRY_VERIFY_WITH_TIMEOUT(page.find("tidyApply") && page.find("tidyApply")->hasActiveFocus(), 10000);
        // Return presses the focused Apply button.
        QTest::keyClick(&page.view, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(toasts.saw(QStringLiteral("Tidied — notes, tags and cookbooks untouched.")), 10000);
        QTRY_COMPARE(router->location(), recipeLocation);
        const Recipe tidied = waitTask(api::getRecipe(page.state->apiClient(), beans));
        QVERIFY(tidied.title != title);
        QVERIFY(tidied.steps.size() > 1);
        QTRY_COMPARE(page.find("recipeTitle") ? page.find("recipeTitle")->property("text").toString() : QString(), tidied.title);
        // The first version listed carries the label sent with the PATCH and the title from before
        // the tidy.
        const QList<RecipeVersion> versions = waitTask(api::versions(page.state->apiClient(), beans));
        QVERIFY(!versions.isEmpty());
        QCOMPARE(versions.first().label, QStringLiteral("Before Smart fix"));
        QCOMPARE(versions.first().title, title);

        // Nothing for the rules to mend in a clean recipe.
        openRecipe(page, QStringLiteral("Roasted Red Pepper Soup"));
        // The page left behind may linger a moment.
        const auto soupShown = [&] {
            QQuickItem *shownTitle = page.find("recipeTitle");
            // Exactly one visible recipe page, showing the soup's title, with its menu button
            // ready.
            return visibleItemsNamed(page.view.contentItem(), QStringLiteral("recipeScreen")).size() == 1 && shownTitle
                   && shownTitle->property("text").toString() == QLatin1String("Roasted Red Pepper Soup") && page.find("recipeMoreAction");
        };
        QTRY_VERIFY_WITH_TIMEOUT(soupShown(), 10000);
        QVERIFY(chooseFromRecipeMenu(page, "menuSmartFix"));
        // With no model key the page shows where to add one, and offers neither retry nor apply.
        QTRY_VERIFY_WITH_TIMEOUT(page.find("tidyNeedsKey"), 10000);
        QVERIFY(!page.find("tidyRetry"));
        QVERIFY(!page.find("tidyApply"));
        QVERIFY(!page.find("tidyError")->property("text").toString().isEmpty());
        shot(page.view, "tidy-needs-key");
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QTRY_VERIFY(page.find("recipeScreen"));
        // Escape returns to the recipe page itself, not to its tidy address.
        QVERIFY(router->location().startsWith(QLatin1String("/recipe/")) && !router->location().endsWith(QLatin1String("/tidy")));
    }
};

// Builds the test program's main, which runs every private slot of the class in order.
QTEST_MAIN(TestFixQueue)
#include "tst_fix_queue.moc"
