// The add-recipe page in the real window against a real server: a link typed and saved, the
// same link again, a share link unwrapped from the clipboard, a site that refuses the server
// (fetched on this computer from then on), pictures of a printed recipe read by the server, and
// the page-level rules for finding and unwrapping links.
#include "signed_in.h"

#include "screens/add_recipe_model.h"
#include "scripted_peer.h"
#include "services/page_fetch.h"
#include "state/library_list.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

// Builds an address under the test server's /demo-site/ path; for example, "soup.html" becomes
// "<server url>/demo-site/soup.html".
QString demoPage(SignedIn &page, const char *name)
{
    return page.server.url() + QStringLiteral("/demo-site/") + QLatin1String(name);
}

// Opens the add page by route and returns its model. It returns null if the model or the link
// field is still missing after 10 s, which is why each caller checks the result with QVERIFY.
AddRecipeModel *openAdd(SignedIn &page, const QString &location = QStringLiteral("/add"))
{
    page.state->router()->push(location);
    AddRecipeModel *model = nullptr;
    // Both must be present: once the link field exists, the page has been built far enough for its
    // controls to be found and clicked.
    QTest::qWaitFor([&] {
        model = qobject_cast<AddRecipeModel *>(findByName(page.view.contentItem(), QStringLiteral("addRecipeModel")));
        return model && page.find("addLink");
    }, 10000);
    return model;
}

// The page has settled once it is no longer busy and holds either a recipe or an error text.
// qWaitFor returns false on timeout, and the 60 s default leaves room for fetching and reading by
// the server.
bool settled(AddRecipeModel *model, int timeoutMs = 60000)
{
    return QTest::qWaitFor([&] { return !model->busy() && (model->hasRecipe() || !model->errorText().isEmpty()); },
                           timeoutMs);
}

// A printed recipe page: a title, an ingredient block and a method, in a plain book face.
QString recipePicture(const QString &dir, const QString &name, const QStringList &lines)
{
    const int letter = 34;
    // The image has one 57-pixel row per line (34 × 1.7 = 57.8, truncated to 57) plus 140 pixels
    // of margin. For the eleven-line page below, that is 140 + 57 × 11 = 767 pixels high.
    QImage img(1200, 140 + int(letter * 1.7) * int(lines.size()), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(letter);
    p.setFont(font);
    p.setPen(Qt::black);
    // drawText places text by its baseline, so the first line's baseline sits one letter height
    // below the 70-pixel top margin, at y = 104.
    int y = 70 + letter;
    for (const QString &l : lines) {
        p.drawText(70, y, l);
        y += int(letter * 1.7);
    }
    p.end();
    const QString path = dir + QLatin1Char('/') + name;
    // The format comes from the file extension, so a name ending in ".png" is saved as PNG.
    img.save(path);
    return path;
}

} // namespace

class TestAddRecipe : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs init before each test function, so this directory exists at the start of every
    // one of them.
    void init() { QDir().mkpath(QStringLiteral("/tmp/xdg")); }

    // Each row gives a shared text and the link expected from it; an empty QString means no link
    // should be found.
    void findingLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        const QString inner = QStringLiteral("https://cook.example/soup?id=4");
        // The inner link is percent-encoded so it can sit as a query value inside the wrapping
        // links below.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(inner));
        QTest::newRow("plain") << QStringLiteral("Try https://a.example/r/1 tonight") << QStringLiteral("https://a.example/r/1");
        QTest::newRow("none") << QStringLiteral("no link here") << QString();
        // A redirect wrapper carrying the page in its u parameter gives back the inner link, and
        // the wrapper's other parameters are dropped.
        QTest::newRow("social") << QStringLiteral("see https://l.facebook.com/l.php?u=") + encoded + QStringLiteral("&h=AT0")
                                << inner;
        QTest::newRow("search /url q") << QStringLiteral("https://www.google.com/url?q=") + encoded + QStringLiteral("&sa=U")
                                       << inner;
        // On the same host, only the /url redirect is unwrapped; a search page keeps its whole
        // address even though its q parameter holds a link.
        QTest::newRow("search elsewhere") << QStringLiteral("https://www.google.com/search?q=") + encoded
                                          << QStringLiteral("https://www.google.com/search?q=") + encoded;
        QTest::newRow("recipe service, link param")
            << QStringLiteral("https://app.justtherecipe.com/share?link=") + encoded << inner;
        // When the wrapped value is not an http or https link, the outer link is kept as found.
        QTest::newRow("inner not a web link") << QStringLiteral("https://l.instagram.com/?u=javascript%3Aalert(1)")
                                              << QStringLiteral("https://l.instagram.com/?u=javascript%3Aalert(1)");
        // A redirect wrapping another redirect is unwrapped through both layers to the page
        // itself.
        const QString twice = QStringLiteral("https://l.facebook.com/l.php?u=")
                              + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("https://www.google.com/url?q=") + encoded));
        QTest::newRow("nested twice") << twice << inner;
    }
    void findingLinks()
    {
        QFETCH(QString, text);
        QFETCH(QString, found);
        // firstUrlIn returns an optional, and value_or turns "nothing found" into the empty string
        // that the "none" row expects.
        QCOMPARE(sharelinks::firstUrlIn(text).value_or(QString()), found);
    }

    void blockedHostsKeepTheLatest200()
    {
        // An in-memory store takes the place of the shared one, so these additions do not persist;
        // it is detached again at the end.
        auto prefs = std::make_shared<MemoryPreferenceStore>();
        BlockedHosts::store = prefs;
        QCOMPARE(BlockedHosts::hostOf(QStringLiteral("https://WWW.Example.COM/a")), QStringLiteral("example.com"));
        QCOMPARE(BlockedHosts::hostOf(QStringLiteral("not a link")), QString());
        QVERIFY(!BlockedHosts::contains(QString()));
        // Adding 201 hosts to a list capped at 200 pushes out the oldest, site0. The list then
        // runs from site1 to site200 in the order they were added.
        for (int i = 0; i < 201; ++i)
            BlockedHosts::add(QStringLiteral("site%1.example").arg(i));
        BlockedHosts::add(QStringLiteral("site5.example")); // already there: nothing moves
        const QStringList hosts = BlockedHosts::all();
        // Since site5 was already listed, adding it again neither added an entry nor moved it to
        // the end, so the last entry is still site200.
        QCOMPARE(hosts.size(), 200);
        QVERIFY(!BlockedHosts::contains(QStringLiteral("site0.example")));
        QCOMPARE(hosts.first(), QStringLiteral("site1.example"));
        QCOMPARE(hosts.last(), QStringLiteral("site200.example"));
        BlockedHosts::store.reset();
    }

    // From the library's button: a link typed and saved opens the new recipe, and Back from it
    // returns to the library, not to the finished add page. The same link again is recognised.
    void linkSavedOpensTheRecipe()
    {
        SignedIn page;
        QVERIFY(page.start());
        ToastLog toasts(page);
        clickItem(&page.view, page.find("addRecipeButton"));
        // Opening the add page from the library's button puts the keyboard in the link field, so
        // the typing below goes there.
        QVERIFY(QTest::qWaitFor([&] { return page.find("addLink") && page.find("addLink")->hasActiveFocus(); }, 10000));
        shot(page.view, "add-recipe");
        type(page, demoPage(page, "soup.html"));
        // Return in the link field starts the fetch; the model is looked up afterwards, and
        // settled waits for the result.
        QTest::keyClick(&page.view, Qt::Key_Return);
        auto *model = qobject_cast<AddRecipeModel *>(findByName(page.view.contentItem(), QStringLiteral("addRecipeModel")));
        QVERIFY(model);
        // On failure, QVERIFY2 prints the page's error text.
        QVERIFY2(settled(model), qPrintable(model->errorText()));
        QVERIFY(model->hasRecipe());
        QVERIFY(page.find("addSave"));
        // A link not seen before shows neither the "already saved" card nor the note that the page
        // was fetched on this computer.
        QVERIFY(!page.find("addAlreadyCard"));
        QVERIFY(!page.find("addFetchedHere"));
        shot(page.view, "add-recipe-preview");

        // The count is taken before saving so the check below can ask for exactly one more recipe.
        const int before = page.state->library()->count();
        clickItem(&page.view, page.find("addSave"));
        // Saving replaces the add page with the new recipe's view.
        QVERIFY(QTest::qWaitFor([&] { return page.find("recipeView") && !page.find("addLink"); }, 10000));
        QVERIFY(toasts.saw(QStringLiteral("Saved to your library.")));
        QVERIFY(QTest::qWaitFor([&] { return page.state->library()->count() == before + 1; }, 10000));
        QVERIFY(idOf(page, QStringLiteral("Smoky Tomato Soup")) > 0);
        // Escape acts as Back: it must land on the library, which still has its add button, and
        // not on the finished add page.
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return page.find("addRecipeButton") && !page.find("recipeView"); }, 5000));

        // A percent-encoded url parameter in the route fills the link and fetches by itself, with
        // no click.
        model = openAdd(page, QStringLiteral("/add?url=") + QString::fromLatin1(QUrl::toPercentEncoding(demoPage(page, "soup.html"))));
        QVERIFY(model);
        QVERIFY(settled(model));
        // The link is already in the library, so an "already saved" card with a way to open the
        // recipe takes Save's place.
        QVERIFY(page.find("addAlreadyCard"));
        QVERIFY(!page.find("addSave"));
        clickItem(&page.view, page.find("addOpenExisting"));
        QVERIFY(QTest::qWaitFor([&] { return page.find("recipeView") && !page.find("addLink"); }, 10000));
    }

    // A shared text on the clipboard with a social network's redirect link: the field ends with
    // the recipe page's own link. An empty clipboard says so and changes nothing.
    void pasteUnwrapsTheShareLink()
    {
        SignedIn page;
        QVERIFY(page.start());
        ToastLog toasts(page);
        AddRecipeModel *model = openAdd(page);
        QVERIFY(model);
        // Clipboard text with no link gives a toast and leaves both the link and the busy state as
        // they were.
        page.platform.clipboard->setText(QStringLiteral("nothing to see"));
        clickItem(&page.view, page.find("addPaste"));
        QVERIFY(toasts.saw(QStringLiteral("No link on the clipboard.")));
        QCOMPARE(model->link(), QString());
        QVERIFY(!model->busy());

        const QString inner = demoPage(page, "cake.html");
        // The link sits between other words and is wrapped in a redirect; pasting must find it,
        // unwrap it and fetch it.
        page.platform.clipboard->setText(QStringLiteral("Look at this! https://l.facebook.com/l.php?u=")
                                         + QString::fromLatin1(QUrl::toPercentEncoding(inner)) + QStringLiteral("&h=AT3 yum"));
        clickItem(&page.view, page.find("addPaste"));
        QVERIFY(settled(model));
        QCOMPARE(model->link(), inner);
        // The unwrapped link must reach both the model and the visible text field.
        QCOMPARE(page.find("addLink")->property("text").toString(), inner);
        QVERIFY(model->hasRecipe());
    }

    // A site that turns the server away: the page is fetched here and read by the server; the
    // next link to that site is not tried through the server at all.
    void aBlockedSiteIsFetchedOnThisComputer()
    {
        SignedIn page;
        QVERIFY(page.start());
        // A local site stands in for the outside site, and its handler counts the two kinds of
        // request.
        ScriptedPeer site;
        int serverTries = 0, deviceFetches = 0;
        site.setHandler([&](const ScriptedPeer::Request &r) {
            ScriptedPeer::Reply reply;
            reply.contentType = "text/html";
            // A request whose User-Agent lacks the device string is counted as the server's and
            // refused with 403. A request carrying it is counted as the device's and answered with
            // a recipe in JSON-LD.
            if (!r.header("User-Agent").contains("Pixel 8")) {
                ++serverTries;
                reply.status = 403;
                reply.body = "<html><title>Access denied</title></html>";
                return reply;
            }
            ++deviceFetches;
            reply.body = R"(<script type="application/ld+json">{"@type":"Recipe","name":"Guarded Gumbo",)"
                         R"("recipeIngredient":["1 lb okra","2 cups stock"],"recipeInstructions":"Simmer."}</script>)";
            return reply;
        });
        QVERIFY(site.listen());
        AddRecipeModel *model = openAdd(page);
        QVERIFY(model);
        model->setLink(site.url() + QStringLiteral("/gumbo"));
        clickItem(&page.view, page.find("addGet"));
        QVERIFY2(settled(model), qPrintable(model->errorText()));
        QVERIFY2(model->hasRecipe(), qPrintable(model->errorText()));
        // via() reports that the page came from this computer, and the page shows its note for
        // that.
        QCOMPARE(model->via(), QStringLiteral("client"));
        QVERIFY(page.find("addFetchedHere"));
        shot(page.view, "add-recipe-fetched-here");
        QCOMPARE(serverTries, 1);
        QCOMPARE(deviceFetches, 1);
        // After the refusal, the site's host is stored as blocked under the address the local site
        // listens on.
        QVERIFY(BlockedHosts::contains(QStringLiteral("127.0.0.1")));

        // A second link to the same host goes straight to the device: the server count stays at 1
        // while device fetches reach 2.
        model->setLink(site.url() + QStringLiteral("/gumbo-again"));
        model->fetchLink();
        QVERIFY(settled(model));
        QVERIFY(model->hasRecipe());
        QCOMPARE(serverTries, 1);
        QCOMPARE(deviceFetches, 2);
    }

    // Pictures: a printed page read on the server becomes a recipe; a blank one says what to do;
    // pages added to a set wait until the person asks for the recipe; the text can be fixed by hand.
    void picturesOfPagesAreRead()
    {
        SignedIn page;
        QVERIFY(page.start());
        // QTemporaryDir removes the folder and the pictures in it when the test ends.
        QTemporaryDir dir;
        const QString printed = recipePicture(dir.path(), QStringLiteral("page1.png"),
                                              {QStringLiteral("Garden Pea Soup"), QString(), QStringLiteral("Ingredients"),
                                               QStringLiteral("500 g frozen peas"), QStringLiteral("1 onion, chopped"),
                                               QStringLiteral("750 ml stock"), QString(), QStringLiteral("Method"),
                                               QStringLiteral("1. Soften the onion in butter."),
                                               QStringLiteral("2. Add the peas and stock and simmer for 10 minutes."),
                                               QStringLiteral("3. Blend until smooth.")});
        AddRecipeModel *model = openAdd(page);
        QVERIFY(model);
        // The file picker hands back these paths the next time it is asked.
        page.platform.files->next = {printed};
        clickItem(&page.view, page.find("addPictures"));
        // Reading text from pictures on the server can be slow, so the wait is 120 s; on failure,
        // the error and the text that was read are both printed.
        QVERIFY2(settled(model, 120000), qPrintable(model->errorText()));
        QVERIFY2(model->hasRecipe(), qPrintable(model->errorText() + QLatin1Char('|') + model->readText()));
        QVERIFY(page.find("addReadCard"));
        QCOMPARE(model->readCardTitle(), QStringLiteral("Read from your image (on the server)"));
        // The three ingredient lines and three numbered steps in the picture must give "3
        // ingredients · 3 steps" at the start of the subtitle.
        QVERIFY(model->readCardSubtitle().startsWith(QStringLiteral("3 ingredients · 3 steps")));
        shot(page.view, "add-recipe-pictures");

        // Two more pages onto the one there: read, not parsed, and offered as three.
        page.platform.files->next = {recipePicture(dir.path(), QStringLiteral("page2.png"), {QStringLiteral("Serve with crusty bread.")}),
                                     recipePicture(dir.path(), QStringLiteral("page3.png"), {QStringLiteral("Keeps for 3 days.")})};
        // Two pages added to the one already there are read but not yet made into a recipe: the
        // model waits with pages pending, and the earlier recipe is gone.
        clickItem(&page.view, page.find("addPictures"));
        QVERIFY(QTest::qWaitFor([&] { return !model->busy() && model->pagesPending(); }, 120000));
        QVERIFY(!model->hasRecipe());
        QCOMPARE(page.find("addReadPages")->property("text").toString(), QStringLiteral("Read the recipe (3 pages)"));
        // Asking for the recipe reads all three pages together, and the card's title counts them.
        clickItem(&page.view, page.find("addReadPages"));
        QVERIFY(settled(model, 60000));
        QVERIFY(model->hasRecipe());
        QCOMPARE(model->readCardTitle(), QStringLiteral("Read from your 3 pages (on the server)"));

        // Dropping pages down to a blank one: nothing readable, and the way to fix it by hand.
        model->removePage(2);
        QVERIFY(settled(model));
        model->removePage(1);
        QVERIFY(settled(model));
        model->removePage(0);
        QCOMPARE(model->pageUrls().size(), 0);
        // A plain white image with no text, for the case where nothing can be read.
        QImage blank(600, 400, QImage::Format_RGB32);
        blank.fill(Qt::white);
        blank.save(dir.path() + QStringLiteral("/blank.png"));
        page.platform.files->next = {dir.path() + QStringLiteral("/blank.png")};
        clickItem(&page.view, page.find("addPictures"));
        QVERIFY(settled(model, 60000));
        // An empty read gives this error together with the "Edit text" button and a hint that
        // points to it.
        QCOMPARE(model->errorText(), QStringLiteral("No readable text in the image — try a sharper photo, or edit the text by hand."));
        QVERIFY(page.find("addEditText"));
        QCOMPARE(page.find("addHint")->property("text").toString(),
                 QStringLiteral("Tap “Edit text” to tidy what was read, then re-parse."));

        clickItem(&page.view, page.find("addEditText"));
        QVERIFY(opened(page, "textEditScreen"));
        auto *area = findByName(page.view.contentItem(), QStringLiteral("textEditArea"));
        QVERIFY(area);
        // The text area is filled by setting its property, without typing, and Re-parse must close
        // the editor and give a recipe from this text.
        area->setProperty("text", QStringLiteral("Toast\n\nIngredients\n2 slices bread\nButter\n\nMethod\nToast the bread.\nButter it."));
        shot(page.view, "add-recipe-text-edit");
        clickItem(&page.view, page.find("textEditReparse"));
        QVERIFY(closed(page, "textEditScreen"));
        QVERIFY(QTest::qWaitFor([&] { return !model->busy() && model->hasRecipe(); }, 30000));
        // The read text now starts with the edited title.
        QCOMPARE(model->readText().left(5), QStringLiteral("Toast"));
    }

    // Text handed to the page by its address becomes a recipe at once.
    void textFromTheRoute()
    {
        SignedIn page;
        QVERIFY(page.start());
        const QString text = QStringLiteral("Lemonade\n\nIngredients\n4 lemons\n100 g sugar\n1 l water\n\nMethod\nSqueeze the "
                                            "lemons.\nStir everything together and chill.");
        // A percent-encoded text parameter in the route is parsed as a recipe at once, with no
        // picture and no link.
        AddRecipeModel *model = openAdd(page, QStringLiteral("/add?text=") + QString::fromLatin1(QUrl::toPercentEncoding(text)));
        QVERIFY(model);
        QVERIFY(settled(model));
        QVERIFY2(model->hasRecipe(), qPrintable(model->errorText()));
        // The read text keeps every character of the text given, including its line breaks.
        QCOMPARE(model->readText(), text);
        QVERIFY(page.find("addReadCard"));
    }
};

// QTEST_MAIN makes the program's main. The moc include is needed because a Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestAddRecipe)
#include "tst_add_recipe.moc"
