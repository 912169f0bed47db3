// The import page in the real window against a real server: pasted links previewed and run to
// the end, a recipe-app export chosen through the picker, the preview cancelled, and what the
// page makes of the server's job records.
#include "signed_in.h"

#include "screens/import_screen_model.h"
#include "state/library_list.h"

#include "services/share_intake.h"

#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

ImportScreenModel *openImport(SignedIn &page, const QString &location = QStringLiteral("/import"))
{
    page.state->router()->push(location);
    ImportScreenModel *model = nullptr;
    // Polls for up to 10 s until both the model object named "importModel" and the preview button
    // exist, so callers only go on once the form is actually laid out. If the wait runs out, the
    // last lookup is returned, which may be null, and callers check it with QVERIFY.
    QTest::qWaitFor([&] {
        model = qobject_cast<ImportScreenModel *>(findByName(page.view.contentItem(), QStringLiteral("importModel")));
        return model && page.find("importPreview");
    }, 10000);
    return model;
}

// Brings a control of the long form into view as the keyboard would, then clicks it.
void reachAndClick(SignedIn &page, const char *name)
{
    // A failed QVERIFY2 here returns from this helper only. Qt still records the failure, and the
    // calling test reports it once it returns.
    QQuickItem *item = page.find(name);
    QVERIFY2(item, name);
    item->forceActiveFocus(Qt::TabFocusReason);
    // The short pause gives the view time to react to the focus change, such as scrolling the
    // control into view, before the click is sent to it.
    QTest::qWait(50);
    clickItem(&page.view, item);
}

QString text(SignedIn &page, const char *name)
{
    QQuickItem *item = page.find(name);
    // A missing control yields a marker such as "<importError not shown>" rather than an empty
    // string. A failing QCOMPARE then says which control was absent instead of reporting a blank
    // mismatch.
    return item ? item->property("text").toString() : QStringLiteral("<%1 not shown>").arg(QLatin1String(name));
}

ImportJob job(const char *json)
{
    // Text that is not a JSON object gives an empty object, so ImportJob::fromJson then sees no
    // fields at all.
    return ImportJob::fromJson(QJsonDocument::fromJson(json).object());
}

} // namespace

class TestImportPage : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function. mkpath also succeeds when the directory already exists, so
    // repeated runs do not fail here.
    void init() { QDir().mkpath(QStringLiteral("/tmp/xdg")); }

    // tagList splits on commas, semicolons and pipes and trims each piece. It drops empty pieces
    // but keeps inner spaces and apostrophes, so "  Weeknight ,, kids;;  baking |" becomes three
    // tags, and empty input gives an empty list.
    void tagBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("spaces and doubled separators")
            << QStringLiteral("  Weeknight ,, kids;;  baking |") << QStringList{QStringLiteral("Weeknight"), QStringLiteral("kids"), QStringLiteral("baking")};
        QTest::newRow("one") << QStringLiteral("Grandma's box") << QStringList{QStringLiteral("Grandma's box")};
    }
    void tagBox()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, sent);
        QCOMPARE(ImportScreenModel::tagList(typed), sent);
    }

    // Where things handed to the program from outside go.
    void handedItems()
    {
        // The directory and both files are removed when it goes out of scope. The picture is saved
        // as a real 10×10 PNG so the path points at an actual image file.
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("page.png"));
        const QString list = dir.filePath(QStringLiteral("links.txt"));
        QImage(10, 10, QImage::Format_RGB32).save(picture);
        QFile f(list);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("https://a.example/1\n");
        f.close();
        const auto enc = [](const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
        // One link opens the add page, and several links go to the import page joined by newlines.
        // An image file URL is passed on as a local path, a local text file becomes an import
        // file, and sentence text containing a link still goes whole to /add?url=. Multi-line text
        // without a link goes to /add?text=, and whitespace alone gives an empty location.
        const struct
        {
            QStringList items;
            QString location;
        } cases[] = {
            {{QStringLiteral("https://a.example/r/1")}, QStringLiteral("/add?url=") + enc(QStringLiteral("https://a.example/r/1"))},
            {{QStringLiteral("https://a.example/1"), QStringLiteral("https://b.example/2")},
             QStringLiteral("/import?text=") + enc(QStringLiteral("https://a.example/1\nhttps://b.example/2"))},
            {{QUrl::fromLocalFile(picture).toString()}, QStringLiteral("/shared-images?image=") + enc(picture)},
            {{list}, QStringLiteral("/import?file=") + enc(list)},
            {{QStringLiteral("Look at https://x.example/y, yum")},
             QStringLiteral("/add?url=") + enc(QStringLiteral("Look at https://x.example/y, yum"))},
            {{QStringLiteral("Soup\nIngredients\n1 onion")}, QStringLiteral("/add?text=") + enc(QStringLiteral("Soup\nIngredients\n1 onion"))},
            {{QStringLiteral("  ")}, QString()},
        };
        for (const auto &c : cases)
            QCOMPARE(ShareIntake::locationFor(c.items), c.location);
    }

    // What the page shows for jobs the server describes in unusual ways.
    void jobRecords()
    {
        ImportScreenModel model;
        // A job with a total of 0 reports 0 done.
        const ImportJob empty = job(R"({"id":3,"status":"done","counts":{"total":0}})");
        QCOMPARE(empty.done(), 0);
        // With no pending count, done() equals the total (5), not imported plus failed (2). A null
        // failed count reads as 0, and a missing status becomes "ready", which isDone() does not
        // treat as finished.
        const ImportJob noPending = job(R"({"id":4,"counts":{"total":5,"imported":2,"failed":null}})");
        QCOMPARE(noPending.done(), 5);
        QCOMPARE(noPending.failedCount(), 0);
        QCOMPARE(noPending.status, QStringLiteral("ready"));
        QVERIFY(!noPending.isDone());
        // Each field has the wrong type. A string id reads as 0 and an array of counts is ignored.
        // In the preview the bare number is dropped while both objects are kept, and labels fall
        // back from the url to "(untitled)". The numeric warning is turned into the string "1".
        const ImportJob odd = job("{\"id\":\"x\",\"counts\":[1],\"tags\":7,\"preview\":[1,{\"url\":\"https:\\/\\/a.example\\/1\"},{}],\"warnings\":[1,\"w\"]}");
        QCOMPARE(odd.id, 0);
        QVERIFY(odd.counts.isEmpty());
        QCOMPARE(odd.preview.size(), 2);
        QCOMPARE(odd.preview[0].label(), QStringLiteral("https://a.example/1"));
        QCOMPARE(odd.preview[1].label(), QStringLiteral("(untitled)"));
        QCOMPARE(odd.warnings, (QStringList{QStringLiteral("1"), QStringLiteral("w")}));
    }

    // Links pasted with a heading and tags: the preview names what was found, the run ends in
    // the library, and the counts read as the person expects.
    void pastedLinksRunToTheEnd()
    {
        SignedIn page;
        // start() must succeed before the window, state or server are used.
        QVERIFY(page.start());
        // The importer fetches these pages from the test server, so the run needs no outside
        // network.
        const QString base = page.server.url() + QStringLiteral("/demo-site/");
        page.state->router()->selectTab(0);
        ImportScreenModel *model = openImport(page);
        QVERIFY(model);
        // Focus lands on the file toggle when the page opens, and the later key presses rely on
        // this.
        QVERIFY(QTest::qWaitFor([&] { return page.find("importFileToggle")->hasActiveFocus(); }));

        // Previewing an empty form must stop with this message rather than send a request.
        reachAndClick(page, "importPreview");
        QCOMPARE(text(page, "importError"), QStringLiteral("Choose a file or paste some links first."));

        // Clicking the toggle folds the file card away. The links field only exists after that,
        // hence the wait.
        reachAndClick(page, "importFileToggle");
        QVERIFY(QTest::qWaitFor([&] { return page.find("importLinks"); }));
        // The "# Demo site" line is a heading. It shows up as the chip "#Demo site · 2", counting
        // the two links under it, one of which carries a " | soup" suffix.
        model->setPastedText(QStringLiteral("# Demo site\n") + base + QStringLiteral("soup.html | soup\n") + base
                             + QStringLiteral("slaw.html\n"));
        page.find("importTags")->forceActiveFocus(Qt::TabFocusReason);
        type(page, QStringLiteral("From the demo"));
        // Return in the tags field submits the form, which starts the preview. The 30 s limit that
        // follows leaves time for the server to fetch both pages.
        QTest::keyClick(&page.view, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return model->stage() == QLatin1String("preview"); }, 30000));
        QCOMPARE(text(page, "importHeadline"), QStringLiteral("2 recipes found (links)."));
        QVERIFY(model->tagChips().contains(QStringLiteral("#Demo site · 2")));
        QCOMPARE(model->previewItems().size(), 2);
        shot(page.view, "import-preview");

        // The count is taken before starting, so the later check asks for exactly two more recipes
        // whatever the library already held.
        const int before = page.state->library()->count();
        reachAndClick(page, "importStart");
        QVERIFY(QTest::qWaitFor([&] { return model->stage() == QLatin1String("done"); }, 60000));
        QCOMPARE(text(page, "importProgressHeadline"), QStringLiteral("Import finished"));
        // The line reads as processed over total, then imported, already saved and failed. All of
        // these come from the job's counts.
        QCOMPARE(text(page, "importProgressLine"), QStringLiteral("2 / 2 processed — 2 imported, 0 already saved, 0 failed"));
        shot(page.view, "import-done");
        // The library count is awaited separately because it may update after the page reaches the
        // "done" stage.
        QVERIFY(QTest::qWaitFor([&] { return page.state->library()->count() == before + 2; }, 10000));
        reachAndClick(page, "importOpenLibrary");
        // Both conditions are required: the library's add button is present and the import screen
        // is gone.
        QVERIFY(QTest::qWaitFor([&] { return page.find("addRecipeButton") && !page.find("importScreen"); }, 5000));
    }

    // A recipe-app export chosen through the picker; the preview can be cancelled with the file
    // kept, and the file removed.
    void exportFileFromThePicker()
    {
        SignedIn page;
        QVERIFY(page.start());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("my-recipes.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One recipe carries full data and one only a source_url. This split drives the preview
        // headline's "1 with full data, 1 as links".
        f.write("{\"recipes\":[{\"name\":\"Overnight Oats\",\"categories\":[\"Breakfast\"],"
                "\"ingredients\":\"1 cup oats\\n1 cup milk\",\"directions\":\"Stir.\\nChill overnight.\"},"
                "{\"name\":\"Linked one\",\"source_url\":\"https:\\/\\/example.org\\/r\\/9\"}]}");
        f.close();
        ImportScreenModel *model = openImport(page);
        QVERIFY(model);
        page.platform.files->next = {path};
        // The card folds open from the keyboard, then the picker.
        QVERIFY(QTest::qWaitFor([&] { return page.find("importFileToggle")->hasActiveFocus(); }));
        // Space on the focused toggle folds the file card open, after which the choose-file button
        // appears.
        QTest::keyClick(&page.view, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor([&] { return page.find("importChooseFile"); }));
        reachAndClick(page, "importChooseFile");
        QVERIFY(QTest::qWaitFor([&] { return model->hasFile(); }));
        QCOMPARE(text(page, "importFileName"), QStringLiteral("my-recipes.json"));
        // The first picker request must offer the recipe-app export extension among its filters.
        QVERIFY(page.platform.files->asked.first().contains(QStringLiteral("paprikarecipes")));
        reachAndClick(page, "importPreview");
        // On a time-out, the model's error text is printed with the failure.
        QVERIFY2(QTest::qWaitFor([&] { return model->stage() == QLatin1String("preview"); }, 30000), qPrintable(model->errorText()));
        QCOMPARE(text(page, "importHeadline"), QStringLiteral("2 recipes found (1 with full data, 1 as links)."));
        QVERIFY(page.find("importCategories"));

        // Cancelling the preview returns to the form stage and keeps the chosen file.
        reachAndClick(page, "importCancel");
        QVERIFY(QTest::qWaitFor([&] { return model->stage() == QLatin1String("form"); }));
        QVERIFY(model->hasFile());
        reachAndClick(page, "importRemoveFile");
        QVERIFY(!model->hasFile());
        // With no file chosen, the name label falls back to the list of accepted types.
        QCOMPARE(text(page, "importFileName"), QStringLiteral("PDF, JSON, TXT or CSV"));
    }

    // A finished job opened by its number shows its counts straight away.
    void aJobOpenedByItsNumber()
    {
        SignedIn page;
        QVERIFY(page.start());
        ImportScreenModel *model = openImport(page);
        QVERIFY(model);
        // This drives the model directly rather than through clicks, since only the finished job
        // matters here.
        model->setPastedText(page.server.url() + QStringLiteral("/demo-site/cake.html"));
        model->preview();
        QVERIFY(QTest::qWaitFor([&] { return model->stage() == QLatin1String("preview"); }, 30000));
        model->start();
        QVERIFY(QTest::qWaitFor([&] { return model->stage() == QLatin1String("done"); }, 60000));
        // Escape closes the import screen, so the next push opens a fresh page and model.
        QTest::keyClick(&page.view, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !page.find("importScreen"); }, 5000));

        // The server is fresh: this was its first job.
        model = openImport(page, QStringLiteral("/import?job=1"));
        QVERIFY(model);
        // Opening a finished job by its number skips the form and preview and goes straight to
        // "done".
        QVERIFY(QTest::qWaitFor([&] { return model->stage() == QLatin1String("done"); }, 10000));
        QCOMPARE(text(page, "importProgressLine"), QStringLiteral("1 / 1 processed — 1 imported, 0 already saved, 0 failed"));
    }
};

QTEST_MAIN(TestImportPage)
#include "tst_import_page.moc"
