#pragma once

// Colour science for the themes: CAM16 and HCT (hue and chroma from CAM16, tone = L*), tonal
// palettes, and the light and dark "tonal spot" colour schemes made from one seed colour.
// Results match Google's material-color-utilities (Apache-2.0) bit for bit, so a seed gives the
// same colours here as in Material's own tools. Alpha of inputs is ignored; outputs are opaque.

#include <QRgb>

namespace color {

// One sRGB channel (0..255) to linear light (0..100), and back (rounded and clamped).
double linearized(int component);
int delinearized(double linear);

// CIE XYZ under D65, with Y in 0..100.
struct Xyz
{
    double x = 0;
    double y = 0;
    double z = 0;
};
Xyz xyzFromArgb(QRgb argb);
QRgb argbFromXyz(const Xyz &xyz);

// CIE L*a*b* under D65.
struct Lab
{
    double l = 0;
    double a = 0;
    double b = 0;
};
Lab labFromArgb(QRgb argb);
QRgb argbFromLab(const Lab &lab);

// L* (perceived lightness, 0..100) and Y (relative luminance, 0..100) measure the same thing.
double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(QRgb argb);
// The grey with that L*.
QRgb argbFromLstar(double lstar);

// A colour as CAM16 sees it under the default viewing conditions (D65, adapting luminance of
// an L* 50 grey at 200 lux, background L* 50, average surround, no discounting).
struct Cam16
{
    double hue = 0; // degrees, 0 <= hue < 360
    double chroma = 0;
    double j = 0; // lightness
    double q = 0; // brightness
    double m = 0; // colourfulness
    double s = 0; // saturation
};
Cam16 cam16FromArgb(QRgb argb);

struct Hct
{
    double hue = 0;
    double chroma = 0;
    double tone = 0;

    static Hct fromArgb(QRgb argb);
    // The sRGB colour with this hue and tone and the most chroma up to `chroma`: the asked
    // chroma when it fits in sRGB, else the gamut's edge at that hue and tone. Hue wraps;
    // tone is clamped to 0..100; chroma 0 (or tone 0 or 100) gives a grey.
    static QRgb toArgb(double hue, double chroma, double tone);
};

// Every tone (0 black .. 100 white) of one hue and chroma.
class TonalPalette
{
public:
    TonalPalette(double hue, double chroma) : m_hue(hue), m_chroma(chroma) {}
    // The palette of a colour's own hue and chroma.
    static TonalPalette fromArgb(QRgb argb);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    QRgb tone(double tone) const { return Hct::toArgb(m_hue, m_chroma, tone); }

private:
    double m_hue;
    double m_chroma;
};

// The colour roles of one Material scheme.
struct ColorScheme
{
    QRgb primary = 0;
    QRgb onPrimary = 0;
    QRgb primaryContainer = 0;
    QRgb onPrimaryContainer = 0;
    QRgb inversePrimary = 0;
    QRgb secondary = 0;
    QRgb onSecondary = 0;
    QRgb secondaryContainer = 0;
    QRgb onSecondaryContainer = 0;
    QRgb tertiary = 0;
    QRgb onTertiary = 0;
    QRgb tertiaryContainer = 0;
    QRgb onTertiaryContainer = 0;
    QRgb error = 0;
    QRgb onError = 0;
    QRgb errorContainer = 0;
    QRgb onErrorContainer = 0;
    QRgb surface = 0;
    QRgb surfaceDim = 0;
    QRgb surfaceBright = 0;
    QRgb surfaceContainerLowest = 0;
    QRgb surfaceContainerLow = 0;
    QRgb surfaceContainer = 0;
    QRgb surfaceContainerHigh = 0;
    QRgb surfaceContainerHighest = 0;
    QRgb surfaceVariant = 0;
    QRgb onSurface = 0;
    QRgb onSurfaceVariant = 0;
    QRgb outline = 0;
    QRgb outlineVariant = 0;
    QRgb inverseSurface = 0;
    QRgb inverseOnSurface = 0;
    QRgb surfaceTint = 0;
    QRgb scrim = 0;
    QRgb shadow = 0;
};

// The "tonal spot" scheme (Material's default) for a seed colour at standard contrast.
ColorScheme schemeTonalSpot(QRgb seed, bool dark);

// WCAG relative luminance (0 black .. 1 white) and the contrast ratio of two colours
// (1 for the same luminance .. 21 for black on white; the order does not matter).
double relativeLuminance(QRgb argb);
double contrastRatio(QRgb a, QRgb b);

} // namespace color
