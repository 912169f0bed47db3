#pragma once

// The page engine under the program's printed documents: US Letter pages in the standard Helvetica
// fonts (WinAnsi, nothing embedded), written with libharu. Text is wrapped into lines, lines go
// into blocks, blocks flow down columns and on to as many pages as they need; the pages are
// drawn once the layout is done, so each footer knows the page count.

#include <hpdf.h>

#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace pdf {

// Points from the top left; the PDF's own y runs upwards and is turned at drawing.
constexpr double pageWidth = 612, pageHeight = 792;
constexpr double contentLeft = 48, contentRight = pageWidth - 48, contentWidth = contentRight - contentLeft;
constexpr double contentTop = 44, contentBottom = pageHeight - 44;
constexpr double footerLift = 8;      // the footer's line ends this far above the content's bottom
constexpr double footerClearance = 8; // and the body stops this far above the footer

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
std::vector<Line> wrap(const std::vector<Run> &runs, double width, std::optional<double> leading = std::nullopt);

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
    const PageLayers &at(int page) const { return m_pages.at(size_t(page)); }
    int count() const { return int(m_pages.size()); }

private:
    std::vector<PageLayers> m_pages;
};

struct Cursor
{
    int page = 0;
    double y = contentTop;
};

inline Cursor later(Cursor a, Cursor b)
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

// Content running down a column, on to as many pages as it needs. With several columns (their
// left edges), a full column continues at the top of the next one before the next page starts.
class Flow
{
public:
    Flow(Pages &pages, double x, Cursor at, double bottom) : Flow(pages, std::vector<double>{x}, at, bottom) {}
    Flow(Pages &pages, std::vector<double> columns, Cursor at, double bottom)
        : m_pages(pages), m_columns(std::move(columns)), m_at(at), m_columnsTop(at.y), m_bottom(bottom)
    {
        m_pages.at(at.page);
    }

    Cursor cursor() const { return m_at; }

    std::vector<Span> place(const Block &block);

private:
    bool atTop() const { return m_at.y <= m_top + 0.01; }
    void nextPage();

    Pages &m_pages;
    std::vector<double> m_columns;
    size_t m_column = 0;
    Cursor m_at;
    double m_columnsTop;        // where the columns start on this page
    double m_top = contentTop;  // the top of this column, where leading space is dropped
    double m_bottom;
};

// Rows of plain wrapped text, shifted right by indent.
void addLines(Block &block, const std::vector<Line> &lines, double indent = 0);
// Rows of wrapped text after an empty square of that side to tick by hand, level with the first
// line; the text starts gap after the square.
void addTickLines(Block &block, const std::vector<Line> &lines, double side, double gap);

// libharu reports errors through this; nothing may be thrown across its C frames, so the first
// one is kept and raised afterwards.
struct HaruError
{
    HPDF_STATUS status = HPDF_OK;
    HPDF_STATUS detail = 0;
};

// Throws std::runtime_error when libharu reported an error.
void raiseIfFailed(const HaruError &e);

// One document being written, with its two fonts.
class Document
{
public:
    Document(); // throws std::runtime_error when the writer cannot start
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    HPDF_Doc handle() const { return m_doc.get(); }
    HPDF_Font regular() const { return m_regular; }
    HPDF_Font bold() const { return m_bold; }
    void check() const { raiseIfFailed(m_error); }

    // Draws the laid-out pages, each with the footer "title  ·  page i of n" right-aligned with
    // its top at footerTop, and returns the finished document.
    QByteArray finish(const Pages &pages, const QByteArray &title, const Style &footer, double footerTop);

private:
    HaruError m_error; // before the document: libharu holds its address
    std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, decltype(&HPDF_Free)> m_doc;
    HPDF_Font m_regular = nullptr;
    HPDF_Font m_bold = nullptr;
};

} // namespace pdf
