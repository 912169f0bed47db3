#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// Thirteen colour roles and five surface levels of one brightness of a design.
struct DesignPalette
{
    enum Role {
        Primary, OnPrimary, PrimaryContainer, OnPrimaryContainer,
        Secondary, OnSecondary, SecondaryContainer, OnSecondaryContainer,
        Surface, OnSurface, OnSurfaceVariant, Outline, OutlineVariant,
        RoleCount
    };
    enum Level { Lowest, Low, Middle, High, Highest, LevelCount };
    std::array<QRgb, RoleCount> roles{};
    std::array<QRgb, LevelCount> surfaces{};
};

// One entry of the fixed design table. The first entry is the fallback.
struct AppDesign
{
    QString id;
    QString name;
    QString letter;
    QString tagline;
    QString description;
    std::array<QRgb, 3> swatches{};
    std::optional<DesignPalette> light;
    std::optional<DesignPalette> dark;
    QString headlineFont; // empty: the body font
    int headlineWeight = 700;
    QString bodyFont; // empty: the toolkit's default
    qreal cardRadius = 14;
    std::optional<qreal> buttonRadius;
    qreal fieldRadius = 12;
    bool alwaysDark = false;

    // "A · Cookbook", or the name alone without a letter.
    QString title() const;
    // The brightness the design is shown in when the desktop asks for `dark`.
    bool showsDark(bool dark) const { return alwaysDark || dark; }
};

const std::vector<AppDesign> &appDesigns();
// The table entry with that id; "classic" for any other id.
const AppDesign &designFor(const QString &id);
bool isDesignId(const QString &id);

// The seed of the generated colours of a design without palettes.
inline constexpr QRgb kDefaultSeed = 0xFFC9552B;

// The colours of a design in one brightness: its palette's roles over colours generated from
// its primary colour (or from the default seed when it has no palettes).
struct ThemeColors
{
    QRgb primary, onPrimary, primaryContainer, onPrimaryContainer;
    QRgb secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QRgb tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QRgb error, onError, errorContainer, onErrorContainer;
    QRgb surface, onSurface, onSurfaceVariant, outline, outlineVariant;
    QRgb surfaceLowest, surfaceLow, surfaceContainer, surfaceHigh, surfaceHighest;
    QRgb inverseSurface, inverseOnSurface, inversePrimary, scrim, shadow;
};
ThemeColors themeColors(const AppDesign &design, bool dark);
