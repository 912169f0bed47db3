/*
 * Calls for the grocery list, its costing, aisle order, shopping links, sales, the pantry and the
 * use-it-up suggestions. Every call goes through ApiClient::call. All three ways of adding to the
 * list share one helper that posts to "grocery". Uploads of photos and receipts are built as
 * multipart forms with a MIME type guessed per file. List answers and costings are mostly parsed
 * inside readAnswer, so a wrongly shaped list becomes the usual failed call. Slow server work gets
 * longer receive time-outs per call.
 */
#include "grocery_api.h"

#include "answer_read.h"
#include "models/json_read.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QMimeDatabase>

using namespace std::chrono_literals;

namespace api {

namespace {

const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");
const QString kPatch = QStringLiteral("PATCH");
const QString kDelete = QStringLiteral("DELETE");

// All three add variants funnel here. The timeout stays unset except for plan additions.
QCoro::Task<GroceryAddResult> add(std::shared_ptr<ApiClient> client, QJsonObject body, bool confirm,
                                  std::optional<std::chrono::milliseconds> timeout = std::nullopt)
{
    // confirm is sent only when true; false leaves the key out of the body entirely.
    if (confirm)
        body.insert(QStringLiteral("confirm"), true);
    const QString route = QStringLiteral("grocery");
    const QJsonObject o = co_await client->call(kPost, route, body, {}, {}, timeout);
    co_return detail::readAnswer(route, [&] { return GroceryAddResult::fromJson(o); });
}

QString lineRoute(qint64 id) { return QStringLiteral("grocery/") + QString::number(id); }
QString pantryRoute(qint64 id) { return QStringLiteral("pantry/") + QString::number(id); }

// The get and set calls both answer with the aisle order under "aisles", read through
// json::orderedPairs.
Sections aislesOf(const QJsonObject &o) { return json::orderedPairs(o, QStringLiteral("aisles")); }

} // namespace

QString SaleSuggestion::line() const
{
    // Example: term "eggs", promo 2.5, regular 3.99 and no saving gives "eggs — $2.50 (was
    // $3.99)". Prices always show two decimals.
    QString s = term + QStringLiteral(" — $") + QString::number(promo, 'f', 2);
    if (regular) {
        s += QStringLiteral(" (was $") + QString::number(*regular, 'f', 2);
        // The saving appears only inside the parentheses, so a sale without a regular price shows
        // no saving even when save_pct was sent.
        if (savePct)
            s += QStringLiteral(", save ") + json::asText(QJsonValue(*savePct)) + QLatin1Char('%');
        s += QLatin1Char(')');
    }
    return s;
}

QCoro::Task<GroceryList> grocery(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("grocery");
    const QJsonObject o = co_await client->call(kGet, route);
    co_return GroceryList::fromJson(o);
}

QCoro::Task<GroceryAddResult> groceryAddPlan(std::shared_ptr<ApiClient> client, QString from, QString to, bool confirm)
{
    QJsonObject body{{QStringLiteral("plan_from"), from}, {QStringLiteral("plan_to"), to}};
    // Adding a whole plan range may take up to 120 s.
    co_return co_await add(std::move(client), body, confirm, std::chrono::milliseconds(120s));
}

QCoro::Task<GroceryAddResult> groceryAddRecipe(std::shared_ptr<ApiClient> client, qint64 recipeId, bool confirm,
                                               double factor)
{
    // The factor travels with the recipe id, e.g. 2.0 for a doubled recipe.
    QJsonObject body{{QStringLiteral("recipe_id"), recipeId}, {QStringLiteral("factor"), factor}};
    co_return co_await add(std::move(client), body, confirm);
}

QCoro::Task<GroceryAddResult> groceryAddText(std::shared_ptr<ApiClient> client, QString text, bool confirm)
{
    QJsonObject body{{QStringLiteral("text"), text}};
    co_return co_await add(std::move(client), body, confirm);
}

QCoro::Task<GroceryItem> groceryUpdate(std::shared_ptr<ApiClient> client, qint64 id, QJsonObject changes)
{
    const QString route = lineRoute(id);
    const QJsonObject o = co_await client->call(kPatch, route, changes);
    // Outside readAnswer, requiredObject still fails through failRead when "item" is missing or
    // not an object.
    const QJsonObject item = detail::requiredObject(route, o, QStringLiteral("item"));
    co_return GroceryItem::fromJson(item);
}

QCoro::Task<void> groceryDelete(std::shared_ptr<ApiClient> client, qint64 id)
{
    const QString route = lineRoute(id);
    co_await client->call(kDelete, route);
}

QCoro::Task<qint64> groceryClear(std::shared_ptr<ApiClient> client, bool all)
{
    const QJsonObject body{{QStringLiteral("all"), all}};
    const QString route = QStringLiteral("grocery/clear");
    const QJsonObject o = co_await client->call(kPost, route, body);
    // When integerCut yields nothing for "removed", the count is 0.
    co_return json::integerCut(o.value(QStringLiteral("removed"))).value_or(0);
}

QCoro::Task<QString> groceryText(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("grocery/text");
    const QJsonObject o = co_await client->call(kGet, route);
    co_return json::text(o.value(QStringLiteral("text")));
}

QCoro::Task<QString> groceryStamp(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("grocery/stamp");
    const QJsonObject o = co_await client->call(kGet, route);
    co_return json::text(o.value(QStringLiteral("stamp")));
}

QCoro::Task<GroceryCost> groceryCost(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("grocery/cost");
    // A full costing may take up to 180 s; the cached variant below uses the default time-out.
    const QJsonObject o = co_await client->call(kGet, route, {}, {}, {}, std::chrono::milliseconds(180s));
    co_return detail::readAnswer(route, [&] { return GroceryCost::fromJson(o); });
}

QCoro::Task<CachedCost> groceryCostCached(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("grocery/cost");
    // cached=1 on the same route asks for what the server already holds.
    const QVariantMap query{{QStringLiteral("cached"), 1}};
    const QJsonObject o = co_await client->call(kGet, route, {}, query);
    CachedCost c;
    c.ready = json::flag(o.value(QStringLiteral("ready")));
    const QJsonValue cost = o.value(QStringLiteral("cost"));
    // cost is parsed only when it is an object. Otherwise c.cost keeps its default and only the
    // ready flag carries news.
    if (cost.isObject())
        c.cost = detail::readAnswer(route, [&] { return GroceryCost::fromJson(cost.toObject()); });
    co_return c;
}

QCoro::Task<Sections> groceryAisles(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("grocery/aisles");
    const QJsonObject o = co_await client->call(kGet, route);
    co_return aislesOf(o);
}

QCoro::Task<Sections> groceryAislesSet(std::shared_ptr<ApiClient> client, std::optional<QStringList> order)
{
    const QJsonObject body{{QStringLiteral("order"),
                            order ? QJsonValue(QJsonArray::fromStringList(*order)) : QJsonValue(QJsonValue::Null)}};
    const QString route = QStringLiteral("grocery/aisles");
    const QJsonObject o = co_await client->call(kPost, route, body);
    co_return aislesOf(o);
}

QCoro::Task<QJsonObject> shoppingProviders(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("shopping/providers");
    // The providers answer is passed back unparsed.
    co_return co_await client->call(kGet, route);
}

QCoro::Task<QString> instacartLink(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("grocery/instacart-link");
    const QJsonObject o = co_await client->call(kPost, route);
    co_return json::text(o.value(QStringLiteral("url")));
}

QCoro::Task<Sales> salesForYou(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("sales/for-you");
    const QJsonObject o = co_await client->call(kGet, route);
    Sales s;
    s.newToday = json::integerCut(o.value(QStringLiteral("new_today"))).value_or(0);
    s.sales = detail::readAnswer(route, [&] {
        QList<SaleSuggestion> out;
        for (const QJsonObject &x : json::objects(o.value(QStringLiteral("sales")))) {
            SaleSuggestion sale;
            sale.term = json::text(x.value(QStringLiteral("term")));
            sale.promo = json::real(x.value(QStringLiteral("promo"))).value_or(0);
            sale.regular = json::real(x.value(QStringLiteral("regular")));
            sale.savePct = json::real(x.value(QStringLiteral("save_pct")));
            out.append(sale);
        }
        return out;
    });
    co_return s;
}

QCoro::Task<PantryList> pantry(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("pantry");
    const QJsonObject o = co_await client->call(kGet, route);
    co_return PantryList::fromJson(o);
}

QCoro::Task<PantryList> pantryAdd(std::shared_ptr<ApiClient> client, QString text)
{
    const QJsonObject body{{QStringLiteral("text"), text}};
    const QString route = QStringLiteral("pantry");
    const QJsonObject o = co_await client->call(kPost, route, body);
    co_return PantryList::fromJson(o);
}

QCoro::Task<PantryList> pantryAddItems(std::shared_ptr<ApiClient> client, QList<QJsonObject> items)
{
    QJsonArray list;
    for (const QJsonObject &i : items)
        list.append(i);
    const QJsonObject body{{QStringLiteral("items"), list}};
    const QString route = QStringLiteral("pantry");
    const QJsonObject o = co_await client->call(kPost, route, body);
    co_return PantryList::fromJson(o);
}

QCoro::Task<PantryList> pantrySetQty(std::shared_ptr<ApiClient> client, qint64 id, double qty)
{
    const QJsonObject body{{QStringLiteral("qty"), qty}};
    const QString route = pantryRoute(id);
    const QJsonObject o = co_await client->call(kPatch, route, body);
    co_return PantryList::fromJson(o);
}

QCoro::Task<void> pantryDelete(std::shared_ptr<ApiClient> client, qint64 id)
{
    const QString route = pantryRoute(id);
    co_await client->call(kDelete, route);
}

QCoro::Task<qint64> pantryClear(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("pantry/clear");
    const QJsonObject o = co_await client->call(kPost, route);
    co_return json::integerCut(o.value(QStringLiteral("removed"))).value_or(0);
}

QCoro::Task<FromGrocery> pantryFromGrocery(std::shared_ptr<ApiClient> client)
{
    const QString route = QStringLiteral("pantry/from-grocery");
    // The empty object makes this a JSON body "{}" with a JSON content type, rather than the
    // bodiless POST framing.
    const QJsonObject o = co_await client->call(kPost, route, QJsonObject());
    FromGrocery f;
    f.moved = json::integerCut(o.value(QStringLiteral("moved"))).value_or(0);
    // A missing or non-object "list" hands an empty object to GroceryList::fromJson.
    f.list = GroceryList::fromJson(o.value(QStringLiteral("list")).toObject());
    co_return f;
}

QCoro::Task<QList<PantryDetected>> pantryDetect(std::shared_ptr<ApiClient> client, QByteArray bytes, QString name)
{
    MultipartForm form;
    // The MIME type is guessed from both the name and the bytes.
    const QString type = QMimeDatabase().mimeTypeForFileNameAndData(name, bytes).name();
    // QFileInfo::fileName drops any folders, so "/tmp/shelf.jpg" is sent as "shelf.jpg".
    form.files.append({QStringLiteral("image"), QFileInfo(name).fileName(), type, bytes});
    const QString route = QStringLiteral("pantry/photo");
    const QJsonObject o = co_await client->call(kPost, route, ApiBody(form), {}, {}, std::chrono::milliseconds(180s));
    co_return detail::readAnswer(route, [&] {
        QList<PantryDetected> out;
        for (const QJsonObject &d : json::objects(o.value(QStringLiteral("items"))))
            out.append(PantryDetected::fromJson(d));
        return out;
    });
}

ReceiptScan ReceiptScan::fromJson(const QJsonObject &o)
{
    ReceiptScan r;
    const QString store = json::text(o.value(QStringLiteral("store")));
    // A blank store name leaves r.store unset.
    if (!store.isEmpty())
        r.store = store;
    for (const QJsonObject &d : json::objects(o.value(QStringLiteral("items")))) {
        PantryDetected item = PantryDetected::fromJson(d);
        // Items the server was unsure of start unticked; all others start kept.
        item.keep = !item.unsure;
        r.items.append(item);
    }
    r.via = json::text(o.value(QStringLiteral("via")));
    // review_id is taken only when it is a JSON number; otherwise r.reviewId keeps its default.
    if (o.value(QStringLiteral("review_id")).isDouble())
        r.reviewId = qint64(o.value(QStringLiteral("review_id")).toDouble());
    // A missing count reads as 0, and a fractional one is truncated toward zero.
    r.unreadable = int(o.value(QStringLiteral("unreadable")).toDouble(0));
    return r;
}

QCoro::Task<ReceiptScan> pantryReceipt(std::shared_ptr<ApiClient> client, QList<ReceiptPicture> pictures,
                                       SendProgress onProgress, QString source)
{
    MultipartForm form;
    // The source field precedes the pictures, since text fields are framed before files.
    form.fields.append({QStringLiteral("source"), source});
    const QMimeDatabase types;
    for (const ReceiptPicture &p : pictures)
        form.files.append({QStringLiteral("images[]"), p.fileName, types.mimeTypeForFileNameAndData(p.fileName, p.bytes).name(),
                           p.bytes});
    const QString route = QStringLiteral("pantry/receipt");
    // Receipts may take up to 300 s. onProgress hears upload progress only while the total is
    // known.
    const QJsonObject o = co_await client->call(kPost, route, ApiBody(form), {}, onProgress, std::chrono::milliseconds(300s));
    co_return detail::readAnswer(route, [&] { return ReceiptScan::fromJson(o); });
}

QCoro::Task<void> pantryReceiptReview(std::shared_ptr<ApiClient> client, qint64 id, std::optional<QJsonObject> clientNote,
                                      std::optional<QJsonObject> outcome)
{
    QJsonObject body;
    // Each part is included only when given. With neither part, the body is "{}".
    if (clientNote)
        body.insert(QStringLiteral("client"), *clientNote);
    if (outcome)
        body.insert(QStringLiteral("outcome"), *outcome);
    const QString route = QStringLiteral("pantry/receipt/%1/review").arg(id);
    co_await client->call(kPost, route, ApiBody(body));
}

QCoro::Task<QList<UseItUpItem>> useItUp(std::shared_ptr<ApiClient> client, QString course, int maxMissing)
{
    // At most 30 suggestions are asked for.
    QVariantMap query{{QStringLiteral("max_missing"), maxMissing}, {QStringLiteral("limit"), 30}};
    // "any" means no course filter, so the course key is left out of the query.
    if (course != QLatin1String("any"))
        query.insert(QStringLiteral("course"), course);
    const QString route = QStringLiteral("recipes/use-it-up");
    const QJsonObject o = co_await client->call(kGet, route, {}, query);
    co_return detail::readAnswer(route, [&] {
        QList<UseItUpItem> out;
        for (const QJsonObject &i : json::objects(o.value(QStringLiteral("items"))))
            out.append(UseItUpItem::fromJson(i));
        return out;
    });
}

} // namespace api
