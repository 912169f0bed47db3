// Ported from Google's material-color-utilities (utils, hct, palettes, scheme, contrast),
// Copyright 2021-2025 Google LLC, licensed under the Apache License, Version 2.0; see
// third_party/LICENSES/material-color-utilities-APACHE-2.0.txt. The arithmetic keeps the
// original's order of operations and constants so that results match it exactly.

#include "color_scheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace color {

namespace {

constexpr double pi = std::numbers::pi;

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

// sRGB primaries to XYZ and back; Y's row is the WCAG luminance weights.
constexpr Mat3 srgbToXyz{{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};
constexpr Mat3 xyzToSrgb{{
    {3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
    {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
    {0.05562093689691305, -0.20395524564742123, 1.0571799111220335},
}};
// Y is 100 at this white point, so luminance runs from 0 to 100 throughout. Lab divides each XYZ
// axis by these components.
constexpr Vec3 whitePointD65{95.047, 100.0, 108.883};

// Each row of m gives one output component as its dot product with v, so v acts as a column
// vector.
Vec3 multiply(const Vec3 &v, const Mat3 &m)
{
    return {
        v[0] * m[0][0] + v[1] * m[0][1] + v[2] * m[0][2],
        v[0] * m[1][0] + v[1] * m[1][1] + v[2] * m[1][2],
        v[0] * m[2][0] + v[1] * m[2][1] + v[2] * m[2][2],
    };
}

// Zero maps to 0, so a zero component carries no sign through the adaptation formulas.
double signum(double x) { return x < 0 ? -1.0 : x == 0 ? 0.0 : 1.0; }

double sanitizeDegrees(double degrees)
{
    // fmod keeps the sign of its input, so negative angles need the extra turn: -30 stays -30
    // after fmod and then becomes 330.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0)
        degrees += 360.0;
    return degrees;
}

// amount is not clamped; makeViewingConditions passes in values it derives from the surround.
double lerp(double start, double stop, double amount) { return (1.0 - amount) * start + amount * stop; }

double labF(double t)
{
    // Below this threshold a straight line replaces the cube root. Example: t = 1 gives 1.
    const double e = 216.0 / 24389.0;
    const double kappa = 24389.0 / 27.0;
    return t > e ? std::pow(t, 1.0 / 3.0) : (kappa * t + 16) / 116;
}

double labInvf(double ft)
{
    const double e = 216.0 / 24389.0;
    const double kappa = 24389.0 / 27.0;
    // Inverse of labF: the value is cubed when the cube is above the same threshold; otherwise the
    // linear part is undone.
    const double ft3 = ft * ft * ft;
    return ft3 > e ? ft3 : (116 * ft - 16) / kappa;
}

QRgb argbFromRgb(int r, int g, int b)
{
    // Alpha is always 0xFF, and each channel is masked to its low eight bits.
    return 0xFF000000u | (QRgb(r & 0xFF) << 16) | (QRgb(g & 0xFF) << 8) | QRgb(b & 0xFF);
}

QRgb argbFromLinrgb(const Vec3 &linrgb)
{
    // delinearized rounds each channel and clamps it to 0..255.
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

// What CAM16 needs from the viewing conditions, worked out once.
struct ViewingConditions
{
    // Filled once by makeViewingConditions, in this field order. The forward CAM16 code and the
    // solver both read these values.
    double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
    Vec3 rgbD;
};

// Used both for the white point in makeViewingConditions and for each colour in cam16FromArgb, so
// the two work in the same cone space.
constexpr Mat3 xyzToCam16Rgb{{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};

ViewingConditions makeViewingConditions(const Vec3 &whitePoint, double adaptingLuminance,
                                        double backgroundLstar, double surround,
                                        bool discountingIlluminant)
{
    // A pure black background is non-physical and leads to infinities.
    backgroundLstar = std::max(0.1, backgroundLstar);
    const Vec3 w = multiply(whitePoint, xyzToCam16Rgb);
    // With the default surround of 2, f comes out as 1.0.
    const double f = 0.8 + surround / 10.0;
    // c follows f piecewise. With f = 1.0 the upper branch gives lerp(0.59, 0.69, 1.0) = 0.69.
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    // The degree of adaptation is 1 when the illuminant is discounted. Under the default
    // conditions it comes out near 0.845, and the clamp keeps it within 0..1.
    double d = discountingIlluminant
                   ? 1.0
                   : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    // With d = 1, each factor is 100 / w[i], which scales the white fully to 100. With d = 0, each
    // factor is 1 and nothing is adapted.
    const Vec3 rgbD{d * (100.0 / w[0]) + 1.0 - d, d * (100.0 / w[1]) + 1.0 - d,
                    d * (100.0 / w[2]) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    // n is the background's luminance relative to the white. Background L* 50 gives about 18.4 /
    // 100 = 0.184, so z is about 1.909.
    const double n = yFromLstar(backgroundLstar) / whitePoint[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    Vec3 rgbA{};
    // These are the adapted responses of the white point itself, so aw is the score of the white.
    // cam16FromArgb divides by aw to get J.
    for (int i = 0; i < 3; ++i) {
        const double factor = std::pow(fl * rgbD[i] * w[i] / 100.0, 0.42);
        rgbA[i] = 400.0 * factor / (factor + 27.13);
    }
    const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
    // The values must follow the struct's field order. ncb reuses nbb, nc takes f, and flRoot is
    // fl to the quarter power.
    return {n, aw, nbb, nbb, c, f, fl, std::pow(fl, 0.25), z, rgbD};
}

const ViewingConditions &defaultViewingConditions()
{
    // A function-local static is built on first use, and C++ runs that initialisation once even
    // with concurrent callers. The adapting luminance is 200/π times the Y of L* 50 over 100,
    // which is about 11.7.
    static const ViewingConditions vc = makeViewingConditions(
        whitePointD65, 200.0 / pi * yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
    return vc;
}

// --- Solving HCT to sRGB --------------------------------------------------------------------

// Linear RGB to the default conditions' cone responses, discounted and scaled, and back.
constexpr Mat3 scaledDiscountFromLinrgb{{
    {0.001200833568784504, 0.002389694492170889, 0.0002795742885861124},
    {0.0005891086651375999, 0.0029785502573438758, 0.0003270666104008398},
    {0.00010146692491640572, 0.0005364214359186694, 0.0032979401770712076},
}};
// The way back from adapted values to linear RGB; findResultByJ uses it.
constexpr Mat3 linrgbFromScaledDiscount{{
    {1373.2198709594231, -1100.4251190754821, -7.278681089101213},
    {-271.815969077903, 559.6580465940733, -32.46047482791194},
    {1.9622899599665666, -57.173814538844006, 308.7233197812385},
}};
// The same weights as the Y row of srgbToXyz: they give luminance on a 0..100 scale from linear
// RGB.
constexpr Vec3 yFromLinrgb{0.2126, 0.7152, 0.0722};

// The linear values half way between two 8-bit sRGB steps: where a rounded channel changes.
const std::array<double, 255> &criticalPlanes()
{
    // Entry i is the linear value at 8-bit level i + 0.5, so 255 entries lie between the 256
    // levels. Entry 0 sits between levels 0 and 1.
    static const std::array<double, 255> planes = [] {
        std::array<double, 255> p{};
        for (int i = 0; i < 255; ++i) {
            const double normalized = (i + 0.5) / 255.0;
            // The same curve as linearized, taken at half a step.
            p[i] = normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                             : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
        }
        return p;
    }();
    return planes;
}

// Adding 8π first makes angles down to -8π come out non-negative, since fmod keeps the sign.
// Example: -π/2 becomes 7.5π and then 1.5π.
double sanitizeRadians(double angle) { return std::fmod(angle + pi * 8, pi * 2); }

// Like delinearized, but neither rounded nor clamped, so bisectToLimit can tell which critical
// planes lie between two points.
double trueDelinearized(double linear)
{
    const double normalized = linear / 100.0;
    const double v = normalized <= 0.0031308 ? normalized * 12.92
                                             : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return v * 255.0;
}

double chromaticAdaptation(double component)
{
    // The function is odd in its input, and its magnitude stays below 400 however large the input
    // grows.
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

// CAM16 hue of a linear RGB colour, in radians.
double hueOf(const Vec3 &linrgb)
{
    const Vec3 sd = multiply(linrgb, scaledDiscountFromLinrgb);
    const double rA = chromaticAdaptation(sd[0]);
    const double gA = chromaticAdaptation(sd[1]);
    const double bA = chromaticAdaptation(sd[2]);
    // a and b are the opponent coordinates, computed as cam16FromArgb computes them, so atan2
    // gives a hue in radians between -π and π.
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

bool areInCyclicOrder(double a, double b, double c)
{
    // True when b is reached before c going round from a in the direction of increasing angle.
    // Both differences are wrapped to 0..2π before they are compared.
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

Vec3 setCoordinate(const Vec3 &source, double coordinate, const Vec3 &target, int axis)
{
    // Moves along the line from source to target to the point whose axis coordinate equals
    // coordinate. The caller makes sure the two ends differ on that axis.
    const double t = (coordinate - source[axis]) / (target[axis] - source[axis]);
    return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
            source[2] + (target[2] - source[2]) * t};
}

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// The nth possible corner of the polygon where the plane of luminance y cuts the RGB cube,
// or {-1, -1, -1} when that edge misses the plane.
Vec3 nthVertex(double y, int n)
{
    const double kR = yFromLinrgb[0];
    const double kG = yFromLinrgb[1];
    const double kB = yFromLinrgb[2];
    // n % 4 and n % 2 choose whether each of the two fixed coordinates is 0 or 100, which gives
    // the four cube edges parallel to one axis. n 0..3 run along red, 4..7 along green and 8..11
    // along blue.
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    if (n < 4) {
        const double g = coordA, b = coordB;
        // Solves y = kR r + kG g + kB b for the free channel. A result outside 0..100 means the
        // plane misses this edge.
        const double r = (y - g * kG - b * kB) / kR;
        return isBounded(r) ? Vec3{r, g, b} : Vec3{-1.0, -1.0, -1.0};
    }
    if (n < 8) {
        const double b = coordA, r = coordB;
        const double g = (y - r * kR - b * kB) / kG;
        return isBounded(g) ? Vec3{r, g, b} : Vec3{-1.0, -1.0, -1.0};
    }
    const double r = coordA, g = coordB;
    const double b = (y - r * kR - g * kG) / kB;
    return isBounded(b) ? Vec3{r, g, b} : Vec3{-1.0, -1.0, -1.0};
}

// The edge of that polygon whose ends enclose the target hue.
std::array<Vec3, 2> bisectToSegment(double y, double targetHue)
{
    Vec3 left{-1.0, -1.0, -1.0};
    Vec3 right = left;
    double leftHue = 0.0;
    double rightHue = 0.0;
    bool initialized = false;
    bool uncut = true;
    // All twelve edges are tried. A miss carries -1 in its first channel and is skipped.
    for (int n = 0; n < 12; ++n) {
        const Vec3 mid = nthVertex(y, n);
        if (mid[0] < 0)
            continue;
        const double midHue = hueOf(mid);
        // The first hit sets both ends.
        if (!initialized) {
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        // The second hit always narrows the segment. Later hits count only when their hue lies
        // between the current ends, so the segment closes in on the target hue.
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            // The end on the far side of mid from the target moves to mid.
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

// The colour of luminance y and the target hue on the surface of the RGB cube: the most
// chroma sRGB has there. Bisects on the critical planes, so the rounded result is exact.
Vec3 bisectToLimit(double y, double targetHue)
{
    const auto &planes = criticalPlanes();
    // Starts from the polygon edge that brackets the hue, then narrows along each axis in turn.
    auto [left, right] = bisectToSegment(y, targetHue);
    double leftHue = hueOf(left);
    for (int axis = 0; axis < 3; ++axis) {
        // There is nothing to bisect on an axis where both ends agree, and setCoordinate would
        // divide by zero there.
        if (left[axis] == right[axis])
            continue;
        int lPlane = -1;
        int rPlane = 255;
        if (left[axis] < right[axis]) {
            // lPlane and rPlane are the critical planes just outside the two ends. A channel at
            // 10.2 on the 0..255 scale gives floor(9.7) = 9 on the low side and ceil(9.7) = 10 on
            // the high side. When left is higher on the axis, the rounding directions swap.
            lPlane = static_cast<int>(std::floor(trueDelinearized(left[axis]) - 0.5));
            rPlane = static_cast<int>(std::ceil(trueDelinearized(right[axis]) - 0.5));
        } else {
            lPlane = static_cast<int>(std::ceil(trueDelinearized(left[axis]) - 0.5));
            rPlane = static_cast<int>(std::floor(trueDelinearized(right[axis]) - 0.5));
        }
        // At most eight halvings, which is enough to cover 255 planes. The loop stops once the two
        // planes are neighbours.
        for (int i = 0; i < 8 && std::abs(rPlane - lPlane) > 1; ++i) {
            const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
            const Vec3 mid = setCoordinate(left, planes[mPlane], right, axis);
            const double midHue = hueOf(mid);
            // The same choice as in bisectToSegment: the half that holds the target hue is kept,
            // so only the left end's hue needs remembering.
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    // The midpoint of the final, narrow segment.
    return {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2, (left[2] + right[2]) / 2};
}

double inverseChromaticAdaptation(double adapted)
{
    const double adaptedAbs = std::abs(adapted);
    // A magnitude above 400, which chromaticAdaptation never produces, would make the base
    // negative; it is taken as 0 instead.
    const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// The colour with exactly this hue, chroma and luminance when sRGB has it (Newton's method on
// CAM16 lightness J); 0 when it does not.
QRgb findResultByJ(double hueRadians, double chroma, double y)
{
    const ViewingConditions &vc = defaultViewingConditions();
    // The starting guess for J comes from luminance: y = 18.4 (L* 50) gives about 47.
    double j = std::sqrt(y) * 11.0;
    const double tInnerCoeff = 1 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        // With zero chroma or zero J, alpha is 0, which avoids dividing by sqrt(J).
        const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 scaled{inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                          inverseChromaticAdaptation(bA)};
        const Vec3 linrgb = multiply(scaled, linrgbFromScaledDiscount);
        // A negative channel means no sRGB colour has this hue, chroma and J. The 0 tells the
        // caller to fall back to the gamut's edge.
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0)
            return 0;
        const double fnj = yFromLinrgb[0] * linrgb[0] + yFromLinrgb[1] * linrgb[1]
                           + yFromLinrgb[2] * linrgb[2];
        if (fnj <= 0)
            return 0;
        // The result is accepted within 0.002 of the target luminance, or wherever the fifth round
        // lands. A channel above 100.01 is still outside sRGB.
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01)
                return 0;
            return argbFromLinrgb(linrgb);
        }
        // Newton step, taking 2 * fn(j) / j for fn'(j).
        j = j - (fnj - y) * j / (2 * fnj);
    }
    return 0;
}

QRgb solveToArgb(double hueDegrees, double chroma, double lstar)
{
    // Near-zero chroma and tones at either end become grey. Example: L* 50 gives 119, 119, 119.
    if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999)
        return argbFromLstar(lstar);
    hueDegrees = sanitizeDegrees(hueDegrees);
    const double hueRadians = hueDegrees / 180.0 * pi;
    const double y = yFromLstar(lstar);
    // 0 means no exact colour was found. A real result is never 0, because argbFromRgb always sets
    // alpha to 0xFF.
    if (const QRgb exact = findResultByJ(hueRadians, chroma, y))
        return exact;
    // Otherwise the result is the most chroma sRGB has at that hue and luminance.
    return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

} // namespace

// --- Colour spaces ---------------------------------------------------------------------------

double linearized(int component)
{
    // Maps 0..255 to linear 0..100: 255 gives 100, and 128 gives about 21.6.
    const double normalized = component / 255.0;
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double linear)
{
    const double normalized = linear / 100.0;
    // Undoes linearized and then rounds: linear 100 gives 255, and 0 gives 0.
    const double v = normalized <= 0.0031308 ? normalized * 12.92
                                             : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    const double scaled = std::round(v * 255.0);
    // Also keeps NaN out of the integer conversion.
    if (!(scaled > 0))
        return 0;
    // Also clamps from above, so values past 100 still give 255.
    return scaled < 255 ? static_cast<int>(scaled) : 255;
}

Xyz xyzFromArgb(QRgb argb)
{
    // Linear channels in 0..100 put Y in 0..100 as well; white gives Y = 100.
    const Vec3 v = multiply({linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))},
                            srgbToXyz);
    return {v[0], v[1], v[2]};
}

QRgb argbFromXyz(const Xyz &xyz)
{
    return argbFromLinrgb(multiply({xyz.x, xyz.y, xyz.z}, xyzToSrgb));
}

Lab labFromArgb(QRgb argb)
{
    const Xyz xyz = xyzFromArgb(argb);
    // Each axis is divided by the white point first, so white gives fx = fy = fz = 1 and Lab 100,
    // 0, 0.
    const double fx = labF(xyz.x / whitePointD65[0]);
    const double fy = labF(xyz.y / whitePointD65[1]);
    const double fz = labF(xyz.z / whitePointD65[2]);
    return {116.0 * fy - 16, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

QRgb argbFromLab(const Lab &lab)
{
    // Undoes the three formulas of labFromArgb, then goes through XYZ to 8-bit sRGB, rounding on
    // the way.
    const double fy = (lab.l + 16.0) / 116.0;
    const double fx = lab.a / 500.0 + fy;
    const double fz = fy - lab.b / 200.0;
    return argbFromXyz({labInvf(fx) * whitePointD65[0], labInvf(fy) * whitePointD65[1],
                        labInvf(fz) * whitePointD65[2]});
}

// L* 100 gives 100, and L* 50 gives about 18.4.
double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }

// The inverse of yFromLstar, on the same 0..100 scale.
double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

// Equal to lstarFromY applied to the colour's Y.
double lstarFromArgb(QRgb argb) { return 116.0 * labF(xyzFromArgb(argb).y / 100.0) - 16.0; }

QRgb argbFromLstar(double lstar)
{
    // Grey at that tone: all three channels share one rounded value.
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

// --- CAM16 and HCT ---------------------------------------------------------------------------

Cam16 cam16FromArgb(QRgb argb)
{
    // Forward CAM16 under the default conditions: XYZ goes to cone responses, each response is
    // discounted and adapted, and the results combine into hue, chroma, J and the other
    // correlates.
    const ViewingConditions &vc = defaultViewingConditions();
    const Xyz xyz = xyzFromArgb(argb);
    const Vec3 rgbT = multiply({xyz.x, xyz.y, xyz.z}, xyzToCam16Rgb);

    Vec3 rgbA{};
    for (int i = 0; i < 3; ++i) {
        const double discounted = vc.rgbD[i] * rgbT[i];
        // The same adaptation curve as chromaticAdaptation, with the discount and fl applied
        // first.
        const double af = std::pow(vc.fl * std::abs(discounted) / 100.0, 0.42);
        rgbA[i] = signum(discounted) * 400.0 * af / (af + 27.13);
    }
    const auto [rA, gA, bA] = rgbA;

    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0; // redness-greenness
    const double b = (rA + gA - 2.0 * bA) / 9.0;           // yellowness-blueness
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;

    // Hue in degrees, wrapped to 0..360.
    const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / pi);
    const double ac = p2 * vc.nbb;
    // J compares the colour's achromatic response with the white's: a colour that scores aw gets J
    // = 100.
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
    const double huePrime = hue < 20.14 ? hue + 360 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * pi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    const double t = p1 * std::sqrt(a * a + b * b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double chroma = alpha * std::sqrt(j / 100.0);
    const double m = chroma * vc.flRoot;
    const double s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
    return {hue, chroma, j, q, m, s};
}

Hct Hct::fromArgb(QRgb argb)
{
    const Cam16 cam = cam16FromArgb(argb);
    // Hue and chroma come from CAM16, but tone is L*, not CAM16's J.
    return {cam.hue, cam.chroma, lstarFromArgb(argb)};
}

QRgb Hct::toArgb(double hue, double chroma, double tone)
{
    // Odd input must not reach the solver's integer conversions; chroma past any sRGB colour's
    // (about 150) already gives the gamut's edge, so capping it changes no answer.
    if (!std::isfinite(hue))
        hue = 0;
    // Negative chroma passes through unchanged; solveToArgb treats anything below 0.0001 as grey.
    chroma = std::isnan(chroma) ? 0 : std::min(chroma, 1000.0);
    // Tone 0 and tone 100 then fall into the grey branch of solveToArgb and come out black and
    // white.
    tone = std::isnan(tone) ? 0 : std::clamp(tone, 0.0, 100.0);
    return solveToArgb(hue, chroma, tone);
}

TonalPalette TonalPalette::fromArgb(QRgb argb)
{
    // Keeps the seed's hue and chroma and drops its tone.
    const Hct hct = Hct::fromArgb(argb);
    return {hct.hue, hct.chroma};
}

// --- Scheme ----------------------------------------------------------------------------------

// Tonal spot as material-color-utilities computes it for the 2021 Material colour roles, in
// the revision its current sources carry: primary chroma 36 (earlier 40) and on-container
// roles at tone 30 in the light scheme (earlier 10). At standard contrast the library's
// contrast solving leaves every role at the base tone below, whatever the seed, since tones
// alone fix the ratios and these pairs already meet their targets; so the tones are all it takes.
ColorScheme schemeTonalSpot(QRgb seed, bool dark)
{
    // Only the seed's hue is used; each palette sets its own chroma.
    const double hue = Hct::fromArgb(seed).hue;
    const TonalPalette p(hue, 36.0);
    const TonalPalette s(hue, 16.0);
    // Tertiary is rotated by 60 degrees and wrapped, so a seed hue of 330 gives 30.
    const TonalPalette t(sanitizeDegrees(hue + 60.0), 24.0);
    const TonalPalette n(hue, 6.0);
    const TonalPalette nv(hue, 8.0);
    // The error palette does not depend on the seed.
    const TonalPalette e(25.0, 84.0);

    // Light tone first, dark second.
    auto tone = [dark](const TonalPalette &palette, double light, double darkTone) {
        // dark picks the second tone. Example: primary is tone 40 in the light scheme and 80 in
        // the dark one.
        return palette.tone(dark ? darkTone : light);
    };

    ColorScheme c;
    c.primary = tone(p, 40, 80);
    c.onPrimary = tone(p, 100, 20);
    c.primaryContainer = tone(p, 90, 30);
    c.onPrimaryContainer = tone(p, 30, 90);
    c.inversePrimary = tone(p, 80, 40);
    c.secondary = tone(s, 40, 80);
    c.onSecondary = tone(s, 100, 20);
    c.secondaryContainer = tone(s, 90, 30);
    c.onSecondaryContainer = tone(s, 30, 90);
    c.tertiary = tone(t, 40, 80);
    c.onTertiary = tone(t, 100, 20);
    c.tertiaryContainer = tone(t, 90, 30);
    c.onTertiaryContainer = tone(t, 30, 90);
    c.error = tone(e, 40, 80);
    c.onError = tone(e, 100, 20);
    c.errorContainer = tone(e, 90, 30);
    c.onErrorContainer = tone(e, 30, 90);
    c.surface = tone(n, 98, 6);
    c.surfaceDim = tone(n, 87, 6);
    c.surfaceBright = tone(n, 98, 24);
    c.surfaceContainerLowest = tone(n, 100, 4);
    c.surfaceContainerLow = tone(n, 96, 10);
    c.surfaceContainer = tone(n, 94, 12);
    c.surfaceContainerHigh = tone(n, 92, 17);
    c.surfaceContainerHighest = tone(n, 90, 22);
    c.surfaceVariant = tone(nv, 90, 30);
    c.onSurface = tone(n, 10, 90);
    c.onSurfaceVariant = tone(nv, 30, 80);
    c.outline = tone(nv, 50, 60);
    c.outlineVariant = tone(nv, 80, 30);
    c.inverseSurface = tone(n, 20, 90);
    c.inverseOnSurface = tone(n, 95, 20);
    // surfaceTint repeats primary rather than taking a tone of its own.
    c.surfaceTint = c.primary;
    // scrim and shadow use tone 0 in both schemes.
    c.scrim = n.tone(0);
    c.shadow = n.tone(0);
    return c;
}

// --- Contrast --------------------------------------------------------------------------------

double relativeLuminance(QRgb argb) { return xyzFromArgb(argb).y / 100.0; }

// The ratio is symmetric in its arguments and at least 1. White against black gives (1 + 0.05) /
// (0 + 0.05) = 21.
double contrastRatio(QRgb a, QRgb b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace color
