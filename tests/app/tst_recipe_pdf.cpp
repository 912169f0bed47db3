// The printed recipe and grocery list: the text rules, the document read back with pdftotext (its words, pages,
// footers and where every word lands), the photo's time limit, printing the pages on a Qt
// printer, and the print and share flow with the program's own print and save dialogs.
#include "app.h"
#include "models/recipe.h"
#include "services/grocery_pdf.h"
#include "services/pdf_pages.h"
#include "services/recipe_pdf.h"
#include "services/pdf_printing.h"

#include "fake_platform.h"
#include "qml_test_util.h"
#include "scripted_peer.h"
#include "wait.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// Registers the peer's reply type with Qt's meta-type system, so photo_data can hold whole replies
// in a data column and photo can QFETCH them.
Q_DECLARE_METATYPE(ScriptedPeer::Reply)

namespace {

using OptText = std::optional<QString>;
using OptReal = std::optional<double>;

// Builds one ingredient line from its parts. When no raw text is given, raw repeats the item, so
// ordinary lines need only quantity, unit and item; a line like "Parmesan, to serve" passes an
// empty item and carries everything in raw.
Ingredient ingredient(OptReal qty, OptText unit, const QString &item, OptText note = std::nullopt,
                      OptText section = std::nullopt, OptReal high = std::nullopt, const QString &raw = {})
{
    Ingredient i;
    i.raw = raw.isEmpty() ? item : raw;
    i.item = item;
    i.qty = qty;
    i.qtyHigh = high;
    i.unit = unit;
    i.note = note;
    i.section = section;
    return i;
}

// A recipe step with an optional group heading; steps that share a section value print under one
// heading.
RecipeStep step(const QString &text, OptText section = std::nullopt)
{
    return RecipeStep{text, section};
}

// Everything a printed recipe can show, in two groups of ingredients and two of steps.
Recipe fullRecipe()
{
    Recipe r;
    r.title = QStringLiteral("Pasta e fagioli (quick!)");
    r.sourceUrl = QStringLiteral("https://example.com/recipes/pasta-e-fagioli?from=kw");
    r.sourceHost = QStringLiteral("example.com");
    r.extra.insert(QStringLiteral("author"), QStringLiteral("Ada Lovelace"));
    r.description = QStringLiteral("A weeknight soup — beans, pasta and rosemary…");
    r.servings = 4;
    r.prepMin = 15;
    r.cookMin = 60;
    r.totalMin = 75;
    const OptText soup = QStringLiteral("Soup"), serve = QStringLiteral("To serve");
    // Worked through at factor 1.5 in fullRecipeReadsBack: garlic 2 to 3 cloves becomes "3-4 ½
    // cloves", half a cup becomes "¾ cup", 2/9 cup becomes exactly a third and prints as "1/3
    // cup", and one lemon becomes "1 ½". The Parmesan line has no quantity and no item, so only
    // its raw text shows.
    r.ingredients = {
        ingredient(2, QStringLiteral("clove"), QStringLiteral("garlic"), QStringLiteral("crushed"), soup, 3),
        ingredient(0.5, QStringLiteral("cup"), QStringLiteral("crème fraîche"), std::nullopt, soup),
        ingredient(2.0 / 9, QStringLiteral("cup"), QStringLiteral("sugar"), std::nullopt, soup),
        ingredient(std::nullopt, std::nullopt, QString(), std::nullopt, serve, std::nullopt,
                   QStringLiteral("Parmesan, to serve")),
        ingredient(1, std::nullopt, QStringLiteral("lemon"), QStringLiteral("zested"), serve),
    };
    const OptText prep = QStringLiteral("Prep"), cook = QStringLiteral("Cook");
    r.steps = {
        step(QStringLiteral("Heat the oven to 180°C."), prep),
        step(QStringLiteral("Chop the onions finely."), prep),
        step(QStringLiteral("Fry the onions for 10 min — until soft…"), cook),
        step(QStringLiteral("Serve with tzatziki Σάλτσα 😀 and bread."), cook),
    };
    // Padded with spaces on both sides; the printed panel must still read "My notes Double the
    // garlic next time.".
    r.notes = QStringLiteral("  Double the garlic next time.  ");
    return r;
}

// Nothing but a title, a line and a step.
Recipe plainRecipe()
{
    Recipe r;
    r.title = QStringLiteral("Toast");
    r.ingredients = {ingredient(1, QStringLiteral("slice"), QStringLiteral("bread"))};
    r.steps = {step(QStringLiteral("Toast the bread."))};
    // Whitespace only: leftOutWhenAbsent expects no notes panel, so blank notes must count as no
    // notes at all.
    r.notes = QStringLiteral("   \n  ");
    return r;
}

// 60 lines and 30 long steps: several pages.
Recipe longRecipe()
{
    Recipe r;
    r.title = QStringLiteral("Long simmered beans");
    r.servings = 8;
    r.description = QStringLiteral("A pot that takes its time.");
    // Names are padded to two digits, so "ingredient01 " through "ingredient60 " each occur once
    // and can be counted in the text. Quantities cycle from 0.5 to 6.5, every third line has a
    // note, and the first 30 sit under "Beans", the rest under "Sofrito".
    for (int i = 1; i <= 60; ++i)
        r.ingredients.append(ingredient(i % 7 + 0.5, QStringLiteral("cup"),
                                        QStringLiteral("ingredient%1 with a rather long descriptive name").arg(i, 2, 10, QLatin1Char('0')),
                                        i % 3 == 0 ? OptText(QStringLiteral("finely chopped")) : std::nullopt,
                                        i <= 30 ? OptText(QStringLiteral("Beans")) : OptText(QStringLiteral("Sofrito"))));
    // Only the long sentence is repeated, not the "stepNN " prefix, so each step's tag appears
    // once in the read-back text even though the step runs over several lines.
    for (int i = 1; i <= 30; ++i)
        r.steps.append(step(QStringLiteral("step%1 ").arg(i, 2, 10, QLatin1Char('0'))
                            + QStringLiteral("Stir the pot gently, scraping the bottom so nothing catches, then let it "
                                             "bubble quietly with the lid ajar while the beans soften and the liquid "
                                             "thickens into something glossy. ")
                                  .repeated(2)));
    r.notes = QStringLiteral("Better the next day.");
    return r;
}

// The static counter gives every item a fresh id across all calls in the run, so ids never repeat
// between tests, though they do not start at 1 in later tests.
GroceryItem groceryItem(const QString &category, const QString &name, const QString &qtyText, const QString &buy = {},
                        bool checked = false)
{
    GroceryItem i;
    static qint64 id = 0;
    i.id = ++id;
    i.category = category;
    i.name = name;
    i.qtyText = qtyText;
    i.buy = buy;
    i.checked = checked;
    return i;
}

// Three aisles in the household's own order, which is not the alphabet's.
GroceryList smallGroceryList()
{
    // Aisles are listed produce, dairy, bakery, while the items are mixed up. The printed list
    // must follow the aisle order, leave out the ticked basil, and mark the eggs (the fifth item)
    // as partly in the pantry.
    GroceryList l;
    l.categories = {{QStringLiteral("produce"), QStringLiteral("Produce")},
                    {QStringLiteral("dairy"), QStringLiteral("Dairy & eggs")},
                    {QStringLiteral("bakery"), QStringLiteral("Bakery")}};
    l.items = {groceryItem(QStringLiteral("dairy"), QStringLiteral("milk"), QStringLiteral("2 l")),
               groceryItem(QStringLiteral("produce"), QStringLiteral("apples"), QStringLiteral("6"), QStringLiteral("1 bag")),
               groceryItem(QStringLiteral("produce"), QStringLiteral("basil"), QStringLiteral("1 bunch"), {}, true),
               groceryItem(QStringLiteral("bakery"), QStringLiteral("sourdough ½ loaf — sliced"), {}),
               groceryItem(QStringLiteral("dairy"), QStringLiteral("eggs"), QStringLiteral("12"))};
    l.items[4].inPantry = true;
    return l;
}

// The static counter keeps file names apart when one folder gets several documents. On a failed
// open or a short write the result is empty, and the tool reading it then fails with its own
// message.
QByteArray writeTemp(QTemporaryDir &dir, const QByteArray &pdf)
{
    static int n = 0;
    const QString path = dir.filePath(QStringLiteral("doc%1.pdf").arg(++n));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        return {};
    return path.toUtf8();
}

// A poppler tool's output for the document; pdftotext writes to "-", the standard output.
QString run(const QString &program, QStringList args, const QByteArray &pdf)
{
    QTemporaryDir dir;
    args.append(QString::fromUtf8(writeTemp(dir, pdf)));
    if (program == QLatin1String("pdftotext"))
        args.append(QStringLiteral("-"));
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The document's text as a reader gets it, pages apart, spaces collapsed.
QStringList pageTexts(const QByteArray &pdf)
{
    // With -raw, pdftotext keeps the order in which the text was drawn instead of reconstructing
    // columns. Pages are split on form feeds, and the empty piece after the last feed is dropped,
    // so the list length equals the page count.
    QStringList pages = run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8")}, pdf)
                            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString &p : pages)
        p = p.simplified();
    return pages;
}

// Joining the pages with a space lets phrases be checked across a page break and lets the whole
// document be searched at once.
QString allText(const QByteArray &pdf)
{
    return pageTexts(pdf).join(QLatin1Char(' '));
}

// Runs pdfinfo on the document with any extra options. Its exit status is not checked, so a failed
// run gives empty or partial output.
QString info(const QByteArray &pdf, const QStringList &options = {})
{
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), options + QStringList{QString::fromUtf8(writeTemp(dir, pdf))});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The addresses the document's link annotations lead to.
QStringList links(const QByteArray &pdf)
{
    // With -url, pdfinfo prints one row per link as page, type and address. The header row "Page
    // Type URL" also has three cells, but its second cell is "Type", so only rows typed
    // "Annotation" are kept.
    QStringList out;
    for (const QString &line : info(pdf, {QStringLiteral("-url")}).split(QLatin1Char('\n'))) {
        const QStringList cells = line.simplified().split(QLatin1Char(' '));
        if (cells.size() == 3 && cells[1] == QLatin1String("Annotation"))
            out.append(cells[2]);
    }
    return out;
}

// A page as it looks on paper: QtPdf leaves what is not drawn transparent.
QImage onWhite(const QImage &page)
{
    // Renders are first painted over a white sheet, so the pixel comparison sees paper-white where
    // nothing was drawn instead of transparent black.
    QImage out(page.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, page);
    return out;
}

// Counts pages through QtPdf rather than poppler, so two readers agree. The result is -1 when the
// document does not load, which fails every check of the form "at least N pages".
int pageCount(const QByteArray &pdf)
{
    QTemporaryDir dir;
    QPdfDocument doc;
    if (doc.load(QString::fromUtf8(writeTemp(dir, pdf))) != QPdfDocument::Error::None)
        return -1;
    return doc.pageCount();
}

// One word as pdftotext -bbox reports it. The page number counts from zero, and the box is in PDF
// points measured from the page's top-left corner, so a larger top lies further down the page.
struct Word
{
    int page;
    QString text;
    QRectF box;
};

// Every word with its box, as pdftotext -bbox finds it.
QList<Word> words(const QByteArray &pdf)
{
    // The document as pdftotext's -bbox HTML, which wraps every page in a page tag and every word
    // in a word tag carrying its box.
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8")}, pdf);
    // A single pattern matches either the start of a page or one whole word with its four
    // coordinates and its text, so one pass keeps the words in page order.
    static const QRegularExpression tag(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Word> out;
    int page = -1;
    // The page counter starts at -1, so the first page tag makes it 0 and every word is tagged
    // with the page it follows.
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble(), x1 = m.captured(3).toDouble(),
                     y1 = m.captured(4).toDouble();
        QString text = m.captured(5);
        // Undoes the HTML escapes pdftotext writes, so a heading like "Dairy & eggs" compares as
        // printed.
        text.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&quot;"), QLatin1String("\""));
        out.append({page, text, QRectF(QPointF(x0, y0), QPointF(x1, y1))});
    }
    return out;
}

// Whatever the content, every word lies inside the margins, on one page, and over no other word;
// each page ends with its footer, flush right under everything else. Empty when all is well.
QString layoutFaults(const QByteArray &pdf, const QString &title)
{
    // The bounds are a US Letter page with 48 pt side margins (the text runs from 48 to 564), a
    // top margin at 44 and a bottom at 748. An empty word list is reported at once, because the
    // checks below would all pass vacuously.
    const QList<Word> all = words(pdf);
    const int pages = pageCount(pdf);
    QStringList faults;
    if (all.isEmpty())
        return QStringLiteral("no words at all");
    // Horizontal bounds get half a point of slack. Vertical bounds get 4 pt above and 2 pt below,
    // because a word's box reaches past the line into the ascender and descender room.
    for (const Word &w : all) {
        // Boxes run from ascender to descender: a little above and below the line.
        if (w.box.left() < 48 - 0.5 || w.box.right() > 564 + 0.5 || w.box.top() < 44 - 4 || w.box.bottom() > 748 + 2)
            faults.append(QStringLiteral("outside the margins on page %1: %2 %3,%4 %5,%6")
                              .arg(w.page + 1).arg(w.text).arg(w.box.left()).arg(w.box.top()).arg(w.box.right()).arg(w.box.bottom()));
    }
    // Compares every pair of words on the same page, which is quadratic in the word count. Each
    // box is shrunk by 30% of its height top and bottom: a 12 pt box keeps only its middle 4.8 pt,
    // so neighbouring lines whose boxes overlap by up to 7.2 pt still pass, but two words drawn on
    // the same spot do not.
    for (qsizetype i = 0; i < all.size(); ++i)
        for (qsizetype j = i + 1; j < all.size(); ++j) {
            const Word &a = all[i], &b = all[j];
            if (a.page != b.page)
                continue;
            // The middle of each line's box: neighbouring lines' boxes may touch, their text may not.
            auto core = [](const QRectF &r) { return r.adjusted(0.3, r.height() * 0.3, -0.3, -r.height() * 0.3); };
            if (core(a.box).intersects(core(b.box)))
                faults.append(QStringLiteral("overlap on page %1: %2 and %3").arg(a.page + 1).arg(a.text, b.text));
        }
    // Words whose top lies below 725 count as the footer. Everything above is body, and its lowest
    // edge must stay at 728 or higher. The footer words are joined in the order they were found; a
    // page with no footer words leaves an empty line, which is reported.
    for (int p = 0; p < pages; ++p) {
        QList<Word> footer;
        double bodyBottom = 0;
        for (const Word &w : all)
            if (w.page == p && w.box.top() > 725)
                footer.append(w);
            else if (w.page == p)
                bodyBottom = std::max(bodyBottom, w.box.bottom());
        QString line;
        double right = 0;
        for (const Word &w : footer) {
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + w.text;
            right = std::max(right, w.box.right());
        }
        // The footer must start with the title's first ten characters and end with "· page N of
        // M". A long title may be cut in between, and an empty title makes the start check pass
        // trivially.
        const QString expected = QStringLiteral("· page %1 of %2").arg(p + 1).arg(pages);
        if (!line.endsWith(expected) || !line.startsWith(title.left(10)))
            faults.append(QStringLiteral("page %1 footer reads \"%2\"").arg(p + 1).arg(line));
        if (std::abs(right - 564) > 1)
            faults.append(QStringLiteral("page %1 footer ends at %2, not at the right margin").arg(p + 1).arg(right));
        if (bodyBottom > 728)
            faults.append(QStringLiteral("page %1 body runs down to %2, into the footer").arg(p + 1).arg(bodyBottom));
    }
    // Only the first twelve faults are kept, so a badly broken layout still gives a readable
    // failure message.
    return faults.mid(0, 12).join(QLatin1Char('\n'));
}

// A solid-colour image encoded as PNG bytes, used as a server's reply body for photo tests.
QByteArray pngBytes(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A plain byte search for an image dictionary entry spelled with exactly this spacing. It sees
// only images whose dictionary is written outside compressed streams.
bool hasImage(const QByteArray &pdf)
{
    return pdf.contains("/Subtype /Image");
}

// A page of the recipe flow: one PrintFlow over the window, its messages kept.
struct FlowPage
{
    // Declared before the view, so it is destroyed after it, and the QML file stays on disk while
    // the view that loaded it is alive. The spy comes last and is destroyed first, before the view
    // that owns the flow it watches.
    QTemporaryDir dir;
    QQuickView view;
    QObject *flow = nullptr;
    std::unique_ptr<QSignalSpy> spy;

    // Writes a small QML host that imports the app's module and fills the window with one
    // PrintFlow, loads it through the app's frame, and attaches the spy to the flow's message
    // signal. It returns false at the first step that fails. The window must become active,
    // because the dialog tests type keys into it.
    bool show()
    {
        QFile host(dir.filePath(QStringLiteral("FlowHost.qml")));
        if (!host.open(QIODevice::WriteOnly))
            return false;
        host.write("import QtQuick\nimport Kettlewise\nRectangle {\n  color: Theme.surface\n"
                   "  PrintFlow { objectName: \"printFlow\"; anchors.fill: parent }\n}\n");
        host.close();
        if (!showAppFrame(view, QSize(800, 600), QUrl::fromLocalFile(host.fileName())))
            return false;
        flow = findByName(view.rootObject(), QStringLiteral("printFlow"));
        if (!flow)
            return false;
        spy = std::make_unique<QSignalSpy>(flow, SIGNAL(message(QString)));
        view.requestActivate();
        return QTest::qWaitForWindowActive(&view);
    }
    // The text of each message signal received so far, in order, taken from each emission's first
    // argument.
    QStringList messages() const
    {
        QStringList out;
        for (const QList<QVariant> &args : *spy)
            out.append(args.value(0).toString());
        return out;
    }
    // Looks items up by object name under the view's content item. The dialog checks below search
    // from the root object instead.
    QObject *find(const char *name) const { return findByName(view.contentItem(), QString::fromLatin1(name)); }
    QQuickItem *item(const char *name) const { return qobject_cast<QQuickItem *>(find(name)); }
    // A dialog that cannot be found counts as neither opened nor closed, so both checks fail
    // rather than pass on a misspelt name.
    bool opened(const char *dialog) const
    {
        QObject *d = findByName(view.rootObject(), QString::fromLatin1(dialog));
        return d && d->property("opened").toBool();
    }
    bool closed(const char *dialog) const
    {
        QObject *d = findByName(view.rootObject(), QString::fromLatin1(dialog));
        return d && !d->property("visible").toBool();
    }
    // Calls a QML method on the flow by name, passing the recipe wrapped in a QVariant and the
    // scale factor. Whether the call succeeded is not checked; the following waits on dialogs or
    // messages show it.
    void call(const char *method, const Recipe &recipe, double factor)
    {
        QMetaObject::invokeMethod(flow, method, Q_ARG(QVariant, QVariant::fromValue(recipe)), Q_ARG(QVariant, factor));
    }
    void click(const char *name) { clickItem(&view, item(name)); }
};

} // namespace

// Each private slot is one test, run in the order declared. The slots ending in _data supply table
// rows for the slot of the same name.
class RecipePdfTest : public QObject
{
    Q_OBJECT

private slots:
    // The QML warning guard is installed before anything loads QML. The whole class is skipped
    // without pdftotext, because most tests read their documents back with it.
    void initTestCase()
    {
        installQmlWarningGuard();
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed.");
    }

    // The text rules for the printed page. Characters outside Latin-1 become "?", one per
    // character, and a surrogate pair counts as one character ("𝄞" gives one "?"). Emoji and
    // characters beyond the first planes are dropped, and typographic marks fold to plain ones.
    // Fractions the fonts lack are spelled as digits with a space after the whole number, so "1 ⅓"
    // becomes "1 1/3", while ¼, ½ and ¾ stay.
    void printableText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printed");
        QTest::newRow("a third spelled out") << "1 ⅓ cups" << "1 1/3 cups";
        QTest::newRow("a half stays") << "1 ½ cups" << "1 ½ cups";
        QTest::newRow("every fraction the fonts lack") << "⅓ ⅔ ⅛ ⅜ ⅝ ⅞ ⅙ ⅚ ⅕ ⅖ ⅗ ⅘"
                                                       << "1/3 2/3 1/8 3/8 5/8 7/8 1/6 5/6 1/5 2/5 3/5 4/5";
        QTest::newRow("fractions and degrees they have") << "¼ ½ ¾ 180°" << "¼ ½ ¾ 180°";
        QTest::newRow("dashes and bullets") << "a — b – c • d" << "a - b - c - d";
        QTest::newRow("ellipsis") << "wait…" << "wait...";
        QTest::newRow("curly quotes") << "‘it’s’ “done”" << "'it's' \"done\"";
        QTest::newRow("no-break space") << "350\u00A0°F" << "350 °F";
        QTest::newRow("Latin-1 letters stay") << "Crème brûlée, jalapeño" << "Crème brûlée, jalapeño";
        QTest::newRow("Greek") << "Σάλτσα" << "??????";
        QTest::newRow("Cyrillic") << "борщ" << "????";
        QTest::newRow("euro sign is beyond Latin-1") << "5 €" << "5 ?";
        QTest::newRow("emoji dropped") << "Cake 🎂!" << "Cake !";
        QTest::newRow("a heart is a symbol, not an emoji") << "I ❤ soup" << "I ? soup";
        QTest::newRow("a surrogate pair is one character") << "𝄞 clef" << "? clef";
        QTest::newRow("beyond the first planes dropped") << "𠀀x" << "x";
        QTest::newRow("empty") << "" << "";
    }
    void printableText()
    {
        QFETCH(QString, text);
        QFETCH(QString, printed);
        QCOMPARE(::printableText(text), printed);
    }

    // The bytes drawn with the WinAnsi fonts. Latin-1 letters become their own single byte (é
    // gives 0xE9), while U+0080 to U+009F become "?", because in WinAnsi those byte values draw
    // other glyphs such as the euro. Tabs become spaces, CR LF becomes LF, and the printable-text
    // table is applied first.
    void winAnsiBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Latin-1 as its bytes") << "é½°" << QByteArray("\xE9\xBD\xB0");
        QTest::newRow("C1 control is not the euro") << "a\u0080b\u009Fc" << QByteArray("a?b?c");
        QTest::newRow("line breaks kept, tabs a space") << "a\tb\r\nc" << QByteArray("a b\nc");
        QTest::newRow("through the table first") << "⅓—" << QByteArray("1/3-");
    }
    void winAnsiBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(::winAnsiBytes(text), bytes);
    }

    // File names keep only ASCII letters, digits, underscores, dashes and spaces. The result is
    // trimmed and each remaining space becomes one dash, so "Soup & bread" loses the ampersand and
    // gives "Soup--bread". When nothing is left, the name falls back to "recipe.pdf".
    void fileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("file");
        QTest::newRow("symbols removed, spaces dashed") << "Pasta e fagioli (quick!)" << "Pasta-e-fagioli-quick.pdf";
        QTest::newRow("only symbols") << "!!! ??? ***" << "recipe.pdf";
        QTest::newRow("empty") << "" << "recipe.pdf";
        QTest::newRow("non-Latin only") << "日本のカレー" << "recipe.pdf";
        QTest::newRow("accents go, letters stay") << "Crème brûlée" << "Crme-brle.pdf";
        QTest::newRow("underscore and dash kept") << "soup_2-ways" << "soup_2-ways.pdf";
        QTest::newRow("trimmed, inner spaces each a dash") << "  Two  spaces  " << "Two--spaces.pdf";
        QTest::newRow("space left by a symbol") << "Soup & bread" << "Soup--bread.pdf";
    }
    void fileName()
    {
        QFETCH(QString, title);
        QFETCH(QString, file);
        QCOMPARE(pdfFileName(title), file);
    }

    // Servings above zero, scaled: 4 × 1.5 gives "6 servings (recipe makes 4)"; at factor 1 it
    // gives plain "4 servings", and the yield label is ignored. Without servings, any factor other
    // than 1 reads "2x" or "1 ½x the recipe", and factor 1 shows the yield label or nothing. The
    // facts are joined with three spaces, a dot and three spaces.
    void yieldAndFacts_data()
    {
        QTest::addColumn<OptReal>("servings");
        QTest::addColumn<OptText>("yieldText");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("yield");
        QTest::addColumn<QString>("facts"); // with prep 15 and total 75
        const QString times = QStringLiteral("Prep 15 min   ·   Total 1 hr 15 min");
        // Total 75 minutes reads "1 hr 15 min". The cook time is zero and is left out, so only
        // prep and total appear before the yield.
        QTest::newRow("scaled servings") << OptReal(4) << OptText() << 1.5 << "6 servings (recipe makes 4)"
                                         << times + "   ·   6 servings (recipe makes 4)";
        QTest::newRow("servings as written") << OptReal(4) << OptText("4 bowls") << 1.0 << "4 servings"
                                             << times + "   ·   4 servings";
        QTest::newRow("no servings, doubled") << OptReal() << OptText("1 loaf") << 2.0 << "2x the recipe"
                                              << times + "   ·   2x the recipe";
        QTest::newRow("no servings, half again") << OptReal() << OptText() << 1.5 << "1 ½x the recipe"
                                                 << times + "   ·   1 ½x the recipe";
        QTest::newRow("zero servings count as none") << OptReal(0) << OptText() << 2.0 << "2x the recipe"
                                                     << times + "   ·   2x the recipe";
        QTest::newRow("as written: the yield label") << OptReal() << OptText("1 loaf") << 1.0 << "1 loaf"
                                                     << times + "   ·   1 loaf";
        QTest::newRow("as written, nothing") << OptReal() << OptText() << 1.0 << "" << times;
    }
    void yieldAndFacts()
    {
        QFETCH(OptReal, servings);
        QFETCH(OptText, yieldText);
        QFETCH(double, factor);
        QFETCH(QString, yield);
        QFETCH(QString, facts);
        Recipe r;
        r.servings = servings;
        r.yieldText = yieldText;
        r.prepMin = 15;
        r.cookMin = 0; // not above 0: left out
        r.totalMin = 75;
        QCOMPARE(pdfYieldText(r, factor), yield);
        QCOMPARE(pdfFactsLine(r, factor), facts);
        // With no times left, the facts line is just the yield text, with no separator in front of
        // it.
        r.prepMin.reset();
        r.totalMin.reset();
        QCOMPARE(pdfFactsLine(r, factor), yield);
    }

    // The whole recipe, read back as a reader's program reads it.
    void fullRecipeReadsBack()
    {
        QImage photo(400, 200, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        // Factor 1.5 with a photo: everything must still fit on one page.
        const QByteArray pdf = renderRecipePdf(fullRecipe(), 1.5, photo);
        QVERIFY(pdf.startsWith("%PDF-"));
        const QStringList pages = pageTexts(pdf);
        QCOMPARE(pages.size(), 1);
        const QString text = pages.first();
        // pageTexts has already collapsed whitespace, so the wider separators of the facts line
        // read back as single spaces around each dot. The dash and ellipsis in the description
        // come back as "-" and "...".
        for (const char *expected : {
                 "Pasta e fagioli (quick!)",
                 "from example.com · by Ada Lovelace",
                 "Prep 15 min · Cook 1 hr · Total 1 hr 15 min · 6 servings (recipe makes 4)",
                 "A weeknight soup - beans, pasta and rosemary...",
                 "Ingredients",
                 "SOUP 3-4 ½ cloves garlic (crushed) ¾ cup crème fraîche 1/3 cup sugar",
                 "TO SERVE Parmesan, to serve 1 ½ lemon (zested)",
                 "Instructions",
                 "My notes Double the garlic next time.",
                 "https://example.com/recipes/pasta-e-fagioli?from=kw",
                 "Pasta e fagioli (quick!) · page 1 of 1",
             })
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(expected + QStringLiteral("\nnot in\n") + text));
        // Steps numbered through both groups, the Greek shown as "?" and the emoji gone.
        static const QRegularExpression steps(QStringLiteral(
            R"(PREP 1 Heat the oven to 180°C\. 2 Chop the onions finely\. COOK 3 Fry the onions for 10 min - until soft\.\.\. 4 Serve with tzatziki \?\?\?\?\?\? and bread\.)"));
        // Step numbers run on across groups, so the "Cook" group starts at 3. Group headings print
        // in capitals, the degree sign survives, six Greek letters become six "?", and the emoji
        // leaves nothing behind.
        QVERIFY2(steps.match(text).hasMatch(), qPrintable(text));

        // Standard Helvetica in WinAnsi, nothing embedded; US Letter; named and signed.
        const QString fonts = run(QStringLiteral("pdffonts"), {}, pdf);
        // pdffonts must list both standard Helvetica faces as Type 1, WinAnsi encoded and not
        // embedded.
        QVERIFY2(QRegularExpression(QStringLiteral(R"(Helvetica\s+Type 1\s+WinAnsi\s+no)")).match(fonts).hasMatch(), qPrintable(fonts));
        QVERIFY2(QRegularExpression(QStringLiteral(R"(Helvetica-Bold\s+Type 1\s+WinAnsi\s+no)")).match(fonts).hasMatch(), qPrintable(fonts));
        const QString meta = info(pdf);
        // The page is 612 × 792 points, and the document's title and author are set in its
        // information dictionary.
        for (const char *line : {R"(Page size:\s+612 x 792 pts \(letter\))", R"(Title:\s+Pasta e fagioli \(quick!\))",
                                 R"(Author:\s+Kettlewise)"})
            QVERIFY2(QRegularExpression(QString::fromLatin1(line)).match(meta).hasMatch(), qPrintable(meta));

        // The photo and the source link.
        QVERIFY(hasImage(pdf));
        // The source address appears once as a link annotation, even though it is also printed as
        // text.
        QCOMPARE(links(pdf), QStringList{QStringLiteral("https://example.com/recipes/pasta-e-fagioli?from=kw")});
        // The photo sits in the top-right corner, 120 pt wide and 90 pt tall, between x 444 and
        // 564 and y 44 and 134; no word's box may reach into it.
        const QString faults = layoutFaults(pdf, fullRecipe().title);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
        // The header leaves the photo's corner free: no word under it.
        for (const Word &w : words(pdf))
            QVERIFY2(!w.box.intersects(QRectF(564 - 120, 44, 120, 90)), qPrintable(w.text));
    }

    // Without notes, source or photo there is no panel, no link and no picture.
    void leftOutWhenAbsent()
    {
        // Without times, servings or description the title leads straight into "Ingredients", so
        // no empty facts line or blank paragraph is printed.
        const QByteArray pdf = renderRecipePdf(plainRecipe(), 1.0);
        const QString text = allText(pdf);
        QVERIFY2(text.startsWith(QStringLiteral("Toast Ingredients 1 slice bread Instructions 1 Toast the bread.")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("My notes")));
        // Group headings print in capitals, so this catches a heading invented for ingredients
        // that have no section.
        QVERIFY(!text.contains(QStringLiteral("INGREDIENTS"))); // no group headings without sections
        QVERIFY(links(pdf).isEmpty());
        QVERIFY(!hasImage(pdf));
        QVERIFY(text.endsWith(QStringLiteral("Toast · page 1 of 1")));
    }

    // A long recipe runs on over several pages: nothing lost or doubled at the breaks, a footer on
    // each page, the columns kept apart.
    void longRecipeFlowsOntoPages()
    {
        // At factor 1 the sixty ingredients and thirty doubled steps need at least three pages.
        const Recipe recipe = longRecipe();
        const QByteArray pdf = renderRecipePdf(recipe, 1.0);
        const int pages = pageCount(pdf);
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        const QStringList texts = pageTexts(pdf);
        QCOMPARE(texts.size(), pages);
        const QString all = texts.join(QLatin1Char(' '));
        // Each ingredient and step appears exactly once, so no line is lost or repeated where a
        // page breaks.
        for (int i = 1; i <= 60; ++i)
            QCOMPARE(all.count(QStringLiteral("ingredient%1 ").arg(i, 2, 10, QLatin1Char('0'))), 1);
        for (int i = 1; i <= 30; ++i)
            QCOMPARE(all.count(QStringLiteral("step%1 ").arg(i, 2, 10, QLatin1Char('0'))), 1);
        // Each section heading appears once: a group that goes on to the next page is not headed
        // again.
        QCOMPARE(all.count(QStringLiteral("BEANS")), 1);
        QCOMPARE(all.count(QStringLiteral("SOFRITO")), 1);
        QCOMPARE(all.count(QStringLiteral("Better the next day.")), 1);
        for (int p = 0; p < pages; ++p)
            QVERIFY2(texts[p].endsWith(QStringLiteral("Long simmered beans · page %1 of %2").arg(p + 1).arg(pages)), qPrintable(texts[p]));
        const QString faults = layoutFaults(pdf, recipe.title);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));

        // Ingredients in the left two fifths, steps in the right three, on every page.
        const double split = 48 + (516 - 18) * 2.0 / 5;
        for (const Word &w : words(pdf)) {
            if (w.text.startsWith(QLatin1String("ingredient")))
                QVERIFY2(w.box.right() <= split + 0.5, qPrintable(w.text));
            if (w.text.startsWith(QLatin1String("step")))
                QVERIFY2(w.box.left() >= split + 18 - 0.5, qPrintable(w.text));
        }
    }

    // The list for the store: aisles in the household's order, what is ticked left out, the pack
    // to buy in bold with the amount after it.
    void groceryListReadsBack()
    {
        // The dated heading counts the items still to buy: five less the ticked basil is 4. A pack
        // to buy comes first, with the amount in brackets ("1 bag apples (6)"); otherwise the
        // amount leads ("2 l milk"). The pantry flag adds its note, and the dash in the sourdough
        // line prints as "-".
        const QByteArray pdf = renderGroceryPdf(smallGroceryList(), QDate(2026, 12, 17));
        const QString text = allText(pdf);
        QVERIFY2(text.startsWith(QStringLiteral("Grocery list Thursday 17 December 2026 · 4 to buy "
                                                "PRODUCE 1 bag apples (6) DAIRY & EGGS 2 l milk 12 eggs (some in the pantry) "
                                                "BAKERY sourdough ½ loaf - sliced")),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("basil")));
        QVERIFY(text.endsWith(QStringLiteral("Grocery list · page 1 of 1")));
        const QString faults = layoutFaults(pdf, QStringLiteral("Grocery list"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults));

        GroceryList done = smallGroceryList();
        for (GroceryItem &i : done.items)
            i.checked = true;
        // When everything is ticked the count reads 0, and a line saying so stands in for the
        // aisles.
        QVERIFY2(allText(renderGroceryPdf(done, QDate(2026, 12, 17))).contains(QStringLiteral("0 to buy Nothing left to buy.")),
                 qPrintable(allText(renderGroceryPdf(done, QDate(2026, 12, 17)))));
    }

    // A long list fills the left column, then the right, then the next page: every line once, the
    // aisles in order down the columns, no heading left at a column's foot without its lines.
    void longGroceryListFillsColumnsThenPages()
    {
        // Eight aisles of 25 items make 200 lines, named "thingAII" with a two-digit item index.
        // Each item's amount starts at "1 cups", so an aisle's first line starts with "1".
        GroceryList l;
        for (int a = 0; a < 8; ++a) {
            const QString key = QStringLiteral("aisle%1").arg(a);
            l.categories.append({key, QStringLiteral("Aisle %1").arg(QChar(u'A' + a))});
            for (int i = 0; i < 25; ++i)
                l.items.append(groceryItem(key, QStringLiteral("thing%1%2 with a longer name than most").arg(a).arg(i, 2, 10, QLatin1Char('0')),
                                           QStringLiteral("%1 cups").arg(i + 1)));
        }
        const QByteArray pdf = renderGroceryPdf(l, QDate(2026, 12, 17));
        const int pages = pageCount(pdf);
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        const QString faults = layoutFaults(pdf, QStringLiteral("Grocery list"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults));

        // Two equal columns with a 24 pt gutter: 48 + (516 − 24) / 2 = 294 is where the right
        // column starts.
        const double split = 48 + (516 - 24) / 2.0;
        QStringList order; // thing and heading words in reading order: page, column, top
        QList<Word> all = words(pdf);
        // Orders words by page, then column, then height, with half a point of slack so words on
        // one line stay level. The stable sort keeps pdftotext's left-to-right order within a
        // line.
        std::stable_sort(all.begin(), all.end(), [split](const Word &a, const Word &b) {
            const int ca = a.box.left() >= split, cb = b.box.left() >= split;
            if (a.page != b.page)
                return a.page < b.page;
            if (ca != cb)
                return ca < cb;
            return a.box.top() < b.box.top() - 0.5;
        });
        bool rightColumnUsed = false;
        // Only each line's name word starts with "thing", so the collected order is one entry per
        // line. Each must start clearly in the left column (before 270) or in the right one (from
        // 294), never in the gutter.
        for (qsizetype k = 0; k < all.size(); ++k) {
            const Word &w = all[k];
            if (w.text.startsWith(QLatin1String("thing"))) {
                order.append(w.text);
                rightColumnUsed |= w.page == 0 && w.box.left() >= split;
                QVERIFY2(w.box.left() < split - 24 || w.box.left() >= split, qPrintable(w.text));
            }
            // A heading reads "AISLE" then its letter, so two words on must be the aisle's first
            // line, on the same page. A heading stranded at the foot of a column would be followed
            // by the next column's or page's words instead.
            if (w.text == QLatin1String("AISLE")) {
                // The next word down the same column is the aisle's letter, then its first line.
                QVERIFY(k + 2 < all.size());
                QCOMPARE(all[k + 2].page, w.page);
                QVERIFY2(all[k + 2].text.startsWith(QLatin1String("1")), qPrintable(all[k + 2].text));
            }
        }
        QVERIFY(rightColumnUsed);
        // All 200 lines, once each, in aisle order and then item order, proving the columns are
        // read top to bottom, left then right, page by page.
        QCOMPARE(order.size(), 200);
        for (int a = 0; a < 8; ++a)
            for (int i = 0; i < 25; ++i)
                QCOMPARE(order[a * 25 + i], QStringLiteral("thing%1%2").arg(a).arg(i, 2, 10, QLatin1Char('0')));
    }

    // What a recipe may hold and a printer must survive.
    void oddRecipesStillBuild_data()
    {
        QTest::addColumn<Recipe>("recipe");
        QTest::addColumn<QString>("mustRead");
        QTest::addColumn<QString>("footer"); // how each page ends
        // A title of emoji alone prints as nothing. The footer must then still read "· page 1 of
        // 1", and the empty sections keep their headings.
        Recipe empty;
        empty.title = QStringLiteral("😀😀");
        QTest::newRow("nothing but emoji") << empty << "Ingredients Instructions · page 1 of 1" << "^· page \\d+ of \\d+$";

        Recipe odd;
        // Four Cyrillic letters give four "?", the emoji disappears, and the title repeated three
        // times is too long for the footer, so it must be cut with "...".
        odd.title = QStringLiteral("Борщ 🍲 ") + QStringLiteral("with a title long enough to fill the whole footer line ").repeated(3);
        odd.servings = 0;
        // Quantities of 1e12, 1e300, zero, a negative and NaN, plus a line with no item and a
        // Greek section heading: each must print without breaking the layout.
        odd.ingredients = {ingredient(1e12, QStringLiteral("g"), QStringLiteral("salt")),
                           ingredient(1e300, QStringLiteral("cup"), QStringLiteral("water")),
                           ingredient(0, QStringLiteral("cup"), QStringLiteral("air")),
                           ingredient(-3, std::nullopt, QStringLiteral("doubt")),
                           ingredient(std::nan(""), std::nullopt, QStringLiteral("nothing")),
                           ingredient(1, std::nullopt, QString(), std::nullopt, QStringLiteral("ελληνικά"))};
        // A 3000-character word with no break point, an empty step and a 900-word step, which must
        // flow across pages.
        odd.steps = {step(QString(QStringLiteral("x")).repeated(3000)), step(QString()),
                     step(QStringLiteral("word ").repeated(900))};
        odd.description = QStringLiteral("Line one\nline two\n\n") + QStringLiteral("long ").repeated(400);
        odd.notes = QStringLiteral("note ").repeated(1500);
        odd.sourceUrl = QStringLiteral("https://example.com/") + QString(QStringLiteral("p")).repeated(300);
        QTest::newRow("huge, zero and odd") << odd << "? with a title long enough"
                                            << "^\\?\\?\\?\\? with a title long enough [a-z ]*\\.\\.\\. · page \\d+ of \\d+$";
    }
    void oddRecipesStillBuild()
    {
        QFETCH(Recipe, recipe);
        QFETCH(QString, mustRead);
        QFETCH(QString, footer);
        // Each recipe is built at factor 1, 0 and 1e9, so scaling up, down to nothing, and to
        // absurd sizes all go through the same checks.
        for (const double factor : {1.0, 0.0, 1e9}) {
            const QByteArray pdf = renderRecipePdf(recipe, factor);
            QVERIFY(pageCount(pdf) >= 1);
            const QString text = allText(pdf);
            QVERIFY2(text.contains(mustRead), qPrintable(text.left(400)));
            // The footer on its own line: a title too long for it is cut short with "...".
            const QStringList lines = run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8")}, pdf)
                                          .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
            // The last non-blank line of every page's raw text must be the footer alone, matching
            // the row's pattern.
            for (const QString &page : lines) {
                const QString last = page.trimmed().section(QLatin1Char('\n'), -1).simplified();
                QVERIFY2(QRegularExpression(footer).match(last).hasMatch(), qPrintable(last));
            }
            // The footer's title is compared after the same text rules and with whitespace
            // collapsed; for the emoji title that leaves an empty prefix.
            const QString faults = layoutFaults(pdf, ::printableText(recipe.title).simplified());
            QVERIFY2(faults.isEmpty(), qPrintable(faults));
        }
    }

    // The photo: fetched through the picture access, relative addresses from the server, left out
    // when it fails, is no picture or does not arrive within the limit.
    void photo_data()
    {
        QTest::addColumn<ScriptedPeer::Reply>("reply");
        QTest::addColumn<QString>("address"); // %1: the peer
        QTest::addColumn<bool>("shown");
        // The same small red PNG serves both the relative and the absolute address. "%1" in an
        // address is replaced by the peer's own URL.
        ScriptedPeer::Reply png{200, "image/png", pngBytes(QSize(64, 48), Qt::red)};
        QTest::newRow("a picture, server-relative") << png << "/media/p.png" << true;
        QTest::newRow("a picture, absolute") << png << "%1/media/p.png" << true;
        QTest::newRow("an SVG drawing") << ScriptedPeer::Reply{200, "image/svg+xml",
                                                                "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'><rect width='40' height='30' fill='teal'/></svg>"}
                                        << "/media/p.svg" << true;
        QTest::newRow("missing") << ScriptedPeer::Reply{404, "application/json", "{\"error\":\"Picture not found.\"}"}
                                 << "/media/gone.png" << false;
        QTest::newRow("not a picture") << ScriptedPeer::Reply{200, "text/html", "<h1>hello</h1>"} << "/media/p.png" << false;
        // The peer takes the request and never answers, so only the time limit ends the wait.
        ScriptedPeer::Reply silent;
        silent.stall = true;
        QTest::newRow("never answers") << silent << "/media/p.png" << false;
        // Headers arrive, then the body never completes: a half-received picture counts as none.
        ScriptedPeer::Reply trickle{200, "image/png", pngBytes(QSize(64, 48), Qt::red)};
        trickle.stallAfterHeaders = true;
        QTest::newRow("stops half-way") << trickle << "/media/p.png" << false;
        // A file address is not fetched at all: the peer must see no request and no picture is
        // shown.
        QTest::newRow("not a web address") << png << "file:///etc/hostname" << false;
    }
    void photo()
    {
        QFETCH(ScriptedPeer::Reply, reply);
        QFETCH(QString, address);
        QFETCH(bool, shown);
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        // The peer gives the same reply to every request, copied in by value.
        peer.setHandler([reply](const ScriptedPeer::Request &) { return reply; });
        QNetworkAccessManager network;
        Recipe recipe = plainRecipe();
        // A relative address is resolved against the source's server, which is the peer.
        recipe.imageUrl = QString(address).replace(QLatin1String("%1"), peer.url());
        PdfPhotoSource source;
        source.network = &network;
        source.server = QUrl(peer.url());
        // Kept short so the stalled rows end quickly; the clock check allows up to 2.5 s around
        // this 400 ms limit.
        source.limit = 400ms;

        QElapsedTimer clock;
        clock.start();
        // Waits for the asynchronous build to finish. Whatever happens to the photo, the document
        // is still produced with the recipe's text.
        const QByteArray pdf = waitTask(buildRecipePdf(recipe, 1.0, source));
        // Never held much past the limit, whatever the peer does.
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(hasImage(pdf), shown);
        QVERIFY(allText(pdf).contains(QStringLiteral("Toast the bread.")));
        // Web addresses, relative or absolute, make exactly one request for the path
        // ("/media/p.png" in both cases); any other scheme makes none.
        if (address.startsWith(QLatin1Char('/')) || address.startsWith(QLatin1String("%1"))) {
            QCOMPARE(peer.requests().size(), 1);
            QCOMPARE(peer.requests().first().target, QString(address).remove(QLatin1String("%1")).toUtf8());
        } else {
            QVERIFY(peer.requests().isEmpty());
        }
    }

    // The program's own print dialog prints the same pages on whatever paper the printer has.
    void printsTheSamePagesOnAnyPaper_data()
    {
        QTest::addColumn<QPageSize::PageSizeId>("paper");
        QTest::newRow("US Letter") << QPageSize::Letter;
        QTest::newRow("A4") << QPageSize::A4;
    }
    void printsTheSamePagesOnAnyPaper()
    {
        QFETCH(QPageSize::PageSizeId, paper);
        const QByteArray pdf = renderRecipePdf(longRecipe(), 1.0);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("printed.pdf"));
        {
            // The printer lives in its own block, so it is gone before the printed file is read
            // back.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out);
            printer.setPageSize(QPageSize(paper));
            printPdfPages(pdf, printer);
        }
        QPdfDocument original, printed;
        QCOMPARE(original.load(QString::fromUtf8(writeTemp(dir, pdf))), QPdfDocument::Error::None);
        QCOMPARE(printed.load(out), QPdfDocument::Error::None);
        QCOMPARE(printed.pageCount(), original.pageCount());
        // Every printed page must have the chosen paper's size, within a point.
        const QSizeF paperPoints = QPageSize(paper).size(QPageSize::Point);
        for (int i = 0; i < printed.pageCount(); ++i) {
            QVERIFY(std::abs(printed.pagePointSize(i).width() - paperPoints.width()) < 1);
            QVERIFY(std::abs(printed.pagePointSize(i).height() - paperPoints.height()) < 1);
            // What is on the paper is the page, scaled to fit and centred: drawn the same way
            // here, the two pictures agree.
            const double k = 153 / paperPoints.width();
            // k scales the paper to 153 pixels wide: on Letter that is 0.25, giving 153 × 198
            // pixels; on A4 about 0.257, giving about 153 × 216.
            const QSize picture = (paperPoints * k).toSize();
            const QImage got = onWhite(printed.render(i, picture)).convertToFormat(QImage::Format_Grayscale8);
            QImage want(picture, QImage::Format_Grayscale8);
            want.fill(Qt::white);
            {
                const QSizeF page = original.pagePointSize(i);
                // The expected picture scales the page to fit and centres it. A Letter page on A4
                // scales by min(595.28/612, 841.89/792) ≈ 0.973, giving about 595 × 770 pt with
                // roughly 36 pt above and below; on Letter the scale is 1 and there is no offset.
                const double scale = std::min(paperPoints.width() / page.width(), paperPoints.height() / page.height());
                const QSizeF fitted = page * scale;
                const QRectF target((paperPoints.width() - fitted.width()) / 2 * k, (paperPoints.height() - fitted.height()) / 2 * k,
                                    fitted.width() * k, fitted.height() * k);
                QPainter p(&want);
                p.drawImage(target, original.render(i, target.size().toSize()));
            }
            // Compared in blocks of about 24 pt: the print is a picture of the page, so single
            // letters differ, but a page moved, scaled or missing does not pass.
            const QSize blocks = picture / 6;
            // Both pictures are smoothed down to a sixth of their size. At k = 0.25 one block
            // covers 6 pixels, which is 24 pt of paper.
            const QImage a = got.scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const QImage b = want.scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            qint64 difference = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    difference += std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
            // The mean difference per block, on a 0 to 255 grey scale, must stay under 4.
            const double mean = double(difference) / (a.width() * a.height());
            QVERIFY2(mean < 4, qPrintable(QStringLiteral("page %1 differs by %2").arg(i + 1).arg(mean)));
        }
    }

    // A printer that cannot be opened is reported, not printed on.
    void printerThatRefusesIsReported()
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The output folder does not exist, so the printer cannot start its file.
        printer.setOutputFileName(QStringLiteral("/nonexistent-folder/kettlewise/out.pdf"));
        // The print call must throw a runtime_error with exactly this message; returning normally
        // reaches QFAIL.
        try {
            printPdfPages(renderRecipePdf(plainRecipe(), 1.0), printer);
            QFAIL("printed on a printer that cannot be opened");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("the printer could not be opened"));
        }
    }

    // With the system's dialogs: the document goes to the print dialog under the recipe's title,
    // or to the share sheet as a file named from it; a failure reaches the page as its message.
    void systemDialogsTakeTheDocument()
    {
        FakePlatform platform;
        PlatformServices services = platform.services();
        auto printing = std::make_shared<RecordingPrinting>();
        auto sharing = std::make_shared<RecordingSharing>();
        services.printing = printing;
        services.sharing = sharing;
        AppState state(services);
        PdfPrinting flow;
        flow.setAppState(&state);
        QSignalSpy messages(&flow, &PdfPrinting::message);
        QSignalSpy ownPrint(&flow, &PdfPrinting::printDialogWanted);

        // Busy while the system's dialog has the document; one at a time.
        printing->delay = 300ms;
        // At factor 2 the recipe makes 8 servings. The 300 ms delay holds the job in the system's
        // dialog, so the flow is busy and no longer preparing.
        flow.printRecipe(fullRecipe(), 2.0);
        QVERIFY(flow.busy());
        QVERIFY(!flow.preparing());
        // A second request while busy must be dropped: only one job is recorded.
        flow.printRecipe(plainRecipe(), 1.0);
        QTRY_VERIFY(!flow.busy());
        printing->delay = 0ms;
        QCOMPARE(printing->jobs.size(), 1);
        QCOMPARE(printing->jobs.first().name, QStringLiteral("Pasta e fagioli (quick!)"));
        QVERIFY(allText(printing->jobs.first().pdf).contains(QStringLiteral("8 servings (recipe makes 4)")));
        QCOMPARE(messages.size(), 0);
        QCOMPARE(ownPrint.size(), 0);
        // Once the job is done, no file name is left waiting for a save dialog.
        QVERIFY(flow.fileName().isEmpty()); // nothing left waiting

        // The third argument shares instead of printing: one file, named from the title and typed
        // as a PDF.
        flow.printRecipe(fullRecipe(), 1.0, true);
        QTRY_VERIFY(!flow.busy());
        QCOMPARE(sharing->files.size(), 1);
        QVERIFY(sharing->files.first().path.endsWith(QLatin1String("/Pasta-e-fagioli-quick.pdf")));
        QCOMPARE(sharing->files.first().mimeType, QStringLiteral("application/pdf"));
        QCOMPARE(pageCount(sharing->files.first().content), 1);

        // The service's failure reaches the page as one message, prefixed "Could not prepare the
        // PDF: ", and the flow is free again.
        printing->failure = QStringLiteral("the printer is on fire");
        flow.printRecipe(plainRecipe(), 1.0);
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Could not prepare the PDF: the printer is on fire"));
        QVERIFY(!flow.busy());

        // Cancelled in the system's dialog: nothing to say.
        printing->failure.clear();
        // A cancelled job is still handed to the service, which makes the third job, but no
        // further message follows.
        printing->cancel = true;
        flow.printRecipe(plainRecipe(), 1.0);
        QTRY_COMPARE(printing->jobs.size(), 3);
        QTRY_VERIFY(!flow.busy());
        QCOMPARE(messages.size(), 1);
    }

    // The page's flow takes the photo from the signed-in server, and waits for it no longer than
    // its limit.
    void flowTakesThePhotoFromTheSession()
    {
        ScriptedPeer peer;
        QVERIFY(peer.listen());
        peer.answerSiteApart();
        // The handler reads this flag by reference at each request, so setting it later makes only
        // the later photo requests stall.
        bool stall = false;
        peer.setHandler([&stall](const ScriptedPeer::Request &) {
            ScriptedPeer::Reply r{200, "image/png", pngBytes(QSize(80, 60), Qt::blue)};
            r.stall = stall;
            return r;
        });
        FakePlatform platform;
        PlatformServices services = platform.services();
        auto printing = std::make_shared<RecordingPrinting>();
        services.printing = printing;
        AppState state(services);
        // Signs in against the peer; the flow takes its server for relative photo addresses from
        // this session.
        waitTask(state.session()->signIn(peer.url(), QStringLiteral("token"), std::nullopt));
        PdfPrinting flow;
        flow.setAppState(&state);
        // 300 ms bounds the wait for the photo; the stalled request below must not hold the job
        // much longer.
        flow.setPhotoLimit(300ms);
        Recipe recipe = plainRecipe();
        recipe.imageUrl = QStringLiteral("/media/toast.png");

        // A relative address goes to the signed-in server as is, and the picture reaches the
        // document.
        flow.printRecipe(recipe, 1.0);
        QTRY_COMPARE(printing->jobs.size(), 1);
        QVERIFY(hasImage(printing->jobs.last().pdf));
        QCOMPARE(peer.requests().last().target, QByteArray("/media/toast.png"));

        stall = true;
        QElapsedTimer clock;
        clock.start();
        flow.printRecipe(recipe, 1.0);
        // Right after the call the flow is still preparing, waiting on the stalled photo. The job
        // then arrives without a picture.
        QVERIFY(flow.preparing());
        QTRY_COMPARE(printing->jobs.size(), 2);
        QVERIFY(clock.elapsed() < 2500);
        QVERIFY(!hasImage(printing->jobs.last().pdf));
    }

    // Sharing on the desktop: the own save dialog, prefilled with the downloads folder and the
    // file name; it writes the file, asks before replacing one and shows what went wrong.
    void saveDialogWritesTheFile()
    {
        QTemporaryDir home;
        // HOME and the config folder point into a temporary home, so the downloads folder resolves
        // inside it. The check below confirms it before any file is written there.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QVERIFY(downloads.startsWith(home.path()));
        const QString path = downloads + QStringLiteral("/Pasta-e-fagioli-quick.pdf");

        // Without a share sheet on this platform, sharing falls back to the program's own save
        // dialog.
        FakePlatform platform; // no share sheet
        AppState state(platform.services());
        // The QML flow reaches the app state through this instance. It is reset to null at the end
        // so later tests do not see a destroyed state.
        AppState::setInstance(&state);
        FlowPage page;
        QVERIFY(page.show());

        // The save dialog opens filled with the downloads folder and the file name made from the
        // title, and its path field takes the focus.
        page.call("shareAsPdf", fullRecipe(), 1.0);
        QTRY_VERIFY(page.opened("saveDialog"));
        QQuickItem *field = page.item("savePath");
        QCOMPARE(field->property("text").toString(), path);
        QTRY_VERIFY(field->hasActiveFocus());
        page.click("saveAccept");
        QTRY_VERIFY(page.closed("saveDialog"));
        QCOMPARE(page.messages(), QStringList{QStringLiteral("Saved to ") + path});
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(pageCount(saved.readAll()), 1);
        saved.close();

        // Again: the file is there, so Enter asks first; Cancel keeps it, Replace writes it.
        QVERIFY(saved.open(QIODevice::WriteOnly));
        // Leaves a small file at the same path, so the next save must ask before replacing it.
        saved.write("old");
        saved.close();
        page.call("shareAsPdf", plainRecipe(), 1.0);
        QTRY_VERIFY(page.opened("saveDialog"));
        QTRY_VERIFY(field->hasActiveFocus());
        field->setProperty("text", path);
        // Return in the path field submits the dialog, just like clicking the accept button.
        QTest::keyClick(&page.view, Qt::Key_Return);
        QTRY_VERIFY(page.opened("replaceDialog"));
        QCOMPARE(page.find("replaceQuestion")->property("text").toString(),
                 QStringLiteral("“Pasta-e-fagioli-quick.pdf” already exists. Replace it?"));
        // Cancel closes only the question: the save dialog stays open and the old bytes stay on
        // disk.
        page.click("replaceCancel");
        QTRY_VERIFY(page.closed("replaceDialog"));
        QVERIFY(page.opened("saveDialog"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("old"));
        saved.close();
        page.click("saveAccept");
        QTRY_VERIFY(page.opened("replaceDialog"));
        // Replacing writes the second recipe over the old file and closes the save dialog with the
        // same message as before.
        page.click("replaceAccept");
        QTRY_VERIFY(page.closed("saveDialog"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(allText(saved.readAll()).startsWith(QStringLiteral("Toast")));
        saved.close();
        QCOMPARE(page.messages().last(), QStringLiteral("Saved to ") + path);

        // A folder that is not there: said in the dialog, which stays. Escape gives up.
        page.call("shareAsPdf", plainRecipe(), 1.0);
        // The path field is the same item each time the dialog opens, so its text is set directly
        // for this round.
        QTRY_VERIFY(page.opened("saveDialog"));
        const QString missing = home.filePath(QStringLiteral("no/such/folder/Toast.pdf"));
        field->setProperty("text", missing);
        page.click("saveAccept");
        // A missing folder is reported inside the dialog, naming the folder, and no file or folder
        // is created.
        QTRY_COMPARE(page.find("saveError")->property("text").toString(),
                     QStringLiteral("The folder %1 does not exist.").arg(home.filePath(QStringLiteral("no/such/folder"))));
        QVERIFY(page.opened("saveDialog"));
        QVERIFY(!QFile::exists(missing));
        // Escape closes the dialog and clears the waiting file name, and the message count stays
        // at two, one per save.
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QTRY_VERIFY(page.closed("saveDialog"));
        QVERIFY(page.find("pdfPrinting")->property("fileName").toString().isEmpty());
        QCOMPARE(page.messages().size(), 2);

        // Taking the collected QML warnings also empties them for the next test; there must be
        // none.
        const QStringList warnings = takeQmlWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        AppState::setInstance(nullptr);
    }

    // Printing where the system has no print dialog: the own one; without a printer it says so
    // and offers to save instead.
    void ownPrintDialogWithoutPrinterOffersSaving()
    {
        // The no-printer branch appears only when the machine has no printers, so the test is
        // skipped where printers are set up.
        if (!QPrinterInfo::availablePrinterNames().isEmpty())
            QSKIP("This machine has printers set up.");
        QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        FakePlatform platform;
        PlatformServices services = platform.services();
        auto printing = std::make_shared<RecordingPrinting>();
        // Without the system's print dialog, printing opens the program's own dialog, and no job
        // reaches the service.
        printing->systemDialog = false;
        services.printing = printing;
        AppState state(services);
        AppState::setInstance(&state);
        FlowPage page;
        QVERIFY(page.show());

        page.call("print", fullRecipe(), 1.0);
        QTRY_VERIFY(page.opened("printDialog"));
        QVERIFY(printing->jobs.isEmpty());
        // With no printer the dialog explains so, hides its print button and offers saving, with
        // the focus on that button.
        QVERIFY(page.item("printNoPrinter")->isVisible());
        QVERIFY(!page.item("printAccept")->isVisible());
        QQuickItem *save = page.item("printSaveInstead");
        QVERIFY(save->isVisible());
        QTRY_VERIFY(save->hasActiveFocus());
        // Space presses the focused button, which swaps the print dialog for the save dialog with
        // the usual path.
        QTest::keyClick(&page.view, Qt::Key_Space);
        QTRY_VERIFY(page.opened("saveDialog"));
        QVERIFY(page.closed("printDialog"));
        QVERIFY(page.item("savePath")->property("text").toString().endsWith(QLatin1String("/Pasta-e-fagioli-quick.pdf")));
        page.click("saveAccept");
        QTRY_VERIFY(page.closed("saveDialog"));
        // Accepting writes the file at the path the field shows.
        QVERIFY(QFile::exists(page.item("savePath")->property("text").toString()));

        const QStringList warnings = takeQmlWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        AppState::setInstance(nullptr);
    }
};

// A QGuiApplication: Qt PrintSupport links QtWidgets, which would make QTEST_MAIN a QApplication.
int main(int argc, char *argv[])
{
    // A QGuiApplication matches the app's own QML views.
    QGuiApplication app(argc, argv);
    RecipePdfTest test;
    // qExec runs the slots in order and returns the number of failed tests.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_recipe_pdf.moc"
