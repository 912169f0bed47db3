/*
 * Lays out the printable grocery list on the pdf page engine. A one-column header flow places the
 * title, the subtitle and an accent rule. A two-column body flow then starts where the header
 * ended, and for each category, in list order, the unchecked items of that category are placed.
 * Both flows write into one shared Pages object. If no line was placed, a message goes under the
 * header instead. Document::finish then draws every page with its footer.
 */
#include "grocery_pdf.h"

#include "services/pdf_layout.h"
#include "services/recipe_pdf.h"

#include <QLocale>
#include <QStringList>

#include <utility>

using namespace pdf;

namespace {

constexpr double columnGap = 24;
// (516 - 24) / 2 = 246 points for each of the two columns.
constexpr double columnWidth = (contentWidth - columnGap) / 2;
// The tick box and the space after it leave 246 - 8 - 7 = 231 points for each line's text.
constexpr double boxSide = 8, boxGap = 7;

struct Styles
{
    Style title, meta, heading, amount, name, note, empty, footer;

    Styles(HPDF_Font regular, HPDF_Font bold)
    {
        title = {bold, 22, ink};
        meta = {regular, 10, muted};
        heading = {bold, 8.5, accent, 0.8};
        amount = {bold, 10.5, ink};
        name = {regular, 10.5, ink};
        note = {regular, 8.5, muted};
        empty = {regular, 11, muted};
        footer = {regular, 8, muted};
    }
};

// The bold part is what to put in the basket: the pack to buy when the server suggests one,
// else the amount.
std::vector<Run> lineRuns(const GroceryItem &item, const Styles &st)
{
    std::vector<Run> runs;
    // For example, buy "1 bag" with qtyText "500 g" gives a bold "1 bag ", then the name, then the
    // note "(500 g)".
    const QString amount = item.buy.isEmpty() ? item.qtyText : item.buy;
    if (!amount.isEmpty())
        runs.push_back({winAnsiBytes(amount + QLatin1Char(' ')), st.amount});
    runs.push_back({winAnsiBytes(item.name), st.name});
    QStringList notes;
    // The plain amount becomes a note only when the pack took the bold place, so it is never
    // printed twice.
    if (!item.buy.isEmpty() && !item.qtyText.isEmpty())
        notes.append(item.qtyText);
    if (item.inPantry)
        notes.append(QStringLiteral("some in the pantry"));
    if (!notes.isEmpty())
        runs.push_back({winAnsiBytes(QStringLiteral("  (") + notes.join(QStringLiteral(", ")) + QLatin1Char(')')), st.note});
    return runs;
}

} // namespace

QString groceryPdfSubtitle(const GroceryList &list, const QDate &date)
{
    // The locale is fixed to English, so day and month names do not follow the device's language.
    const QString day = QLocale(QLocale::English).toString(date, QStringLiteral("dddd d MMMM yyyy"));
    return day + QStringLiteral(" · ") + QString::number(list.unchecked()) + QStringLiteral(" to buy");
}

QByteArray renderGroceryPdf(const GroceryList &list, const QDate &date)
{
    Document doc;
    const Styles st(doc.regular(), doc.bold());
    // The footer line sits 8 points above contentBottom (748), and the body stops 8 points above
    // the footer.
    const double footerTop = contentBottom - footerLift - st.footer.lineHeight();
    const double bodyBottom = footerTop - footerClearance;
    Pages pages;

    // The header has a single column at the left margin and starts at the top of page 0.
    Flow header(pages, contentLeft, Cursor{}, bodyBottom);
    {
        Block b;
        addLines(b, wrap({{"Grocery list", st.title}}, contentWidth));
        b.space(3, false);
        addLines(b, wrap({{winAnsiBytes(groceryPdfSubtitle(list, date)), st.meta}}, contentWidth));
        b.space(12, false);
        b.add({1.2, [](Canvas &c, double x, double top) { c.fillRect(x, top, contentWidth, 1.2, accent); }});
        b.space(8, false);
        header.place(b);
    }

    // The body starts at the header's cursor, so on the first page both columns begin under the
    // rule rather than at contentTop.
    Flow body(pages, {contentLeft, contentLeft + columnWidth + columnGap}, header.cursor(), bodyBottom);
    const double textWidth = columnWidth - boxSide - boxGap;
    bool any = false;
    for (const auto &[key, label] : list.categories) {
        // The heading stays with the section's first line: never alone at a column's foot.
        Block pending;
        // This space is droppable, so a section that opens at the top of a column loses it.
        pending.space(10);
        addLines(pending, wrap({{winAnsiBytes(printableText(label).toUpper()), st.heading}}, columnWidth));
        pending.space(4, false);
        for (const GroceryItem &item : list.items) {
            if (item.checked || item.category != key)
                continue;
            any = true;
            // Only the first unchecked item takes the heading rows, and pending is left empty for
            // the rest. Because a block is kept together, the heading moves with that item. A
            // category with nothing left to buy never places its heading.
            Block block = std::exchange(pending, Block());
            const std::vector<Line> lines = wrap(lineRuns(item, st), textWidth);
            addTickLines(block, lines, boxSide, boxGap);
            block.space(5);
            body.place(block);
        }
    }
    // The message goes into the header flow, directly under the rule, because the body placed
    // nothing.
    if (!any) {
        Block b;
        addLines(b, wrap({{"Nothing left to buy.", st.empty}}, contentWidth));
        header.place(b);
    }
    // "Grocery list" also becomes the footer title on every page.
    return doc.finish(pages, "Grocery list", st.footer, footerTop);
}
