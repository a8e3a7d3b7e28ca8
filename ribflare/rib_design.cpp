#include "rib_design.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "algip.hpp"
#include "numform.hpp"
#include "run.hpp"
#include "units.hpp"

namespace horn::rib {

namespace {

// Gains (dB) of the seven design curves, one list per flare angle.
// clang-format off
const float kGain25[40] = {
    11.05345f, 11.77782f, 12.14459f, 12.71935f, 13.12192f, 13.64796f, 14.40188f, 14.78567f,
    15.0938f,  15.44678f, 15.7597f,  16.02369f, 16.34513f, 16.60382f, 16.86873f, 17.08348f,
    17.28339f, 17.5174f,  17.69915f, 17.89883f, 18.08342f, 18.24494f, 18.42495f, 18.56847f,
    18.72035f, 18.851f,   18.95908f, 19.08933f, 19.19767f, 19.31195f, 19.41248f, 19.4978f,
    19.59143f, 19.666f,   19.73897f, 19.80542f, 19.85847f, 19.91673f, 19.96326f, 20.1353f};
const float kGain30[32] = {
    10.42598f, 10.96566f, 11.5602f,  11.95383f, 12.51729f, 12.89113f, 13.38386f, 13.82537f,
    14.15541f, 14.48246f, 14.73795f, 15.04525f, 15.3768f,  15.64059f, 15.92584f, 16.14626f,
    16.37885f, 16.59744f, 16.77198f, 16.95206f, 17.09931f, 17.26253f, 17.42806f, 17.56788f,
    17.7122f,  17.82437f, 17.93057f, 18.02275f, 18.09758f, 18.18221f, 18.25328f, 18.32483f};
const float kGain35[27] = {
    10.38881f, 10.88995f, 11.40934f, 11.78851f, 12.30083f, 12.66988f, 13.12212f,
    13.52869f, 13.84019f, 14.14931f, 14.37889f, 14.63297f, 14.90187f, 15.13971f,
    15.41071f, 15.62207f, 15.82239f, 15.98186f, 16.11003f, 16.24733f, 16.367f,
    16.49782f, 16.61641f, 16.71367f, 16.80615f, 16.87959f, 16.984394f};
const float kGain40[20] = {
    10.35766f, 10.82193f, 11.2913f,  11.64559f, 12.09863f, 12.44995f, 12.8597f,
    13.22491f, 13.49581f, 13.77482f, 13.981f,   14.19265f, 14.40945f, 14.59824f,
    14.81199f, 14.99109f, 15.16255f, 15.28783f, 15.36699f, 15.43236f};
const float kGain45[18] = {
    10.33245f, 10.76024f, 11.18824f, 11.51732f, 11.91738f, 12.24109f,
    12.59935f, 12.91944f, 13.15091f, 13.38375f, 13.55671f, 13.72702f,
    13.89275f, 14.03341f, 14.185f,   14.30792f, 14.42453f, 14.50241f};
const float kGain50[16] = {
    10.31134f, 10.70465f, 11.09574f, 11.39987f, 11.75225f, 12.04453f, 12.34881f, 12.61818f,
    12.81191f, 12.99628f, 13.1274f,  13.25062f, 13.36594f, 13.45901f, 13.54679f, 13.61178f};
const float kGain55[16] = {
    10.29345f, 10.65434f, 11.01135f, 11.29278f, 11.59997f, 11.86012f, 12.11205f, 12.32875f,
    12.48455f, 12.62034f, 12.70857f, 12.78259f, 12.8454f,  12.89155f, 12.9213f,  12.93101f};
// clang-format on

// An aperture radius given in hundredths of a wavelength, as the
// single-precision value of its decimal text (0.55, 0.6, 0.65, ...): the
// quotient in double, rounded once, is that value for every such text.
double radiusInHundredths(int hundredths) { return sp(hundredths / 100.0); }

FlareGainTable makeTable(double key, double gainLimit, const float* gains, int count, int firstRadius,
                         int skippedRadius) {
    FlareGainTable t;
    t.key = key;
    t.count = count;
    t.gainLimit = gainLimit;
    int hundredths = firstRadius;
    for (int i = 0; i < count; ++i) {
        if (hundredths == skippedRadius) hundredths += 5;
        t.x.push_back(gains[i]);
        t.y.push_back(radiusInHundredths(hundredths));
        hundredths += 5;
    }
    return t;
}

const double kNaturalEnd = sp(1e30);
const double kClampedLimit = sp(9.9e29);

}  // namespace

std::array<FlareGainTable, 7> builtInFlareGainTables() {
    // The 25-degree curve starts at 0.6 wavelength and has no point for 0.9;
    // the others run from 0.55 in steps of 0.05.
    return {{
        makeTable(25, sp(20.15), kGain25, 40, 60, 90),
        makeTable(30, sp(18.32), kGain30, 32, 55, -1),
        makeTable(35, sp(16.9), kGain35, 27, 55, -1),
        makeTable(40, sp(15.4), kGain40, 20, 55, -1),
        makeTable(45, sp(14.5), kGain45, 18, 55, -1),
        makeTable(50, sp(13.1), kGain50, 16, 55, -1),
        makeTable(55, sp(12.8), kGain55, 16, 55, -1),
    }};
}

void SPLINE(const double* x, const double* y, int n, double yp1, double ypn, double* y2) {
    if (n < 2) throw RunError("internal error: a spline needs at least two points");
    std::vector<double> u(static_cast<std::size_t>(n));
    if (yp1 > kClampedLimit) {
        y2[0] = 0;
        u[0] = 0;
    } else {
        y2[0] = sp(-0.5);
        u[0] = sp((3.0 / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - yp1));
    }
    for (int i = 1; i < n - 1; ++i) {
        const double sig = sp((x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]));
        const double p = sp(sig * y2[i - 1] + 2.0);
        y2[i] = sp((sig - 1.0) / p);
        u[i] = sp((6.0 * ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1])) /
                       (x[i + 1] - x[i - 1]) -
                   sig * u[i - 1]) /
                  p);
    }
    double qn = 0, un = 0;
    if (!(ypn > kClampedLimit)) {
        qn = sp(0.5);
        un = sp((3.0 / (x[n - 1] - x[n - 2])) * (ypn - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2])));
    }
    y2[n - 1] = sp((un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0));
    for (int k = n - 2; k >= 0; --k) y2[k] = sp(y2[k] * y2[k + 1] + u[k]);
}

double SPLINT(const double* xa, const double* ya, const double* y2a, int n, double x) {
    int klo = 0;
    int khi = n - 1;
    while (khi - klo > 1) {
        const int k = (khi + klo) / 2;
        if (xa[k] > x)
            khi = k;
        else
            klo = k;
    }
    const double h = n < 2 ? 0.0 : sp(xa[khi] - xa[klo]);
    if (h == 0) throw RunError("internal error: bad xa input in splint");
    const double A = sp((xa[khi] - x) / h);
    const double B = sp((x - xa[klo]) / h);
    return sp(A * ya[klo] + B * ya[khi] +
              ((A * A * A - A) * y2a[klo] + (B * B * B - B) * y2a[khi]) * (h * h) / 6.0);
}

ApertureCurves::ApertureCurves() : tables_(builtInFlareGainTables()) {
    for (FlareGainTable& t : tables_) {
        t.y2.assign(static_cast<std::size_t>(t.count), 0.0);
        SPLINE(t.x.data(), t.y.data(), t.count, kNaturalEnd, kNaturalEnd, t.y2.data());
    }
}

std::optional<OutradResult> ApertureCurves::OUTRAD(double flare, double gain) const {
    if (flare <= 0) return std::nullopt;
    OutradResult result;

    auto value = [gain](const FlareGainTable& t) {
        return SPLINT(t.x.data(), t.y.data(), t.y2.data(), t.count, gain);
    };
    // The gains and flare angles the curves used cover together.
    CurveCover& cover = result.cover;
    auto uses = [&cover, gain, flare](const FlareGainTable& t, bool first) {
        const double from = t.x.front(), to = t.x[static_cast<std::size_t>(t.count - 1)];
        cover.gainFrom = first ? from : std::max(cover.gainFrom, from);
        cover.gainTo = first ? to : std::min(cover.gainTo, to);
        if (first) cover.keyFrom = t.key;
        cover.keyTo = t.key;
        cover.gainInside = gain >= cover.gainFrom && gain <= cover.gainTo;
        cover.flareInside = flare >= cover.keyFrom && flare <= cover.keyTo;
    };

    // A flare angle of one of the curves, within that curve's gains.
    for (const FlareGainTable& t : tables_) {
        if (flare == t.key && gain <= t.x[static_cast<std::size_t>(t.count - 1)]) {
            result.radius = value(t);
            uses(t, true);
            return result;
        }
    }

    // Across the curves that reach the gain; their limits fall with the
    // flare angle, so these are always the first ones.
    result.showsTable = true;
    double keys[7], radii[7];
    int m = 0;
    for (const FlareGainTable& t : tables_) {
        if (gain > t.gainLimit) break;
        keys[m] = t.key;
        radii[m] = value(t);
        result.rows.push_back({keys[m], radii[m]});
        uses(t, m == 0);
        ++m;
    }
    if (m >= 2)
        result.radius = ALGIP(flare, keys, radii, m);
    else if (m == 1)
        result.radius = radii[0];
    return result;
}

double ApertureCurves::highestGain() const {
    double g = tables_.front().gainLimit;
    for (const FlareGainTable& t : tables_) g = std::max(g, t.gainLimit);
    return g;
}

double corrugationCountValue(double Ra, double a, int c, double lambda) {
    return (Ra - a) * c / lambda + 0.5;
}

AxialCorrugationDesign corrugationLayout(double Ra, double a, double Lw, double lambda, double thetaDeg,
                                         int N) {
    if (N < 1 || N > kMaxCorrugations)
        throw RunError("internal error: corrugation layout for " + std::to_string(N) + " corrugations");
    const double quarter = sp(0.25);
    const double depthFactor = sp(2.114);
    const double depthPower = sp(1.134);
    // The tangent of the flare angle is the single-precision tangent of the
    // angle in radians held in single precision: the face positions of the
    // worked designs (47.0686 for the fourth face of the 30-degree horn, a
    // length of 98.83581) carry its last digit.
    const double tanFlare = std::tan(static_cast<float>(thetaDeg * kDegToRad));
    AxialCorrugationDesign d;
    d.Ra = Ra;
    d.N = N;
    d.L = sp((Ra - a) / tanFlare + Lw);
    d.dr = sp((Ra - a) / N);
    for (int i = 1; i <= N; ++i) {
        d.R[i] = sp(i * d.dr + a);
        d.D[i] = sp(quarter * lambda *
                    std::exp(1.0 / (depthFactor * std::pow(kPi * 2 * d.R[i] / lambda, depthPower))));
        d.Z[i] = sp(d.Z[i - 1] + d.dr / tanFlare);
    }
    return d;
}

BackCone backCone(const AxialCorrugationDesign& d, double a, double Lw, double t) {
    const int N = d.N;
    BackCone b;
    b.z1 = sp(Lw - d.D[1] - t);
    b.r1 = sp(2 * t + (a + d.dr));
    b.z2 = sp(Lw + d.Z[N - 1] - t - d.D[N]);
    b.r2 = sp(d.Ra + t);
    b.zb = sp((a + t - b.r1) * (b.z2 - b.z1) / (b.r2 - b.r1) + b.z1);
    return b;
}

std::vector<ProfilePoint> axialProfile(const AxialCorrugationDesign& d, double a, double Lw, double t,
                                       std::vector<OutlinePart>* parts) {
    const int N = d.N;
    const double L = d.L;
    const double dr = d.dr;
    std::vector<ProfilePoint> nodes;
    auto node = [&nodes](double z, double rho) { nodes.push_back({sp(z), sp(rho)}); };
    // The part whose segments start at the next node.
    auto part = [&](const std::string& name) {
        if (parts) parts->push_back({static_cast<int>(nodes.size()) + 1, name});
    };
    const std::string ridge = parts ? "(ridge thickness " + plainReal(t) + ")" : std::string();

    if (parts) part("the input waveguide (radius " + plainReal(a) + ", length " + plainReal(Lw) + ")");
    node(-L, a);  // port plane
    if (parts) part("the throat face " + ridge);
    node(Lw - L, a);  // throat
    if (parts) part("slot 1 (depth " + plainReal(d.D[1]) + ")");
    node(Lw - L, a + t);
    for (int i = 1; i <= N; ++i) {
        if (i == 1) {
            node(Lw - L - d.D[1], a + t);
            node(Lw - L - d.D[1], a + dr);
        } else {
            node(Lw - L + d.Z[i - 1] - d.D[i], d.R[i - 1] + t);
            node(Lw - L - d.D[i] + d.Z[i - 1], i * dr + a);
        }
        if (parts) part(i < N ? "ridge " + std::to_string(i) + " " + ridge : "the aperture rim " + ridge);
        node(Lw - L + d.Z[i], i * dr + a);
        if (i == N) break;
        if (parts) part("slot " + std::to_string(i + 1) + " (depth " + plainReal(d.D[i + 1]) + ")");
        node(Lw - L + d.Z[i], i * dr + a + t);
    }
    if (parts) part("the outer wall " + ridge);
    node(Lw - L + d.Z[N], d.Ra + t);  // aperture rim
    node(Lw - L + d.Z[N - 1] - d.D[N] - t, d.Ra + t);
    const BackCone b = backCone(d, a, Lw, t);
    node(b.zb - L, a + t);
    if (parts) part("the back plate " + ridge);
    node(-L - t, a + t);  // back plate
    node(-L - t, 0.0);
    return nodes;
}

}  // namespace horn::rib
