/*
 * Tests the colour library against fixed reference numbers and against its own inverses: L* and Y,
 * linear channels, XYZ, Lab, CAM16 and HCT conversions; the HCT solver that turns hue, chroma and
 * tone back into sRGB, including how it clamps and sanitises bad input; tonal palettes; tonal-spot
 * schemes, checked against published colours, surface tones and WCAG contrast; and the contrast
 * ratio itself. Most checks are data-driven, with each `_data` slot adding rows that the slot of
 * the same name reads through QFETCH, one run per row. Colours are compared as hex strings so that
 * a failure prints a readable colour, and scheme roles are looked up by name through one shared
 * table of member pointers.
 */
#include "util/color_scheme.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <utility>

// Expected values come from material-color-utilities' own tests (CAM16 of the primaries,
// the tonal palette of blue, the tonal-spot scheme of blue) and from the CIELAB and WCAG
// literature.

using namespace color;

namespace {

// Zero-padding keeps the width at eight digits even when alpha is 0, so 0x00C9552B prints as
// "00c9552b" rather than "c9552b"; comparing these strings instead of integers makes QCOMPARE
// report both colours legibly.
QString hex(QRgb argb) { return QString::number(argb, 16).rightJustified(8, QLatin1Char('0')); }

// Distance between two hues in degrees, across 0/360.
double hueDistance(double a, double b)
{
    // fmod of the absolute difference folds it into [0, 360), and taking the smaller of d and 360
    // − d measures the short way round: 350 and 10 give d = 340, so the distance is 20.
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// Pairs each role name with a pointer to the ColorScheme member that holds it. role() searches it
// by name, and tonalSpotTextIsReadable walks all of it to check alpha, so a role missing here can
// neither be named in test data nor be checked for opacity.
const std::pair<const char *, QRgb ColorScheme::*> roles[] = {
    {"primary", &ColorScheme::primary},
    {"onPrimary", &ColorScheme::onPrimary},
    {"primaryContainer", &ColorScheme::primaryContainer},
    {"onPrimaryContainer", &ColorScheme::onPrimaryContainer},
    {"inversePrimary", &ColorScheme::inversePrimary},
    {"secondary", &ColorScheme::secondary},
    {"onSecondary", &ColorScheme::onSecondary},
    {"secondaryContainer", &ColorScheme::secondaryContainer},
    {"onSecondaryContainer", &ColorScheme::onSecondaryContainer},
    {"tertiary", &ColorScheme::tertiary},
    {"onTertiary", &ColorScheme::onTertiary},
    {"tertiaryContainer", &ColorScheme::tertiaryContainer},
    {"onTertiaryContainer", &ColorScheme::onTertiaryContainer},
    {"error", &ColorScheme::error},
    {"onError", &ColorScheme::onError},
    {"errorContainer", &ColorScheme::errorContainer},
    {"onErrorContainer", &ColorScheme::onErrorContainer},
    {"surface", &ColorScheme::surface},
    {"surfaceDim", &ColorScheme::surfaceDim},
    {"surfaceBright", &ColorScheme::surfaceBright},
    {"surfaceContainerLowest", &ColorScheme::surfaceContainerLowest},
    {"surfaceContainerLow", &ColorScheme::surfaceContainerLow},
    {"surfaceContainer", &ColorScheme::surfaceContainer},
    {"surfaceContainerHigh", &ColorScheme::surfaceContainerHigh},
    {"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest},
    {"surfaceVariant", &ColorScheme::surfaceVariant},
    {"onSurface", &ColorScheme::onSurface},
    {"onSurfaceVariant", &ColorScheme::onSurfaceVariant},
    {"outline", &ColorScheme::outline},
    {"outlineVariant", &ColorScheme::outlineVariant},
    {"inverseSurface", &ColorScheme::inverseSurface},
    {"inverseOnSurface", &ColorScheme::inverseOnSurface},
    {"surfaceTint", &ColorScheme::surfaceTint},
    {"scrim", &ColorScheme::scrim},
    {"shadow", &ColorScheme::shadow},
};

// A linear search by name. An unknown name can only be a typo in test data, so qFatal ends the run
// instead of handing back a colour; qFatal does not return, so the trailing return is never
// reached.
QRgb role(const ColorScheme &scheme, const QString &name)
{
    for (const auto &[roleName, member] : roles) {
        if (name == QLatin1String(roleName))
            return scheme.*member;
    }
    qFatal("unknown role %s", qPrintable(name));
    return 0;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in `_data` supplies the rows, and the
// slot without that suffix is called once per row.
class TestColor : public QObject
{
    Q_OBJECT

private slots:
    void lstarAndY_data();
    void lstarAndY();
    void lstarAndYAgreeEverywhere();
    void conversionsRoundTrip();
    void labOfPrimaries_data();
    void labOfPrimaries();
    void cam16AndHctOfPrimaries_data();
    void cam16AndHctOfPrimaries();
    void solverRecoversEverySrgbColour();
    void solverKeepsHueAndToneAndReachesTheGamutEdge();
    void solverLimits_data();
    void solverLimits();
    void solverSanitisesInput_data();
    void solverSanitisesInput();
    void tonalPalette_data();
    void tonalPalette();
    void tonalSpotOfBlue_data();
    void tonalSpotOfBlue();
    void tonalSpotSurfaceTones_data();
    void tonalSpotSurfaceTones();
    void tonalSpotTextIsReadable_data();
    void tonalSpotTextIsReadable();
    void contrastRatios_data();
    void contrastRatios();
};

// Y is on a 0–100 scale, so white maps to 100 and mid grey L* 50 to about 18.4.
void TestColor::lstarAndY_data()
{
    QTest::addColumn<double>("lstar");
    QTest::addColumn<double>("y");
    QTest::newRow("black") << 0.0 << 0.0;
    QTest::newRow("mid grey") << 50.0 << 18.418;
    QTest::newRow("white") << 100.0 << 100.0;
    // Below L* 8 the curve is linear: Y = L* / (24389 / 27) * 100.
    QTest::newRow("linear segment") << 4.0 << 0.4428;
}

void TestColor::lstarAndY()
{
    QFETCH(double, lstar);
    QFETCH(double, y);
    // The forward direction is held to 0.001 in Y. The inverse starts from the table's rounded Y,
    // so L* gets the looser 0.01.
    QVERIFY(std::abs(yFromLstar(lstar) - y) < 0.001);
    QVERIFY(std::abs(lstarFromY(y) - lstar) < 0.01);
}

void TestColor::lstarAndYAgreeEverywhere()
{
    // Steps L* from 0 to 100 in tenths, 1001 values, so both the linear segment below 8 and the
    // cubic one above it are covered.
    for (int i = 0; i <= 1000; ++i) {
        const double lstar = i / 10.0;
        QVERIFY2(std::abs(lstarFromY(yFromLstar(lstar)) - lstar) < 1e-5, qPrintable(QString::number(lstar)));
    }
    // The linear and the cubic segments meet at L* 8 without a step.
    QVERIFY(std::abs(yFromLstar(8.0 - 1e-8) - yFromLstar(8.0)) < 1e-6);
    // Probing 1e-8 either side of the join would catch a jump there that the tenths grid above
    // steps over.
    QVERIFY(std::abs(yFromLstar(8.0 + 1e-8) - yFromLstar(8.0)) < 1e-6);
}

void TestColor::conversionsRoundTrip()
{
    // Every 8-bit channel value must survive linearising and delinearising unchanged. Through L*,
    // only greys are tried, because argbFromLstar builds a colour from lightness alone and a
    // coloured input could not come back.
    for (int c = 0; c < 256; ++c) {
        QCOMPARE(delinearized(linearized(c)), c);
        const QRgb grey = qRgb(c, c, c);
        QCOMPARE(hex(argbFromLstar(lstarFromArgb(grey))), hex(grey));
    }
    // A stride of 15 hits 0 and 255 exactly (255 = 17 × 15), so the 18 × 18 × 18 samples include
    // every corner and face of the cube.
    for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 15) {
            for (int b = 0; b < 256; b += 15) {
                const QRgb c = qRgb(r, g, b);
                QCOMPARE(hex(argbFromXyz(xyzFromArgb(c))), hex(c));
                QCOMPARE(hex(argbFromLab(labFromArgb(c))), hex(c));
                // L* is Y seen through the lightness curve.
                QVERIFY(std::abs(yFromLstar(lstarFromArgb(c)) - xyzFromArgb(c).y) < 1e-5);
            }
        }
    }
}

void TestColor::labOfPrimaries_data()
{
    QTest::addColumn<QRgb>("argb");
    QTest::addColumn<double>("l");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    // Reference sRGB values under D65; the matrices differ from the reference's in the fifth
    // digit, hence the tolerance.
    QTest::newRow("red") << QRgb(0xFFFF0000) << 53.2408 << 80.0925 << 67.2032;
    QTest::newRow("green") << QRgb(0xFF00FF00) << 87.7347 << -86.1827 << 83.1793;
    QTest::newRow("blue") << QRgb(0xFF0000FF) << 32.2970 << 79.1875 << -107.8602;
    QTest::newRow("white") << QRgb(0xFFFFFFFF) << 100.0 << 0.0 << 0.0;
    QTest::newRow("black") << QRgb(0xFF000000) << 0.0 << 0.0 << 0.0;
}

// Each Lab component must lie within 0.02 of the reference, and the failing value is printed.
void TestColor::labOfPrimaries()
{
    QFETCH(QRgb, argb);
    QFETCH(double, l);
    QFETCH(double, a);
    QFETCH(double, b);
    const Lab lab = labFromArgb(argb);
    QVERIFY2(std::abs(lab.l - l) < 0.02, qPrintable(QString::number(lab.l)));
    QVERIFY2(std::abs(lab.a - a) < 0.02, qPrintable(QString::number(lab.a)));
    QVERIFY2(std::abs(lab.b - b) < 0.02, qPrintable(QString::number(lab.b)));
}

// One row per primary plus white and black, giving CAM16 attributes and the HCT tone. Black is
// expected to be all zeros.
void TestColor::cam16AndHctOfPrimaries_data()
{
    QTest::addColumn<QRgb>("argb");
    QTest::addColumn<double>("j");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("m");
    QTest::addColumn<double>("s");
    QTest::addColumn<double>("q");
    QTest::addColumn<double>("tone");
    QTest::newRow("red") << QRgb(0xFFFF0000) << 46.445 << 113.357 << 27.408 << 89.494 << 91.889 << 105.988 << 53.233;
    QTest::newRow("green") << QRgb(0xFF00FF00) << 79.331 << 108.410 << 142.139 << 85.587 << 78.604 << 138.520 << 87.737;
    QTest::newRow("blue") << QRgb(0xFF0000FF) << 25.465 << 87.230 << 282.788 << 68.867 << 93.674 << 78.481 << 32.303;
    QTest::newRow("white") << QRgb(0xFFFFFFFF) << 100.0 << 2.869 << 209.492 << 2.265 << 12.068 << 155.521 << 100.0;
    QTest::newRow("black") << QRgb(0xFF000000) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
}

void TestColor::cam16AndHctOfPrimaries()
{
    QFETCH(QRgb, argb);
    QFETCH(double, j);
    QFETCH(double, chroma);
    QFETCH(double, hue);
    QFETCH(double, m);
    QFETCH(double, s);
    QFETCH(double, q);
    QFETCH(double, tone);
    const Cam16 cam = cam16FromArgb(argb);
    // All CAM16 attributes and the tone share an absolute tolerance of 0.001.
    const auto near = [](double actual, double expected) { return std::abs(actual - expected) < 0.001; };
    QVERIFY2(near(cam.j, j), qPrintable(QString::number(cam.j, 'f', 4)));
    QVERIFY2(near(cam.chroma, chroma), qPrintable(QString::number(cam.chroma, 'f', 4)));
    QVERIFY2(near(cam.hue, hue), qPrintable(QString::number(cam.hue, 'f', 4)));
    QVERIFY2(near(cam.m, m), qPrintable(QString::number(cam.m, 'f', 4)));
    QVERIFY2(near(cam.s, s), qPrintable(QString::number(cam.s, 'f', 4)));
    QVERIFY2(near(cam.q, q), qPrintable(QString::number(cam.q, 'f', 4)));

    // Hue and chroma are compared exactly with CAM16's, so Hct::fromArgb must reproduce those same
    // doubles; only tone is compared with a tolerance.
    const Hct hct = Hct::fromArgb(argb);
    QCOMPARE(hct.hue, cam.hue);
    QCOMPARE(hct.chroma, cam.chroma);
    QVERIFY2(near(hct.tone, tone), qPrintable(QString::number(hct.tone, 'f', 4)));
}

void TestColor::solverRecoversEverySrgbColour()
{
    // Every sRGB colour comes back from its own HCT; a prime stride samples the whole cube,
    // and the fixed cases sit right at its edges.
    QList<QRgb> colours{0xFFFE0315, 0xFF15FE03, 0xFF0315FE, 0xFF000000, 0xFFFFFFFF, 0xFF000001, 0xFFFEFFFF};
    // Stepping by the prime 1009 through all 2^24 colours samples about 16,600 of them spread
    // across every channel. The OR sets full alpha because the loop counts only the RGB bits.
    for (quint32 i = 0; i <= 0xFFFFFF; i += 1009)
        colours << (0xFF000000 | i);
    for (const QRgb c : colours) {
        const Hct hct = Hct::fromArgb(c);
        // Exact hex equality: the solver must land on the very same 8-bit colour, not merely a
        // close one.
        QCOMPARE(hex(Hct::toArgb(hct.hue, hct.chroma, hct.tone)), hex(c));
    }
}

void TestColor::solverKeepsHueAndToneAndReachesTheGamutEdge()
{
    // True when any channel sits at 0 or 255, that is, on the surface of the sRGB cube, where
    // chroma can be cut short.
    const auto onGamutEdge = [](QRgb c) {
        for (const int v : {qRed(c), qGreen(c), qBlue(c)}) {
            if (v == 0 || v == 255)
                return true;
        }
        return false;
    };
    // A grid of 12 hues, 11 chromas and 7 tones, 924 requests in all, that stays away from tones 0
    // and 100.
    for (int hue = 15; hue < 360; hue += 30) {
        for (int chroma = 0; chroma <= 100; chroma += 10) {
            for (int tone = 20; tone <= 80; tone += 10) {
                const QRgb argb = Hct::toArgb(hue, chroma, tone);
                const Hct got = Hct::fromArgb(argb);
                const QString what = QStringLiteral("H%1 C%2 T%3 gave %4 (H%5 C%6 T%7)")
                                         .arg(hue).arg(chroma).arg(tone).arg(hex(argb))
                                         .arg(got.hue).arg(got.chroma).arg(got.tone);
                // The tone asked for must come back within half a unit, whatever happens to
                // chroma.
                QVERIFY2(std::abs(got.tone - tone) < 0.5, qPrintable(what));
                // At chroma 0 the result is grey and its hue carries no meaning, so the hue is
                // checked only when some chroma was requested.
                if (chroma > 0)
                    QVERIFY2(hueDistance(got.hue, hue) < 4.0, qPrintable(what));
                // The solver may give less chroma than asked but never more than 2.5 over it.
                QVERIFY2(got.chroma <= chroma + 2.5, qPrintable(what));
                // Less chroma than asked only where sRGB has no more: on the cube's surface.
                if (got.chroma < chroma - 2.5)
                    QVERIFY2(onGamutEdge(argb), qPrintable(what));
            }
        }
    }
}

// Tones outside 0–100 clamp to black or white. Negative or NaN chroma acts like zero chroma and
// gives the same grey as the "no chroma" row, while a NaN tone gives black.
void TestColor::solverLimits_data()
{
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<double>("tone");
    QTest::addColumn<QRgb>("expected");
    QTest::newRow("tone 0 is black") << 120.0 << 50.0 << 0.0 << QRgb(0xFF000000);
    QTest::newRow("tone 100 is white") << 120.0 << 50.0 << 100.0 << QRgb(0xFFFFFFFF);
    QTest::newRow("no chroma is grey") << 120.0 << 0.0 << 50.0 << QRgb(0xFF777777);
    QTest::newRow("tone below 0") << 120.0 << 50.0 << -5.0 << QRgb(0xFF000000);
    QTest::newRow("tone above 100") << 120.0 << 50.0 << 120.0 << QRgb(0xFFFFFFFF);
    QTest::newRow("negative chroma") << 120.0 << -10.0 << 50.0 << QRgb(0xFF777777);
    QTest::newRow("NaN chroma") << 120.0 << qQNaN() << 50.0 << QRgb(0xFF777777);
    QTest::newRow("NaN tone") << 120.0 << 50.0 << qQNaN() << QRgb(0xFF000000);
}

void TestColor::solverLimits()
{
    QFETCH(double, hue);
    QFETCH(double, chroma);
    QFETCH(double, tone);
    QFETCH(QRgb, expected);
    // Hex strings are compared, so a wrong answer shows both colours.
    QCOMPARE(hex(Hct::toArgb(hue, chroma, tone)), hex(expected));
}

// Each row pairs an awkward input with an ordinary one that must give the same colour. NaN and
// infinite hues act like hue 0.
void TestColor::solverSanitisesInput_data()
{
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<double>("sameHue");
    QTest::addColumn<double>("sameChroma");
    QTest::newRow("negative hue wraps") << -60.0 << 40.0 << 300.0 << 40.0;
    QTest::newRow("hue past 360 wraps") << 420.0 << 40.0 << 60.0 << 40.0;
    QTest::newRow("NaN hue") << qQNaN() << 40.0 << 0.0 << 40.0;
    QTest::newRow("infinite hue") << qInf() << 40.0 << 0.0 << 40.0;
    // Past what sRGB holds, more chroma asks for nothing more: the gamut's edge either way.
    QTest::newRow("infinite chroma") << 200.0 << qInf() << 200.0 << 200.0;
}

void TestColor::solverSanitisesInput()
{
    QFETCH(double, hue);
    QFETCH(double, chroma);
    QFETCH(double, sameHue);
    QFETCH(double, sameChroma);
    // Equivalence is checked at a dark, a middle and a light tone, rather than against fixed
    // colours, so these rows depend only on how input is cleaned and not on what the solver then
    // outputs.
    for (const double tone : {10.0, 50.0, 90.0})
        QCOMPARE(hex(Hct::toArgb(hue, chroma, tone)), hex(Hct::toArgb(sameHue, sameChroma, tone)));
}

void TestColor::tonalPalette_data()
{
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<double>("tone");
    QTest::addColumn<QRgb>("expected");

    // Blue's own hue and chroma, whose high tones run out of sRGB and clamp at its edge.
    const TonalPalette blue = TonalPalette::fromArgb(0xFF0000FF);
    const std::pair<double, QRgb> blueTones[] = {
        {100, 0xFFFFFFFF}, {99, 0xFFFFFBFF}, {95, 0xFFF1EFFF}, {90, 0xFFE0E0FF},
        {80, 0xFFBEC2FF}, {70, 0xFF9DA3FF}, {60, 0xFF7C84FF}, {50, 0xFF5A64FF},
        {40, 0xFF343DFF}, {30, 0xFF0000EF}, {20, 0xFF0001AC}, {10, 0xFF00006E},
        {3, 0xFF00003C}, {0, 0xFF000000},
    };
    // %g prints whole tones without decimals, so row names read like "blue T99".
    for (const auto &[tone, argb] : blueTones)
        QTest::addRow("blue T%g", tone) << blue.hue() << blue.chroma() << tone << argb;

    // Blue's hue at chroma 16, which every tone can hold.
    const std::pair<double, QRgb> mutedTones[] = {
        {100, 0xFFFFFFFF}, {95, 0xFFF1EFFF}, {90, 0xFFE1E0F9}, {80, 0xFFC5C4DD},
        {70, 0xFFA9A9C1}, {60, 0xFF8F8FA6}, {50, 0xFF75758B}, {40, 0xFF5C5D72},
        {30, 0xFF444559}, {20, 0xFF2E2F42}, {10, 0xFF191A2C}, {0, 0xFF000000},
    };
    for (const auto &[tone, argb] : mutedTones)
        QTest::addRow("blue C16 T%g", tone) << blue.hue() << 16.0 << tone << argb;
}

void TestColor::tonalPalette()
{
    QFETCH(double, hue);
    QFETCH(double, chroma);
    QFETCH(double, tone);
    QFETCH(QRgb, expected);
    // Rebuilding with TonalPalette(hue, chroma) means the blue rows also check that this
    // constructor matches the palette fromArgb made.
    QCOMPARE(hex(TonalPalette(hue, chroma).tone(tone)), hex(expected));
}

void TestColor::tonalSpotOfBlue_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QRgb>("expected");
    // The library's published tonal-spot values for blue. Where the revision followed here
    // changed a tone, the expected colour is that tone's published colour from the other
    // scheme of the same palette.
    const std::pair<const char *, QRgb> light[] = {
        {"primary", 0xFF555992},
        {"primaryContainer", 0xFFE0E0FF},
        // Tone 30 (the dark primaryContainer); the earlier revision's tone 10 was 0xFF11144B.
        {"onPrimaryContainer", 0xFF3E4278},
        {"onSecondary", 0xFFFFFFFF},
        {"onTertiary", 0xFFFFFFFF},
        {"onError", 0xFFFFFFFF},
        {"surface", 0xFFFBF8FF},
        {"onSurface", 0xFF1B1B21},
        // Neutral tone 20 (the dark inverseOnSurface).
        {"inverseSurface", 0xFF303036},
        {"inverseOnSurface", 0xFFF2EFF7},
        {"outlineVariant", 0xFFC7C5D0},
        {"inversePrimary", 0xFFBEC2FF},
        {"surfaceTint", 0xFF555992},
        {"shadow", 0xFF000000},
        {"scrim", 0xFF000000},
    };
    const std::pair<const char *, QRgb> dark[] = {
        {"primary", 0xFFBEC2FF},
        {"primaryContainer", 0xFF3E4278},
        {"onPrimaryContainer", 0xFFE0E0FF},
        {"onSecondary", 0xFF2E2F42},
        {"onTertiary", 0xFF46263B},
        {"onTertiaryContainer", 0xFFFFD8EE},
        {"onError", 0xFF690005},
        {"surface", 0xFF131318},
        {"onSurface", 0xFFE4E1E9},
        {"inverseSurface", 0xFFE4E1E9},
        {"inverseOnSurface", 0xFF303036},
        {"outlineVariant", 0xFF46464F},
        {"inversePrimary", 0xFF555992},
        {"surfaceTint", 0xFFBEC2FF},
        {"shadow", 0xFF000000},
        {"scrim", 0xFF000000},
    };
    // Row names carry a "light" or "dark" prefix so the same role can appear once for each scheme.
    for (const auto &[name, argb] : light)
        QTest::addRow("light %s", name) << false << QString::fromLatin1(name) << argb;
    for (const auto &[name, argb] : dark)
        QTest::addRow("dark %s", name) << true << QString::fromLatin1(name) << argb;
}

void TestColor::tonalSpotOfBlue()
{
    QFETCH(bool, dark);
    QFETCH(QString, role);
    QFETCH(QRgb, expected);
    // The leading :: is needed because QFETCH(QString, role) declared a local variable named role,
    // which hides the helper function.
    QCOMPARE(hex(::role(schemeTonalSpot(0xFF0000FF, dark), role)), hex(expected));
}

// Expected tones for each surface role, given once for the light scheme and once for the dark.
void TestColor::tonalSpotSurfaceTones_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<double>("lightTone");
    QTest::addColumn<double>("darkTone");
    // The surface ladder, which the published values above barely reach.
    QTest::newRow("surfaceContainerLowest") << "surfaceContainerLowest" << 100.0 << 4.0;
    QTest::newRow("surfaceContainerLow") << "surfaceContainerLow" << 96.0 << 10.0;
    QTest::newRow("surfaceContainer") << "surfaceContainer" << 94.0 << 12.0;
    QTest::newRow("surfaceContainerHigh") << "surfaceContainerHigh" << 92.0 << 17.0;
    QTest::newRow("surfaceContainerHighest") << "surfaceContainerHighest" << 90.0 << 22.0;
    QTest::newRow("surfaceDim") << "surfaceDim" << 87.0 << 6.0;
    QTest::newRow("surfaceBright") << "surfaceBright" << 98.0 << 24.0;
    QTest::newRow("surfaceVariant") << "surfaceVariant" << 90.0 << 30.0;
}

void TestColor::tonalSpotSurfaceTones()
{
    QFETCH(QString, role);
    QFETCH(double, lightTone);
    QFETCH(double, darkTone);
    // Two seeds of very different hue must give the same surface tones within 0.5, so the ladder
    // depends only on light or dark and not on the seed.
    for (const QRgb seed : {QRgb(0xFF0000FF), QRgb(0xFFC9552B)}) {
        const double light = Hct::fromArgb(::role(schemeTonalSpot(seed, false), role)).tone;
        const double dark = Hct::fromArgb(::role(schemeTonalSpot(seed, true), role)).tone;
        QVERIFY2(std::abs(light - lightTone) < 0.5, qPrintable(QString::number(light)));
        QVERIFY2(std::abs(dark - darkTone) < 0.5, qPrintable(QString::number(dark)));
    }
}

// Every seed is tried in both light and dark, 24 rows in all. Row names are the seed's hex, with
// alpha included.
void TestColor::tonalSpotTextIsReadable_data()
{
    QTest::addColumn<QRgb>("seed");
    QTest::addColumn<bool>("dark");
    // Hues all round the circle, the hard yellows, greys (no hue at all) and a seed with alpha.
    const QRgb seeds[] = {0xFF0000FF, 0xFFFF0000, 0xFFFFFF00, 0xFFE8D44D, 0xFF00FF00,
                          0xFF00B5AD, 0xFFC9552B, 0xFF6750A4, 0xFF808080, 0xFFFFFFFF,
                          0xFF000000, 0x00C9552B};
    for (const QRgb seed : seeds) {
        QTest::addRow("%s light", qPrintable(hex(seed))) << seed << false;
        QTest::addRow("%s dark", qPrintable(hex(seed))) << seed << true;
    }
}

void TestColor::tonalSpotTextIsReadable()
{
    QFETCH(QRgb, seed);
    QFETCH(bool, dark);
    // The scheme is built once; each pair below reads two of its roles by name.
    const ColorScheme s = schemeTonalSpot(seed, dark);

    // Text and icons on their backgrounds need 4.5:1; outlines against the surface 3:1.
    const struct
    {
        const char *fg, *bg;
        double min;
    } pairs[] = {
        {"onPrimary", "primary", 4.5},
        {"onPrimaryContainer", "primaryContainer", 4.5},
        {"onSecondary", "secondary", 4.5},
        {"onSecondaryContainer", "secondaryContainer", 4.5},
        {"onTertiary", "tertiary", 4.5},
        {"onTertiaryContainer", "tertiaryContainer", 4.5},
        {"onError", "error", 4.5},
        {"onErrorContainer", "errorContainer", 4.5},
        {"onSurface", "surface", 4.5},
        {"onSurface", "surfaceContainerLowest", 4.5},
        {"onSurface", "surfaceContainerHighest", 4.5},
        {"onSurfaceVariant", "surface", 4.5},
        {"onSurfaceVariant", "surfaceContainerHighest", 4.5},
        {"primary", "surface", 4.5},
        {"error", "surface", 4.5},
        {"inverseOnSurface", "inverseSurface", 4.5},
        {"inversePrimary", "inverseSurface", 4.5},
        {"outline", "surface", 3.0},
    };
    for (const auto &pair : pairs) {
        // The ratio is computed from the two roles' colours and must reach the pair's minimum. A
        // failure names both roles and prints the ratio it got.
        const double ratio = contrastRatio(role(s, QLatin1String(pair.fg)), role(s, QLatin1String(pair.bg)));
        QVERIFY2(ratio >= pair.min,
                 qPrintable(QStringLiteral("%1 on %2: %3").arg(pair.fg, pair.bg).arg(ratio)));
    }
    // The seed's alpha changes nothing, and nothing comes out transparent.
    QCOMPARE(hex(s.primary), hex(schemeTonalSpot(seed | 0xFF000000, dark).primary));
    // Every role in the table must come out fully opaque, including the ones from the seed with
    // alpha 0.
    for (const auto &[name, member] : roles)
        QVERIFY2(qAlpha(s.*member) == 255, name);
}

// Rows give two colours and the expected ratio; order must not matter, as the black/white pair
// shows both ways round.
void TestColor::contrastRatios_data()
{
    QTest::addColumn<QRgb>("a");
    QTest::addColumn<QRgb>("b");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QRgb(0xFF000000) << QRgb(0xFFFFFFFF) << 21.0;
    QTest::newRow("white on black") << QRgb(0xFFFFFFFF) << QRgb(0xFF000000) << 21.0;
    QTest::newRow("same colour") << QRgb(0xFF3366CC) << QRgb(0xFF3366CC) << 1.0;
    // The lightest grey that passes 4.5:1 on white, and the one just too light.
    QTest::newRow("#767676 on white") << QRgb(0xFF767676) << QRgb(0xFFFFFFFF) << 4.54;
    QTest::newRow("#777777 on white") << QRgb(0xFF777777) << QRgb(0xFFFFFFFF) << 4.48;
    // A transparent black and a half-transparent white still score the full 21, so the ratio reads
    // only RGB.
    QTest::newRow("alpha is ignored") << QRgb(0x00000000) << QRgb(0x80FFFFFF) << 21.0;
}

void TestColor::contrastRatios()
{
    QFETCH(QRgb, a);
    QFETCH(QRgb, b);
    QFETCH(double, ratio);
    const double got = color::contrastRatio(a, b);
    // A tolerance of 0.005 lets the two-decimal expectations such as 4.54 and 4.48 match the
    // unrounded result.
    QVERIFY2(std::abs(got - ratio) < 0.005, qPrintable(QString::number(got, 'f', 4)));
}

// No QGuiApplication is created, since these tests use only value types and need no event loop or
// display.
QTEST_APPLESS_MAIN(TestColor)
#include "tst_color.moc"
