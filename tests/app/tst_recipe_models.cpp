/*
 * Tests how the recipe model readers turn loosely typed JSON into records, how they write recipes
 * back, and how the label helpers format minutes, ratings, courses, ages and activity times. The
 * helper obj parses each fixture text into an object, and the helper field renders one Recipe
 * field as text, so one data table can check every key with plain string comparisons. The test
 * case sets a fixed time zone first, and every slot passes a fixed day or instant, so no result
 * depends on the clock or the machine's zone. The last slot feeds thousands of random objects from
 * the nested Fuzzer to every reader. Only the shape error of a list key may escape, and what a
 * Recipe writes must read back unchanged.
 */
#include "models/household.h"
#include "models/hub.h"
#include "models/json_read.h"
#include "models/recipe.h"
#include "util/labels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>
#include <ctime>

namespace {

// Any parse error or non-object top level aborts the whole run through qFatal, because a broken
// fixture would make every later comparison meaningless.
QJsonObject obj(const QByteArray &json)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    // The isObject check matters because a valid array document would otherwise give an empty
    // object and quietly test only the defaults.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad fixture: %s", json.constData());
    return doc.object();
}

template<typename T>
QString opt(const std::optional<T> &v)
{
    if (!v)
        return QStringLiteral("<none>");
    // if constexpr picks the branch at compile time, so QString::number is never instantiated for
    // a QString payload.
    if constexpr (std::is_same_v<T, QString>)
        return *v;
    else
        return QString::number(*v);
}

// One field of a recipe as text, so that one table can cover every key.
QString field(const Recipe &r, const QString &key)
{
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    if (key == "id") return opt(r.id);
    if (key == "title") return r.title;
    if (key == "source_url") return opt(r.sourceUrl);
    if (key == "description") return opt(r.description);
    if (key == "servings") return opt(r.servings);
    if (key == "prep_min") return opt(r.prepMin);
    if (key == "total_min") return opt(r.totalMin);
    // Compact JSON of a QJsonObject lists keys in sorted order, so the expected text in a row must
    // use that order too.
    if (key == "extra") return QString::fromUtf8(QJsonDocument(r.extra).toJson(QJsonDocument::Compact));
    if (key == "is_favorite") return flag(r.isFavorite);
    // A tag read from null is an empty string, which is why ["a",2,true,null] shows as "a|2|true|"
    // with a trailing bar.
    if (key == "tags") return r.tags.join(QLatin1Char('|'));
    if (key == "ingredients") {
        QStringList out;
        // Each ingredient appears as raw/item, so a row can show when item was filled in from raw,
        // as in "salt/salt".
        for (const auto &i : r.ingredients) out << i.raw + QLatin1Char('/') + i.item;
        return out.join(QLatin1Char('|'));
    }
    if (key == "steps") {
        QStringList out;
        for (const auto &s : r.steps) out << s.text + QLatin1Char('/') + opt(s.section);
        return out.join(QLatin1Char('|'));
    }
    if (key == "collections") {
        QStringList out;
        for (const auto &c : r.collections) out << QString::number(c.id) + QLatin1Char(':') + c.name;
        return out.join(QLatin1Char('|'));
    }
    if (key == "pantry_coverage") return opt(r.pantryCoverage);
    if (key == "hub_shared") return flag(r.hubShared);
    if (key == "rating") return opt(r.rating);
    if (key == "course") return opt(r.course);
    if (key == "course_set") return flag(r.courseSet);
    // label() of the nutrition record is compared, so these rows also depend on its formatting
    // rules checked in the nutrition slot.
    if (key == "nutrition") return r.nutrition ? r.nutrition->label() : QStringLiteral("<none>");
    // A typo in a data row's key stops the run instead of silently comparing against some default
    // text.
    qFatal("unknown key %s", qPrintable(key));
}

} // namespace

class RecipeModelsTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase before every other slot, so the zone set here governs all
    // local-time conversions below.
    void initTestCase()
    {
        // A zone far from UTC (with daylight saving in March) shows whether UTC times are
        // moved into local time before their calendar date is taken.
        qputenv("TZ", "Pacific/Auckland");
        // qputenv alone does not change the C library's cached zone; tzset makes it read TZ again.
        tzset();
    }

    // Each row gives a fixture, the recipe key to inspect, and the text field() must produce for
    // it.
    void recipeReadsLeniently_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Flags.
        QTest::newRow("favorite as 1") << QByteArray(R"({"is_favorite":1})") << "is_favorite" << "true";
        QTest::newRow("favorite as text 1") << QByteArray(R"({"is_favorite":"1"})") << "is_favorite" << "false";
        QTest::newRow("favorite as 1.0") << QByteArray(R"({"is_favorite":1.0})") << "is_favorite" << "true";
        QTest::newRow("favorite as 2") << QByteArray(R"({"is_favorite":2})") << "is_favorite" << "false";
        // hub_shared and course_set are stricter than is_favorite: only a JSON boolean is true,
        // and the number 1 or the text "true" read as false.
        QTest::newRow("hub_shared as 1") << QByteArray(R"({"hub_shared":1})") << "hub_shared" << "false";
        QTest::newRow("hub_shared true") << QByteArray(R"({"hub_shared":true})") << "hub_shared" << "true";
        QTest::newRow("course_set as text") << QByteArray(R"({"course_set":"true"})") << "course_set" << "false";
        // Integers.
        QTest::newRow("prep 12.6 rounds") << QByteArray(R"({"prep_min":12.6})") << "prep_min" << "13";
        QTest::newRow("prep -2.5 rounds away") << QByteArray(R"({"prep_min":-2.5})") << "prep_min" << "-3";
        QTest::newRow("prep text") << QByteArray(R"({"prep_min":"12"})") << "prep_min" << "12";
        QTest::newRow("prep text padded") << QByteArray(R"({"prep_min":" 12 "})") << "prep_min" << "12";
        QTest::newRow("prep text real") << QByteArray(R"({"prep_min":"12.5"})") << "prep_min" << "<none>";
        QTest::newRow("prep null") << QByteArray(R"({"prep_min":null})") << "prep_min" << "<none>";
        QTest::newRow("prep bool") << QByteArray(R"({"prep_min":true})") << "prep_min" << "<none>";
        // A value far outside the integer range reads as none instead of overflowing.
        QTest::newRow("total too big") << QByteArray(R"({"total_min":1e300})") << "total_min" << "<none>";
        // An id of 7.0 reads as 7, while a missing id or non-numeric text stays empty.
        QTest::newRow("id as 7.0") << QByteArray(R"({"id":7.0})") << "id" << "7";
        QTest::newRow("id missing") << QByteArray(R"({})") << "id" << "<none>";
        QTest::newRow("id text") << QByteArray(R"({"id":"x1"})") << "id" << "<none>";
        // Reals.
        QTest::newRow("servings text") << QByteArray(R"({"servings":"4"})") << "servings" << "4";
        QTest::newRow("servings word") << QByteArray(R"({"servings":"four"})") << "servings" << "<none>";
        QTest::newRow("servings inf text") << QByteArray(R"({"servings":"inf"})") << "servings" << "<none>";
        QTest::newRow("rating text") << QByteArray(R"({"rating":"4.5"})") << "rating" << "4.5";
        QTest::newRow("coverage list") << QByteArray(R"({"pantry_coverage":[0.5]})") << "pantry_coverage" << "<none>";
        // Texts.
        QTest::newRow("title missing") << QByteArray(R"({})") << "title" << "Untitled recipe";
        QTest::newRow("title null") << QByteArray(R"({"title":null})") << "title" << "Untitled recipe";
        QTest::newRow("title empty stays") << QByteArray(R"({"title":""})") << "title" << "";
        QTest::newRow("title number") << QByteArray(R"({"title":1984})") << "title" << "1984";
        // For optional texts an empty string counts as absent, unlike the title.
        QTest::newRow("source empty is none") << QByteArray(R"({"source_url":""})") << "source_url" << "<none>";
        QTest::newRow("description number") << QByteArray(R"({"description":2.5})") << "description" << "2.5";
        QTest::newRow("course") << QByteArray(R"({"course":"dessert"})") << "course" << "dessert";
        // Structures.
        QTest::newRow("extra not object") << QByteArray(R"({"extra":[1]})") << "extra" << "{}";
        QTest::newRow("extra kept") << QByteArray(R"({"extra":{"author":"Mo","n":[1]}})") << "extra" << R"({"author":"Mo","n":[1]})";
        // Tag elements of any scalar kind become text, and a null tags list reads as an empty list
        // instead of failing.
        QTest::newRow("tags as texts") << QByteArray(R"({"tags":["a",2,true,null]})") << "tags" << "a|2|true|";
        QTest::newRow("tags null") << QByteArray(R"({"tags":null})") << "tags" << "";
        // Non-object elements are skipped without error. The second kept ingredient has no item,
        // so item copies its raw text.
        QTest::newRow("ingredients skip non-objects")
            << QByteArray(R"({"ingredients":[1,{"raw":"2 eggs","item":"egg"},"x",null,{"raw":"salt"}]})")
            << "ingredients" << "2 eggs/egg|salt/salt";
        // An empty section reads as none and a missing text as empty, while the array element is
        // skipped.
        QTest::newRow("steps in order") << QByteArray(R"({"steps":[{"text":"a","section":"Cake"},{"section":""},[]]})")
                                        << "steps" << "a/Cake|/<none>";
        // The scalar 5 is skipped, and the empty object yields id 0 with an empty name.
        QTest::newRow("collections") << QByteArray(R"({"collections":[{"id":"3","name":"Bakes"},{"id":2.6},5,{}]})")
                                     << "collections" << "3:Bakes|3:|0:";
        QTest::newRow("nutrition not object") << QByteArray(R"({"nutrition":"540 kcal"})") << "nutrition" << "<none>";
        // An empty nutrition object still yields a record: calories default to 0, and the estimate
        // mark shows because no source is given.
        QTest::newRow("nutrition empty object") << QByteArray(R"({"nutrition":{}})") << "nutrition" << "≈ 0 kcal";
    }
    void recipeReadsLeniently()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // Each row is a fresh read, so rows cannot affect one another.
        QCOMPARE(field(Recipe::fromJson(obj(json)), key), expected);
    }

    // A list key holding a non-null value of the wrong kind (text, object, number or false) makes
    // Recipe::fromJson throw json::JsonShapeError instead of reading leniently.
    void listOfWrongStructureFailsTheRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("ingredients text") << QByteArray(R"({"ingredients":"2 eggs"})");
        QTest::newRow("ingredients object") << QByteArray(R"({"ingredients":{"raw":"x"}})");
        QTest::newRow("steps number") << QByteArray(R"({"steps":3})");
        QTest::newRow("tags text") << QByteArray(R"({"tags":"a,b"})");
        QTest::newRow("collections object") << QByteArray(R"({"collections":{"id":1}})");
        QTest::newRow("collections false") << QByteArray(R"({"collections":false})");
    }
    void listOfWrongStructureFailsTheRead()
    {
        QFETCH(QByteArray, json);
        // The check passes only if an exception of that type leaves the call; returning normally
        // or throwing another type fails it.
        QVERIFY_THROWS_EXCEPTION(json::JsonShapeError, Recipe::fromJson(obj(json)));
    }

    // Ingredient quantities accept numeric text ("2") or numbers, and unit and section are
    // optional texts.
    void ingredientAndStepReaders()
    {
        const Ingredient full = Ingredient::fromJson(obj(
            R"({"raw":"2-3 cups flour, sifted","item":"flour","qty":"2","qty_high":3,"unit":"cup","note":"sifted","section":"Dough"})"));
        QCOMPARE(full.item, QStringLiteral("flour"));
        QCOMPARE(full.qty, std::optional<double>(2));
        QCOMPARE(full.qtyHigh, std::optional<double>(3));
        QCOMPARE(full.unit, std::optional<QString>(QStringLiteral("cup")));
        QCOMPARE(full.section, std::optional<QString>(QStringLiteral("Dough")));

        // A null item falls back to raw, an empty unit reads as none, and a quantity in words
        // reads as none.
        const Ingredient bare = Ingredient::fromJson(obj(R"({"raw":"salt","item":null,"unit":"","qty":"a pinch"})"));
        QCOMPARE(bare.item, QStringLiteral("salt"));
        QVERIFY(!bare.unit);
        QVERIFY(!bare.qty);
        // An empty object gives empty raw and item texts, with no placeholder like the recipe
        // title's.
        const Ingredient empty = Ingredient::fromJson({});
        QCOMPARE(empty.raw, QString());
        QCOMPARE(empty.item, QString());
        // A numeric raw text is still text for the item.
        QCOMPARE(Ingredient::fromJson(obj(R"({"raw":12})")).item, QStringLiteral("12"));

        // A null step text becomes an empty string rather than "null".
        QCOMPARE(RecipeStep::fromJson(obj(R"({"text":null})")).text, QString());
    }

    void smallRecordReaders()
    {
        // "\/" keeps moc from taking "//" inside a raw string for a comment.
        const Collection c = Collection::fromJson(obj(R"({"id":3.9,"name":"Bakes","description":"","cover_url":"http:\/\/x\/c.jpg","count":"4"})"));
        QCOMPARE(c.id, 3); // cut, not rounded
        QCOMPARE(c.name, QStringLiteral("Bakes"));
        QVERIFY(!c.description);
        QCOMPARE(c.coverUrl, std::optional<QString>(QStringLiteral("http://x/c.jpg")));
        QCOMPARE(c.count, 4);
        QCOMPARE(Collection::fromJson(obj(R"({"id":"12"})")).id, 12);
        // An empty object must equal a default-constructed Collection, so every reader default
        // matches the struct's own initializers.
        QCOMPARE(Collection::fromJson({}), Collection{});

        // Id text and the real 7.0 both read as integers, and missing created_at and step_count
        // give an empty string and 0.
        const RecipeVersion v = RecipeVersion::fromJson(obj(R"({"id":"5","label":"Before Smart fix","ingredient_count":7.0})"));
        QCOMPARE(v.id, 5);
        QCOMPARE(v.label, QStringLiteral("Before Smart fix"));
        QCOMPARE(v.createdAt, QString());
        QCOMPARE(v.ingredientCount, 7);
        QCOMPARE(v.stepCount, 0);

        // A count that is not numeric falls back to 0 instead of failing.
        const TagCount t = TagCount::fromJson(obj(R"({"name":"soup","count":"x"})"));
        QCOMPARE(t.name, QStringLiteral("soup"));
        QCOMPARE(t.count, 0);
    }

    // label joins only the present parts with " · ". It prefixes "≈ " unless source is "site",
    // cuts calories to whole numbers (540.9 gives 540), and shows 9.25 g as 9.3.
    void nutrition_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("sourceLabel");
        QTest::newRow("estimate example") << QByteArray(R"({"calories":540,"protein_g":32,"carbs_g":"41.5","fat_g":22})")
                                          << "≈ 540 kcal · 32 g protein · 41.5 g carbs · 22 g fat" << "model estimate";
        // For source "site" the source label drops the estimate wording and shows no confidence.
        // For "llm" with confidence "medium" the confidence is added in parentheses.
        QTest::newRow("from the site, only fat") << QByteArray(R"({"calories":"310","fat_g":9.25,"source":"site","confidence":"high"})")
                                                 << "310 kcal · 9.3 g fat" << "from the source page";
        QTest::newRow("calories cut") << QByteArray(R"({"calories":540.9,"source":"llm","confidence":"medium"})")
                                      << "≈ 540 kcal" << "model estimate (medium confidence)";
        // Unreadable calories become 0, and a protein value of 0 is still shown because the key is
        // present.
        QTest::newRow("calories unreadable") << QByteArray(R"({"calories":"lots","protein_g":0})")
                                             << "≈ 0 kcal · 0 g protein" << "model estimate";
        // Any source other than "site" is an estimate, and an empty confidence adds nothing.
        QTest::newRow("other source is an estimate") << QByteArray(R"({"calories":100,"source":"usda","confidence":""})")
                                                     << "≈ 100 kcal" << "model estimate";
    }
    void nutrition()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, label);
        QFETCH(QString, sourceLabel);
        const Nutrition n = Nutrition::fromJson(obj(json));
        QCOMPARE(n.label(), label);
        QCOMPARE(n.sourceLabel(), sourceLabel);
    }

    // toJson writes a fixed set of writable keys: fields such as id, tags, collections, rating,
    // course, nutrition and cooked_count are dropped. Writable keys that were never set are still
    // written, as null.
    void recipeWritesOnlyItsWritablePart()
    {
        const Recipe r = Recipe::fromJson(obj(R"({
            "id": 9, "title": "Soup", "source_url": "https:\/\/a.example\/soup", "servings": 2.5, "prep_min": 10,
            "ingredients": [{"raw": "1 leek"}], "steps": [{"text": "Chop."}], "extra": {"author": "Mo"},
            "is_favorite": 1, "tags": ["soup"], "collections": [{"id": 1, "name": "B"}], "course": "main",
            "course_set": true, "nutrition": {"calories": 1}, "rating": 4, "cooked_count": 3})"));
        const QJsonObject out = r.toJson();
        QStringList keys = out.keys();
        keys.sort();
        QCOMPARE(keys, QStringList({"cook_min", "description", "extra", "image_url", "ingredients", "is_favorite", "notes",
                                    "prep_min", "servings", "source_host", "source_url", "steps", "title", "total_min",
                                    "yield_text"}));
        QVERIFY(out.value("cook_min").isNull());
        QVERIFY(out.value("description").isNull());
        QCOMPARE(out.value("servings").toDouble(), 2.5);
        // is_favorite read from the number 1 is written back as the boolean true.
        QCOMPARE(out.value("is_favorite"), QJsonValue(true));
        // Each written ingredient carries all seven keys, with item already filled in from raw and
        // an unknown qty as null.
        const QJsonObject ingredient = out.value("ingredients").toArray().at(0).toObject();
        QStringList ingredientKeys = ingredient.keys();
        ingredientKeys.sort();
        QCOMPARE(ingredientKeys, QStringList({"item", "note", "qty", "qty_high", "raw", "section", "unit"}));
        QCOMPARE(ingredient.value("item").toString(), QStringLiteral("1 leek"));
        QVERIFY(ingredient.value("qty").isNull());
        QCOMPARE(out.value("steps").toArray().at(0).toObject(),
                 QJsonObject({{"text", "Chop."}, {"section", QJsonValue::Null}}));

        // Reading back what was written keeps the writable part.
        QCOMPARE(Recipe::fromJson(out).toJson(), out);
    }

    // A yield text that is a number, trimmed or given as a JSON number, gets " servings" added,
    // while words are kept as they are. A blank or missing yield text falls back to servings, and
    // nothing at all gives an empty label.
    void yieldLabel_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("label");
        QTest::newRow("number text") << QByteArray(R"({"yield_text":"6","servings":2})") << "6 servings";
        QTest::newRow("decimal text") << QByteArray(R"({"yield_text":" 2.5 "})") << "2.5 servings";
        QTest::newRow("words") << QByteArray(R"({"yield_text":"1 loaf","servings":10})") << "1 loaf";
        QTest::newRow("number as JSON number") << QByteArray(R"({"yield_text":6})") << "6 servings";
        QTest::newRow("blank uses servings") << QByteArray(R"({"yield_text":"  ","servings":4.0})") << "4 servings";
        QTest::newRow("fractional servings") << QByteArray(R"({"servings":2.5})") << "2.5 servings";
        QTest::newRow("nothing") << QByteArray(R"({})") << "";
        // Whole servings print in full digits with no exponent, even for 1e20.
        QTest::newRow("huge whole servings") << QByteArray(R"({"servings":1e20})") << "100000000000000000000 servings";
    }
    void yieldLabel()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, label);
        QCOMPARE(Recipe::fromJson(obj(json)).yieldLabel(), label);
    }

    // The author comes from extra's "author" text. An empty author or a non-object extra gives
    // none.
    void author()
    {
        QCOMPARE(Recipe::fromJson(obj(R"({"extra":{"author":"Mo"}})")).author(), std::optional<QString>(QStringLiteral("Mo")));
        QVERIFY(!Recipe::fromJson(obj(R"({"extra":{"author":""}})")).author());
        QVERIFY(!Recipe::fromJson(obj(R"({"extra":"by Mo"})")).author());
    }

    void minutesLabel_data()
    {
        // A data column cannot hold an optional, so -1000 stands for none and is mapped back in
        // the test slot.
        QTest::addColumn<qint64>("minutes"); // -1000 for none
        QTest::addColumn<QString>("label");
        QTest::newRow("none") << qint64(-1000) << "";
        QTest::newRow("zero") << qint64(0) << "";
        // Zero and negative minutes give an empty label, like none.
        QTest::newRow("negative") << qint64(-5) << "";
        QTest::newRow("one") << qint64(1) << "1 min";
        QTest::newRow("45") << qint64(45) << "45 min";
        QTest::newRow("59") << qint64(59) << "59 min";
        QTest::newRow("60") << qint64(60) << "1 hr";
        // 95 minutes is 60 + 35, so it shows as "1 hr 35 min". An exact hour such as 180 omits the
        // minute part.
        QTest::newRow("95") << qint64(95) << "1 hr 35 min";
        QTest::newRow("180") << qint64(180) << "3 hr";
        QTest::newRow("121") << qint64(121) << "2 hr 1 min";
    }
    void minutesLabel()
    {
        QFETCH(qint64, minutes);
        QFETCH(QString, label);
        // The :: prefix reaches the free function, which the slot of the same name would otherwise
        // hide inside the class.
        QCOMPARE(::minutesLabel(minutes == -1000 ? std::nullopt : std::optional<qint64>(minutes)), label);
    }

    void courses()
    {
        QStringList keys, labels;
        // courseLabels yields key and label pairs in a fixed order, which this loop checks as two
        // parallel lists.
        for (const auto &[k, l] : courseLabels()) {
            keys << k;
            labels << l;
        }
        QCOMPARE(keys, QStringList({"main", "side", "breakfast", "dessert", "snack", "drink", "sauce", "bread"}));
        QCOMPARE(labels, QStringList({"Main", "Side", "Breakfast", "Dessert", "Snack / appetizer", "Drink",
                                      "Sauce / condiment", "Bread"}));
        QCOMPARE(courseLabel(QStringLiteral("sauce")), QStringLiteral("Sauce / condiment"));
        // Key matching is exact and case-sensitive: an unknown key, "Dessert" in capitals, an
        // empty text or none all fall back to "Main".
        QCOMPARE(courseLabel(QStringLiteral("dinner")), QStringLiteral("Main"));
        QCOMPARE(courseLabel(QStringLiteral("Dessert")), QStringLiteral("Main"));
        QCOMPARE(courseLabel(QString()), QStringLiteral("Main"));
        QCOMPARE(courseLabel(std::nullopt), QStringLiteral("Main"));
    }

    void ratingText_data()
    {
        QTest::addColumn<double>("rating");
        QTest::addColumn<QString>("text");
        // Whole ratings print without decimals and others with one decimal, e.g. 3.67 gives 3.7
        // and 3.62 gives 3.6.
        QTest::newRow("whole") << 4.0 << "4";
        QTest::newRow("half") << 4.5 << "4.5";
        QTest::newRow("two decimals") << 3.67 << "3.7";
        QTest::newRow("rounds down") << 3.62 << "3.6";
        QTest::newRow("zero") << 0.0 << "0";
        // 4.96 is not whole, so it keeps one decimal after rounding and prints "5.0" rather than
        // "5".
        QTest::newRow("near whole keeps a decimal") << 4.96 << "5.0";
    }
    void ratingText()
    {
        QFETCH(double, rating);
        QFETCH(QString, text);
        QCOMPARE(::ratingText(rating), text);
    }

    void agoLabel_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("label");
        // Today is 2024-03-11 in Auckland (UTC+13 on that day).
        QTest::newRow("empty") << "" << "";
        // Text that is not a valid date, including an impossible day, is returned unchanged, and
        // empty input gives empty output.
        QTest::newRow("not a date") << "last week" << "last week";
        QTest::newRow("impossible date") << "2024-02-30" << "2024-02-30";
        QTest::newRow("today") << "2024-03-11" << "today";
        // A date after today still reads as "today", never as a negative age.
        QTest::newRow("future") << "2024-04-01" << "today";
        QTest::newRow("yesterday") << "2024-03-10" << "yesterday";
        QTest::newRow("2 days") << "2024-03-09" << "2 d ago";
        QTest::newRow("13 days") << "2024-02-27" << "13 d ago";
        // Day counts switch units at fixed bounds: below 14 days they show as days, then whole
        // weeks (59 days / 7 = 8 wk). From 60 days they show as 30-day months (364 / 30 = 12 mo),
        // and from 365 days as whole years (800 / 365 = 2 yr).
        QTest::newRow("14 days") << "2024-02-26" << "2 wk ago";
        QTest::newRow("59 days") << "2024-01-12" << "8 wk ago";
        QTest::newRow("60 days") << "2024-01-11" << "2 mo ago";
        QTest::newRow("364 days") << "2023-03-13" << "12 mo ago";
        QTest::newRow("365 days") << "2023-03-12" << "1 yr ago";
        QTest::newRow("800 days") << "2022-01-01" << "2 yr ago";
        // A zoneless time is taken as local, so only its date part counts.
        QTest::newRow("local time of day dropped") << "2024-03-10T23:59:00" << "yesterday";
        QTest::newRow("space instead of T") << "2024-03-09 08:00:00" << "2 d ago";
        // 20:00 UTC on the 9th is 09:00 on the 10th in Auckland.
        QTest::newRow("UTC moved to local date") << "2024-03-09T20:00:00Z" << "yesterday";
        // An explicit +00:00 offset with milliseconds is treated like the Z form and moved into
        // local time before taking the date.
        QTest::newRow("with offset and millis") << "2024-03-09T20:00:00.250+00:00" << "yesterday";
    }
    void agoLabel()
    {
        QFETCH(QString, date);
        QFETCH(QString, label);
        // Today is passed in, so the rows hold on any day the suite runs.
        QCOMPARE(::agoLabel(date, QDate(2024, 3, 11)), label);
    }

    void activityEventReads()
    {
        // The fractional id 4.7 is cut to 4, the ref_id text "12" is read as a number, and the
        // empty detail reads as none.
        const ActivityEvent e = ActivityEvent::fromJson(obj(
            R"({"id":4.7,"kind":"plan_add","ref_id":"12","title":"Soup","detail":"","actor":{"id":2,"name":"Milo"},"created_at":"2024-03-09 20:00:00"})"));
        QCOMPARE(e.id, 4);
        QCOMPARE(e.refId, std::optional<qint64>(12));
        QVERIFY(!e.detail);
        QCOMPARE(e.actorName, QStringLiteral("Milo"));
        QCOMPARE(e.verb(), QStringLiteral("planned"));
        QCOMPARE(e.icon(), QStringLiteral("📅"));
        // No zone letter: the time is UTC.
        QCOMPARE(e.when(QDateTime()), QDateTime(QDate(2024, 3, 9), QTime(20, 0), Qt::UTC));
        // In the zone set by initTestCase that UTC instant already falls on the next local day.
        QCOMPARE(e.when(QDateTime()).date(), QDate(2024, 3, 10));

        // An actor given as plain text, not an object, yields an empty name. An unknown kind gives
        // the bullet icon and an empty verb.
        const ActivityEvent bare = ActivityEvent::fromJson(obj(R"({"actor":"Milo","ref_id":null})"));
        QCOMPARE(bare.actorName, QString());
        QVERIFY(!bare.refId);
        QCOMPARE(bare.id, 0);
        QCOMPARE(bare.icon(), QStringLiteral("•"));
        QCOMPARE(bare.verb(), QString());

        // Non-object events are skipped, a missing now stays empty, and an events object instead
        // of a list throws.
        const ActivityFeed feed = ActivityFeed::fromJson(obj(R"({"events":[{"kind":"cooked"},7,"x"]})"));
        QCOMPARE(feed.events.size(), 1);
        QCOMPARE(feed.events[0].verb(), QStringLiteral("made"));
        QCOMPARE(feed.now, QString());
        QVERIFY_THROWS_EXCEPTION(json::JsonShapeError, ActivityFeed::fromJson(obj(R"({"events":{}})")));
    }

    void activityAgo_data()
    {
        QTest::addColumn<qint64>("secondsBefore");
        QTest::addColumn<QString>("ago");
        // Under 60 seconds, or any time in the future, reads as "just now". Longer spans are
        // floored to whole minutes, hours or days, so 3599 s gives 59 min and 86399 s gives 23 h.
        QTest::newRow("59 s") << qint64(59) << "just now";
        QTest::newRow("in the future") << qint64(-500) << "just now";
        QTest::newRow("60 s") << qint64(60) << "1 min ago";
        QTest::newRow("59 min 59 s") << qint64(3599) << "59 min ago";
        QTest::newRow("1 h") << qint64(3600) << "1 h ago";
        QTest::newRow("23 h 59 min") << qint64(86399) << "23 h ago";
        QTest::newRow("1 d") << qint64(86400) << "1 d ago";
        QTest::newRow("29 d 23 h") << qint64(29 * 86400 + 82800) << "29 d ago";
        // From 30 days, ages count in whole 30-day months: 45 days gives 1 mo and 60 days gives 2
        // mo.
        QTest::newRow("30 d") << qint64(30 * 86400) << "1 mo ago";
        QTest::newRow("45 d") << qint64(45 * 86400) << "1 mo ago";
        QTest::newRow("60 d") << qint64(60 * 86400) << "2 mo ago";
    }
    void activityAgo()
    {
        QFETCH(qint64, secondsBefore);
        QFETCH(QString, ago);
        const QDateTime now(QDate(2024, 3, 11), QTime(9, 30, 15), Qt::LocalTime);
        // The stamp is built in UTC and written without a zone, because a zoneless activity stamp
        // is read as UTC.
        const QDateTime then = now.toUTC().addSecs(-secondsBefore);
        QJsonObject o{{"created_at", then.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
        QCOMPARE(ActivityEvent::fromJson(o).ago(now), ago);
        // The ISO form with its zone letter reads the same.
        o["created_at"] = then.toString(Qt::ISODate);
        QCOMPARE(ActivityEvent::fromJson(o).ago(now), ago);
    }

    void activityWhenUnreadableIsNow()
    {
        const QDateTime now(QDate(2024, 3, 11), QTime(9, 30), Qt::LocalTime);
        // An empty stamp, words, or an offset other than UTC all fall back to now, so the age
        // reads "just now".
        for (const char *stamp : {"", "yesterday", "2024-03-09T20:00:00+02:00"}) {
            const ActivityEvent e = ActivityEvent::fromJson(QJsonObject{{"created_at", stamp}});
            QCOMPARE(e.when(now), now);
            QCOMPARE(e.ago(now), QStringLiteral("just now"));
        }
    }

    void hubStripReads()
    {
        const HubStrip s = HubStrip::fromJson(obj(
            R"({"items":[{"id":"8","title":"Dal","handle":"saucewizard","downloads":2.9,"mine":1,"image":"","hot":true,"rating":4.5},
                         null,"x",{}],"feed_new":3.8})"));
        QCOMPARE(s.items.size(), 2);
        const HubEntry &e = s.items[0];
        QCOMPARE(e.id, 8);
        QCOMPARE(e.title, QStringLiteral("Dal"));
        QCOMPARE(e.handle, QStringLiteral("saucewizard"));
        // Downloads of 2.9 are cut to 2, mine given as 1 is not true, and an empty image text
        // reads as none.
        QCOMPARE(e.downloads, 2);
        QVERIFY(!e.mine);
        QVERIFY(!e.image);
        QVERIFY(e.hot);
        QCOMPARE(s.items[1], HubEntry{});
        // feed_new of 3.8 is cut to 3, and a missing feed_new gives 0.
        QCOMPARE(s.feedNew, 3);
        QCOMPARE(HubStrip::fromJson({}).feedNew, 0);
        QVERIFY_THROWS_EXCEPTION(json::JsonShapeError, HubStrip::fromJson(obj(R"({"items":"none"})")));
    }

    // Random JSON of every shape, keyed by the real keys, never crashes a reader: the only
    // failure allowed is the shape error of a list key.
    void readersSurviveRandomJson()
    {
        // A fixed seed makes every run generate the same objects, so any failure can be
        // reproduced.
        QRandomGenerator rng(20240611);
        Fuzzer f{rng};
        int fullReads = 0;
        const int rounds = 6000;
        for (int round = 0; round < rounds; ++round) {
            const QJsonObject o = f.object(0);
            // The compact input text is kept for the failure messages, since the object itself is
            // not printed.
            const QByteArray shown = QJsonDocument(o).toJson(QJsonDocument::Compact);
            try {
                const Recipe r = Recipe::fromJson(o);
                // Counted only when the read passed the list-shape checks, for the coverage check
                // at the end.
                ++fullReads;
                // The derived texts read every field too.
                r.yieldLabel();
                r.author();
                courseLabel(r.course);
                ::minutesLabel(r.prepMin);
                ::minutesLabel(r.totalMin);
                if (r.nutrition) {
                    r.nutrition->label();
                    r.nutrition->sourceLabel();
                }
                if (r.rating)
                    ::ratingText(*r.rating);
                if (r.lastCooked)
                    ::agoLabel(*r.lastCooked, QDate(2024, 3, 11));
                // What is written reads back the same.
                const QJsonObject written = r.toJson();
                // The round trip must hold for any random input, not only the hand-written
                // fixtures.
                QVERIFY2(Recipe::fromJson(written).toJson() == written, shown.constData());
            } catch (const json::JsonShapeError &) {
            } catch (const std::exception &e) {
                // Any other exception type is reported with the input that caused it.
                QFAIL(qPrintable(QStringLiteral("%1 on %2").arg(QString::fromUtf8(e.what()), QString::fromUtf8(shown))));
            }
            // The readers without list keys never throw at all.
            Ingredient::fromJson(o);
            RecipeStep::fromJson(o);
            Nutrition::fromJson(o).label();
            TagCount::fromJson(o);
            Collection::fromJson(o);
            RecipeVersion::fromJson(o);
            HubEntry::fromJson(o);
            const ActivityEvent e = ActivityEvent::fromJson(o);
            e.ago(QDateTime(QDate(2024, 3, 11), QTime(9, 0)));
            e.icon();
            // ActivityFeed and HubStrip read list keys (events, items), so their shape error is
            // the one tolerated failure.
            try {
                ActivityFeed::fromJson(o);
                HubStrip::fromJson(o);
            } catch (const json::JsonShapeError &) {
            }
        }
        // The generator must reach the success paths, not only the shape errors.
        QVERIFY2(fullReads > rounds / 10, qPrintable(QString::number(fullReads)));
    }

private:
    // Builds random nested JSON whose keys come from the names the readers look up, plus one
    // unknown key, so most generated values land in fields that are really read.
    struct Fuzzer
    {
        QRandomGenerator &rng;
        const QStringList keys{
            "id", "title", "source_url", "source_host", "image_url", "description", "yield_text", "servings",
            "prep_min", "cook_min", "total_min", "ingredients", "steps", "extra", "notes", "is_favorite", "tags",
            "ingredient_count", "collections", "pantry_coverage", "cooked_count", "hub_shared", "rating",
            "last_cooked", "course", "course_set", "nutrition", "raw", "item", "qty", "qty_high", "unit", "note",
            "section", "text", "calories", "protein_g", "carbs_g", "fat_g", "source", "confidence", "name", "count",
            "cover_url", "label", "created_at", "step_count", "author", "kind", "ref_id", "detail", "actor",
            "events", "now", "items", "feed_new", "handle", "downloads", "mine", "image", "hot", "unknown"};

        // Returns a uniform integer in [0, n); n must be positive.
        int below(int n) { return int(rng.bounded(n)); }

        QJsonValue scalar()
        {
            // The texts cover numeric-looking and overflowing numbers, non-finite and hex words,
            // valid and impossible timestamps, non-ASCII text and a 300-digit number.
            static const QStringList texts{"", " ", "12", "12.5", "-3", "1e400", "inf", "nan", "0x1F", "four",
                                           "2024-03-09", "2024-03-09 20:00:00", "2024-13-45T99:00:00Z", "site",
                                           "main", "Z", "1", "true", "🥘 ünïcode", QString(300, QLatin1Char('9'))};
            // The numbers include negative zero, halves for rounding, values just beyond 2^53
            // (about 9.007e15), values far outside the integer range and the smallest subnormal
            // double.
            static const QList<double> numbers{0.0, -0.0, 1.0, -1.0, 0.5, 2.5, -2.5, 12.6, 1e15, 9.1e15, -9.1e15,
                                               1e300, -1e300, 4.9e-324, 86400.0, 4.96};
            switch (below(6)) {
            case 0: return QJsonValue::Null;
            case 1: return rng.bounded(2) == 1;
            case 2: return numbers.at(below(numbers.size()));
            // Shifting a random 64-bit value right by 0 to 63 bits spreads integers over every
            // magnitude before the random sign. Above 2^53 the conversion to double loses low
            // bits.
            case 3: return double(qint64(rng.generate64() >> below(64)) * (below(2) ? 1 : -1));
            // Uniform real in [-100, 100), mostly with fractional parts.
            case 4: return rng.generateDouble() * 200 - 100;
            default: return texts.at(below(texts.size()));
            }
        }
        QJsonArray array(int depth)
        {
            QJsonArray a;
            // Arrays have 0 to 4 elements.
            const int n = below(5);
            for (int i = 0; i < n; ++i)
                a.append(value(depth + 1));
            return a;
        }
        QJsonObject object(int depth)
        {
            QJsonObject o;
            // Top-level objects get up to 13 insertions and nested ones up to 5. A repeated key
            // overwrites, so objects may end up with fewer keys.
            const int n = below(depth == 0 ? 14 : 6);
            for (int i = 0; i < n; ++i)
                o.insert(keys.at(below(keys.size())), value(depth + 1));
            return o;
        }
        QJsonValue value(int depth)
        {
            // Past depth 3 only scalars are made, which bounds recursion and object size.
            if (depth > 3)
                return scalar();
            switch (below(6)) {
            case 0: return array(depth);
            case 1: return object(depth);
            // Lists of objects reach the element readers.
            case 2: {
                QJsonArray a;
                for (int i = below(4); i > 0; --i)
                    a.append(below(4) ? QJsonValue(object(depth + 1)) : scalar());
                return a;
            }
            default: return scalar();
            }
        }
    };
};

// QTEST_GUILESS_MAIN runs the suite under a QCoreApplication. The moc include follows because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(RecipeModelsTest)
#include "tst_recipe_models.moc"
