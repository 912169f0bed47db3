// Lines read off till receipts and order screenshots, turned into the things bought.
#include <gtest/gtest.h>

#include <cstdio>

#include "heuristics/receipt_lines.h"

using kw::heuristics::ReadLine;
using kw::heuristics::readReceipt;
using kw::heuristics::readReceiptText;
using kw::heuristics::ReceiptItem;
using kw::heuristics::ReceiptReading;

namespace {

// Formats a price with exactly two decimals, so 2.5 prints as "2.50" and the expected strings
// compare as text rather than as floating values.
std::string money(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// "name x2 [size] by lb 3.49 ?" for each item, in order.
std::string describe(const std::vector<ReceiptItem>& items) {
    // Items are joined by "; " in reading order, so an empty list gives "" and the empty-result
    // cases can compare against that.
    std::string out;
    for (const auto& t : items) {
        if (!out.empty()) out += "; ";
        out += t.name;
        // The count appears only when it differs from 1. The int() cast prints it as a whole
        // number, so three packs show as " x3".
        if (t.qty != 1) out += " x" + std::to_string(int(t.qty));
        if (t.size) out += " [" + *t.size + "]";
        if (t.unit) out += " by " + *t.unit;
        // A missing price is printed as " no price", so an item read without a price can never
        // match an expected string that has a figure in its place.
        out += t.price ? " " + money(*t.price) : " no price";
        if (t.unsure) out += " ?";
    }
    return out;
}

// Lets tests pass a whole reading straight in. Only the items are described; the store and the
// unreadable count are checked on their own.
std::string describe(const ReceiptReading& r) { return describe(r.items); }

// ---- Whole receipts -------------------------------------------------------------------------

const std::vector<std::string> kFredMeyer = {
    "FRED MEYER",
    "Hillsboro OR 97124",
    "(503) 555-0142",
    "KRO 2% MILK GAL 3.49 F",
    "SC KROGER SAVINGS 1.00-",
    "2 @ 1.99",
    "SIMPLE TRUTH ORG SPINACH 3.98 F",
    "2.13 lb @ 1.99 /lb",
    "WT BANANAS 4.24 F",
    "BNLS SKNLS CHKN BRST 8.47 F",
    "SC KROGER SAVINGS 2.00-",
    "BOTTLE DEPOSIT 0.10",
    "**** BALANCE 17.18",
    "TAX 0.00",
    "VISA 17.18",
    "CHANGE 0.00",
    "TOTAL SAVINGS 3.00",
    "FUEL POINTS THIS TRIP 17",
    "THANK YOU FOR SHOPPING",
    "01/15/24 10:32am 0123 45 678",
};

// The voided tomato line and its negative repeat after the marker cancel each other, and the
// weight line under the bananas gives them a size rather than a price. Four goods remain.
const std::vector<std::string> kWalmart = {
    "Walmart",
    "Save money. Live better.",
    "(503) 555-0199",
    "ST# 05432 OP# 009045 TE# 45 TR# 07521",
    "GV PNT BUTTER 007874237003 F 2.98 N",
    "BANANAS 000000004011 KF 1.24 N",
    "2.13 lb @ 1 lb /0.58",
    "GV LG EGGS 18CT 007874200080 F 3.72 N",
    "ROMA TOM 000000004087 KF 1.16 N",
    "** VOIDED ENTRY **",
    "ROMA TOM 000000004087 KF 1.16-N",
    "078742370934 HONEY NUT CHEERIOS 3.64 X",
    "SUBTOTAL 11.58",
    "TAX 1 7.000 % 0.25",
    "TOTAL 11.83",
    "DEBIT TEND 11.83",
    "CHANGE DUE 0.00",
    "ACCOUNT # **** **** **** 1234",
    "APPROVAL # 123456",
    "# ITEMS SOLD 4",
    "TC# 1234 5678 9012 3456 7890",
    "02/03/24 14:22:05",
};

// The minus line takes 0.25 off the bread above it (1.40 − 0.25 = 1.15). The bare "BANANAS LOOSE"
// name gets its weight and its 0.99 from the line below. The carrier bag and the points are not
// goods.
const std::vector<std::string> kTesco = {
    "TESCO",
    "Kensington Superstore",
    "VAT No: GB 220 4302 31",
    "TESCO SEMI SKIMMED MILK 4PT \u00a31.45",
    "BANANAS LOOSE",
    "0.452 kg @ \u00a32.20/kg \u00a30.99",
    "HOVIS WHOLEMEAL BREAD \u00a31.40",
    "Clubcard Price -\u00a30.25",
    "CARRIER BAG \u00a30.10",
    "TOTAL \u00a33.69",
    "CARD PAYMENT \u00a33.69",
    "Clubcard points 3",
};

// Name, price and count sit on separate lines. "Qty: 3" follows the bananas' name and "Qty 1"
// follows the eggs' price. The yogurt line's 3 × 1.25 gives 3.75. The store is named on the fourth
// line, below the time and headings.
const std::vector<std::string> kAppOrder = {
    "9:41",
    "Order details",
    "Delivered Jan 12",
    "Kroger",
    "Bananas",
    "Qty: 3",
    "$1.47",
    "Simple Truth Organic Large Brown Eggs, 12 ct",
    "$4.49",
    "Qty 1",
    "Greek Yogurt 3 \u00d7 $1.25",
    "Items subtotal $9.71",
    "Delivery fee $3.99",
    "Service fee $1.50",
    "Driver tip $5.00",
    "Order total $20.20",
};

// Nothing here is a good, yet the store is still read from the first line.
const std::vector<std::string> kTotalsOnly = {
    "SAFEWAY", "Store 1234", "BALANCE DUE 12.50", "TOTAL 12.50", "CASH 20.00", "CHANGE 7.50", "THANK YOU",
};

// Each line holds a look-alike character: S for 5, a comma for the decimal point, a leading S for
// $, O for 0, l for 1, 0 for O. The expected prices and names show each one read back correctly,
// and no store is found.
const std::vector<std::string> kNoisy = {
    "BANANAS 1.2S", "0RGANIC SPINACH $3,49", "KRO 2% MILK GAL S3.49 F", "PEANUT BUTTER 2.9O", "GRND BF 5.l9",
};

// One whole receipt. lines points at one of the file-level vectors, so the cases share them
// without copying. items is compared with describe(). store is nullopt when no store should be
// found. unreadable counts priced lines left without a name.
struct ReceiptCase {
    const char* what;
    const std::vector<std::string>* lines;
    const char* items;  // as describe() writes them
    std::optional<std::string> store;
    int unreadable;
};

// First case traced: milk 3.49 − 1.00 = 2.49 and chicken 8.47 − 2.00 = 6.47. "2 @ 1.99" makes
// 3.98, which matches the spinach below it, hence x2. The weight line gives the bananas 2.13 lb.
// The deposit and the till lines become nothing.
TEST(ReceiptLines, WholeReceiptsBecomeTheirItems) {
    const std::vector<ReceiptCase> cases = {
        {"Fred Meyer: savings, a count over its item, a weighed item", &kFredMeyer,
         "2% milk [1 gal] 2.49; organic spinach x2 3.98; bananas [2.13 lb] by lb 4.24; "
         "boneless skinless chicken breast 6.47",
         "Fred Meyer", 0},
        {"Walmart: UPCs, tax flags, a weight under its item, a void", &kWalmart,
         "peanut butter 2.98; bananas [2.13 lb] by lb 1.24; large eggs [18 ct] 3.72; honey nut cheerios 3.64",
         "Walmart", 0},
        {"Tesco: pounds sterling, a weighed item named on the line above", &kTesco,
         "semi skimmed milk [4 pt] 1.45; bananas [0.452 kg] by kg 0.99; hovis wholemeal bread 1.15", "Tesco", 0},
        {"an app's order: name, count and price on lines of their own", &kAppOrder,
         "bananas x3 1.47; organic large brown eggs [12 ct] 4.49; greek yogurt x3 3.75", "Kroger", 0},
        {"only totals", &kTotalsOnly, "", "Safeway", 0},
        {"look-alike letters in prices and names", &kNoisy,
         "bananas 1.25; organic spinach 3.49; 2% milk [1 gal] 3.49; peanut butter 2.90; ground beef 5.19",
         std::nullopt, 0},
    };
    for (const auto& c : cases) {
        // readReceiptText takes plain lines with no per-word confidence, so none of these items is
        // expected to be marked unsure.
        const auto r = readReceiptText(*c.lines);
        EXPECT_EQ(describe(r), c.items) << c.what;
        EXPECT_EQ(r.store, c.store) << c.what;
        EXPECT_EQ(r.unreadable, c.unreadable) << c.what;
    }
}

// ---- One line at a time ---------------------------------------------------------------------

struct LineCase {
    const char* line;
    const char* expected;  // as describe() writes it
};

// Names come back lower-cased. Leading and embedded item numbers, trailing tax flags and a loose
// "$" are dropped. Abbreviations are expanded, and sizes move into brackets ("HGAL" and "1/2 GAL"
// both become 0.5 gal, "DZ" becomes 1 dozen). A brand prefix is removed unless it is the whole
// name.
TEST(ReceiptLines, ItemLinesGiveCleanNames) {
    const std::vector<LineCase> cases = {
        {"BANANAS 1.29", "bananas 1.29"},
        {"ORGANIC SPINACH $4.99", "organic spinach 4.99"},
        {"4011 BANANAS 1.29", "bananas 1.29"},
        {"012345678905 PEANUT BUTTER 2.99", "peanut butter 2.99"},
        {"PEANUT BUTTER 012345678905 2.99 T", "peanut butter 2.99"},
        {"BANANAS 1.29 FT", "bananas 1.29"},
        {"BANANAS 1.29 *", "bananas 1.29"},
        {"BANANAS 1.29F", "bananas 1.29"},
        {"BANANAS $ 1.29", "bananas 1.29"},
        // Costco's flag before the item number; a letter that is part of the name stays.
        {"E 1234567 KS WATER 4.99", "water 4.99"},
        {"T BONE STEAK 9.99", "t bone steak 9.99"},
        {"ORG GRND BF 1 LB 6.99", "organic ground beef [1 lb] 6.99"},
        {"WHL MLK HGAL 2.19", "whole milk [0.5 gal] 2.19"},
        {"KRO 2% MILK 1/2 GAL 2.19", "2% milk [0.5 gal] 2.19"},
        {"LG EGGS DZ 2.89", "large eggs [1 dozen] 2.89"},
        {"SHRD CHS 16 OZ 4.29", "shredded cheese [16 oz] 4.29"},
        {"KS GRK YGRT 32OZ 5.99", "greek yogurt [32 oz] 5.99"},
        {"365 ORGNC BTR 4.49", "organic butter 4.49"},
        {"PRIVATE SELECTION BRD 3.99", "bread 3.99"},
        {"ST ORG BABY SPINACH 3.99", "organic baby spinach 3.99"},
        // The vegetable only at the end of a name.
        {"ROMA TOM 1.16", "roma tomatoes 1.16"},
        {"RUSSET POT 5LB 3.49", "russet potatoes [5 lb] 3.49"},
        {"POT ROAST 9.99", "pot roast 9.99"},
        // A brand alone is all there is to call it.
        {"KROGER 2.49", "kroger 2.49"},
        {"Mac & Cheese 1.29", "mac & cheese 1.29"},
    };
    // Each line is read alone as a one-line receipt, so no neighbouring line can lend it a count,
    // a weight or a discount.
    for (const auto& c : cases) EXPECT_EQ(describe(readReceiptText({c.line})), c.expected) << c.line;
}

// product keeps the printed wording with its abbreviations and brand. Only the weight prefix, the
// item number, the trailing price, the flags and a leading "2 x" count are taken off.
TEST(ReceiptLines, TheProductIsKeptAsPrinted) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"KRO 2% MILK GAL 3.49 F", "KRO 2% MILK GAL"},
        {"WT BANANAS 4.24 F", "BANANAS"},
        {"GV PNT BUTTER 007874237003 F 2.98 N", "GV PNT BUTTER"},
        {"2 x Greek yogurt 5.98", "Greek yogurt"},
        {"KRO 2% MILK 1/2 GAL 2.19", "KRO 2% MILK 1/2 GAL"},
    };
    for (const auto& [line, product] : cases) {
        const auto items = readReceiptText({line}).items;
        // The ASSERT guards the items[0] read below. A failure ends the whole test, so the lines
        // after it go unchecked.
        ASSERT_EQ(items.size(), 1u) << line;
        EXPECT_EQ(items[0].product, product) << line;
    }
}

// ---- Counts and weights ---------------------------------------------------------------------

struct LinesCase {
    // The lines are held by value because each case writes its own lines inline.
    const char* what;
    std::vector<std::string> lines;
    const char* expected;  // as describe() writes it
};

// A bare "n @ p" line goes to the neighbour whose price equals n × p. 2 × 1.99 = 3.98 matches the
// eggs below in the first case and the milk above in the second. When both match, the item below
// takes it. A line like "3 X $0.99" under a 0.99 item multiplies instead: 3 × 0.99 = 2.97.
TEST(ReceiptLines, CountsAndWeightsGoToTheirItem) {
    const std::vector<LinesCase> cases = {
        {"count over the item whose total it explains", {"MILK 3.49", "2 @ 1.99", "EGGS 3.98"},
         "milk 3.49; eggs x2 3.98"},
        {"count under the item whose total it explains", {"MILK 3.98", "2 @ 1.99", "EGGS 2.49"},
         "milk x2 3.98; eggs 2.49"},
        {"both fit: a bare count heads its item", {"MILK 3.98", "2 @ 1.99", "EGGS 3.98"}, "milk 3.98; eggs x2 3.98"},
        {"the item printed at the price of one", {"YOGURT 0.99", "3 X $0.99"}, "yogurt x3 2.97"},
        {"a count with its total goes to the name above", {"CAT FOOD", "3 @ 0.89 2.67", "BREAD 2.50"},
         "cat food x3 2.67; bread 2.50"},
        {"a deal on several", {"2 @ 2 / 5.00", "CEREAL 5.00 F"}, "cereal x2 5.00"},
        {"Walmart's count", {"SODA 12PK 5.96", "2 AT 1 FOR 2.98"}, "soda x2 [12 pk] 5.96"},
        {"a count before the name", {"2 x Greek yogurt 5.98"}, "greek yogurt x2 5.98"},
        {"a count after the name", {"Bananas 3 \u00d7 $0.49"}, "bananas x3 1.47"},
        {"count and total after the name", {"Bananas 3 x $0.49 $1.47"}, "bananas x3 1.47"},
        {"a count word on the item's line", {"Bananas Qty: 3 $1.47"}, "bananas x3 1.47"},
        {"app lines: price before the count", {"Bananas", "$1.47", "Qty 3", "Eggs", "$2.98", "Qty 1"},
         "bananas x3 1.47; eggs 2.98"},
        {"app lines: the count under each priced name",
         {"Bananas $1.47", "Qty: 3", "Eggs $2.98", "Qty: 1"}, "bananas x3 1.47; eggs 2.98"},
        {"weight over the item", {"2.13 lb @ 1.99 /lb", "WT BANANAS 4.24 F"}, "bananas [2.13 lb] by lb 4.24"},
        {"weight under the item", {"BANANAS 1.24", "2.13 lb @ 1 lb /0.58", "MILK 3.49"},
         "bananas [2.13 lb] by lb 1.24; milk 3.49"},
        {"weight and total under the name", {"LOOSE CARROTS", "0.452 kg @ \u00a32.20/kg \u00a30.99"},
         "carrots [0.452 kg] by kg 0.99"},
        {"weight with no total: it is worked out", {"APPLES", "1.5 lb @ 1.50 /lb"}, "apples [1.5 lb] by lb 2.25"},
        {"an app's weight under the name", {"Bananas", "Weight: 2.13 lb", "$1.26", "Milk", "$3.49"},
         "bananas [2.13 lb] by lb 1.26; milk 3.49"},
        {"weight on the item's line", {"BANANAS 2.13 lb @ 0.59/lb 1.26"}, "bananas [2.13 lb] by lb 1.26"},
    };
    // The soda's 5.96 is already 2 × 2.98, so it stays as printed. Weight with no total is worked
    // out: 1.5 lb × 1.50 = 2.25.
    for (const auto& c : cases) EXPECT_EQ(describe(readReceiptText(c.lines)), c.expected) << c.what;
}

// ---- Discounts and voids ----------------------------------------------------------------------

TEST(ReceiptLines, DiscountsComeOffTheItemAbove) {
    // Savings come off the nearest item above and stack: 12.00 − 2.00 − 1.00 = 9.00. A price
    // floors at zero, so 0.99 − 1.50 gives 0.00. Summary lines and anything after TOTAL change no
    // item. A count line between an item and its coupon is skipped over: 2.97 − 0.97 = 2.00, still
    // x3.
    const std::vector<LinesCase> cases = {
        {"store coupon, minus after", {"MILK 3.49", "SC KROGER SAVINGS 1.00-"}, "milk 2.49"},
        {"coupon, minus before", {"MILK 3.49", "COUPON -0.50"}, "milk 2.99"},
        {"member savings", {"MILK 3.49", "MEMBER SAVINGS -1.00", "EGGS 2.00"}, "milk 2.49; eggs 2.00"},
        {"price reduction, its sign lost", {"MILK 3.49", "PRICE REDUCTION 0.50"}, "milk 2.99"},
        {"two savings on one item", {"STEAK 12.00", "SC KROGER SAVINGS 2.00-", "COUPON -1.00"}, "steak 9.00"},
        {"a nameless minus", {"MILK 3.49", "-0.49"}, "milk 3.00"},
        {"never below nothing", {"GUM 0.99", "COUPON -1.50"}, "gum 0.00"},
        {"a summary of savings is already taken off", {"MILK 2.49", "YOU SAVED 1.00"}, "milk 2.49"},
        {"savings after the totals belong to no item", {"MILK 2.49", "TOTAL 2.49", "COUPON -1.00"}, "milk 2.49"},
        {"a count line between the item and its saving", {"YOGURT 2.97", "3 @ 0.99", "COUPON -0.97"},
         "yogurt x3 2.00"},
    };
    // Each case's lines are read as one receipt, so discounts act only within that case.
    for (const auto& c : cases) EXPECT_EQ(describe(readReceiptText(c.lines)), c.expected) << c.what;
}

TEST(ReceiptLines, VoidedItemsAreTakenBack) {
    // A void removes only the latest matching item, so one of two bananas stays. A voided pack of
    // a counted line takes off one pack's price and count: 2.97 − 0.99 = 1.98 and x2. A void whose
    // name matches nothing leaves the list alone.
    const std::vector<LinesCase> cases = {
        {"void by name", {"BANANAS 1.29", "MILK 3.49", "VOID BANANAS -1.29"}, "milk 3.49"},
        {"the latest of two: one of them stays", {"BANANAS 1.29", "MILK 3.49", "BANANAS 1.29", "VOID BANANAS -1.29"},
         "bananas 1.29; milk 3.49"},
        {"the till's marker over the item repeated negative",
         {"BREAD 2.50", "MILK 3.49", "** VOIDED ENTRY **", "MILK 3.49-"}, "bread 2.50"},
        {"the marker over a repeat whose minus was lost", {"BREAD 2.50", "MILK 3.49", "** VOIDED ENTRY **", "MILK 3.49"},
         "bread 2.50"},
        {"a marker under the item", {"BREAD 2.50", "MILK 3.49", "ITEM VOIDED", "EGGS 2.89"}, "bread 2.50; eggs 2.89"},
        {"void by price when the name is gone", {"BREAD 2.50", "MILK 3.49", "VOID 2.50"}, "milk 3.49"},
        {"one pack of a counted line", {"YOGURT 2.97", "3 @ 0.99", "VOID YOGURT 0.99"}, "yogurt x2 1.98"},
        {"a refund without the word", {"BANANAS 1.29", "MILK 3.49", "BANANAS -1.29"}, "milk 3.49"},
        {"a void of something never rung up removes nothing", {"MILK 3.49", "VOID BREAD -2.50"}, "milk 3.49"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(readReceiptText(c.lines)), c.expected) << c.what;
}

TEST(ReceiptLines, TheSameItemTwiceIsCountedOnce) {
    EXPECT_EQ(describe(readReceiptText({"BANANAS 1.29", "MILK 3.49", "BANANAS 1.29"})), "bananas x2 2.58; milk 3.49");
    // Singular and plural are one item; another size is another item.
    EXPECT_EQ(describe(readReceiptText({"BANANA 0.30", "BANANAS 1.29", "MILK GAL 3.49", "MILK HGAL 2.19"})),
              "banana x2 1.59; milk [1 gal] 3.49; milk [0.5 gal] 2.19");
    // Weighed twice: one item with both weights.
    EXPECT_EQ(describe(readReceiptText({"2.00 lb @ 0.50 /lb", "WT BANANAS 1.00", "1.5 lb @ 0.50 /lb",
                                        "WT BANANAS 0.75"})),
              "bananas [3.5 lb] by lb 1.75");
}

// ---- What is not an item ----------------------------------------------------------------------

TEST(ReceiptLines, TillLinesAreNotItems) {
    // Each till, payment, fee, saving, count and weight line is read alone. Each must give no item
    // and also no unreadable count, which shows it is recognised as a till line rather than
    // rejected as nameless.
    const std::vector<const char*> lines = {
        "SUBTOTAL 25.67", "SUB-TOTAL 25.67", "TOTAL 25.67", "TAX 1.23", "BALANCE DUE 25.67", "CHANGE 4.33",
        "CASH 30.00", "VISA 25.67", "MASTERCARD 25.67", "DEBIT TEND 25.67", "CREDIT 25.67", "****1234",
        "XXXXXXXXXXXX1234 25.67", "AUTH CODE 012345", "APPROVAL # 123456", "01/15/2024 10:32 AM", "14:22",
        "(503) 555-0142", "STORE #0123", "CASHIER: JANE", "THANK YOU FOR SHOPPING", "FUEL POINTS 25",
        "Clubcard points 12", "ITEMS SOLD 12", "CRV 0.05", "BOTTLE DEPOSIT 0.10", "BAG FEE 0.10",
        "CARRIER BAG 0.10", "Bags 0.10", "www.fredmeyer.com", "Tell us how we did: survey.example.com",
        "Delivery fee $7.95", "Tip $5.00", "Service fee $2.99", "Order #123-456", "Order total $42.10",
        "YOU SAVED 3.50", "TOTAL SAVINGS 3.50", "SC KROGER SAVINGS 1.00-", "COUPON -0.50", "MEMBER SAVINGS -1.00",
        "PRICE REDUCTION 0.50", "VOID BANANAS -1.29", "** VOIDED ENTRY **", "ITEM VOIDED", "VAT 20% 1.20",
        "2 @ 1.99", "QTY 2", "2.13 lb @ 1.99 /lb", "Delivered Jan 12", "Save money. Live better.",
    };
    for (const char* text : lines) {
        const auto r = readReceiptText({text});
        EXPECT_EQ(describe(r), "") << text;
        EXPECT_EQ(r.unreadable, 0) << text;
    }
    // A value printed on the line under its label is not an item either.
    const auto split = readReceiptText({"MILK 3.49", "Subtotal", "$3.49", "Tax", "$0.21"});
    // The "$3.49" and "$0.21" sit under their labels. They become neither items nor unreadable
    // lines, unlike a bare price with no label above it.
    EXPECT_EQ(describe(split), "milk 3.49");
    EXPECT_EQ(split.unreadable, 0);
    // Name lines that no price or count follows are the header, not goods.
    EXPECT_EQ(describe(readReceiptText({"Whole Foods Market", "Pearl District", "123 NW 10th Ave"})), "");
}

TEST(ReceiptLines, PricedLinesWithoutANameAreCountedAsUnreadable) {
    // Three lines count as unreadable: one whose name is only symbols, one of letters that expand
    // to nothing ("XJQZ"), and a bare "$2.50". Milk and eggs around them still come through.
    const auto r = readReceiptText({"MILK 3.49", "~~ ,. 1.29", "XJQZ 3.49", "$2.50", "EGGS 2.89"});
    EXPECT_EQ(describe(r), "milk 3.49; eggs 2.89");
    EXPECT_EQ(r.unreadable, 3);
    // A discount under an unreadable line is not taken off the item before it.
    EXPECT_EQ(describe(readReceiptText({"MILK 3.49", "#### 2.00", "COUPON -1.00"})), "milk 3.49");
}

TEST(ReceiptLines, DoubtfulReadingsAreListedAsUnsure) {
    // The second argument is the confidence for the whole text. At 92 the item is plain; at 45 it
    // gets "?".
    EXPECT_EQ(describe(readReceiptText({"BANANAS 1.29"}, 92)), "bananas 1.29");
    EXPECT_EQ(describe(readReceiptText({"BANANAS 1.29"}, 45)), "bananas 1.29 ?");

    // Weak words pull the line's mean down; one weak flag among clear words does not.
    ReadLine weak;
    // These words' confidences average about 58 (40, 45, 90). That is low enough for the expanded
    // name to be marked "?".
    weak.words = {{"CHKN", 40}, {"BRST", 45}, {"7.99", 90}};
    EXPECT_EQ(describe(readReceipt({weak})), "chicken breast 7.99 ?");
    ReadLine flag;
    // Counting the flag, the mean would be 74.5. The expected output shows that one weak flag
    // among clear words leaves the line sure.
    flag.words = {{"CHICKEN", 93}, {"BREAST", 91}, {"7.99", 94}, {"F", 20}};
    EXPECT_EQ(describe(readReceipt({flag})), "chicken breast 7.99");

    // Shorthand we cannot expand, or a name of a letter or two, is kept but doubted.
    EXPECT_EQ(describe(readReceiptText({"SRDN PCK 2.99", "GR 0.99"})), "srdn pck 2.99 ?");
    EXPECT_EQ(describe(readReceiptText({"OJ RG 3.29"})), "oj rg 3.29 ?");
}

// ---- The store -----------------------------------------------------------------------------------

TEST(ReceiptLines, TheStoreIsReadFromTheHeader) {
    // A store is matched on whole words from the first lines, the site name included, and a single
    // look-alike letter such as 0 for O or V for Y still matches. A near name inside a longer word
    // gives none, as does an unknown shop. After eight header lines, a store word in a savings
    // line is not read as the store.
    const std::vector<std::pair<std::vector<std::string>, std::optional<std::string>>> cases = {
        {{"FRED MEYER", "BANANAS 1.29"}, "Fred Meyer"},
        {{"Thanks for shopping at", "fredmeyer.com"}, "Fred Meyer"},
        {{"Fred Meyer", "a Kroger company"}, "Fred Meyer"},
        {{"KR0GER", "Store 0621"}, "Kroger"},
        {{"SAFEVVAY"}, std::nullopt},
        {{"SAFEWAY"}, "Safeway"},
        {{"SAFEWAV"}, "Safeway"},
        {{"walmart.com"}, "Walmart"},
        {{"WAL*MART"}, "Walmart"},
        {{"COSTCO WHOLESALE"}, "Costco"},
        {{"TRADER JOE'S"}, "Trader Joe's"},
        {{"WHOLE FOODS MARKET"}, "Whole Foods"},
        {{"TARGET"}, "Target"},
        {{"ALDI"}, "Aldi"},
        {{"ALDINE GROCERY"}, std::nullopt},
        {{"LIDL GB"}, "Lidl"},
        {{"Sainsbury's Supermarkets Ltd"}, "Sainsbury's"},
        {{"The Corner Shop", "BANANAS 1.29"}, std::nullopt},
        // Past the header a name is just text ("SC KROGER SAVINGS").
        {{"1", "2", "3", "4", "5", "6", "7", "8", "SC KROGER SAVINGS 1.00-"}, std::nullopt},
    };
    // The first line serves as the trace label for the case that failed.
    for (const auto& [lines, store] : cases) EXPECT_EQ(readReceiptText(lines).store, store) << lines.front();
}

TEST(ReceiptLines, NothingReadGivesNothing) {
    // An empty list of lines gives no items, no store and no unreadable lines.
    const auto r = readReceipt({});
    EXPECT_EQ(describe(r), "");
    EXPECT_EQ(r.store, std::nullopt);
    EXPECT_EQ(r.unreadable, 0);
    ReadLine empty;
    // A default ReadLine has no words, and two of them still give no item.
    EXPECT_EQ(describe(readReceipt({empty, ReadLine{}})), "");
}

}  // namespace
