// The design state: the server's default read from "site" with its fallbacks, the device's choice
// kept across starts, the always-dark rule, and the household-wide switch for administrators.
#include "api/session_api.h"
#include "app.h"
#include "core/designs.h"
#include "core/theme.h"
#include "util/color_scheme.h"
#include "state/design.h"

#include "fake_platform.h"
#include "test_server.h"
#include "wait.h"

#include <QFontDatabase>
#include <QSignalSpy>
#include <QTest>

// Exercises DesignNotifier with an in-memory preference store, the design table from appDesigns(),
// Theme, and asset rendering through kettlewise::renderAsset. A few cases use a live TestServer.
class DesignTest : public QObject
{
    Q_OBJECT

private slots:
    // With an empty store, restore() falls back to the "auto" choice, and the shown design is the
    // first one in the table.
    void firstStartIsClassic()
    {
        auto prefs = std::make_shared<MemoryPreferenceStore>();
        DesignNotifier design(prefs);
        design.restore();
        QCOMPARE(design.choice(), QStringLiteral("auto"));
        QCOMPARE(design.designId(), QStringLiteral("classic"));
        QCOMPARE(design.designName(), QStringLiteral("Classic"));
    }

    // Each row feeds take() one triple in column order, and gives the default expected from it.
    // serverDefault follows the appDesign column when that column names a known design. It becomes
    // "classic" when appDesign is unset, empty, or an unknown id such as "neon".
    void takeReadsTheServersDefault_data()
    {
        QTest::addColumn<std::optional<QString>>("appDesign"); // already falling back to "design"
        QTest::addColumn<std::optional<QString>>("site");
        QTest::addColumn<std::optional<QString>>("setting");
        QTest::addColumn<QString>("serverDefault");
        using O = std::optional<QString>;
        const O none;
        QTest::newRow("nothing set") << none << none << none << "classic";
        QTest::newRow("the site's design") << O("cookbook") << O("cookbook") << none << "cookbook";
        QTest::newRow("the apps' own") << O("copper") << O("cookbook") << O("copper") << "copper";
        QTest::newRow("unknown id") << O("neon") << O("neon") << none << "classic";
        QTest::newRow("empty id") << O("") << none << none << "classic";
    }
    void takeReadsTheServersDefault()
    {
        QFETCH(std::optional<QString>, appDesign);
        QFETCH(std::optional<QString>, site);
        QFETCH(std::optional<QString>, setting);
        QFETCH(QString, serverDefault);
        auto prefs = std::make_shared<MemoryPreferenceStore>();
        DesignNotifier design(prefs);
        design.restore();
        // The braced triple is passed in the order appDesign, site, setting. With no choice made
        // yet, the "auto" choice makes designId() equal the server default.
        design.take({appDesign, site, setting});
        QCOMPARE(design.serverDefault(), serverDefault);
        QCOMPARE(design.designId(), serverDefault);
        // siteDesign() and appSetting() keep the raw server values, even unknown ones. In the
        // "unknown id" row, siteDesign() is still "neon", and a missing value reads as an empty
        // string.
        QCOMPARE(design.siteDesign(), site.value_or(QString()));
        QCOMPARE(design.appSetting(), setting.value_or(QString()));
        // Remembered, so that the next start's first frame already wears it.
        QCOMPARE(prefs->values.value(DesignNotifier::serverKey).toString(), serverDefault);
    }

    // Both the choice and the last server default live in the shared store. A second notifier
    // built on the same prefs sees both after restore(), without asking the server again.
    void choiceSurvivesARestart()
    {
        auto prefs = std::make_shared<MemoryPreferenceStore>();
        {
            DesignNotifier design(prefs);
            design.restore();
            // take() runs before choose() so that "market" is already stored under serverKey when
            // this notifier goes out of scope.
            design.take({QStringLiteral("market"), QStringLiteral("market"), std::nullopt});
            QSignalSpy changed(&design, &DesignNotifier::changed);
            design.choose(QStringLiteral("garden"));
            // One choose() emits changed exactly once.
            QCOMPARE(changed.count(), 1);
            QCOMPARE(design.designId(), QStringLiteral("garden"));
        }
        DesignNotifier again(prefs);
        again.restore();
        QCOMPARE(again.choice(), QStringLiteral("garden"));
        QCOMPARE(again.serverDefault(), QStringLiteral("market"));
        // Going back to "auto" shows the stored server default ("market") without another take().
        again.choose(QStringLiteral("auto"));
        QCOMPARE(again.designId(), QStringLiteral("market"));

        // An unknown stored choice shows the first design.
        prefs->values.insert(DesignNotifier::choiceKey, QStringLiteral("retired-look"));
        DesignNotifier stale(prefs);
        stale.restore();
        // "classic" is the table's first entry, as tableAndAlwaysDark checks.
        QCOMPARE(stale.designId(), QStringLiteral("classic"));
    }

    // The table holds five designs, classic first, and exactly one of them is always dark.
    void tableAndAlwaysDark()
    {
        const auto &t = appDesigns();
        QCOMPARE(int(t.size()), 5);
        QCOMPARE(t.front().id, QStringLiteral("classic"));
        int alwaysDark = 0;
        for (const auto &d : t) {
            QVERIFY(isDesignId(d.id));
            // designFor() returns a reference into the table itself, not a copy, so the addresses
            // match.
            QCOMPARE(&designFor(d.id), &d);
            if (d.alwaysDark) {
                ++alwaysDark;
                QCOMPARE(d.description, QStringLiteral("Dark and premium: charcoal and copper. Always dark."));
                // showsDark(false) is true only for the always-dark design, while showsDark(true)
                // holds for every design. That design must also carry its own dark palette.
                QVERIFY(d.showsDark(false));
                QVERIFY(d.dark.has_value());
            } else {
                QVERIFY(!d.showsDark(false));
            }
            QVERIFY(d.showsDark(true));
        }
        QCOMPARE(alwaysDark, 1);
        // Any id outside the table resolves to classic.
        QCOMPARE(designFor(QStringLiteral("nope")).id, QStringLiteral("classic"));
        // title() differs between designs: cookbook's carries extra text before its name, while
        // classic's is the plain name.
        QCOMPARE(designFor(QStringLiteral("cookbook")).title(), QStringLiteral("A · Cookbook"));
        QCOMPARE(designFor(QStringLiteral("classic")).title(), QStringLiteral("Classic"));
    }

    // Body text and the text on filled controls read at 4.5:1 or better on every surface of every
    // design, light and dark, generated colours included.
    void everyDesignIsLegible()
    {
        // Checks 5 designs × 2 modes × 15 text/background pairs, so 150 contrast checks in all.
        for (const auto &d : appDesigns()) {
            for (bool dark : {false, true}) {
                const ThemeColors c = themeColors(d, dark);
                const QString where = d.id + (dark ? QStringLiteral(" dark") : QStringLiteral(" light"));
                struct Pair
                {
                    const char *what;
                    QRgb text, back;
                };
                const std::vector<Pair> pairs = {
                    {"on surface / surface", c.onSurface, c.surface},
                    {"on surface / lowest", c.onSurface, c.surfaceLowest},
                    {"on surface / low", c.onSurface, c.surfaceLow},
                    {"on surface / container", c.onSurface, c.surfaceContainer},
                    {"on surface / high", c.onSurface, c.surfaceHigh},
                    {"on surface / highest", c.onSurface, c.surfaceHighest},
                    {"on surface variant / surface", c.onSurfaceVariant, c.surface},
                    {"on surface variant / low", c.onSurfaceVariant, c.surfaceLow},
                    {"on surface variant / container", c.onSurfaceVariant, c.surfaceContainer},
                    {"on primary / primary", c.onPrimary, c.primary},
                    {"on primary container / primary container", c.onPrimaryContainer, c.primaryContainer},
                    {"on secondary / secondary", c.onSecondary, c.secondary},
                    {"on secondary container / secondary container", c.onSecondaryContainer, c.secondaryContainer},
                    {"primary / surface", c.primary, c.surface},
                    {"on error container / error container", c.onErrorContainer, c.errorContainer},
                };
                for (const auto &p : pairs) {
                    const double ratio = color::contrastRatio(p.text, p.back);
                    // A failure names the design, the mode and the pair, with the ratio to two
                    // decimals, e.g. "copper dark: on primary / primary is 3.20:1".
                    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 is %3:1").arg(where, QLatin1String(p.what))
                                                          .arg(ratio, 0, 'f', 2)));
                }
            }
        }
    }

    // The theme wears the design's palette; an always-dark design is dark on a light desktop.
    void themeFollowsTheDesign()
    {
        // Animation is off, so each show() sets the colours at once and the comparisons just after
        // it hold.
        Theme theme(nullptr);
        theme.setAnimated(false);
        const AppDesign &cookbook = designFor(QStringLiteral("cookbook"));
        theme.show(cookbook, false);
        QVERIFY(!theme.dark());
        QCOMPARE(theme.surface(), QColor(0xFFF7F6F2));
        QCOMPARE(theme.primary(), QColor(0xFFB8321F));
        QCOMPARE(theme.cardRadius(), 8.0);
        QCOMPARE(theme.headlineLarge().family(), QStringLiteral("Fraunces"));
        QCOMPARE(theme.headlineLarge().weight(), QFont::DemiBold);
        QCOMPARE(theme.bodyLarge().family(), QStringLiteral("Inter"));
        // Both fonts are there to be drawn: Fraunces from the program, Inter from the system.
        for (const char *family : {"Fraunces", "Inter"})
            QVERIFY2(QFontDatabase::families().contains(QLatin1String(family)), family);

        const AppDesign &copper = designFor(QStringLiteral("copper"));
        QSignalSpy colors(&theme, &Theme::colorsChanged);
        // Copper is shown for a light desktop (false), yet theme.dark() is true, because copper is
        // the always-dark design.
        theme.show(copper, false);
        QVERIFY(theme.dark());
        QCOMPARE(theme.surface(), QColor(0xFF161514));
        // Switching designs must notify QML bindings through colorsChanged at least once.
        QVERIFY(colors.count() >= 1);

        // Classic has no palettes: its colours come from its seed, and its buttons keep the style's shape.
        theme.show(designFor(QStringLiteral("classic")), true);
        QVERIFY(theme.dark());
        QVERIFY(!theme.hasPalettes());
        // A button radius of -1 stands for "keep the style's own shape".
        QCOMPARE(theme.buttonRadius(), -1.0);
        // Classic's dark surface equals the tonal-spot scheme built from kDefaultSeed in dark
        // mode.
        QCOMPARE(theme.surface().rgba(), color::schemeTonalSpot(kDefaultSeed, true).surface);
    }

    // A change of design moves the colours over the theme's duration instead of jumping.
    void themeChangesAnimate()
    {
        // The first show() runs unanimated so the starting point is exactly cookbook's light
        // surface. Animation is then switched on for the change being measured.
        Theme theme(nullptr);
        theme.setAnimated(false);
        theme.show(designFor(QStringLiteral("cookbook")), false);
        theme.setAnimated(true);
        QSignalSpy steps(&theme, &Theme::colorsChanged);
        theme.show(designFor(QStringLiteral("cookbook")), true);
        // Not at once: the colours move on the animation's ticks, over the theme's duration.
        QCOMPARE(theme.surface(), QColor(0xFFF7F6F2));
        QCOMPARE(theme.themeDuration(), 200);
        const QColor end(0xFF1B1B18);
        // Polls for up to 1000 ms, five times the 200 ms duration, until the surface reaches
        // cookbook's dark surface.
        QTRY_COMPARE_WITH_TIMEOUT(theme.surface(), end, 1000);
        QVERIFY(steps.count() >= 1);
    }

    // Against the real server: the default follows what the administrator sets; a member is refused
    // with the server's text; an unreachable server keeps the last default.
    void refreshAndAdminSetAgainstTheServer()
    {
        TestServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        auto prefs = std::make_shared<MemoryPreferenceStore>();
        DesignNotifier design(prefs);
        design.restore();
        // refresh() works asynchronously. QTRY_VERIFY polls until the fetched default has been
        // written under serverKey.
        design.refresh(server.url());
        QTRY_VERIFY(prefs->values.contains(DesignNotifier::serverKey));
        QCOMPARE(design.serverDefault(), QStringLiteral("classic"));

        // Logs in with the shared test password and returns a new client that carries the session
        // token.
        auto signIn = [&](const char *email) {
            const auto r = waitTask(api::login(ApiClient::create(server.url()), QString::fromLatin1(email),
                                               QString::fromLatin1(TestServer::password), QStringLiteral("test"),
                                               std::nullopt));
            return ApiClient::create(server.url(), r.token);
        };
        // adminSet() yields an optional message: the server's refusal text on failure, nullopt on
        // success. A member's attempt comes back with that text.
        const auto member = waitTask(design.adminSet(signIn(TestServer::memberEmail), QStringLiteral("copper"),
                                                     std::nullopt));
        QVERIFY(member.has_value());
        QCOMPARE(*member, QStringLiteral("Only an administrator can do that."));

        // The first argument is the apps' own setting and the second the site design. Here only
        // the site is set.
        QCOMPARE(waitTask(design.adminSet(signIn(TestServer::adminEmail), std::nullopt, QStringLiteral("cookbook"))),
                 std::nullopt);
        QCOMPARE(design.serverDefault(), QStringLiteral("cookbook")); // no apps setting: the site's design
        QCOMPARE(design.siteDesign(), QStringLiteral("cookbook"));
        QCOMPARE(waitTask(design.adminSet(signIn(TestServer::adminEmail), QStringLiteral("copper"), std::nullopt)),
                 std::nullopt);
        // Once the apps setting is given, it takes precedence over the site design "cookbook".
        QCOMPARE(design.serverDefault(), QStringLiteral("copper"));
        QCOMPARE(design.appSetting(), QStringLiteral("copper"));

        // With the server stopped, a refresh fails. The notifier must stay quiet: no changed
        // signal within 500 ms, and the last default is kept.
        server.stop();
        QSignalSpy changed(&design, &DesignNotifier::changed);
        design.refresh(server.url());
        QTest::qWait(500);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(design.serverDefault(), QStringLiteral("copper"));
    }

    // Icons are drawn in the colour asked for (the files are black, which vanishes on a dark
    // design); a bad colour or a name outside the icon set draws nothing.
    void iconsTakeTheThemeColour_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QColor>("expected"); // invalid: nothing drawn
        // Six hex digits after "c=" give an opaque tint. Eight digits put alpha first, so
        // "80ffffff" is white at alpha 128.
        QTest::newRow("tinted") << QStringLiteral("check.svg?c=e8b86d") << QColor(0xe8, 0xb8, 0x6d);
        QTest::newRow("tinted, with alpha") << QStringLiteral("check.svg?c=80ffffff") << QColor(255, 255, 255, 128);
        // Without a query, the icon keeps its black fill.
        QTest::newRow("as drawn") << QStringLiteral("check.svg") << QColor(Qt::black);
        QTest::newRow("not a colour") << QStringLiteral("check.svg?c=nonsense") << QColor();
        // Only the "c" key is accepted; any other query draws nothing.
        QTest::newRow("another query") << QStringLiteral("check.svg?x=1") << QColor();
        // A path that climbs out of the icon set is refused even with a valid colour.
        QTest::newRow("outside the set") << QStringLiteral("../check.svg?c=ff0000") << QColor();
        // An asset that is not an icon is refused as well.
        QTest::newRow("not an icon") << QStringLiteral("Fraunces-Medium.ttf?c=ff0000") << QColor();
    }
    void iconsTakeTheThemeColour()
    {
        QFETCH(QString, id);
        QFETCH(QColor, expected);
        // Renders at a fixed 48×48. An expected colour that is invalid means the render must
        // return a null image.
        const QImage image = kettlewise::renderAsset(id, QSize(48, 48));
        if (!expected.isValid()) {
            QVERIFY(image.isNull());
            return;
        }
        QCOMPARE(image.size(), QSize(48, 48));
        // Every fully covered pixel of the mark is the colour; some pixels are covered.
        int covered = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Anti-aliased edge pixels are skipped. For an expected alpha of 128, only pixels
                // with alpha 126 or more are counted and checked, each channel within ±2.
                if (c.alpha() < expected.alpha() - 2)
                    continue;
                ++covered;
                QVERIFY2(qAbs(c.red() - expected.red()) <= 2 && qAbs(c.green() - expected.green()) <= 2
                             && qAbs(c.blue() - expected.blue()) <= 2,
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(c.name(QColor::HexArgb)).arg(x).arg(y)));
            }
        }
        // Requiring more than 20 covered pixels makes an empty transparent image fail, rather than
        // pass vacuously.
        QVERIFY(covered > 20);
    }
};

// Generates main(), which creates the application object and runs every private slot of
// DesignTest.
QTEST_MAIN(DesignTest)
#include "tst_design.moc"
