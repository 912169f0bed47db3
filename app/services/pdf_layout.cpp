/*
 * Implements the layout engine's steps in order. wrap turns styled runs into measured Lines.
 * addLines and addTickLines turn those lines into Block rows that carry drawing closures.
 * Flow::place assigns rows to columns and pages and stores each closure in that page's front
 * layer. Document::finish creates the libharu pages, replays the back and then the front closures,
 * adds footers and reads the saved PDF back into memory. libharu errors collect in HaruError
 * through the callback, and check() raises them after each step.
 */
#include "pdf_layout.h"

#include <QString>

#include <stdexcept>
#include <utility>

namespace pdf {

// Breaks styled text into lines no wider than width: at spaces, and inside a word only when the
// word alone is wider than a line. A line break in the text starts a new line. Lines are apart by
// leading (by default the paragraph's), the last has none under it. Always at least one line, so
// that an empty text still takes its line's height.
std::vector<Line> wrap(const std::vector<Run> &runs, double width, std::optional<double> leading)
{
    // Each atom points at its run's style, which stays valid because runs outlives this call.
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
                // Consecutive spaces from the same run merge into one Space atom. Pointer equality
                // means the same run.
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

    // Without runs the default Style has no font, so the single empty line gets height 0. The
    // default leading is 0.2 × size, for example 2 points at size 10.
    const Style fallback = runs.empty() ? Style{} : runs.front().style;
    const double between = leading.value_or(paragraphLeading * fallback.size);
    std::vector<Line> lines;
    Line current;
    // Text joins the last piece when the style is equal. Otherwise a new piece starts at x = the
    // line's width so far.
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
        // A blank line, from empty text or two breaks in a row, takes the first style's height.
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

    // Spaces wait here until the next word decides whether they fit. Spaces before a wrap, at a
    // line's start or at the end of the text are never drawn.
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

        // When the spaces plus the word overflow, the line ends before the word and the spaces are
        // dropped.
        if (!current.pieces.empty() && current.width + spaceWidth + wordWidth > width)
            finish();
        if (!current.pieces.empty())
            for (const Atom *s : spaces)
                append(s->text, *s->style, s->style->width(s->text));
        spaces.clear();

        // The else branch is reached only when the word alone is wider than a whole line.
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
                    // A line always takes at least one character, so even a character wider than
                    // width is placed.
                    if (!current.pieces.empty() && current.width + w > width)
                        finish();
                    append(one, s, w);
                }
            }
        }
        i = end;
    }
    // The lines.empty() test guarantees at least one line for empty input.
    if (!current.pieces.empty() || lines.empty())
        finish();
    lines.back().leading = 0;
    return lines;
}

std::vector<Span> Flow::place(const Block &block)
{
    // A block is moved only when it does not fit, the column is not at its top, and the block is
    // no taller than a page can hold. Otherwise it is split row by row.
    if (block.keepTogether && m_at.y + block.height() > m_bottom && !atTop() && block.height() <= m_bottom - contentTop)
        nextPage();
    std::vector<Span> spans;
    for (const Row &row : block.rows) {
        // Droppable spaces vanish at a column's top.
        if (row.droppable && atTop())
            continue;
        // The 0.01 tolerance absorbs rounding in summed heights.
        if (m_at.y + row.height > m_bottom + 0.01) {
            if (row.droppable) {
                nextPage();
                continue;
            }
            // A row at the top that is still too tall is placed anyway and overflows, rather than
            // breaking pages forever.
            if (!atTop())
                nextPage();
        }
        // The closure records the column's left edge and the top as they are now, and rows without
        // draw only take space.
        if (row.draw)
            m_pages.at(m_at.page).front.push_back(
                [draw = row.draw, x = m_columns[m_column], top = m_at.y](Canvas &c) { draw(c, x, top); });
        // A new span starts each time the block reaches another page.
        if (spans.empty() || spans.back().page != m_at.page)
            spans.push_back({m_at.page, m_at.y, m_at.y});
        m_at.y += row.height;
        spans.back().bottom = m_at.y;
    }
    return spans;
}

void Flow::nextPage()
{
    // The next column starts at m_columnsTop, level with the first column on this page. After the
    // last column a new page starts at contentTop for all columns.
    if (m_column + 1 < m_columns.size()) {
        ++m_column;
        m_at.y = m_top = m_columnsTop;
        return;
    }
    m_column = 0;
    ++m_at.page;
    m_at.y = m_top = m_columnsTop = contentTop;
    m_pages.at(m_at.page);
}

void addLines(Block &block, const std::vector<Line> &lines, double indent)
{
    for (const Line &l : lines)
        block.add({l.pitch(), [l, indent](Canvas &c, double x, double top) { c.line(l, x + indent, top); }});
}

void addTickLines(Block &block, const std::vector<Line> &lines, double side, double gap)
{
    for (size_t k = 0; k < lines.size(); ++k) {
        const Line l = lines[k];
        // Only the first line gets the box, centred on its height. For a 12.6-point line and an
        // 8-point side, the box sits 2.3 points below the top.
        block.add({l.pitch(), [l, first = k == 0, side, gap](Canvas &c, double x, double top) {
                       if (first)
                           c.strokeRect(x, top + (l.height - side) / 2, side, side, muted, 0.75);
                       c.line(l, x + side + gap, top);
                   }});
    }
}

namespace {

// Only the first error is kept, and later ones leave it unchanged.
void onHaruError(HPDF_STATUS error, HPDF_STATUS detail, void *data)
{
    auto *e = static_cast<HaruError *>(data);
    // The end of the finished document's stream is reported as an error too.
    if (error == HPDF_STREAM_EOF || e->status != HPDF_OK)
        return;
    e->status = error;
    e->detail = detail;
}

} // namespace

void raiseIfFailed(const HaruError &e)
{
    // The status is printed as four hex digits, for example 0x1025.
    if (e.status != HPDF_OK)
        throw std::runtime_error(QStringLiteral("the PDF writer failed (error 0x%1, detail %2)")
                                     .arg(qulonglong(e.status), 4, 16, QLatin1Char('0'))
                                     .arg(qulonglong(e.detail))
                                     .toStdString());
}

// libharu calls onHaruError with m_error's address, and the document is freed by HPDF_Free.
Document::Document() : m_doc(HPDF_New(onHaruError, &m_error), &HPDF_Free)
{
    if (!m_doc)
        throw std::runtime_error("the PDF writer could not start");
    HPDF_SetCompressionMode(handle(), HPDF_COMP_ALL);
    m_regular = HPDF_GetFont(handle(), "Helvetica", "WinAnsiEncoding");
    m_bold = HPDF_GetFont(handle(), "Helvetica-Bold", "WinAnsiEncoding");
    // Raises if fetching either font failed.
    check();
}

QByteArray Document::finish(const Pages &pages, const QByteArray &title, const Style &footerStyle, double footerTop)
{
    HPDF_Doc doc = handle();
    // Drawing waits until layout is done, so count is final for each "page i of n".
    const int count = pages.count();
    for (int i = 0; i < count; ++i) {
        HPDF_Page page = HPDF_AddPage(doc);
        check();
        HPDF_Page_SetWidth(page, pageWidth);
        HPDF_Page_SetHeight(page, pageHeight);
        Canvas canvas(page);
        const PageLayers &layers = pages.at(i);
        // The back layer first, so panels lie under text.
        for (const Draw &d : layers.back)
            d(canvas);
        for (const Draw &d : layers.front)
            d(canvas);

        // The middle dot becomes byte 0xB7, which is the same character in WinAnsi.
        const QByteArray suffix = QStringLiteral("  \u00B7  page %1 of %2").arg(i + 1).arg(count).toLatin1();
        QByteArray shown = title;
        // A title too long for the line gives way, the page number never does.
        if (footerStyle.width(title + suffix) > contentWidth) {
            // Bytes come off the end until the title, "..." and the suffix fit. An empty title
            // gives just "..." before the suffix.
            while (!shown.isEmpty() && footerStyle.width(shown.trimmed() + "..." + suffix) > contentWidth)
                shown.chop(1);
            shown = shown.trimmed() + "...";
        }
        const QByteArray footer = shown + suffix;
        // Right-aligned to contentRight, with the baseline one ascent below footerTop.
        canvas.text(contentRight - footerStyle.width(footer), footerTop + footerStyle.ascent(), footer, footerStyle);
        check();
    }

    HPDF_SetInfoAttr(doc, HPDF_INFO_TITLE, title.constData());
    HPDF_SetInfoAttr(doc, HPDF_INFO_AUTHOR, "Kettlewise");
    HPDF_SetInfoAttr(doc, HPDF_INFO_CREATOR, "Kettlewise");
    // The document is saved to libharu's memory stream, which is rewound and copied out.
    // ReadFromStream sets size to the byte count actually read.
    HPDF_SaveToStream(doc);
    check();
    QByteArray out(qsizetype(HPDF_GetStreamSize(doc)), Qt::Uninitialized);
    HPDF_UINT32 size = HPDF_UINT32(out.size());
    HPDF_ResetStream(doc);
    HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE *>(out.data()), &size);
    check();
    out.truncate(size);
    // An empty result throws instead of returning an unreadable file.
    if (out.isEmpty())
        throw std::runtime_error("the PDF writer produced nothing");
    return out;
}

} // namespace pdf
