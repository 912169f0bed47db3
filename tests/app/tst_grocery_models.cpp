// The grocery and pantry records read from loose JSON, their texts, the aisle order kept from the
// raw answer, the store search addresses, and how shopping mode folds its sections.
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "api/grocery_api.h"
#include "app.h"
#include "api/key_order.h"
#include "models/grocery.h"
#include "models/json_read.h"
#include "models/pantry.h"
#include "screens/grocery_screen_model.h"
#include "screens/shopping_mode_model.h"
#include "sheets/grocery_add_flow.h"
#include "sheets/shopping_services.h"
#include "util/keyed_rows.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {
// Parses without keeping key order, so any object inside comes back with its keys sorted; text
// that is not valid JSON yields an empty object.
QJsonObject obj(const char *text) { return QJsonDocument::fromJson(text).object(); }

// An answer as the transport hands it on: parsed, with the key order of the raw text kept.
QJsonObject answer(const QByteArray &raw) { return keyorder::keep(raw, QJsonDocument::fromJson(raw).object()); }

// Nested under "list" (an add's answer) and with escapes in the keys. (No raw string: moc
// trips over escapes inside one.)
const QByteArray kNested = "{\"added\":1,\"list\":{\"items\":[],\"categories\":{\"z\\\"q\":\"Zed\",\"a\\u00e9\":\"Ay\"}},"
                            "\"aisles\":{\"b\":\"B\",\"a\":\"A\"}}";

// Collects the first member of each pair in sequence order, so a test can compare the order of
// sections and not just their contents.
QStringList keysOf(const Sections &s)
{
    QStringList out;
    for (const auto &p : s)
        out.append(p.first);
    return out;
}
} // namespace

// Each slot ending in _data fills a table of named rows, and QtTest runs the slot of the same name
// once for each row, reading the columns with QFETCH.
class TestGroceryModels : public QObject
{
    Q_OBJECT
private slots:
    // With a buy suggestion the pack text leads and the needed amount moves into brackets: "3 lb
    // pack" + "chicken thighs" + "(2 lb)".
    void itemLabel_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("label");
        QTest::newRow("amount and name") << R"({"name":"chicken thighs","qty_text":"2 lb"})" << "2 lb chicken thighs";
        QTest::newRow("name only") << R"({"name":"salt"})" << "salt";
        QTest::newRow("pack suggestion") << R"({"name":"chicken thighs","qty_text":"2 lb","buy":"3 lb pack"})"
                                         << "3 lb pack chicken thighs (2 lb)";
        QTest::newRow("pack without amount") << R"({"name":"basil","buy":"1 bunch"})" << "1 bunch basil";
    }
    void itemLabel()
    {
        QFETCH(QString, json);
        QFETCH(QString, label);
        // The label is built from whatever fields the row's JSON carries; a missing qty_text or
        // buy simply drops that part.
        QCOMPARE(GroceryItem::fromJson(QJsonDocument::fromJson(json.toUtf8()).object()).label(), label);
    }

    void itemFlags()
    {
        // checked and staple take the number 1; in_pantry only JSON true.
        const GroceryItem ones = GroceryItem::fromJson(obj(R"({"checked":1,"staple":1,"in_pantry":1})"));
        QVERIFY(ones.checked);
        QVERIFY(ones.staple);
        QVERIFY(!ones.inPantry);
        // An empty object still gives a usable line: category "other" with label "Other", and
        // nothing ticked.
        const GroceryItem bare = GroceryItem::fromJson(obj("{}"));
        QCOMPARE(bare.category, QStringLiteral("other"));
        QCOMPARE(bare.categoryLabel, QStringLiteral("Other"));
        QVERIFY(!bare.checked);
        QVERIFY(GroceryItem::fromJson(obj(R"({"in_pantry":true})")).inPantry);
        // A broken source list costs the sources, not the line.
        const GroceryItem broken = GroceryItem::fromJson(obj(R"({"id":3,"name":"eggs","sources":"soup"})"));
        QCOMPARE(broken.id, 3);
        QVERIFY(broken.sources.isEmpty());
    }

    void sourceTitlesOncePerTitle()
    {
        // Four sources whose titles are Soup, empty, Stew and Soup give Soup and Stew: empty
        // titles are skipped, repeats count once, and first-seen order is kept.
        const GroceryItem i = GroceryItem::fromJson(obj(
            R"({"sources":[{"title":"Soup","raw":"1 onion"},{"title":"","raw":"2 onions"},{"title":"Stew","raw":"1 onion"},{"title":"Soup","raw":"onion"}]})"));
        QCOMPARE(i.sourceTitles(), (QStringList{QStringLiteral("Soup"), QStringLiteral("Stew")}));
        // A line joins the raw text and the title with an em dash; with an empty title only the
        // raw text is left.
        QCOMPARE(i.sources[0].line(), QStringLiteral("1 onion — Soup"));
        QCOMPARE(i.sources[1].line(), QStringLiteral("2 onions"));
    }

    void categoriesKeepTheAnswersOrder()
    {
        // Sorted keys would put "dairy" first; the household walks produce, meat, dairy.
        const QByteArray raw = R"({"items":[{"id":1,"name":"milk","category":"dairy"}], "categories":{"produce":"Produce","meat":"Meat & poultry","dairy":"Dairy"}})";
        // answer() keeps the raw key order, which is what lets the categories come out as produce,
        // meat, dairy rather than sorted.
        const GroceryList l = GroceryList::fromJson(answer(raw));
        QCOMPARE(keysOf(l.categories), (QStringList{QStringLiteral("produce"), QStringLiteral("meat"), QStringLiteral("dairy")}));
        QCOMPARE(l.labelOf(QStringLiteral("meat")), QStringLiteral("Meat & poultry"));

        // Nested under "list" (an add's answer) and with escapes in the keys.
        const QByteArray nested = kNested;
        const QJsonObject o = answer(nested);
        const GroceryAddResult r = GroceryAddResult::fromJson(o);
        // The keys are compared after unescaping; sorted order would put "aé" before "z\"q", so
        // this order can only come from the raw text.
        QCOMPARE(keysOf(r.list.categories), (QStringList{QStringLiteral("z\"q"), QStringLiteral("aé")}));
        // orderedPairs reads the top-level "aisles" object in its raw order, b before a, outside
        // any list.
        QCOMPARE(keysOf(json::orderedPairs(o, QStringLiteral("aisles"))), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));

        // Objects inside lists are left alone; a missing or odd value gives nothing.
        const QJsonObject inList = answer(R"({"x":[{"categories":{"b":"B","a":"A"}}]})");
        // The check looks for a "categories@order" companion key on the object inside the array;
        // its absence shows objects inside lists get no order record.
        QVERIFY(!inList.value(QStringLiteral("x")).toArray().at(0).toObject().contains(QStringLiteral("categories@order")));
        // A categories value that is an array instead of an object gives no sections rather than
        // failing.
        QVERIFY(GroceryList::fromJson(obj(R"({"categories":["a"]})")).categories.isEmpty());
    }

    void listCounts()
    {
        // Both true and 1 count as ticked here, so of three items one is left to buy.
        const GroceryList l = GroceryList::fromJson(obj(R"({"items":[{"id":1,"checked":true},{"id":2},{"id":3,"checked":1}]})"));
        QCOMPARE(l.count(), 3);
        QCOMPARE(l.unchecked(), 1);
        QCOMPARE(GroceryScreenModel::summaryOf(l), QStringLiteral("1 to buy · 2 done"));
        const GroceryList allTicked = GroceryList::fromJson(obj(R"({"items":[{"id":1,"checked":true}]})"));
        QCOMPARE(GroceryScreenModel::summaryOf(allTicked), QStringLiteral("0 to buy · 1 done"));
        // The " · N done" part appears whenever at least one line is ticked, even with nothing
        // left to buy; with no lines at all only "0 to buy" remains.
        QCOMPARE(GroceryScreenModel::summaryOf(GroceryList()), QStringLiteral("0 to buy"));
    }

    // The rows check singular against plural ("1 item", "1 recipe"), the merged clause that
    // appears only when merged is given, and the plan message for zero recipes, which replaces the
    // count sentence entirely.
    void addMessages_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("planMessage");
        QTest::newRow("one merged") << R"({"added":0,"merged":1,"recipes":1})"
                                    << "Added 1 item to your grocery list (1 merged with lines already there)"
                                    << "1 recipe → added 1 item to your grocery list (1 merged with lines already there)";
        QTest::newRow("several") << R"({"added":12,"recipes":3})" << "Added 12 items to your grocery list"
                                 << "3 recipes → added 12 items to your grocery list";
        QTest::newRow("no recipes") << R"({"added":0})" << "Added 0 items to your grocery list"
                                    << "No recipes on the plan this week yet.";
    }
    void addMessages()
    {
        QFETCH(QString, json);
        QFETCH(QString, message);
        QFETCH(QString, planMessage);
        const GroceryAddResult r = GroceryAddResult::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
        QCOMPARE(r.message(), message);
        QCOMPARE(GroceryAddFlow::planMessage(r), planMessage);
        // Without a list the state becomes the empty list.
        QVERIFY(r.list.isEmpty());
    }

    void flaggedAmounts()
    {
        // The three flagged entries cover amount plus name, name alone and amount alone; the
        // second recipe of the first has no id.
        const GroceryAddResult r = GroceryAddResult::fromJson(obj(R"({"needs_confirm":true,"flagged":[ {"qty_text":"40 cups","name":"flour","recipes":[{"id":4,"title":"Bread"},{"title":"No id"}]}, {"name":"salt"},{"qty_text":"9 kg"}]})"));
        QVERIFY(r.needsConfirm);
        QCOMPARE(r.flagged.size(), 3);
        // The text joins qty_text and name with one space, and either part stands alone when the
        // other is missing.
        QCOMPARE(r.flagged[0].text, QStringLiteral("40 cups flour"));
        QCOMPARE(r.flagged[0].recipes.size(), 2);
        // A recipe without an id is still kept, with id 0, so the count stays at 2.
        QCOMPARE(r.flagged[0].recipes[1].id, 0);
        QCOMPARE(r.flagged[1].text, QStringLiteral("salt"));
        QCOMPARE(r.flagged[2].text, QStringLiteral("9 kg"));
    }

    void costTexts()
    {
        const GroceryCost c = GroceryCost::fromJson(obj(R"({"total":12.4,"priced":1,"unpriced":2,"location":{"name":"Fred Meyer"}, "lines":[{"item":"milk","price":3.5,"product":"Whole milk","size":"1 gal"},{"item":"saffron"},{"item":"eggs","product":"Eggs"}]})"));
        // The total 12.4 is shown with two decimals as $12.40, and the store name is added with
        // "at" only when a location name is given.
        QCOMPARE(c.title(), QStringLiteral("≈ $12.40 at Fred Meyer"));
        // priced 1 gives the singular "line"; unpriced 2 adds "· 2 without a match", which the
        // bare result below leaves out because it has no unpriced count.
        QCOMPARE(c.summary(), QStringLiteral("1 line priced, one pack each · 2 without a match. Staples and pantry items are left out."));
        // A cost line reads item — product (size); the size part drops without a size, and the
        // whole product part drops without a product.
        QCOMPARE(c.lines[0].label(), QStringLiteral("milk — Whole milk (1 gal)"));
        QCOMPARE(c.lines[1].label(), QStringLiteral("saffron"));
        QCOMPARE(c.lines[2].label(), QStringLiteral("eggs — Eggs"));
        QCOMPARE(dollars(c.lines[0].price), QStringLiteral("$3.50"));
        // A line with no price shows a dash instead of a dollar amount.
        QCOMPARE(dollars(c.lines[1].price), QStringLiteral("—"));
        const GroceryCost bare = GroceryCost::fromJson(obj(R"({"total":3,"priced":2})"));
        QCOMPARE(bare.title(), QStringLiteral("≈ $3.00"));
        QCOMPARE(bare.summary(), QStringLiteral("2 lines priced, one pack each. Staples and pantry items are left out."));
    }

    void saleLines()
    {
        // The fields are name, price, regular price and save percent; the last two are optional,
        // and each reset drops its own clause from the line.
        api::SaleSuggestion s{QStringLiteral("oat milk"), 2.99, 3.49, 14};
        QCOMPARE(s.line(), QStringLiteral("oat milk — $2.99 (was $3.49, save 14%)"));
        s.savePct.reset();
        QCOMPARE(s.line(), QStringLiteral("oat milk — $2.99 (was $3.49)"));
        s.regular.reset();
        QCOMPARE(s.line(), QStringLiteral("oat milk — $2.99"));
    }

    void storeSearches_data()
    {
        QTest::addColumn<int>("store");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        // The store number picks the site and its query form: 0, 1 and 2 take a query parameter,
        // while 4 puts the name inside the path.
        QTest::newRow("walmart") << 0 << "oat milk" << "https://www.walmart.com/search?q=oat%20milk";
        QTest::newRow("safeway") << 1 << "eggs" << "https://www.safeway.com/shop/search-results.html?q=eggs";
        // In the path the ampersand becomes %26 and spaces become %20, so the name cannot split
        // into extra parameters.
        QTest::newRow("doordash path") << 4 << "mac & cheese" << "https://www.doordash.com/search/mac%20%26%20cheese/";
        QTest::newRow("a slash cannot leave the path") << 4 << "a/b?c" << "https://www.doordash.com/search/a%2Fb%3Fc/";
        // Non-ASCII letters are sent as percent-encoded UTF-8 bytes, for example è as %C3%A8.
        QTest::newRow("unicode") << 2 << "crème fraîche" << "https://www.wincofoods.com/search?search_term=cr%C3%A8me%20fra%C3%AEche";
    }
    void storeSearches()
    {
        QFETCH(int, store);
        QFETCH(QString, name);
        QFETCH(QString, url);
        // toEncoded returns the percent-encoded bytes, which are plain ASCII, so reading them as
        // Latin-1 gives the exact text to compare.
        QCOMPARE(QString::fromLatin1(ShoppingServices::searchUrl(store, name).toEncoded()), url);
    }

    void copiedListLeavesOutTicked()
    {
        const GroceryList l = GroceryList::fromJson(obj(R"({"items":[{"name":"eggs","qty_text":"6"},{"name":"milk","checked":true},{"name":"basil","buy":"1 bunch"}]})"));
        // Each unticked line becomes "• " plus its label, in list order; lines are joined by
        // newlines with none at the end, and the ticked milk is left out.
        QCOMPARE(ShoppingServices::copyText(l), QStringLiteral("• 6 eggs\n• 1 bunch basil"));
    }

    void shoppingSections()
    {
        const GroceryList l = GroceryList::fromJson(answer(R"({"categories":{"produce":"Produce","dairy":"Dairy","bakery":"Bakery"}, "items":[{"id":1,"name":"milk","category":"dairy","checked":true}, {"id":2,"name":"apples","category":"produce","checked":true}, {"id":3,"name":"kale","category":"produce"}, {"id":4,"name":"rye","category":"nowhere"}]})"));
        // Turns each row map into short text: a line row becomes its id, any other row becomes
        // section:right, so a whole layout fits in one string list.
        auto kinds = [](const QVariantList &rows) {
            QStringList out;
            for (const QVariant &r : rows) {
                const QVariantMap m = r.toMap();
                out.append(m.value(QStringLiteral("kind")).toString() == QLatin1String("line")
                               ? QString::number(m.value(QStringLiteral("id")).toLongLong())
                               : m.value(QStringLiteral("section")).toString() + QLatin1Char(':') + m.value(QStringLiteral("right")).toString());
            }
            return out;
        };
        // Unticked before ticked; a finished section folds; lines of unknown sections are not shown.
        QCOMPARE(kinds(ShoppingModeModel::rowsOf(l, {})),
                 (QStringList{QStringLiteral("produce:1/2"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("dairy:✓ done")}));
        // The second argument lists sections opened by the user: an opened finished section shows
        // its lines again and tells how to hide them.
        QCOMPARE(kinds(ShoppingModeModel::rowsOf(l, {QStringLiteral("dairy")})),
                 (QStringList{QStringLiteral("produce:1/2"), QStringLiteral("3"), QStringLiteral("2"),
                              QStringLiteral("dairy:✓ done · tap to hide"), QStringLiteral("1")}));
    }

    void pantryRecords()
    {
        const QByteArray raw = R"({"categories":{"pantry":"Pantry","dairy":"Dairy"},"items":[ {"id":1,"name":"chickpeas","qty":2,"unit":"can","qty_label":"2 cans","product":"Chickpeas 400 g"}, {"id":2,"name":"milk","store_product":{"description":"Whole milk","size":"1 gal","price":3.49,"promo":2.99,"image":"http://x/p.png"}}, {"id":3}]})";
        const PantryList p = PantryList::fromJson(answer(raw));
        QCOMPARE(keysOf(p.categories), (QStringList{QStringLiteral("pantry"), QStringLiteral("dairy")}));
        // The subtitle joins qty_label and product with " · "; an item with neither gives an empty
        // string.
        QCOMPARE(p.items[0].subtitle(), QStringLiteral("2 cans · Chickpeas 400 g"));
        QVERIFY(p.items[0].boughtAtStore());
        // When a store product has both a price and a promo, the promo 2.99 is shown, not 3.49.
        QCOMPARE(p.items[1].storeProduct->priceLabel(), QStringLiteral("$2.99"));
        // Either a product text (item 0) or a store_product object (item 1) is enough to count as
        // bought at the store.
        QVERIFY(p.items[1].boughtAtStore());
        QVERIFY(!p.items[1].qty.has_value());
        QCOMPARE(p.items[2].category, QStringLiteral("other"));
        QCOMPARE(p.items[2].subtitle(), QString());
        QVERIFY(!p.items[2].boughtAtStore());
        QCOMPARE(KrogerProduct::fromJson(obj(R"({"price":4})")).priceLabel(), QStringLiteral("$4.00"));
        // Without any price the label is empty rather than $0.00.
        QCOMPARE(KrogerProduct::fromJson(obj("{}")).priceLabel(), QString());
    }

    void detectedThings()
    {
        const PantryDetected d = PantryDetected::fromJson(obj(R"({"name":"chickpeas","size":"400 g","unsure":true})"));
        // A detection without qty counts as one, and being unsure does not stop it from being
        // kept.
        QCOMPARE(d.qty, 1.0);
        QVERIFY(d.keep);
        // The name passed in replaces the detected one, while the detected size is carried over;
        // no unit key is written when none was detected.
        const QJsonObject add = d.toAdd(QStringLiteral("chick peas"));
        QCOMPARE(add.value(QStringLiteral("name")).toString(), QStringLiteral("chick peas"));
        QCOMPARE(add.value(QStringLiteral("size")).toString(), QStringLiteral("400 g"));
        QVERIFY(!add.contains(QStringLiteral("unit")));
        // A thing already in the pantry starts unkept.
        QVERIFY(!PantryDetected::fromJson(obj(R"({"name":"salt","already":true})")).keep);
    }

    // The list model changes by moves, inserts and removals and ends with exactly the new rows,
    // whatever the change: the model tester checks every signal on the way.
    void keyedRowsFollowEveryChange_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("first load") << "" << "abcde";
        QTest::newRow("all gone") << "abcde" << "";
        QTest::newRow("one moves up") << "abcde" << "dabce";
        QTest::newRow("reversed") << "abcde" << "edcba";
        QTest::newRow("inserted between") << "abe" << "abcde";
        QTest::newRow("removed runs") << "abcdefg" << "adg";
        QTest::newRow("replaced") << "abc" << "xyz";
        QTest::newRow("mixed") << "abcdef" << "fxbyad";
        QTest::newRow("key given twice") << "ab" << "aab";
        QTest::newRow("twice to once") << "aab" << "ba";
    }
    void keyedRowsFollowEveryChange()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        // Builds one row per character key; the version number makes every row of the second list
        // differ from the first, so kept rows must also report changed data.
        auto rowsOf = [](const QString &keys, int version) {
            QVariantList rows;
            for (const QChar k : keys)
                rows.append(QVariantMap{{QStringLiteral("key"), QString(k)}, {QStringLiteral("v"), version}});
            return rows;
        };
        KeyedRows model;
        // The tester watches every signal the model sends and fails the test on any inconsistent
        // insert, remove or move.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rowsOf(from, 1));
        QCOMPARE(model.rows(), rowsOf(from, 1));
        // Made after the first load, so it counts only resets caused by the change under test;
        // there must be none.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setRows(rowsOf(to, 2));
        QCOMPARE(model.rows(), rowsOf(to, 2));
        QCOMPARE(model.rowCount(), int(to.size()));
        for (int i = 0; i < model.rowCount(); ++i)
            QCOMPARE(model.data(model.index(i), Qt::UserRole), rowsOf(to, 2).at(i));
        QCOMPARE(resets.size(), 0);
    }

    // A first load of a long list is one insert, and a tick one change: the view never rebuilds
    // every row for one of them.
    void keyedRowsBatchLoads()
    {
        QVariantList rows;
        // 300 rows with keys "0" to "299", all unticked.
        for (int i = 0; i < 300; ++i)
            rows.append(QVariantMap{{QStringLiteral("key"), QString::number(i)}, {QStringLiteral("checked"), false}});
        KeyedRows model;
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        model.setRows(rows);
        QCOMPARE(inserts.size(), 1);
        // toMap gives a copy, so the tick is set on the copy, and that copy replaces the old row
        // at the end of the list.
        QVariantMap ticked = rows[5].toMap();
        ticked[QStringLiteral("checked")] = true;
        rows.removeAt(5);
        rows.append(ticked);
        model.setRows(rows);
        // Taking row 5 out and appending it ticked comes through as one move plus one data change,
        // and no further insert.
        QCOMPARE(moves.size(), 1);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(inserts.size(), 1);
    }

    void useItUpItems()
    {
        // Recipe fields are read from the same top-level object; a non-text entry in missing, the
        // number 2, is kept as the text "2".
        const UseItUpItem u = UseItUpItem::fromJson(obj(R"({"id":7,"title":"Dal","total_min":35,"pantry_coverage":0.804,"missing":["ginger",2]})"));
        QCOMPARE(u.recipe.title, QStringLiteral("Dal"));
        QCOMPARE(u.missing, (QStringList{QStringLiteral("ginger"), QStringLiteral("2")}));
        // The coverage 0.804 shows as 80%, and total_min adds "· 35 min".
        QCOMPARE(u.coverageLine(), QStringLiteral("80% at home · 35 min"));
        // With no coverage and no time the line is "0% at home" with no minutes part.
        QCOMPARE(UseItUpItem::fromJson(obj(R"({"title":"X"})")).coverageLine(), QStringLiteral("0% at home"));
    }
};

// Supplies main(), which creates the application object and runs every private slot of the class
// in order.
QTEST_MAIN(TestGroceryModels)
#include "tst_grocery_models.moc"
