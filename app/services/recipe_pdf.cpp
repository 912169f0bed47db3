/*
 * Turns a Recipe and a scale factor into PDF bytes. Text is first narrowed to characters the
 * standard fonts can draw and encoded as WinAnsi bytes. The pdf layout helpers then lay out a
 * header beside an optional photo, an accent rule, ingredient and step columns, and a tail with
 * the notes panel and source link. Every Flow shares one Pages collection and starts at a cursor
 * taken from the flows before it, so the two columns run independently across pages and the tail
 * follows the longer one. buildRecipePdf first fetches the photo under one time limit and a size
 * cap, decodes it, and renders with or without it.
 */
#include "recipe_pdf.h"

#include "util/quantities.h"

#include "services/pdf_layout.h"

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

// One entry of the table below: a code point and the plain text printed in its place.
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

// Non-finite, zero or negative factors fall back to 1, so scaling never yields NaN or negative
// amounts.
double usableFactor(double factor)
{
    return std::isfinite(factor) && factor > 0 ? factor : 1.0;
}

} // namespace

QString printableText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Works on whole code points, so a character beyond the basic plane is one value here, not a
    // surrogate pair.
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
    // After printableText every character is at most 0xFF, so each maps to at most one byte.
    const QString printable = printableText(text);
    QByteArray out;
    out.reserve(printable.size());
    for (const QChar ch : printable) {
        const char16_t c = ch.unicode();
        // Newlines are kept for wrapping, while carriage returns and DEL vanish; any other control
        // character becomes a space, e.g. "a\tb" gives "a b".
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
    // Only ASCII letters, digits, space, underscore and hyphen survive; e.g. "Crème brûlée" gives
    // "Crme brle", then "Crme-brle.pdf".
    for (const QChar c : title) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u' ' || u == u'_'
            || u == u'-')
            kept += c;
    }
    kept = kept.trimmed();
    // Each inner space becomes a hyphen, so "a  b" gives "a--b".
    kept.replace(QLatin1Char(' '), QLatin1Char('-'));
    // A title with nothing left falls back to recipe.pdf.
    return kept.isEmpty() ? QStringLiteral("recipe.pdf") : kept + QStringLiteral(".pdf");
}

QString pdfYieldText(const Recipe &recipe, double factor)
{
    factor = usableFactor(factor);
    // Compared exactly after usableFactor: only a factor of exactly 1 counts as unscaled.
    const bool scaled = factor != 1.0;
    if (recipe.servings && std::isfinite(*recipe.servings) && *recipe.servings > 0) {
        // E.g. 4 servings at factor 1.5 shows 6 servings, then the recipe's own 4 in parentheses,
        // both as fmtQty formats them.
        QString text = fmtQty(*recipe.servings * factor) + QStringLiteral(" servings");
        if (scaled)
            text += QStringLiteral(" (recipe makes ") + fmtQty(*recipe.servings) + QLatin1Char(')');
        return text;
    }
    // Without usable servings, a scaled recipe states its multiplier and an unscaled one uses its
    // own yield label.
    if (scaled)
        return fmtQty(factor) + QStringLiteral("x the recipe");
    return recipe.yieldLabel();
}

QString pdfFactsLine(const Recipe &recipe, double factor)
{
    QStringList parts;
    // A time is added only when minutesLabel gives text, so a missing time leaves no bare label
    // behind.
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

using namespace pdf;

// Sizes in PDF points; the photo frame is 120×90 pt, which at 4 px per point is a 480×360 pixel
// image.
constexpr double photoWidth = 120, photoHeight = 90, photoGap = 14, photoRadius = 6;
constexpr double columnGap = 18;
constexpr double squareSide = 7, squareGap = 6;
constexpr double discSide = 15, discGap = 8;
constexpr double panelPadding = 8, panelRadius = 4;
// The photo is kept at 4 pixels per point: sharp at 288 dpi and still small as a JPEG.
constexpr int photoPixelsPerPoint = 4;

// One Style for each kind of text, built from the two fonts the Document supplies.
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
    // True as soon as one entry has a section; entries without one still get a heading through
    // value_or.
    return std::any_of(entries.cbegin(), entries.cend(), [](const T &e) { return e.section.has_value(); });
}

void layOutIngredients(Flow &flow, const Styles &st, const Recipe &recipe, double factor, double width)
{
    Block heading;
    addLines(heading, wrap({{"Ingredients", st.heading}}, width));
    heading.space(4, false);
    const bool grouped = anySection(recipe.ingredients);
    // Text is narrowed by the tick square and its gap, so wrapped lines start to the right of the
    // square.
    const double textWidth = width - squareSide - squareGap;

    // The heading stays with the first line: it is never left alone at the foot of a page.
    Block pending = heading;
    for (qsizetype i = 0; i < recipe.ingredients.size(); ++i) {
        const Ingredient &ing = recipe.ingredients[i];
        // The first pass takes the pending heading into its block, and later passes take an empty
        // block.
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
        addTickLines(block, lines, squareSide, squareGap);
        block.space(3);
        flow.place(block);
    }
    // With no ingredients the heading was never taken, so it is placed alone.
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
            // Only the first row adds the drop and draws the disc and number; later rows draw only
            // their line in the text column.
            block.add({l.pitch() + (first ? drop : 0),
                       [l, first, drop, number, numberStyle = st.stepNumber](Canvas &c, double x, double top) {
                           if (first) {
                               c.disc(x, top, discSide, accent);
                               const double w = numberStyle.width(number);
                               // Digits stand on the baseline and reach the cap height: centred on that.
                               const double capHeight = 0.718 * numberStyle.size;
                               // The baseline is placed so the band from baseline to cap height
                               // sits centred in the disc.
                               c.text(x + (discSide - w) / 2, top + (discSide + capHeight) / 2, number, numberStyle);
                           }
                           c.line(l, x + discSide + discGap, top + (first ? drop : 0));
                       }});
        }
        // A step shorter than the disc is padded so the next one does not overlap it; one line of
        // pitch 12 plus the 1.5 drop totals 13.5 and gets 1.5 more.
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
    // Expanding keeps the aspect ratio while covering the frame both ways; e.g. 800×400 becomes
    // 720×360, and the drawImage below crops 120 px from each side.
    const QImage scaled = photo.scaled(frame, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // An opaque format on white gives transparent areas a white ground, since JPEG has no alpha.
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
    // Rows are copied one scanline at a time because QImage may pad each line, while the raw
    // loader takes tightly packed 3-byte pixels.
    return HPDF_LoadRawImageFromMem(doc, reinterpret_cast<const HPDF_BYTE *>(raw.constData()), HPDF_UINT(rgb.width()),
                                    HPDF_UINT(rgb.height()), HPDF_CS_DEVICE_RGB, 8);
}

} // namespace

QByteArray renderRecipePdf(const Recipe &recipe, double factor, const QImage &photo)
{
    factor = usableFactor(factor);
    Document doc;
    const Styles st(doc.regular(), doc.bold());

    // The footer sits above the content bottom by its lift and its line height, and body text
    // stops a clearance above that.
    const double footerTop = contentBottom - footerLift - st.footer.lineHeight();
    const double bodyBottom = footerTop - footerClearance;
    Pages pages;

    // The header: title, source, facts and description, the photo to their right.
    HPDF_Image image = photo.isNull() ? nullptr : loadPhoto(doc.handle(), photo);
    doc.check();
    // With a photo, the header text wraps in the width left of it.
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
    // The body starts below the header text, or below the photo's bottom edge when that is later.
    Cursor below = header.cursor();
    if (image) {
        // The photo is drawn on the first page only, at the top right of the content area.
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
    // Both columns start at the same cursor under the rule and flow separately.
    Flow ingredients(pages, contentLeft, body.cursor(), bodyBottom);
    layOutIngredients(ingredients, st, recipe, factor, ingredientsWidth);
    Flow steps(pages, contentLeft + ingredientsWidth + columnGap, body.cursor(), bodyBottom);
    layOutSteps(steps, st, recipe, stepsWidth);
    // The tail starts after whichever column ends later.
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
        // place returns one span for each page the panel occupies, so a panel split across pages
        // gets a rounded fill behind each part.
        for (const Span &s : tail.place(panel))
            pages.at(s.page).back.push_back([s](Canvas &c) {
                c.fillRoundedRect(contentLeft, s.top, contentWidth, s.bottom - s.top, panelRadius, notesFill);
            });
    }

    // Where the recipe came from, as a link.
    if (recipe.sourceUrl && !recipe.sourceUrl->trimmed().isEmpty()) {
        const QString address = recipe.sourceUrl->trimmed();
        const QUrl url(address);
        // Only a valid URL with a scheme becomes a link; a bare host is printed as plain text.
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
    return doc.finish(pages, winAnsiBytes(recipe.title).replace('\n', ' '), st.footer, footerTop);
}

namespace {

// 25 MiB is the largest photo download accepted.
constexpr qint64 maxPhotoBytes = 25LL * 1024 * 1024;

bool looksLikeSvg(const QByteArray &bytes)
{
    // The first 512 bytes must open with an XML declaration, an svg tag or a comment, and the
    // first 4 KiB must contain "<svg".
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
        // The SVG's own size is scaled to cover the 480×360 frame with its shape kept; framedPhoto
        // crops it later.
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
    // Only images over twice the frame in both directions are decoded smaller, to cover 960×720;
    // e.g. 4000×3000 is read at 960×720.
    if (own.isValid() && own.width() > 2 * frame.width() && own.height() > 2 * frame.height())
        reader.setScaledSize(own.scaled(frame * 2, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

} // namespace

QCoro::Task<QImage> fetchPdfPhoto(QString address, PdfPhotoSource source)
{
    // A relative address resolves against the server URL; anything that is not http or https ends
    // with a null image.
    const QUrl url = source.server.resolved(QUrl(address.trimmed()));
    if (!source.network || !url.isValid()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        co_return QImage();
    QNetworkRequest request(url);
    // The transfer timeout aborts a download that stalls; the timer below caps the total time.
    request.setTransferTimeout(int(source.limit.count()));
    // Redirects are followed, except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = source.network->get(request);
    // One limit for the whole fetch, however slowly the answer trickles in. The abort is queued, so
    // the reply is never torn down inside this coroutine's own resumption.
    auto abort = [reply] { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); };
    // With the reply as context, the timer is dropped if the reply is deleted first.
    QTimer::singleShot(source.limit, reply, abort);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [abort](qint64 received, qint64) {
        if (received > maxPhotoBytes)
            abort();
    });
    // A reply that has already finished will not emit finished again, so only a running one is
    // awaited.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only a 2xx status without a network error counts; an aborted fetch reports an error and
    // yields a null image.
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
    // Without an image address no fetch is made; a failed fetch likewise leaves a null photo, and
    // the PDF is built without it.
    if (recipe.imageUrl && !recipe.imageUrl->trimmed().isEmpty())
        photo = co_await fetchPdfPhoto(*recipe.imageUrl, source);
    co_return renderRecipePdf(recipe, factor, photo);
}
