/*
 * Builds the theme's colours and fonts from an AppDesign. show() picks the target palette for a
 * design and brightness and takes the colours now on screen as the start. It then either runs a
 * 0-to-1 animation, whose every value calls step(), or calls step(1.0) at once. step() blends
 * every colour role with mix() and emits colorsChanged. font() turns a type role into a QFont from
 * the scale table, swapping in the design's headline family and weight for headline roles. Shipped
 * font files are registered the first time a design names them.
 */
#include "theme.h"

#include "app.h"

#include <QFontDatabase>
#include <QQmlEngine>

namespace {

// Blends each of the four channels linearly and rounds by adding 0.5 before truncating; t = 0
// gives a and t = 1 gives b. Example: red 0 to 255 at t = 0.5 gives int(127.5 + 0.5) = 128.
QRgb mix(QRgb a, QRgb b, qreal t)
{
    auto ch = [t](int x, int y) { return int(x + (y - x) * t + 0.5); };
    return qRgba(ch(qRed(a), qRed(b)), ch(qGreen(a), qGreen(b)), ch(qBlue(a), qBlue(b)), ch(qAlpha(a), qAlpha(b)));
}

struct Scale
{
    int pixelSize;
    int weight;
    // Absolute pixels, applied with QFont::AbsoluteSpacing.
    qreal letterSpacing;
    bool headline; // takes the headline font, with the spacing below when it has one
    // Replaces letterSpacing, but only when the design names a headline font.
    qreal headlineSpacing;
};

// The type scale of current Material text styles, in logical pixels.
Scale scaleOf(Theme::Type type)
{
    using T = Theme::Type;
    // A value added to Theme::Type needs a row here, or it falls through to the 14 px, weight 400
    // default after the switch.
    switch (type) {
    case T::DisplayLarge: return {57, 400, -0.25, true, -0.6};
    case T::DisplayMedium: return {45, 400, 0, true, -0.6};
    case T::DisplaySmall: return {36, 400, 0, true, -0.6};
    case T::HeadlineLarge: return {32, 400, 0, true, -0.6};
    case T::HeadlineMedium: return {28, 400, 0, true, -0.6};
    case T::HeadlineSmall: return {24, 400, 0, true, -0.3};
    case T::TitleLarge: return {22, 400, 0, true, -0.3};
    case T::TitleMedium: return {16, 500, 0.15, false, 0};
    case T::TitleSmall: return {14, 500, 0.1, false, 0};
    case T::BodyLarge: return {16, 400, 0.5, false, 0};
    case T::BodyMedium: return {14, 400, 0.25, false, 0};
    case T::BodySmall: return {12, 400, 0.4, false, 0};
    case T::LabelLarge: return {14, 500, 0.1, false, 0};
    case T::LabelMedium: return {12, 500, 0.5, false, 0};
    case T::LabelSmall: return {11, 500, 0.5, false, 0};
    // Same numbers as TitleLarge; font() still gives this role the headline weight when the design
    // has no headline font.
    case T::TitleBar: return {22, 400, 0, true, -0.3};
    }
    return {14, 400, 0, false, 0};
}

// Fonts shipped with the program are loaded when a design first needs them, not at start-up.
void loadFontsFor(const AppDesign &design)
{
    // Function-level static, so the shipped files are registered at most once per process however
    // often show() runs. Any other headline font name gets no registration here and must already
    // be known to QFontDatabase.
    static bool fraunces = false;
    if (!fraunces && design.headlineFont == QLatin1String("Fraunces")) {
        fraunces = true;
        // Both files are tried. A failure only logs a warning, and the flag stays set, so it is
        // not retried.
        for (const char *file : {"Fraunces-SemiBold.ttf", "Fraunces-Medium.ttf"})
            if (QFontDatabase::addApplicationFont(QStringLiteral(":/Kettlewise/assets/fonts/") + QLatin1String(file)) < 0)
                qWarning("cannot load the font %s", file);
    }
}

} // namespace

// Starts on the first entry of appDesigns() in light mode, so that list must not be empty.
Theme::Theme(QObject *parent) : QObject(parent), m_design(&appDesigns().front())
{
    // All three sets start equal, so a step() before any show() changes nothing.
    m_current = m_to = m_from = themeColors(*m_design, false);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(themeDuration());
    // Each animation value t in [0, 1] becomes one blend step.
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { step(v.toReal()); });
}

// Factory for the QML singleton; the engine arguments are unused. CppOwnership keeps the QML
// engine from deleting the instance that the app state owns.
Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    Theme *theme = AppState::instance()->theme();
    QQmlEngine::setObjectOwnership(theme, QQmlEngine::CppOwnership);
    return theme;
}

void Theme::show(const AppDesign &design, bool desktopDark)
{
    const bool dark = design.showsDark(desktopDark);
    // Compares the design by address, not by id. A repeat call returns without emitting anything.
    if (&design == m_design && dark == m_dark)
        return;
    loadFontsFor(design);
    m_design = &design;
    m_dark = dark;
    // Stopping first and starting from m_current makes a change made mid-transition blend from the
    // colours on screen, with no jump.
    m_animation.stop();
    m_from = m_current;
    m_to = themeColors(design, dark);
    // Fonts, radii and the dark flag switch at once; the colours follow over the animation.
    emit designChanged();
    if (m_animated) {
        m_animation.start();
    } else {
        // Without animation, one step jumps to the target and still emits colorsChanged.
        step(1.0);
    }
}

// Every ThemeColors role must appear here. A role left out keeps whatever m_current held and never
// follows a design change.
void Theme::step(qreal t)
{
    m_current.primary = mix(m_from.primary, m_to.primary, t);
    m_current.onPrimary = mix(m_from.onPrimary, m_to.onPrimary, t);
    m_current.primaryContainer = mix(m_from.primaryContainer, m_to.primaryContainer, t);
    m_current.onPrimaryContainer = mix(m_from.onPrimaryContainer, m_to.onPrimaryContainer, t);
    m_current.secondary = mix(m_from.secondary, m_to.secondary, t);
    m_current.onSecondary = mix(m_from.onSecondary, m_to.onSecondary, t);
    m_current.secondaryContainer = mix(m_from.secondaryContainer, m_to.secondaryContainer, t);
    m_current.onSecondaryContainer = mix(m_from.onSecondaryContainer, m_to.onSecondaryContainer, t);
    m_current.tertiary = mix(m_from.tertiary, m_to.tertiary, t);
    m_current.onTertiary = mix(m_from.onTertiary, m_to.onTertiary, t);
    m_current.tertiaryContainer = mix(m_from.tertiaryContainer, m_to.tertiaryContainer, t);
    m_current.onTertiaryContainer = mix(m_from.onTertiaryContainer, m_to.onTertiaryContainer, t);
    m_current.error = mix(m_from.error, m_to.error, t);
    m_current.onError = mix(m_from.onError, m_to.onError, t);
    m_current.errorContainer = mix(m_from.errorContainer, m_to.errorContainer, t);
    m_current.onErrorContainer = mix(m_from.onErrorContainer, m_to.onErrorContainer, t);
    m_current.surface = mix(m_from.surface, m_to.surface, t);
    m_current.onSurface = mix(m_from.onSurface, m_to.onSurface, t);
    m_current.onSurfaceVariant = mix(m_from.onSurfaceVariant, m_to.onSurfaceVariant, t);
    m_current.outline = mix(m_from.outline, m_to.outline, t);
    m_current.outlineVariant = mix(m_from.outlineVariant, m_to.outlineVariant, t);
    m_current.surfaceLowest = mix(m_from.surfaceLowest, m_to.surfaceLowest, t);
    m_current.surfaceLow = mix(m_from.surfaceLow, m_to.surfaceLow, t);
    m_current.surfaceContainer = mix(m_from.surfaceContainer, m_to.surfaceContainer, t);
    m_current.surfaceHigh = mix(m_from.surfaceHigh, m_to.surfaceHigh, t);
    m_current.surfaceHighest = mix(m_from.surfaceHighest, m_to.surfaceHighest, t);
    m_current.inverseSurface = mix(m_from.inverseSurface, m_to.inverseSurface, t);
    m_current.inverseOnSurface = mix(m_from.inverseOnSurface, m_to.inverseOnSurface, t);
    m_current.inversePrimary = mix(m_from.inversePrimary, m_to.inversePrimary, t);
    m_current.scrim = mix(m_from.scrim, m_to.scrim, t);
    m_current.shadow = mix(m_from.shadow, m_to.shadow, t);
    emit colorsChanged();
}

QString Theme::bodyFamily() const
{
    // An empty bodyFont falls back to the family of a default-constructed QFont.
    return m_design->bodyFont.isEmpty() ? QFont().family() : m_design->bodyFont;
}

QString Theme::headlineFamily() const
{
    // An empty headline font falls back to the body family, itself resolved by bodyFamily().
    return m_design->headlineFont.isEmpty() ? bodyFamily() : m_design->headlineFont;
}

// Example: with a headline font set, TitleLarge gives 22 px in that family, at the design's
// headline weight and with -0.3 spacing. Without one, it gives the body family at 400 with 0
// spacing. TitleBar without a headline font takes the second branch and keeps only the headline
// weight.
QFont Theme::font(Type type) const
{
    const Scale s = scaleOf(type);
    QFont f(bodyFamily());
    f.setPixelSize(s.pixelSize);
    f.setWeight(QFont::Weight(s.weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing);
    if (s.headline && !m_design->headlineFont.isEmpty()) {
        f.setFamily(m_design->headlineFont);
        f.setWeight(QFont::Weight(m_design->headlineWeight));
        f.setLetterSpacing(QFont::AbsoluteSpacing, s.headlineSpacing);
    } else if (type == Type::TitleBar) {
        f.setWeight(QFont::Weight(m_design->headlineWeight));
    }
    return f;
}
