#pragma once

#include <optional>
#include <string>
#include <vector>

#include "heuristics/pantry_lines.h"

namespace kw::heuristics {

struct ReceiptItem {
    std::string name;                    // clean and lower-case, brand and codes dropped: "2% milk"
    double qty = 1;                      // how many packs; a weighed item is one
    std::optional<std::string> unit;     // "lb" or "kg" when the item was weighed
    std::optional<std::string> size;     // the pack size or the weight: "1 gal", "16 oz", "2.13 lb"
    std::optional<std::string> product;  // the name as printed, tidied: "KRO 2% MILK GAL"
    std::optional<double> price;         // what it cost in all, less the discounts printed under it
    bool unsure = false;                 // read with low confidence, or an odd name
};

struct ReceiptReading {
    std::optional<std::string> store;  // the shop named at the top: "Fred Meyer", "Tesco"
    std::vector<ReceiptItem> items;
    int unreadable = 0;  // lines that had a price but no name we could read
};

// The things bought, from the lines read off a till receipt or a screenshot of an order in a
// store's app: totals, payments, fees and small print are left out, counts ("2 @ 1.99", "Qty: 3")
// and weights ("2.13 lb @ 1.99 /lb") go to their item, discounts come off the item above them,
// voided items are taken back, and the same item rung up twice becomes one with both counted.
ReceiptReading readReceipt(const std::vector<ReadLine>& lines);

// The same from plain text lines, each word read at the given confidence.
ReceiptReading readReceiptText(const std::vector<std::string>& lines, double confidence = 95);

}  // namespace kw::heuristics
