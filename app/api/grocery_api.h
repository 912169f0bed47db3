/*
 * Declares the asynchronous calls for the grocery list, the pantry and shopping. Each call is a
 * QCoro task that takes the shared ApiClient and yields either a parsed model or one of the small
 * result structs declared here. Callers co_await a task to get its value. The structs hold what an
 * answer carries beyond the shared models: sale prices, a cost with a readiness flag, a count with
 * a list, or what a picture scan found. Receipt uploads take a list of pictures and a progress
 * callback.
 */
#pragma once

#include "api_client.h"
#include "models/grocery.h"
#include "models/pantry.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

// The grocery list's, the pantry's and the list's shopping endpoints.
namespace api {

// One sale match. The promo price is always present; the regular price and the saving percentage
// are present only when known, and line() joins them into the single line shown in its example.
struct SaleSuggestion
{
    QString term;
    double promo = 0;
    std::optional<double> regular;
    std::optional<double> savePct;
    // "oat milk — $2.99 (was $3.49, save 14%)".
    QString line() const;
};

// The sale matches together with newToday, a count kept apart from the list itself.
struct Sales
{
    QList<SaleSuggestion> sales;
    qint64 newToday = 0;
};

// Pairs a readiness flag with an optional cost. Both start empty: ready is false and there is no
// cost.
struct CachedCost
{
    bool ready = false;
    std::optional<GroceryCost> cost;
};

// The answer of pantryFromGrocery: a count that defaults to 0, together with the grocery list
// returned with it.
struct FromGrocery
{
    qint64 moved = 0;
    GroceryList list;
};

QCoro::Task<GroceryList> grocery(std::shared_ptr<ApiClient> client);
QCoro::Task<GroceryAddResult> groceryAddPlan(std::shared_ptr<ApiClient> client, QString from, QString to, bool confirm);
QCoro::Task<GroceryAddResult> groceryAddRecipe(std::shared_ptr<ApiClient> client, qint64 recipeId, bool confirm,
                                               double factor);
QCoro::Task<GroceryAddResult> groceryAddText(std::shared_ptr<ApiClient> client, QString text, bool confirm);
// `changes` holds one of checked, text or category.
QCoro::Task<GroceryItem> groceryUpdate(std::shared_ptr<ApiClient> client, qint64 id, QJsonObject changes);
QCoro::Task<void> groceryDelete(std::shared_ptr<ApiClient> client, qint64 id);
QCoro::Task<qint64> groceryClear(std::shared_ptr<ApiClient> client, bool all);
QCoro::Task<QString> groceryText(std::shared_ptr<ApiClient> client);
QCoro::Task<QString> groceryStamp(std::shared_ptr<ApiClient> client);
QCoro::Task<GroceryCost> groceryCost(std::shared_ptr<ApiClient> client);
// Unlike groceryCost, this yields a CachedCost, whose ready flag lets the caller handle an answer
// that carries no cost.
QCoro::Task<CachedCost> groceryCostCached(std::shared_ptr<ApiClient> client);
QCoro::Task<Sections> groceryAisles(std::shared_ptr<ApiClient> client);
// No order goes back to the server's own.
QCoro::Task<Sections> groceryAislesSet(std::shared_ptr<ApiClient> client, std::optional<QStringList> order);
QCoro::Task<QJsonObject> shoppingProviders(std::shared_ptr<ApiClient> client);
QCoro::Task<QString> instacartLink(std::shared_ptr<ApiClient> client);
QCoro::Task<Sales> salesForYou(std::shared_ptr<ApiClient> client);

QCoro::Task<PantryList> pantry(std::shared_ptr<ApiClient> client);
QCoro::Task<PantryList> pantryAdd(std::shared_ptr<ApiClient> client, QString text);
QCoro::Task<PantryList> pantryAddItems(std::shared_ptr<ApiClient> client, QList<QJsonObject> items);
QCoro::Task<PantryList> pantrySetQty(std::shared_ptr<ApiClient> client, qint64 id, double qty);
QCoro::Task<void> pantryDelete(std::shared_ptr<ApiClient> client, qint64 id);
QCoro::Task<qint64> pantryClear(std::shared_ptr<ApiClient> client);
QCoro::Task<FromGrocery> pantryFromGrocery(std::shared_ptr<ApiClient> client);
// Takes the raw image bytes together with a file name.
QCoro::Task<QList<PantryDetected>> pantryDetect(std::shared_ptr<ApiClient> client, QByteArray bytes, QString name);
// The server's reading of receipt or order pictures.
struct ReceiptScan
{
    // Optional, because a scan may name no store.
    std::optional<QString> store;
    QList<PantryDetected> items; // each kept at first unless unsure
    QString via;
    std::optional<qint64> reviewId;
    int unreadable = 0;
    // Builds the scan from the answer object.
    static ReceiptScan fromJson(const QJsonObject &o);
};
// One picture for pantryReceipt: its file name and its raw bytes.
struct ReceiptPicture
{
    QString fileName;
    QByteArray bytes;
};
// Sends every picture in one call and reports through onProgress. source is passed along as text.
QCoro::Task<ReceiptScan> pantryReceipt(std::shared_ptr<ApiClient> client, QList<ReceiptPicture> pictures,
                                       SendProgress onProgress, QString source);
// The note and the outcome are both optional, so either one may be left out.
QCoro::Task<void> pantryReceiptReview(std::shared_ptr<ApiClient> client, qint64 id, std::optional<QJsonObject> clientNote,
                                      std::optional<QJsonObject> outcome);
// A course of "any" sends none.
QCoro::Task<QList<UseItUpItem>> useItUp(std::shared_ptr<ApiClient> client, QString course, int maxMissing);

} // namespace api
