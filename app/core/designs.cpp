/*
 * Builds the fixed table of designs once and looks designs up by id, with the first entry,
 * "classic", returned for unknown ids. A design may carry hand-set light and dark palettes.
 * themeColors chooses one by the brightness actually shown and generates a full tonal scheme from
 * its primary colour, or from the default seed. It then lays the palette's thirteen roles and five
 * surface levels over the generated colours. Designs without a palette for that brightness get the
 * generated scheme alone.
 */
#include "designs.h"

#include "util/color_scheme.h"

#include <algorithm>

namespace {

// Each roles list must follow the Role enum order, Primary first and OutlineVariant last. Each
// surfaces list must follow the Level order from Lowest to Highest.
DesignPalette palette(std::array<QRgb, DesignPalette::RoleCount> roles,
                      std::array<QRgb, DesignPalette::LevelCount> surfaces)
{
    return DesignPalette{roles, surfaces};
}

constexpr QRgb white = 0xFFFFFFFF;

// Entry order matters: designFor falls back to front(), so classic must stay first.
std::vector<AppDesign> makeTable()
{
    std::vector<AppDesign> t;

    // Classic sets no palettes, letter or fonts. themeColors therefore generates all of its
    // colours from kDefaultSeed, and its title is the name alone.
    AppDesign classic;
    classic.id = QStringLiteral("classic");
    classic.name = QStringLiteral("Classic");
    classic.tagline = QStringLiteral("The kitchen that runs itself.");
    classic.description = QStringLiteral("The original Kettlewise look: warm orange, Material shapes.");
    classic.swatches = {0xFFFFF8F1, 0xFFC9552B, 0xFF1F1A17};
    classic.headlineWeight = 700;
    classic.cardRadius = 14;
    classic.fieldRadius = 12;
    t.push_back(classic);

    AppDesign cookbook;
    cookbook.id = QStringLiteral("cookbook");
    cookbook.name = QStringLiteral("Cookbook");
    cookbook.letter = QStringLiteral("A");
    cookbook.tagline = QStringLiteral("Recipes worth keeping.");
    cookbook.description =
        QStringLiteral("Editorial, like a well-made cookbook: paper, ink and tomato red, serif headlines.");
    cookbook.swatches = {0xFFF7F6F2, 0xFFB8321F, 0xFF1B1B18};
    // The first role is Primary, which themeColors also uses as the seed for colours the palette
    // lacks, such as tertiary and error.
    cookbook.light = palette({0xFFB8321F, white, 0xFFF6DDD7, 0xFF5A1308, 0xFF1B1B18, 0xFFF7F6F2, 0xFFE9E5DA,
                              0xFF1B1B18, 0xFFF7F6F2, 0xFF1B1B18, 0xFF66645E, 0xFFADA99E, 0xFFE4E1D8},
                             {white, white, 0xFFF0EEE8, 0xFFEAE7DF, 0xFFE4E1D8});
    cookbook.dark = palette({0xFFEE8F7B, 0xFF3B0A03, 0xFF7A2214, 0xFFFFDAD3, 0xFFE9B8AE, 0xFF3B1C15, 0xFF3A3530,
                             0xFFF2EEE6, 0xFF1B1B18, 0xFFF2EEE6, 0xFFB5B1A7, 0xFF6E6B63, 0xFF3A3934},
                            {0xFF141412, 0xFF22221F, 0xFF282824, 0xFF2F2E2A, 0xFF363531});
    cookbook.headlineFont = QStringLiteral("Fraunces");
    cookbook.headlineWeight = 600;
    cookbook.bodyFont = QStringLiteral("Inter");
    cookbook.cardRadius = 8;
    cookbook.fieldRadius = 10;
    t.push_back(cookbook);

    AppDesign garden;
    garden.id = QStringLiteral("garden");
    garden.name = QStringLiteral("Garden");
    garden.letter = QStringLiteral("B");
    garden.tagline = QStringLiteral("Cook together, eat together.");
    garden.description =
        QStringLiteral("Warm and friendly: mint and deep green with a sunny yellow, rounded everything.");
    garden.swatches = {0xFFEEF3EA, 0xFFF2C14E, 0xFF1E4D3A};
    garden.light = palette({0xFF1E4D3A, white, 0xFFCFE6D2, 0xFF0F2219, 0xFFF2C14E, 0xFF183A2D, 0xFFF8E3A8,
                            0xFF3D2E00, 0xFFEEF3EA, 0xFF183A2D, 0xFF43574B, 0xFF73867A, 0xFFC3D2C6},
                           {0xFFFFFFFF, 0xFFF7FAF5, 0xFFE6EDE2, 0xFFDFE7DB, 0xFFD8E1D4});
    garden.dark = palette({0xFF9FD3B5, 0xFF0B3524, 0xFF24523F, 0xFFCFE6D2, 0xFFF2C14E, 0xFF3D2E00, 0xFF5A4500,
                           0xFFF8E3A8, 0xFF0F1A15, 0xFFE1EBE4, 0xFFB4C7BB, 0xFF7E9186, 0xFF3A4A41},
                          {0xFF0A1410, 0xFF16221C, 0xFF1A2620, 0xFF22302A, 0xFF2B3A33});
    garden.headlineFont = QStringLiteral("Inter");
    garden.headlineWeight = 800;
    garden.bodyFont = QStringLiteral("Inter");
    garden.cardRadius = 22;
    // buttonRadius is set only by some designs; classic and cookbook leave it empty.
    garden.buttonRadius = 22;
    garden.fieldRadius = 16;
    t.push_back(garden);

    AppDesign market;
    market.id = QStringLiteral("market");
    market.name = QStringLiteral("Market");
    market.letter = QStringLiteral("C");
    market.tagline = QStringLiteral("Fresh from the stall.");
    market.description =
        QStringLiteral("Crisp and bright: white tiles, blue ink and a fresh market green, square-cut.");
    market.swatches = {0xFFFBFCFE, 0xFF1F5FAF, 0xFF2E7D4F};
    market.light = palette({0xFF1F5FAF, white, 0xFFD8E6FA, 0xFF0B2A52, 0xFF2E7D4F, white, 0xFFD4EEDC, 0xFF0D3320,
                            0xFFFBFCFE, 0xFF15191F, 0xFF4A5361, 0xFF7A8494, 0xFFD0D6E0},
                           {white, 0xFFF5F7FA, 0xFFEFF2F6, 0xFFE8ECF2, 0xFFE1E6EE});
    market.dark = palette({0xFFA8C8FF, 0xFF0B2A52, 0xFF1B4680, 0xFFD8E6FA, 0xFF9AD7B0, 0xFF0D3320, 0xFF1F5A3A,
                           0xFFD4EEDC, 0xFF111418, 0xFFE3E7ED, 0xFFB9C1CD, 0xFF848D9A, 0xFF3A414B},
                          {0xFF0C0F12, 0xFF181C21, 0xFF1C2026, 0xFF23282F, 0xFF2C323A});
    market.headlineFont = QStringLiteral("Inter");
    market.headlineWeight = 700;
    market.bodyFont = QStringLiteral("Inter");
    market.cardRadius = 4;
    market.buttonRadius = 4;
    market.fieldRadius = 4;
    t.push_back(market);

    AppDesign copper;
    copper.id = QStringLiteral("copper");
    copper.name = QStringLiteral("Copper");
    copper.letter = QStringLiteral("D");
    copper.tagline = QStringLiteral("Dinner, after dark.");
    copper.description = QStringLiteral("Dark and premium: charcoal and copper. Always dark.");
    copper.swatches = {0xFF1C1B1A, 0xFFC27C4E, 0xFFF1E6DA};
    // Copper has only a dark palette. Because alwaysDark is set, showsDark is true for any
    // request, so the missing light palette is never read.
    copper.dark = palette({0xFFE0A073, 0xFF3A1E08, 0xFF6B3D1E, 0xFFFFDCC4, 0xFFD6C2B0, 0xFF392C21, 0xFF4E4136,
                           0xFFF3E0CE, 0xFF161514, 0xFFEDE6DF, 0xFFC4BBB2, 0xFF8E857D, 0xFF433E39},
                          {0xFF100F0E, 0xFF1C1B1A, 0xFF211F1E, 0xFF2A2826, 0xFF34312F});
    copper.headlineFont = QStringLiteral("Fraunces");
    copper.headlineWeight = 500;
    copper.bodyFont = QStringLiteral("Inter");
    copper.cardRadius = 12;
    copper.buttonRadius = 24;
    copper.fieldRadius = 10;
    copper.alwaysDark = true;
    t.push_back(copper);

    return t;
}

} // namespace

QString AppDesign::title() const
{
    // Gives "D · Copper" for copper, and "Classic" for classic, which has no letter.
    return letter.isEmpty() ? name : letter + QStringLiteral(" · ") + name;
}

const std::vector<AppDesign> &appDesigns()
{
    // This function-local static is built once, on the first call, and lives for the whole
    // process, so the references handed out stay valid.
    static const std::vector<AppDesign> table = makeTable();
    return table;
}

const AppDesign &designFor(const QString &id)
{
    const auto &t = appDesigns();
    auto it = std::find_if(t.begin(), t.end(), [&](const AppDesign &d) { return d.id == id; });
    // Does a linear scan; an id such as "nosuch" matches nothing and returns classic. Use
    // isDesignId to tell a real match from the fallback.
    return it == t.end() ? t.front() : *it;
}

bool isDesignId(const QString &id)
{
    const auto &t = appDesigns();
    return std::any_of(t.begin(), t.end(), [&](const AppDesign &d) { return d.id == id; });
}

ThemeColors themeColors(const AppDesign &design, bool dark)
{
    // Replaces the request with the brightness the design actually shows: for copper, a light
    // request becomes dark.
    dark = design.showsDark(dark);
    const auto &own = dark ? design.dark : design.light;
    const color::ColorScheme g =
        color::schemeTonalSpot(own ? own->roles[DesignPalette::Primary] : kDefaultSeed, dark);
    // This is positional aggregate initialisation, so the order here must match the field order of
    // ThemeColors.
    ThemeColors c{g.primary, g.onPrimary, g.primaryContainer, g.onPrimaryContainer,
                  g.secondary, g.onSecondary, g.secondaryContainer, g.onSecondaryContainer,
                  g.tertiary, g.onTertiary, g.tertiaryContainer, g.onTertiaryContainer,
                  g.error, g.onError, g.errorContainer, g.onErrorContainer,
                  g.surface, g.onSurface, g.onSurfaceVariant, g.outline, g.outlineVariant,
                  g.surfaceContainerLowest, g.surfaceContainerLow, g.surfaceContainer, g.surfaceContainerHigh,
                  g.surfaceContainerHighest,
                  g.inverseSurface, g.inverseOnSurface, g.inversePrimary, g.scrim, g.shadow};
    if (!own)
        return c;
    const auto &r = own->roles;
    using P = DesignPalette;
    // Only the thirteen roles and five surfaces are overridden; tertiary, error, inverse, scrim
    // and shadow always come from the generated scheme. Example: garden in light mode seeds the
    // scheme from its light Primary, copies its roles and keeps the generated tertiary.
    c.primary = r[P::Primary];
    c.onPrimary = r[P::OnPrimary];
    c.primaryContainer = r[P::PrimaryContainer];
    c.onPrimaryContainer = r[P::OnPrimaryContainer];
    c.secondary = r[P::Secondary];
    c.onSecondary = r[P::OnSecondary];
    c.secondaryContainer = r[P::SecondaryContainer];
    c.onSecondaryContainer = r[P::OnSecondaryContainer];
    c.surface = r[P::Surface];
    c.onSurface = r[P::OnSurface];
    c.onSurfaceVariant = r[P::OnSurfaceVariant];
    c.outline = r[P::Outline];
    c.outlineVariant = r[P::OutlineVariant];
    const auto &s = own->surfaces;
    c.surfaceLowest = s[P::Lowest];
    c.surfaceLow = s[P::Low];
    // The Middle level maps onto surfaceContainer; the other levels map onto the fields of the
    // same name.
    c.surfaceContainer = s[P::Middle];
    c.surfaceHigh = s[P::High];
    c.surfaceHighest = s[P::Highest];
    return c;
}
