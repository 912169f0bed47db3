// The recipe-site, web-search and duplicates pages in the real window against a real server: the
// catalogue filtered and added from, a site edited and removed, one search across two sites (one
// of which refuses the server), and look-alike recipes merged with the kept copy chosen.
#include "signed_in.h"

#include "api/import_api.h"
#include "api/sites_api.h"
#include "screens/duplicates_model.h"
#include "screens/site_catalog_model.h"
#include "screens/web_search_model.h"
#include "scripted_peer.h"
#include "state/library_list.h"
#include "state/sites.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Pushes the location, then polls the QML tree for up to 10 seconds for an object with that
// objectName that casts to Model. On timeout it returns null, and callers QVERIFY that.
template<typename Model>
Model *openPage(SignedIn &page, const QString &location, const char *modelName)
{
    page.state->router()->push(location);
    Model *model = nullptr;
    QTest::qWaitFor([&] {
        model = qobject_cast<Model *>(findByName(page.view.contentItem(), QString::fromLatin1(modelName)));
        return model != nullptr;
    }, 10000);
    return model;
}

// Only the number of tags matters; they are named "t0", "t1" and so on.
DuplicateRecipe copy(qint64 id, bool favorite, bool notes, qint64 cooked, int tags, const char *created)
{
    DuplicateRecipe r;
    r.id = id;
    r.isFavorite = favorite;
    r.hasNotes = notes;
    r.cookedCount = cooked;
    for (int i = 0; i < tags; ++i)
        r.tags.append(QStringLiteral("t%1").arg(i));
    r.createdAt = QString::fromLatin1(created);
    return r;
}

// allow_duplicate lets the same source URL be saved twice. The only tag is the title's first word,
// "Rice" for "Rice Bowl". The server's reply is returned so callers can read recipe.id.
QJsonObject savedCopy(SignedIn &page, const QString &title, const QString &url, const QString &notes)
{
    const QJsonObject recipe{{QStringLiteral("title"), title},
                             {QStringLiteral("source_url"), url},
                             {QStringLiteral("notes"), notes},
                             {QStringLiteral("ingredients"), QJsonArray{QJsonObject{{QStringLiteral("raw"), QStringLiteral("1 cup rice")}}}},
                             {QStringLiteral("steps"), QJsonArray{QJsonObject{{QStringLiteral("text"), QStringLiteral("Cook it.")}}}}};
    const QJsonObject body{{QStringLiteral("recipe"), recipe},
                           {QStringLiteral("tags"), QJsonArray{title.section(QLatin1Char(' '), 0, 0)}},
                           {QStringLiteral("allow_duplicate"), true}};
    return waitTask(page.state->apiClient()->call(QStringLiteral("POST"), QStringLiteral("recipes"), ApiBody(body)));
}

} // namespace

class TestSitesPages : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test. mkpath also succeeds when the directory already exists.
    void init() { QDir().mkpath(QStringLiteral("/tmp/xdg")); }

    // Traced for bestId: in case 1 the favourite (id 2) beats notes, 9 cooks and 5 tags. In case
    // 2, ids 2 and 3 both have notes, and 3 wins by 2 cooks to 0. In case 3, 3 tags beat 1. In
    // case 4 everything else ties, and the earlier creation date (id 2, 2025) wins.
    void keptCopyProposal()
    {
        const struct
        {
            const char *name;
            QList<DuplicateRecipe> copies;
            qint64 kept;
        } cases[] = {
            {"a favourite wins over everything",
             {copy(1, false, true, 9, 5, "2020-01-01"), copy(2, true, false, 0, 0, "2026-01-01")}, 2},
            {"notes, then times cooked",
             {copy(1, false, false, 9, 5, "2020-01-01"), copy(2, false, true, 0, 0, "2026-01-01"),
              copy(3, false, true, 2, 0, "2026-02-01")}, 3},
            {"more tags", {copy(1, false, false, 0, 1, "2020-01-01"), copy(2, false, false, 0, 3, "2026-01-01")}, 2},
            {"all equal: the older one",
             {copy(1, false, false, 0, 2, "2026-03-01 10:00"), copy(2, false, false, 0, 2, "2025-12-31 09:00")}, 2},
        };
        for (const auto &c : cases) {
            DuplicateGroup g;
            g.recipes = c.copies;
            // The case name is given as the failure message, so a failure says which rule broke.
            QVERIFY2(g.bestId() == c.kept, c.name);
        }
    }

    void copyLine()
    {
        // The JSON mixes types on purpose: id as a string, step_count as 4.9, is_favorite as 1,
        // rating as a string. Collections mix a string, a named object, an object without a name
        // and an empty string.
        const auto r = DuplicateRecipe::fromJson(QJsonDocument::fromJson(R"({"id":"7","source_host":"demo.example",)" R"("ingredient_count":8,"step_count":4.9,"created_at":"2026-01","is_favorite":1,"has_notes":true,"cooked_count":3,)" R"("rating":"4.5","collections":["Soups",{"name":"Winter"},{"id":3},""]})").object());
        QCOMPARE(r.id, 7);
        // 4.9 steps show as 4. Only "Soups" and "Winter" are listed, and the favourite flag and
        // creation date do not appear in the line.
        QCOMPARE(r.meta(), QStringLiteral("demo.example · 8 ingredients · 4 steps · notes · made 3× · ★ 4.5 · 📖 Soups, Winter"));
    }

    // The catalogue: filtered by host, several entries chosen and added whatever the filter
    // shows; then a site of the household's own list edited and removed.
    void catalogAndMySites()
    {
        SignedIn page;
        QVERIFY(page.start());
        ToastLog toasts(page);
        auto *model = openPage<SiteCatalogModel>(page, QStringLiteral("/import/sites"), "siteCatalogModel");
        QVERIFY(model);
        // The test needs at least two catalogue entries, because all[1] is read below.
        QVERIFY(QTest::qWaitFor([&] { return model->catalogLoaded() && !model->catalogRows().isEmpty(); }, 10000));
        QVERIFY(page.find("siteCatalogSearch")->hasActiveFocus());
        const QVariantList all = model->catalogRows();
        const QVariantMap first = all[0].toMap();
        const QVariantMap second = all[1].toMap();
        const QString host = first.value(QStringLiteral("host")).toString();

        // Typing part of a host that only the host holds still finds it.
        type(page, host.section(QLatin1Char('.'), 0, 0));
        QVERIFY(QTest::qWaitFor([&] { return model->catalogRows().size() < all.size(); }));
        const QVariantList narrowed = model->catalogRows();
        QVERIFY(std::any_of(narrowed.begin(), narrowed.end(),
                            [&](const QVariant &v) { return v.toMap().value(QStringLiteral("host")) == host; }));
        // Two entries are chosen with the search empty. The search is then narrowed to the first
        // host, yet the add button still adds both choices.
        model->setSearch(QString());
        model->toggle(first.value(QStringLiteral("url")).toString());
        model->toggle(second.value(QStringLiteral("url")).toString());
        QCOMPARE(model->addText(), QStringLiteral("Add 2 to my sites"));
        model->setSearch(host);
        clickItem(&page.view, page.find("siteAddChosen"));
        QVERIFY(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral("Added 2 sites.")); }, 10000));
        // A count of 2 assumes the household starts with no sites of its own.
        QVERIFY(QTest::qWaitFor([&] { return model->siteCount() == 2; }, 10000));
        QVERIFY(QTest::qWaitFor([&] {
            const QVariantList rows = model->catalogRows();
            return !rows.isEmpty() && rows[0].toMap().value(QStringLiteral("added")).toBool();
        }, 10000));
        shot(page.view, "site-catalog-added");

        clickItem(&page.view, page.find("siteTabMine"));
        // The edit button alone is not enough; both loads must have finished before its row can be
        // clicked.
        QVERIFY(QTest::qWaitFor([&] { return page.find("siteEdit0") && !model->sitesLoading() && !model->catalogLoading(); }));
        shot(page.view, "site-mine");
        clickItem(&page.view, page.find("siteEdit0"));
        QVERIFY(opened(page, "siteDialog"));
        auto *search = page.find("siteDialogSearch");
        // Clearing the search address and accepting leaves the first site unable to search.
        search->setProperty("text", QString());
        clickItem(&page.view, page.find("siteDialogAccept"));
        QVERIFY(closed(page, "siteDialog"));
        QVERIFY(QTest::qWaitFor([&] {
            const auto &sites = page.state->sites()->sites().value;
            return !sites.isEmpty() && !sites.first().canSearch();
        }, 10000));

        clickItem(&page.view, page.find("siteRemove0"));
        QVERIFY(opened(page, "siteRemoveDialog"));
        // In this destructive dialog, Cancel holds focus by default, so Confirm is clicked
        // explicitly. The site count then falls from 2 to 1.
        QVERIFY(page.find("siteRemoveCancel")->hasActiveFocus());
        clickItem(&page.view, page.find("siteRemoveConfirm"));
        QVERIFY(QTest::qWaitFor([&] { return model->siteCount() == 1; }, 10000));
    }

    // One search across two sites of the household: results from one, the other refusing the
    // server; switching a site off hides its section; a result opens the add-recipe page.
    void searchAcrossSites()
    {
        SignedIn page;
        QVERIFY(page.start());
        // Two local HTTP peers stand in for recipe sites. One serves two recipe links and a
        // sign-in link; the other answers every request with 403.
        ScriptedPeer good, refusing;
        good.setHandler([&](const ScriptedPeer::Request &) {
            ScriptedPeer::Reply r;
            r.contentType = "text/html";
            r.body = R"(<html><body><div class="results">)"
                     R"(<a href="/recipes/tomato-soup"><img src="/img/soup.jpg" alt=""><h3>Tomato Soup</h3></a>)"
                     R"(<a href="/recipes/lentil-soup"><h3>Lentil Soup</h3></a>)"
                     R"(<a href="/login">Sign in</a></div></body></html>)";
            return r;
        });
        refusing.setHandler([&](const ScriptedPeer::Request &) {
            ScriptedPeer::Reply r;
            r.status = 403;
            r.contentType = "text/html";
            r.body = "<html><title>Access denied</title></html>";
            return r;
        });
        QVERIFY(good.listen() && refusing.listen());
        auto client = page.state->apiClient();
        // %s in the search address marks where the query goes.
        waitTask(api::siteAdd(client, good.url() + QStringLiteral("/"), QStringLiteral("Good Food"),
                              good.url() + QStringLiteral("/search?q=%s"), QString()));
        // Another port of the same machine is the same host: this one is added by its other name.
        waitTask(api::siteAdd(client, QStringLiteral("http://localhost:%1/").arg(QUrl(refusing.url()).port()),
                              QStringLiteral("Picky Kitchen"),
                              QStringLiteral("http://localhost:%1/find?text=%s").arg(QUrl(refusing.url()).port()), QString()));
        // Invalidating makes the sites list fetch again, so the search page sees both new sites.
        page.state->sites()->invalidate();

        auto *model = openPage<WebSearchModel>(page, QStringLiteral("/search"), "webSearchModel");
        QVERIFY(model);
        QVERIFY(QTest::qWaitFor([&] { return model->chips().size() == 2; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return page.find("webSearchField") && page.find("webSearchField")->hasActiveFocus(); }));
        type(page, QStringLiteral("soup"));
        QTest::keyClick(&page.view, Qt::Key_Return);
        // Each site gets its own section, which starts as "waiting". The wait lasts up to 30
        // seconds, until both have settled.
        QVERIFY(QTest::qWaitFor([&] {
            const QVariantList s = model->sections();
            return s.size() == 2 && s[0].toMap().value(QStringLiteral("state")) != QLatin1String("waiting")
                   && s[1].toMap().value(QStringLiteral("state")) != QLatin1String("waiting");
        }, 30000));
        const QVariantList sections = model->sections();
        QCOMPARE(sections[0].toMap().value(QStringLiteral("state")).toString(), QStringLiteral("done"));
        const QVariantList results = sections[0].toMap().value(QStringLiteral("results")).toList();
        // Only the two recipe links count as results; the sign-in link is not among them.
        QCOMPARE(results.size(), 2);
        QCOMPARE(results[0].toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Tomato Soup"));
        QCOMPARE(sections[1].toMap().value(QStringLiteral("state")).toString(), QStringLiteral("error"));
        QStringList targets;
        for (const auto &r : good.requests())
            targets.append(QString::fromLatin1(r.target));
        // The good site must have received exactly one request with the query in place of %s.
        QVERIFY2(targets.filter(QStringLiteral("q=soup")).size() == 1, qPrintable(targets.join(u' ')));
        shot(page.view, "web-search-results");

        // Switching the refusing site off removes its section and stores one entry under
        // "websearch_off" in the preferences.
        model->toggleSite(sections[1].toMap().value(QStringLiteral("id")).toLongLong());
        QCOMPARE(model->sections().size(), 1);
        QCOMPARE(page.platform.prefs->value(QStringLiteral("websearch_off")).value_or(QVariant()).toStringList().size(), 1);

        // Opening a result leads to the add page with the result's URL already in the link box.
        model->openResult(results[0].toMap().value(QStringLiteral("url")).toString());
        QVERIFY(QTest::qWaitFor([&] { return page.find("addLink"); }, 5000));
        QCOMPARE(page.find("addLink")->property("text").toString(), results[0].toMap().value(QStringLiteral("url")).toString());
    }

    // Two saved copies of one page and a third look-alike by title: the proposal keeps the copy
    // with notes; unticking everything disables merging; merging reports and rescans.
    void mergeLookAlikes()
    {
        SignedIn page;
        QVERIFY(page.start());
        ToastLog toasts(page);
        const QString link = QStringLiteral("https://cook.example/ricebowl");
        const int initial = page.state->library()->count();
        savedCopy(page, QStringLiteral("Rice Bowl"), link, QString());
        // The copy with notes is the one the proposal should keep, by the notes rule traced in
        // keptCopyProposal.
        const qint64 withNotes = savedCopy(page, QStringLiteral("Rice Bowl"), link, QStringLiteral("Add lime."))
                                     .value(QStringLiteral("recipe")).toObject().value(QStringLiteral("id")).toInteger();
        page.state->invalidateLibrary();
        // Both saves must reach the library before the scan, so the cached library is invalidated
        // and the count polled.
        QVERIFY(QTest::qWaitFor([&] { return page.state->library()->count() == initial + 2; }, 10000));
        const int before = initial + 2;

        auto *model = openPage<DuplicatesModel>(page, QStringLiteral("/duplicates"), "duplicatesModel");
        QVERIFY(model);
        QVERIFY(QTest::qWaitFor([&] { return model->view() != QLatin1String("loading"); }, 30000));
        QCOMPARE(model->view(), QStringLiteral("list"));
        QVariantMap group;
        // The group is found by its key containing the link's last part. If several groups match,
        // the last one wins.
        for (const QVariant &g : model->groupRows())
            if (g.toMap().value(QStringLiteral("key")).toString().contains(QLatin1String("ricebowl")))
                group = g.toMap();
        QVERIFY(!group.isEmpty());
        const QString key = group.value(QStringLiteral("key")).toString();
        QVariantList rows = group.value(QStringLiteral("rows")).toList();
        QCOMPARE(rows.size(), 2);
        // This re-reads the model on every call and returns the id of the row marked kept, or 0 if
        // none is marked.
        const auto keptRow = [&] {
            for (const QVariant &g : model->groupRows())
                if (g.toMap().value(QStringLiteral("key")) == key)
                    for (const QVariant &r : g.toMap().value(QStringLiteral("rows")).toList())
                        if (r.toMap().value(QStringLiteral("kept")).toBool())
                            return r.toMap().value(QStringLiteral("id")).toLongLong();
            return qint64(0);
        };
        QCOMPARE(keptRow(), withNotes);
        shot(page.view, "duplicates");

        qint64 other = 0;
        for (const QVariant &r : rows)
            if (r.toMap().value(QStringLiteral("id")).toLongLong() != withNotes)
                other = r.toMap().value(QStringLiteral("id")).toLongLong();
        // With the only other copy unticked there is nothing to merge, so the question is empty.
        // Ticking it again gives "Merge 1".
        model->toggle(key, other);
        QCOMPARE(model->mergeQuestion(key), QString());
        model->toggle(key, other);
        QCOMPARE(model->mergeQuestion(key), QStringLiteral("Merge 1 into “Rice Bowl”?"));

        // Merge buttons are named by the group's position in groupRows, so the index is taken from
        // the same list.
        QQuickItem *mergeButton = nullptr;
        for (int i = 0; i < model->groupRows().size() && !mergeButton; ++i)
            if (model->groupRows()[i].toMap().value(QStringLiteral("key")) == key)
                mergeButton = page.find(qPrintable(QStringLiteral("duplicateMergeButton%1").arg(i)));
        QVERIFY(mergeButton);
        clickItem(&page.view, mergeButton);
        QVERIFY(opened(page, "mergeDialog"));
        QVERIFY(page.find("mergeCancel")->hasActiveFocus());
        clickItem(&page.view, page.find("mergeConfirm"));
        QVERIFY(QTest::qWaitFor([&] { return toasts.saw(QStringLiteral("Merged 1 duplicate into “Rice Bowl”.")); }, 10000));
        // The merged copy is removed, so the library shrinks by one.
        QVERIFY(QTest::qWaitFor([&] { return page.state->library()->count() == before - 1; }, 10000));
        // After merging, a rescan follows. The wait ends only once loading is over and the group's
        // key no longer appears.
        QVERIFY(QTest::qWaitFor([&] {
            for (const QVariant &g : model->groupRows())
                if (g.toMap().value(QStringLiteral("key")) == key)
                    return false;
            return model->view() != QLatin1String("loading");
        }, 30000));
    }
};

// QTEST_MAIN supplies main() to run every slot, and the .moc include builds the Q_OBJECT class
// declared here.
QTEST_MAIN(TestSitesPages)
#include "tst_sites_pages.moc"
