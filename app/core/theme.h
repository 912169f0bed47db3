/*
 * Declares the QML singleton Theme. Colour properties read m_current through color() and all
 * notify colorsChanged, which fires on every animation frame. Design-derived values (fonts, radii,
 * families, dark) notify designChanged, which fires once per effective show(). Spacing, motion and
 * picture colours are constants. QML gets the single instance through create(), and show() is the
 * only way to change what it presents.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include "designs.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QVariantAnimation>

class DesignNotifier;
class QQmlEngine;
class QJSEngine;

// The window's theme, made from the current design and the desktop's brightness: colour roles,
// surface levels, type scale, radii, spacing and motion. Every control and page reads it; none
// holds a colour of its own. A change of design or brightness moves every colour over 200 ms.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor primary READ primary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY colorsChanged)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor error READ error NOTIFY colorsChanged)
    Q_PROPERTY(QColor onError READ onError NOTIFY colorsChanged)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY colorsChanged)
    Q_PROPERTY(QColor outline READ outline NOTIFY colorsChanged)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceLowest READ surfaceLowest NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceLow READ surfaceLow NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceHigh READ surfaceHigh NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceHighest READ surfaceHighest NOTIFY colorsChanged)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor inverseOnSurface READ inverseOnSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor inversePrimary READ inversePrimary NOTIFY colorsChanged)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY colorsChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY colorsChanged)
    // Marks and labels drawn on pictures, not on a surface: the same in every design.
    Q_PROPERTY(QColor onPicture READ onPicture CONSTANT)
    Q_PROPERTY(QColor pictureScrim READ pictureScrim CONSTANT)
    // Rating stars: amber in every design.
    Q_PROPERTY(QColor star READ star CONSTANT)
    Q_PROPERTY(bool dark READ dark NOTIFY designChanged)
    Q_PROPERTY(bool hasPalettes READ hasPalettes NOTIFY designChanged)
    Q_PROPERTY(QString designId READ designId NOTIFY designChanged)
    Q_PROPERTY(QString bodyFamily READ bodyFamily NOTIFY designChanged)
    Q_PROPERTY(QString headlineFamily READ headlineFamily NOTIFY designChanged)
    Q_PROPERTY(int headlineWeight READ headlineWeight NOTIFY designChanged)
    Q_PROPERTY(qreal cardRadius READ cardRadius NOTIFY designChanged)
    Q_PROPERTY(qreal buttonRadius READ buttonRadius NOTIFY designChanged)
    Q_PROPERTY(qreal fieldRadius READ fieldRadius NOTIFY designChanged)
    Q_PROPERTY(qreal titleBarLineHeight READ titleBarLineHeight CONSTANT)
    Q_PROPERTY(QFont displayLarge READ displayLarge NOTIFY designChanged)
    Q_PROPERTY(QFont displayMedium READ displayMedium NOTIFY designChanged)
    Q_PROPERTY(QFont displaySmall READ displaySmall NOTIFY designChanged)
    Q_PROPERTY(QFont headlineLarge READ headlineLarge NOTIFY designChanged)
    Q_PROPERTY(QFont headlineMedium READ headlineMedium NOTIFY designChanged)
    Q_PROPERTY(QFont headlineSmall READ headlineSmall NOTIFY designChanged)
    Q_PROPERTY(QFont titleLarge READ titleLarge NOTIFY designChanged)
    Q_PROPERTY(QFont titleMedium READ titleMedium NOTIFY designChanged)
    Q_PROPERTY(QFont titleSmall READ titleSmall NOTIFY designChanged)
    Q_PROPERTY(QFont bodyLarge READ bodyLarge NOTIFY designChanged)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium NOTIFY designChanged)
    Q_PROPERTY(QFont bodySmall READ bodySmall NOTIFY designChanged)
    Q_PROPERTY(QFont labelLarge READ labelLarge NOTIFY designChanged)
    Q_PROPERTY(QFont labelMedium READ labelMedium NOTIFY designChanged)
    Q_PROPERTY(QFont labelSmall READ labelSmall NOTIFY designChanged)
    Q_PROPERTY(QFont titleBar READ titleBar NOTIFY designChanged)
    // Spacing and sizes in logical units.
    Q_PROPERTY(int unit READ unit CONSTANT)
    Q_PROPERTY(int spacing READ spacing CONSTANT)
    Q_PROPERTY(int margin READ margin CONSTANT)
    Q_PROPERTY(int controlHeight READ controlHeight CONSTANT)
    Q_PROPERTY(int iconSize READ iconSize CONSTANT)
    Q_PROPERTY(int sheetMaxWidth READ sheetMaxWidth CONSTANT)
    // Motion in milliseconds.
    Q_PROPERTY(int shortDuration READ shortDuration CONSTANT)
    Q_PROPERTY(int mediumDuration READ mediumDuration CONSTANT)
    Q_PROPERTY(int themeDuration READ themeDuration CONSTANT)
public:
    // scaleOf() has one row per value. Adding a value also needs a getter and a property here.
    enum class Type { DisplayLarge, DisplayMedium, DisplaySmall, HeadlineLarge, HeadlineMedium, HeadlineSmall, TitleLarge, TitleMedium, TitleSmall, BodyLarge, BodyMedium, BodySmall, LabelLarge, LabelMedium, LabelSmall, TitleBar };

    // No default: QML must take the one instance from create(), never make its own.
    explicit Theme(QObject *parent);
    // Signature required for a QML_SINGLETON factory.
    static Theme *create(QQmlEngine *, QJSEngine *);

    // Shows this design in this brightness (the desktop's: an always-dark design stays dark).
    void show(const AppDesign &design, bool desktopDark);
    // Off in tests and the gallery, which picture the end state.
    void setAnimated(bool on) { m_animated = on; }
    // m_design holds the address taken in show(), so the design passed there must outlive the
    // theme or the next show().
    const AppDesign &design() const { return *m_design; }
    // During a transition these are the blended in-between colours, not the target.
    const ThemeColors &colors() const { return m_current; }

    // Each getter unpacks one QRgb role through color(), keeping the palette's alpha.
    QColor primary() const { return color(&ThemeColors::primary); }
    QColor onPrimary() const { return color(&ThemeColors::onPrimary); }
    QColor primaryContainer() const { return color(&ThemeColors::primaryContainer); }
    QColor onPrimaryContainer() const { return color(&ThemeColors::onPrimaryContainer); }
    QColor secondary() const { return color(&ThemeColors::secondary); }
    QColor onSecondary() const { return color(&ThemeColors::onSecondary); }
    QColor secondaryContainer() const { return color(&ThemeColors::secondaryContainer); }
    QColor onSecondaryContainer() const { return color(&ThemeColors::onSecondaryContainer); }
    QColor tertiary() const { return color(&ThemeColors::tertiary); }
    QColor onTertiary() const { return color(&ThemeColors::onTertiary); }
    QColor tertiaryContainer() const { return color(&ThemeColors::tertiaryContainer); }
    QColor onTertiaryContainer() const { return color(&ThemeColors::onTertiaryContainer); }
    QColor error() const { return color(&ThemeColors::error); }
    QColor onError() const { return color(&ThemeColors::onError); }
    QColor errorContainer() const { return color(&ThemeColors::errorContainer); }
    QColor onErrorContainer() const { return color(&ThemeColors::onErrorContainer); }
    QColor surface() const { return color(&ThemeColors::surface); }
    QColor onSurface() const { return color(&ThemeColors::onSurface); }
    QColor onSurfaceVariant() const { return color(&ThemeColors::onSurfaceVariant); }
    QColor outline() const { return color(&ThemeColors::outline); }
    QColor outlineVariant() const { return color(&ThemeColors::outlineVariant); }
    QColor surfaceLowest() const { return color(&ThemeColors::surfaceLowest); }
    QColor surfaceLow() const { return color(&ThemeColors::surfaceLow); }
    QColor surfaceContainer() const { return color(&ThemeColors::surfaceContainer); }
    QColor surfaceHigh() const { return color(&ThemeColors::surfaceHigh); }
    QColor surfaceHighest() const { return color(&ThemeColors::surfaceHighest); }
    QColor inverseSurface() const { return color(&ThemeColors::inverseSurface); }
    QColor inverseOnSurface() const { return color(&ThemeColors::inverseOnSurface); }
    QColor inversePrimary() const { return color(&ThemeColors::inversePrimary); }
    QColor scrim() const { return color(&ThemeColors::scrim); }
    QColor shadow() const { return color(&ThemeColors::shadow); }
    static QColor onPicture() { return QColor(255, 255, 255); }
    static QColor pictureScrim() { return QColor(0, 0, 0); }
    static QColor star() { return QColor(0xE0, 0xA8, 0x00); }
    // Follows the resolved brightness from AppDesign::showsDark, not the desktop's value as passed
    // in.
    bool dark() const { return m_dark; }
    // True when either the design's light or its dark member is set.
    bool hasPalettes() const { return m_design->light || m_design->dark; }
    QString designId() const { return m_design->id; }
    QString bodyFamily() const;
    QString headlineFamily() const;
    int headlineWeight() const { return m_design->headlineWeight; }
    qreal cardRadius() const { return m_design->cardRadius; }
    // -1 when the design keeps the style's own (fully rounded) buttons.
    qreal buttonRadius() const { return m_design->buttonRadius.value_or(-1); }
    qreal fieldRadius() const { return m_design->fieldRadius; }
    // Fixed at 28, the same for every design.
    qreal titleBarLineHeight() const { return 28; }
    QFont displayLarge() const { return font(Type::DisplayLarge); }
    QFont displayMedium() const { return font(Type::DisplayMedium); }
    QFont displaySmall() const { return font(Type::DisplaySmall); }
    QFont headlineLarge() const { return font(Type::HeadlineLarge); }
    QFont headlineMedium() const { return font(Type::HeadlineMedium); }
    QFont headlineSmall() const { return font(Type::HeadlineSmall); }
    QFont titleLarge() const { return font(Type::TitleLarge); }
    QFont titleMedium() const { return font(Type::TitleMedium); }
    QFont titleSmall() const { return font(Type::TitleSmall); }
    QFont bodyLarge() const { return font(Type::BodyLarge); }
    QFont bodyMedium() const { return font(Type::BodyMedium); }
    QFont bodySmall() const { return font(Type::BodySmall); }
    QFont labelLarge() const { return font(Type::LabelLarge); }
    QFont labelMedium() const { return font(Type::LabelMedium); }
    QFont labelSmall() const { return font(Type::LabelSmall); }
    QFont titleBar() const { return font(Type::TitleBar); }
    QFont font(Type type) const;
    // A role at a given opacity: state layers, disabled content, the dim behind sheets.
    Q_INVOKABLE static QColor alpha(const QColor &c, qreal a)
    {
        // Multiplies the colour's existing alpha rather than replacing it. Example: a colour at
        // alpha 0.5 with a = 0.4 gives 0.2.
        QColor out = c;
        out.setAlphaF(float(c.alphaF() * a));
        return out;
    }
    // The sizes below are multiples of this: spacing is 2 units, margin 4, controlHeight 10 and
    // iconSize 6.
    int unit() const { return 4; }
    int spacing() const { return 8; }
    int margin() const { return 16; }
    int controlHeight() const { return 40; }
    int iconSize() const { return 24; }
    int sheetMaxWidth() const { return 640; }
    int shortDuration() const { return 120; }
    int mediumDuration() const { return 200; }
    // Read once by the constructor as the animation length; changing it later would not reach
    // m_animation.
    int themeDuration() const { return 200; }

signals:
    // Emitted on every step, that is once per animation frame, so bindings on colours are
    // re-evaluated that often.
    void colorsChanged();
    void designChanged();

private:
    // The pointer-to-member picks one role out of m_current; fromRgba keeps its alpha.
    QColor color(QRgb ThemeColors::*role) const { return QColor::fromRgba(m_current.*role); }
    void step(qreal t);

    // Never null: the constructor sets it and show() only replaces it with the address of a
    // reference.
    const AppDesign *m_design;
    bool m_dark = false;
    bool m_animated = true;
    // m_from is the start of a transition, m_to its target, and m_current the blend that the
    // getters read.
    ThemeColors m_from{}, m_to{}, m_current{};
    QVariantAnimation m_animation;
};
