#include "recipe_pdf.h"

#include "util/quantities.h"

#include <hpdf.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <QTimer>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

struct Replacement
{
    char32_t from;
    const char *to;
};

// What the standard fonts cannot show, in plain characters they can.
constexpr Replacement replacements[] = {
    {U'\u2153', "1/3"}, {U'\u2154', "2/3"}, {U'\u215B', "1/8"}, {U'\u215C', "3/8"}, {U'\u215D', "5/8"},
    {U'\u215E', "7/8"}, {U'\u2159', "1/6"}, {U'\u215A', "5/6"}, {U'\u2155', "1/5"}, {U'\u2156', "2/5"},
    {U'\u2157', "3/5"}, {U'\u2158', "4/5"}, {U'\u2014', "-"},   {U'\u2013', "-"},   {U'\u2022', "-"},
    {U'\u2026', "..."}, {U'\u2018', "'"},   {U'\u2019', "'"},   {U'\u201C', "\""},  {U'\u201D', "\""},
    {U'\u00A0', " "},
};

double usableFactor(double factor)
{
    return std::isfinite(factor) && factor > 0 ? factor : 1.0;
}

} // namespace

QString printableText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const uint c : text.toUcs4()) {
        const auto hit = std::find_if(std::begin(replacements), std::end(replacements),
                                      [c](const Replacement &r) { return r.from == c; });
        if (hit != std::end(replacements))
            out += QLatin1String(hit->to);
        else if (c <= 0xFF)
            out += QChar(char16_t(c));
        else if (c <= 0x1EFFF)
            out += QLatin1Char('?');
        // Above that plane: emoji and the like, dropped.
    }
    return out;
}

QByteArray winAnsiBytes(const QString &text)
{
    const QString printable = printableText(text);
    QByteArray out;
    out.reserve(printable.size());
    for (const QChar ch : printable) {
        const char16_t c = ch.unicode();
        if (c == u'\n')
            out += '\n';
        else if (c == u'\r' || c == 0x7F)
            continue;
        else if (c < 0x20)
            out += ' ';
        else if (c >= 0x80 && c <= 0x9F)
            out += '?'; // WinAnsi puts other glyphs there (€, „, …): never show those by accident
        else
            out += char(c);
    }
    return out;
}

QString pdfFileName(const QString &title)
{
    QString kept;
    for (const QChar c : title) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u' ' || u == u'_'
            || u == u'-')
            kept += c;
    }
    kept = kept.trimmed();
    kept.replace(QLatin1Char(' '), QLatin1Char('-'));
    return kept.isEmpty() ? QStringLiteral("recipe.pdf") : kept + QStringLiteral(".pdf");
}

QString pdfYieldText(const Recipe &recipe, double factor)
{
    factor = usableFactor(factor);
    const bool scaled = factor != 1.0;
    if (recipe.servings && std::isfinite(*recipe.servings) && *recipe.servings > 0) {
        QString text = fmtQty(*recipe.servings * factor) + QStringLiteral(" servings");
        if (scaled)
            text += QStringLiteral(" (recipe makes ") + fmtQty(*recipe.servings) + QLatin1Char(')');
        return text;
    }
    if (scaled)
        return fmtQty(factor) + QStringLiteral("x the recipe");
    return recipe.yieldLabel();
}

QString pdfFactsLine(const Recipe &recipe, double factor)
{
    QStringList parts;
    auto time = [&parts](const QString &label, std::optional<qint64> minutes) {
        const QString t = minutesLabel(minutes);
        if (!t.isEmpty())
            parts.append(label + t);
    };
    time(QStringLiteral("Prep "), recipe.prepMin);
    time(QStringLiteral("Cook "), recipe.cookMin);
    time(QStringLiteral("Total "), recipe.totalMin);
    const QString yield = pdfYieldText(recipe, factor);
    if (!yield.isEmpty())
        parts.append(yield);
    return parts.join(QStringLiteral("   ·   "));
}

namespace {

// US Letter, in points from the top left; the PDF's own y runs upwards and is turned at drawing.
constexpr double pageWidth = 612, pageHeight = 792;
constexpr double contentLeft = 48, contentRight = pageWidth - 48, contentWidth = contentRight - contentLeft;
constexpr double contentTop = 44, contentBottom = pageHeight - 44;
constexpr double footerLift = 8;      // the footer's line ends this far above the content's bottom
constexpr double footerClearance = 8; // and the body stops this far above the footer
constexpr double photoWidth = 120, photoHeight = 90, photoGap = 14, photoRadius = 6;
constexpr double columnGap = 18;
constexpr double squareSide = 7, squareGap = 6;
constexpr double discSide = 15, discGap = 8;
constexpr double panelPadding = 8, panelRadius = 4;
// The photo is kept at 4 pixels per point: sharp at 288 dpi and still small as a JPEG.
constexpr int photoPixelsPerPoint = 4;

struct Rgb
{
    double r, g, b;
};
constexpr Rgb rgb(int hex)
{
    return {((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0};
}
constexpr Rgb ink = rgb(0x000000);
constexpr Rgb muted = rgb(0x6f675d);
constexpr Rgb accent = rgb(0xc9552b);
constexpr Rgb notesFill = rgb(0xf3ead8);
constexpr Rgb white = rgb(0xffffff);

struct Style
{
    HPDF_Font font = nullptr;
    double size = 10;
    Rgb color = ink;
    double letterSpacing = 0;

    double ascent() const { return HPDF_Font_GetAscent(font) * size / 1000.0; }
    double lineHeight() const { return (HPDF_Font_GetAscent(font) - HPDF_Font_GetDescent(font)) * size / 1000.0; }
    double width(const QByteArray &text) const
    {
        if (text.isEmpty())
            return 0;
        const HPDF_TextWidth w = HPDF_Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE *>(text.constData()),
                                                     HPDF_UINT(text.size()));
        return w.width * size / 1000.0 + letterSpacing * text.size();
    }
    bool operator==(const Style &o) const
    {
        return font == o.font && size == o.size && color.r == o.color.r && color.g == o.color.g
               && color.b == o.color.b && letterSpacing == o.letterSpacing;
    }
};

// A stretch of text in one style, in WinAnsi bytes.
struct Run
{
    QByteArray text;
    Style style;
};

struct Piece
{
    QByteArray text;
    Style style;
    double x = 0;
};

struct Line
{
    std::vector<Piece> pieces;
    double width = 0;
    double ascent = 0;
    double height = 0;  // from the tallest ascender to the lowest descender
    double leading = 0; // space under it before the paragraph's next line
    double pitch() const { return height + leading; }
};

// Draws on one page, in points from the top left.
class Canvas
{
public:
    explicit Canvas(HPDF_Page page) : m_page(page) {}

    void text(double x, double baseline, const QByteArray &bytes, const Style &s)
    {
        if (bytes.isEmpty())
            return;
        HPDF_Page_BeginText(m_page);
        HPDF_Page_SetFontAndSize(m_page, s.font, HPDF_REAL(s.size));
        HPDF_Page_SetRGBFill(m_page, HPDF_REAL(s.color.r), HPDF_REAL(s.color.g), HPDF_REAL(s.color.b));
        if (s.letterSpacing != m_charSpace) {
            HPDF_Page_SetCharSpace(m_page, HPDF_REAL(s.letterSpacing));
            m_charSpace = s.letterSpacing;
        }
        HPDF_Page_TextOut(m_page, HPDF_REAL(x), y(baseline), bytes.constData());
        HPDF_Page_EndText(m_page);
    }

    void line(const Line &l, double x, double top)
    {
        for (const Piece &p : l.pieces)
            text(x + p.x, top + l.ascent, p.text, p.style);
    }

    void fillRect(double x, double top, double w, double h, Rgb c)
    {
        HPDF_Page_SetRGBFill(m_page, HPDF_REAL(c.r), HPDF_REAL(c.g), HPDF_REAL(c.b));
        HPDF_Page_Rectangle(m_page, HPDF_REAL(x), y(top + h), HPDF_REAL(w), HPDF_REAL(h));
        HPDF_Page_Fill(m_page);
    }

    void strokeRect(double x, double top, double w, double h, Rgb c, double lineWidth)
    {
        HPDF_Page_SetRGBStroke(m_page, HPDF_REAL(c.r), HPDF_REAL(c.g), HPDF_REAL(c.b));
        HPDF_Page_SetLineWidth(m_page, HPDF_REAL(lineWidth));
        // Inset by half the line, so the outline stays inside the square's side.
        const double in = lineWidth / 2;
        HPDF_Page_Rectangle(m_page, HPDF_REAL(x + in), y(top + h - in), HPDF_REAL(w - lineWidth),
                            HPDF_REAL(h - lineWidth));
        HPDF_Page_Stroke(m_page);
    }

    void fillRoundedRect(double x, double top, double w, double h, double r, Rgb c)
    {
        HPDF_Page_SetRGBFill(m_page, HPDF_REAL(c.r), HPDF_REAL(c.g), HPDF_REAL(c.b));
        roundedPath(x, top, w, h, r);
        HPDF_Page_Fill(m_page);
    }

    void disc(double x, double top, double side, Rgb c)
    {
        HPDF_Page_SetRGBFill(m_page, HPDF_REAL(c.r), HPDF_REAL(c.g), HPDF_REAL(c.b));
        HPDF_Page_Circle(m_page, HPDF_REAL(x + side / 2), y(top + side / 2), HPDF_REAL(side / 2));
        HPDF_Page_Fill(m_page);
    }

    void image(HPDF_Image image, double x, double top, double w, double h, double radius)
    {
        HPDF_Page_GSave(m_page);
        roundedPath(x, top, w, h, radius);
        HPDF_Page_Clip(m_page);
        HPDF_Page_EndPath(m_page);
        HPDF_Page_DrawImage(m_page, image, HPDF_REAL(x), y(top + h), HPDF_REAL(w), HPDF_REAL(h));
        HPDF_Page_GRestore(m_page);
    }

    void link(double x, double top, double w, double h, const QByteArray &uri)
    {
        const HPDF_Rect rect{HPDF_REAL(x), y(top + h), HPDF_REAL(x + w), y(top)};
        HPDF_Annotation annot = HPDF_Page_CreateURILinkAnnot(m_page, rect, uri.constData());
        if (annot)
            HPDF_LinkAnnot_SetBorderStyle(annot, 0, 0, 0);
    }

private:
    static HPDF_REAL y(double top) { return HPDF_REAL(pageHeight - top); }

    void roundedPath(double x, double top, double w, double h, double r)
    {
        r = std::min({r, w / 2, h / 2});
        // Control points of a quarter circle drawn as one Bézier curve.
        const double k = r * 0.5523;
        const double l = x, rt = x + w, t = top, b = top + h;
        HPDF_Page_MoveTo(m_page, HPDF_REAL(l + r), y(t));
        HPDF_Page_LineTo(m_page, HPDF_REAL(rt - r), y(t));
        HPDF_Page_CurveTo(m_page, HPDF_REAL(rt - r + k), y(t), HPDF_REAL(rt), y(t + r - k), HPDF_REAL(rt), y(t + r));
        HPDF_Page_LineTo(m_page, HPDF_REAL(rt), y(b - r));
        HPDF_Page_CurveTo(m_page, HPDF_REAL(rt), y(b - r + k), HPDF_REAL(rt - r + k), y(b), HPDF_REAL(rt - r), y(b));
        HPDF_Page_LineTo(m_page, HPDF_REAL(l + r), y(b));
        HPDF_Page_CurveTo(m_page, HPDF_REAL(l + r - k), y(b), HPDF_REAL(l), y(b - r + k), HPDF_REAL(l), y(b - r));
        HPDF_Page_LineTo(m_page, HPDF_REAL(l), y(t + r));
        HPDF_Page_CurveTo(m_page, HPDF_REAL(l), y(t + r - k), HPDF_REAL(l + r - k), y(t), HPDF_REAL(l + r), y(t));
        HPDF_Page_ClosePath(m_page);
    }

    HPDF_Page m_page;
    double m_charSpace = 0;
};

// Wrapped lines of the same paragraph keep a fifth of the type size between them: without it
// descenders touch the next line's capitals.
constexpr double paragraphLeading = 0.2;

// Breaks styled text into lines no wider than width: at spaces, and inside a word only when the
// word alone is wider than a line. A line break in the text starts a new line. Lines are apart by
// leading (by default the paragraph's), the last has none under it. Always at least one line, so
// that an empty text still takes its line's height.
std::vector<Line> wrap(const std::vector<Run> &runs, double width, std::optional<double> leading = std::nullopt)
{
    struct Atom
    {
        enum Kind { Word, Space, Break } kind;
        QByteArray text;
        const Style *style;
    };
    std::vector<Atom> atoms;
    for (const Run &run : runs) {
        QByteArray word;
        auto flushWord = [&] {
            if (!word.isEmpty())
                atoms.push_back({Atom::Word, std::exchange(word, QByteArray()), &run.style});
        };
        for (const char c : run.text) {
            if (c == '\n') {
                flushWord();
                atoms.push_back({Atom::Break, {}, &run.style});
            } else if (c == ' ') {
                flushWord();
                if (!atoms.empty() && atoms.back().kind == Atom::Space && atoms.back().style == &run.style)
                    atoms.back().text += ' ';
                else
                    atoms.push_back({Atom::Space, QByteArray(1, ' '), &run.style});
            } else {
                word += c;
            }
        }
        flushWord();
    }

    const Style fallback = runs.empty() ? Style{} : runs.front().style;
    const double between = leading.value_or(paragraphLeading * fallback.size);
    std::vector<Line> lines;
    Line current;
    auto append = [&current](const QByteArray &text, const Style &style, double w) {
        if (!current.pieces.empty() && current.pieces.back().style == style)
            current.pieces.back().text += text;
        else
            current.pieces.push_back({text, style, current.width});
        current.width += w;
    };
    auto finish = [&] {
        double ascent = 0, height = 0;
        for (const Piece &p : current.pieces) {
            ascent = std::max(ascent, p.style.ascent());
            height = std::max(height, p.style.lineHeight());
        }
        if (current.pieces.empty() && fallback.font) {
            ascent = fallback.ascent();
            height = fallback.lineHeight();
        }
        current.ascent = ascent;
        current.height = height;
        current.leading = between;
        lines.push_back(std::move(current));
        current = Line();
    };

    std::vector<const Atom *> spaces;
    for (size_t i = 0; i < atoms.size();) {
        const Atom &a = atoms[i];
        if (a.kind == Atom::Break) {
            finish();
            spaces.clear();
            ++i;
            continue;
        }
        if (a.kind == Atom::Space) {
            spaces.push_back(&a);
            ++i;
            continue;
        }
        // One word: the words that follow without a space, in whatever styles.
        size_t end = i;
        double wordWidth = 0;
        while (end < atoms.size() && atoms[end].kind == Atom::Word) {
            wordWidth += atoms[end].style->width(atoms[end].text);
            ++end;
        }
        double spaceWidth = 0;
        for (const Atom *s : spaces)
            spaceWidth += s->style->width(s->text);

        if (!current.pieces.empty() && current.width + spaceWidth + wordWidth > width)
            finish();
        if (!current.pieces.empty())
            for (const Atom *s : spaces)
                append(s->text, *s->style, s->style->width(s->text));
        spaces.clear();

        if (current.width + wordWidth <= width) {
            for (size_t k = i; k < end; ++k)
                append(atoms[k].text, *atoms[k].style, atoms[k].style->width(atoms[k].text));
        } else {
            // Wider than a line: broken wherever the line is full.
            for (size_t k = i; k < end; ++k) {
                const Style &s = *atoms[k].style;
                for (const char c : atoms[k].text) {
                    const QByteArray one(1, c);
                    const double w = s.width(one);
                    if (!current.pieces.empty() && current.width + w > width)
                        finish();
                    append(one, s, w);
                }
            }
        }
        i = end;
    }
    if (!current.pieces.empty() || lines.empty())
        finish();
    lines.back().leading = 0;
    return lines;
}

using Draw = std::function<void(Canvas &)>;

struct PageLayers
{
    std::vector<Draw> back;  // panels, drawn first
    std::vector<Draw> front; // everything else
};

class Pages
{
public:
    PageLayers &at(int page)
    {
        while (int(m_pages.size()) <= page)
            m_pages.emplace_back();
        return m_pages[size_t(page)];
    }
    int count() const { return int(m_pages.size()); }

private:
    std::vector<PageLayers> m_pages;
};

struct Cursor
{
    int page = 0;
    double y = contentTop;
};

Cursor later(Cursor a, Cursor b)
{
    if (a.page != b.page)
        return a.page > b.page ? a : b;
    return a.y >= b.y ? a : b;
}

// One row of a block: its height and what it draws, given its top left corner.
struct Row
{
    double height = 0;
    std::function<void(Canvas &, double x, double top)> draw;
    bool droppable = false; // a space that is not carried to the top of a page
};

struct Block
{
    std::vector<Row> rows;
    bool keepTogether = true; // moves whole to the next page when it fits there

    void space(double h, bool droppable = true) { rows.push_back({h, {}, droppable}); }
    void add(Row r) { rows.push_back(std::move(r)); }
    double height() const
    {
        double h = 0;
        for (const Row &r : rows)
            h += r.height;
        return h;
    }
};

// The stretch of one page a block took.
struct Span
{
    int page;
    double top;
    double bottom;
};

// Content running down one column, on to as many pages as it needs.
class Flow
{
public:
    Flow(Pages &pages, double x, Cursor at, double bottom) : m_pages(pages), m_x(x), m_at(at), m_bottom(bottom)
    {
        m_pages.at(at.page);
    }

    Cursor cursor() const { return m_at; }

    std::vector<Span> place(const Block &block)
    {
        if (block.keepTogether && m_at.y + block.height() > m_bottom && !atTop()
            && block.height() <= m_bottom - contentTop)
            nextPage();
        std::vector<Span> spans;
        for (const Row &row : block.rows) {
            if (row.droppable && atTop())
                continue;
            if (m_at.y + row.height > m_bottom + 0.01) {
                if (row.droppable) {
                    nextPage();
                    continue;
                }
                if (!atTop())
                    nextPage();
            }
            if (row.draw)
                m_pages.at(m_at.page).front.push_back(
                    [draw = row.draw, x = m_x, top = m_at.y](Canvas &c) { draw(c, x, top); });
            if (spans.empty() || spans.back().page != m_at.page)
                spans.push_back({m_at.page, m_at.y, m_at.y});
            m_at.y += row.height;
            spans.back().bottom = m_at.y;
        }
        return spans;
    }

private:
    bool atTop() const { return m_at.y <= contentTop + 0.01; }
    void nextPage()
    {
        ++m_at.page;
        m_at.y = contentTop;
        m_pages.at(m_at.page);
    }

    Pages &m_pages;
    double m_x;
    Cursor m_at;
    double m_bottom;
};

// Rows of plain wrapped text, shifted right by indent.
void addLines(Block &block, const std::vector<Line> &lines, double indent = 0)
{
    for (const Line &l : lines)
        block.add({l.pitch(), [l, indent](Canvas &c, double x, double top) { c.line(l, x + indent, top); }});
}

struct Styles
{
    Style title, meta, facts, description, heading, group, amount, name, note, step, stepNumber, notesTitle, notes,
        source, footer;

    Styles(HPDF_Font regular, HPDF_Font bold)
    {
        title = {bold, 22, ink};
        meta = {regular, 10, muted};
        facts = {regular, 10, ink};
        description = {regular, 10, muted};
        heading = {bold, 13, ink};
        group = {regular, 8, muted, 0.8};
        amount = {bold, 9.5, ink};
        name = {regular, 9.5, ink};
        note = {regular, 9, muted};
        step = {regular, 9.5, ink};
        stepNumber = {bold, 8, white};
        notesTitle = {bold, 10, ink};
        notes = {regular, 9.5, ink};
        source = {regular, 8, muted};
        footer = {regular, 8, muted};
    }
};

// The small capitals over a group of ingredients or steps, 5 pt above and 2 below.
void addGroupHeading(Block &block, const Styles &st, const QString &label, double width)
{
    block.space(5);
    addLines(block, wrap({{winAnsiBytes(printableText(label).toUpper()), st.group}}, width));
    block.space(2, false);
}

// A group heading goes before the first entry and every entry whose group differs from the one
// before, once any entry has a group.
template<typename T>
bool startsGroup(const QList<T> &entries, qsizetype i)
{
    return i == 0 || entries[i].section != entries[i - 1].section;
}

template<typename T>
bool anySection(const QList<T> &entries)
{
    return std::any_of(entries.cbegin(), entries.cend(), [](const T &e) { return e.section.has_value(); });
}

void layOutIngredients(Flow &flow, const Styles &st, const Recipe &recipe, double factor, double width)
{
    Block heading;
    addLines(heading, wrap({{"Ingredients", st.heading}}, width));
    heading.space(4, false);
    const bool grouped = anySection(recipe.ingredients);
    const double textWidth = width - squareSide - squareGap;

    // The heading stays with the first line: it is never left alone at the foot of a page.
    Block pending = heading;
    for (qsizetype i = 0; i < recipe.ingredients.size(); ++i) {
        const Ingredient &ing = recipe.ingredients[i];
        Block block = std::exchange(pending, Block());
        if (grouped && startsGroup(recipe.ingredients, i))
            addGroupHeading(block, st, ing.section.value_or(QStringLiteral("Ingredients")), width);

        std::vector<Run> runs;
        const QString amount = printAmount(ing, factor);
        if (!amount.isEmpty())
            runs.push_back({winAnsiBytes(amount + QLatin1Char(' ')), st.amount});
        runs.push_back({winAnsiBytes(ingredientName(ing)), st.name});
        if (ing.note && !ing.note->isEmpty())
            runs.push_back({winAnsiBytes(QStringLiteral(" (") + *ing.note + QLatin1Char(')')), st.note});
        const std::vector<Line> lines = wrap(runs, textWidth);
        for (size_t k = 0; k < lines.size(); ++k) {
            const Line l = lines[k];
            // The tick square sits level with the first line.
            block.add({l.pitch(), [l, first = k == 0](Canvas &c, double x, double top) {
                           if (first)
                               c.strokeRect(x, top + (l.height - squareSide) / 2, squareSide, squareSide, muted, 0.75);
                           c.line(l, x + squareSide + squareGap, top);
                       }});
        }
        block.space(3);
        flow.place(block);
    }
    if (!pending.rows.empty())
        flow.place(pending);
}

void layOutSteps(Flow &flow, const Styles &st, const Recipe &recipe, double width)
{
    Block heading;
    addLines(heading, wrap({{"Instructions", st.heading}}, width));
    heading.space(4, false);
    const bool grouped = anySection(recipe.steps);
    const double textWidth = width - discSide - discGap;

    Block pending = heading;
    for (qsizetype i = 0; i < recipe.steps.size(); ++i) {
        const RecipeStep &step = recipe.steps[i];
        Block block = std::exchange(pending, Block());
        if (grouped && startsGroup(recipe.steps, i))
            addGroupHeading(block, st, step.section.value_or(QStringLiteral("Steps")), width);

        // Numbered through the whole method, not group by group.
        const QByteArray number = QByteArray::number(i + 1);
        const std::vector<Line> lines = wrap({{winAnsiBytes(step.text), st.step}}, textWidth, 2);
        // The first line sits level with the middle of the disc; the disc's top is the step's.
        const double drop = std::max(0.0, (discSide - lines.front().height) / 2);
        double height = drop;
        for (size_t k = 0; k < lines.size(); ++k) {
            const Line l = lines[k];
            const bool first = k == 0;
            height += l.pitch();
            block.add({l.pitch() + (first ? drop : 0),
                       [l, first, drop, number, numberStyle = st.stepNumber](Canvas &c, double x, double top) {
                           if (first) {
                               c.disc(x, top, discSide, accent);
                               const double w = numberStyle.width(number);
                               // Digits stand on the baseline and reach the cap height: centred on that.
                               const double capHeight = 0.718 * numberStyle.size;
                               c.text(x + (discSide - w) / 2, top + (discSide + capHeight) / 2, number, numberStyle);
                           }
                           c.line(l, x + discSide + discGap, top + (first ? drop : 0));
                       }});
        }
        if (height < discSide)
            block.space(discSide - height, false);
        block.space(5);
        flow.place(block);
    }
    if (!pending.rows.empty())
        flow.place(pending);
}

// The photo as the page shows it: cropped to fill the frame, on white where it was transparent.
QImage framedPhoto(const QImage &photo)
{
    const QSize frame(int(photoWidth) * photoPixelsPerPoint, int(photoHeight) * photoPixelsPerPoint);
    const QImage scaled = photo.scaled(frame, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage out(frame, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(QPoint(0, 0), scaled,
                QRect((scaled.width() - frame.width()) / 2, (scaled.height() - frame.height()) / 2, frame.width(),
                      frame.height()));
    p.end();
    return out;
}

HPDF_Image loadPhoto(HPDF_Doc doc, const QImage &photo)
{
    const QImage framed = framedPhoto(photo);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(88);
    if (writer.write(framed))
        return HPDF_LoadJpegImageFromMem(doc, reinterpret_cast<const HPDF_BYTE *>(jpeg.constData()),
                                         HPDF_UINT(jpeg.size()));
    // Without a JPEG writer the pixels go in as they are (compressed with the rest).
    const QImage rgb = framed.convertToFormat(QImage::Format_RGB888);
    QByteArray raw;
    raw.reserve(rgb.width() * rgb.height() * 3);
    for (int y = 0; y < rgb.height(); ++y)
        raw.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 3);
    return HPDF_LoadRawImageFromMem(doc, reinterpret_cast<const HPDF_BYTE *>(raw.constData()), HPDF_UINT(rgb.width()),
                                    HPDF_UINT(rgb.height()), HPDF_CS_DEVICE_RGB, 8);
}

// libharu reports errors through this; nothing may be thrown across its C frames, so the first
// one is kept and raised afterwards.
struct HaruError
{
    HPDF_STATUS status = HPDF_OK;
    HPDF_STATUS detail = 0;
};

void onHaruError(HPDF_STATUS error, HPDF_STATUS detail, void *data)
{
    auto *e = static_cast<HaruError *>(data);
    // The end of the finished document's stream is reported as an error too.
    if (error == HPDF_STREAM_EOF || e->status != HPDF_OK)
        return;
    e->status = error;
    e->detail = detail;
}

void raiseIfFailed(const HaruError &e)
{
    if (e.status != HPDF_OK)
        throw std::runtime_error(QStringLiteral("the PDF writer failed (error 0x%1, detail %2)")
                                     .arg(qulonglong(e.status), 4, 16, QLatin1Char('0'))
                                     .arg(qulonglong(e.detail))
                                     .toStdString());
}

} // namespace

QByteArray renderRecipePdf(const Recipe &recipe, double factor, const QImage &photo)
{
    factor = usableFactor(factor);
    HaruError error;
    const std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, decltype(&HPDF_Free)> owner(HPDF_New(onHaruError, &error),
                                                                                       &HPDF_Free);
    HPDF_Doc doc = owner.get();
    if (!doc)
        throw std::runtime_error("the PDF writer could not start");
    HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
    const Styles st(HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding"), HPDF_GetFont(doc, "Helvetica-Bold", "WinAnsiEncoding"));
    raiseIfFailed(error);

    const double footerTop = contentBottom - footerLift - st.footer.lineHeight();
    const double bodyBottom = footerTop - footerClearance;
    Pages pages;

    // The header: title, source, facts and description, the photo to their right.
    HPDF_Image image = photo.isNull() ? nullptr : loadPhoto(doc, photo);
    raiseIfFailed(error);
    const double headerWidth = image ? contentWidth - photoGap - photoWidth : contentWidth;
    Flow header(pages, contentLeft, Cursor{}, bodyBottom);
    {
        Block title;
        addLines(title, wrap({{winAnsiBytes(recipe.title), st.title}}, headerWidth));
        header.place(title);
    }
    QStringList meta;
    if (recipe.sourceHost && !recipe.sourceHost->isEmpty())
        meta.append(QStringLiteral("from ") + *recipe.sourceHost);
    if (const auto author = recipe.author(); author && !author->isEmpty())
        meta.append(QStringLiteral("by ") + *author);
    auto paragraph = [&](const QString &text, const Style &style, double above) {
        Block b;
        b.space(above, false);
        addLines(b, wrap({{winAnsiBytes(text), style}}, headerWidth));
        b.keepTogether = false;
        header.place(b);
    };
    if (!meta.isEmpty())
        paragraph(meta.join(QStringLiteral(" · ")), st.meta, 3);
    if (const QString facts = pdfFactsLine(recipe, factor); !facts.isEmpty())
        paragraph(facts, st.facts, 6);
    if (recipe.description && !recipe.description->trimmed().isEmpty())
        paragraph(recipe.description->trimmed(), st.description, 8);
    Cursor below = header.cursor();
    if (image) {
        pages.at(0).front.push_back([image](Canvas &c) {
            c.image(image, contentRight - photoWidth, contentTop, photoWidth, photoHeight, photoRadius);
        });
        below = later(below, Cursor{0, contentTop + photoHeight});
    }

    // The accent rule under the header.
    Flow body(pages, contentLeft, below, bodyBottom);
    {
        Block rule;
        rule.space(14);
        rule.add({1.2, [](Canvas &c, double x, double top) { c.fillRect(x, top, contentWidth, 1.2, accent); }});
        rule.space(6, false);
        body.place(rule);
    }

    // Ingredients and instructions side by side, each running on over the pages it needs.
    const double ingredientsWidth = (contentWidth - columnGap) * 2 / 5;
    const double stepsWidth = contentWidth - columnGap - ingredientsWidth;
    Flow ingredients(pages, contentLeft, body.cursor(), bodyBottom);
    layOutIngredients(ingredients, st, recipe, factor, ingredientsWidth);
    Flow steps(pages, contentLeft + ingredientsWidth + columnGap, body.cursor(), bodyBottom);
    layOutSteps(steps, st, recipe, stepsWidth);
    Flow tail(pages, contentLeft, later(ingredients.cursor(), steps.cursor()), bodyBottom);

    // The cook's own notes on a panel.
    const QString notes = recipe.notes.value_or(QString()).trimmed();
    if (!notes.isEmpty()) {
        Block gap;
        gap.space(12);
        tail.place(gap);
        const double inner = contentWidth - 2 * panelPadding;
        Block panel;
        panel.space(panelPadding, false);
        addLines(panel, wrap({{"My notes", st.notesTitle}}, inner), panelPadding);
        panel.space(2, false);
        addLines(panel, wrap({{winAnsiBytes(notes), st.notes}}, inner), panelPadding);
        panel.space(panelPadding, false);
        for (const Span &s : tail.place(panel))
            pages.at(s.page).back.push_back([s](Canvas &c) {
                c.fillRoundedRect(contentLeft, s.top, contentWidth, s.bottom - s.top, panelRadius, notesFill);
            });
    }

    // Where the recipe came from, as a link.
    if (recipe.sourceUrl && !recipe.sourceUrl->trimmed().isEmpty()) {
        const QString address = recipe.sourceUrl->trimmed();
        const QUrl url(address);
        const QByteArray uri = url.isValid() && !url.scheme().isEmpty() ? url.toEncoded() : QByteArray();
        Block source;
        source.space(10);
        for (const Line &l : wrap({{winAnsiBytes(address), st.source}}, contentWidth))
            source.add({l.pitch(), [l, uri](Canvas &c, double x, double top) {
                            c.line(l, x, top);
                            if (!uri.isEmpty())
                                c.link(x, top, l.width, l.height, uri);
                        }});
        tail.place(source);
    }

    // The pages, each with its footer now that their number is known.
    const int count = pages.count();
    const QByteArray title = winAnsiBytes(recipe.title).replace('\n', ' ');
    for (int i = 0; i < count; ++i) {
        HPDF_Page page = HPDF_AddPage(doc);
        raiseIfFailed(error);
        HPDF_Page_SetWidth(page, pageWidth);
        HPDF_Page_SetHeight(page, pageHeight);
        Canvas canvas(page);
        const PageLayers &layers = pages.at(i);
        for (const Draw &d : layers.back)
            d(canvas);
        for (const Draw &d : layers.front)
            d(canvas);

        const QByteArray suffix = winAnsiBytes(QStringLiteral("  ·  page %1 of %2").arg(i + 1).arg(count));
        QByteArray shown = title;
        // A title too long for the line gives way, the page number never does.
        if (st.footer.width(title + suffix) > contentWidth) {
            while (!shown.isEmpty() && st.footer.width(shown.trimmed() + "..." + suffix) > contentWidth)
                shown.chop(1);
            shown = shown.trimmed() + "...";
        }
        const QByteArray footer = shown + suffix;
        canvas.text(contentRight - st.footer.width(footer), footerTop + st.footer.ascent(), footer, st.footer);
        raiseIfFailed(error);
    }

    HPDF_SetInfoAttr(doc, HPDF_INFO_TITLE, title.constData());
    HPDF_SetInfoAttr(doc, HPDF_INFO_AUTHOR, "Kettlewise");
    HPDF_SetInfoAttr(doc, HPDF_INFO_CREATOR, "Kettlewise");
    HPDF_SaveToStream(doc);
    raiseIfFailed(error);
    QByteArray out(qsizetype(HPDF_GetStreamSize(doc)), Qt::Uninitialized);
    HPDF_UINT32 size = HPDF_UINT32(out.size());
    HPDF_ResetStream(doc);
    HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE *>(out.data()), &size);
    raiseIfFailed(error);
    out.truncate(size);
    if (out.isEmpty())
        throw std::runtime_error("the PDF writer produced nothing");
    return out;
}

namespace {

constexpr qint64 maxPhotoBytes = 25LL * 1024 * 1024;

bool looksLikeSvg(const QByteArray &bytes)
{
    const QByteArray head = bytes.left(512).trimmed();
    return (head.startsWith("<?xml") || head.startsWith("<svg") || head.startsWith("<!--"))
           && bytes.left(4096).contains("<svg");
}

QImage decodePhoto(const QByteArray &bytes)
{
    const QSize frame(int(photoWidth) * photoPixelsPerPoint, int(photoHeight) * photoPixelsPerPoint);
    if (looksLikeSvg(bytes)) {
        // Drawn at the size it is printed at, covering the frame.
        QSvgRenderer svg(bytes);
        if (!svg.isValid() || svg.defaultSize().isEmpty())
            return {};
        const QSize size = svg.defaultSize().scaled(frame, Qt::KeepAspectRatioByExpanding);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        svg.render(&p);
        p.end();
        return image;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // A camera's picture is read at about the size it is printed at, not at its own.
    const QSize own = reader.size();
    if (own.isValid() && own.width() > 2 * frame.width() && own.height() > 2 * frame.height())
        reader.setScaledSize(own.scaled(frame * 2, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

} // namespace

QCoro::Task<QImage> fetchPdfPhoto(QString address, PdfPhotoSource source)
{
    const QUrl url = source.server.resolved(QUrl(address.trimmed()));
    if (!source.network || !url.isValid()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        co_return QImage();
    QNetworkRequest request(url);
    request.setTransferTimeout(int(source.limit.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = source.network->get(request);
    // One limit for the whole fetch, however slowly the answer trickles in. The abort is queued, so
    // the reply is never torn down inside this coroutine's own resumption.
    auto abort = [reply] { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); };
    QTimer::singleShot(source.limit, reply, abort);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [abort](qint64 received, qint64) {
        if (received > maxPhotoBytes)
            abort();
    });
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
    const QByteArray bytes = ok ? reply->readAll() : QByteArray();
    reply->deleteLater();
    if (bytes.isEmpty())
        co_return QImage();
    co_return decodePhoto(bytes);
}

QCoro::Task<QByteArray> buildRecipePdf(Recipe recipe, double factor, PdfPhotoSource source)
{
    QImage photo;
    if (recipe.imageUrl && !recipe.imageUrl->trimmed().isEmpty())
        photo = co_await fetchPdfPhoto(*recipe.imageUrl, source);
    co_return renderRecipePdf(recipe, factor, photo);
}
