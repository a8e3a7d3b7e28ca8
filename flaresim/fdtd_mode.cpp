/*
 * Writes a waveguide mode's transverse fields as text for the engine's parser, with the cut-off
 * wavenumber, and computes the wave impedance from that wavenumber. Circular modes are formed in
 * polar parts and then turned into x and y, and rectangular ones directly in x and y. In both, H
 * is E turned by 90 degrees, (-Ey, Ex). The fields are not normalised, so they give a shape and
 * not an amplitude.
 */
#include "fdtd_mode.hpp"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <numbers>
#include <stdexcept>
#include <string_view>

#include "constants.hpp"
#include "horn_limits.hpp"

namespace horn::fdtd {

namespace {

constexpr double pi = std::numbers::pi;

// A real as the engine's parser reads it, with every digit of a double.
std::string num(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// The texts joined (one allocation, no temporaries).
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text.append(part);
    return text;
}

// J_m(u) in the parser: j0, j1 and jn(m, u) for m >= 2.
std::string parserJ(int m, const std::string& u) {
    if (m == 0) return cat({"j0(", u, ")"});
    if (m == 1) return cat({"j1(", u, ")"});
    return cat({"jn(", std::to_string(m), ",", u, ")"});
}

// The derivative is with respect to u, so callers multiply by kc. It uses J0' = -J1 and otherwise
// half of J(m-1) - J(m+1).
std::string parserJPrime(int m, const std::string& u) {
    if (m == 0) return cat({"(-", parserJ(1, u), ")"});
    return cat({"(0.5*(", parserJ(m - 1, u), "-", parserJ(m + 1, u), "))"});
}

}  // namespace

ModeShape circularMode(const WaveguideMode& mode, double radius) {
    if (mode.m < 0 || mode.n < 1) throw std::invalid_argument("a circular mode has m >= 0 and n >= 1");
    ModeShape shape;
    const int m = mode.m;
    const double kc = besselZero(m, mode.n, mode.te) / radius;
    shape.cutoffWavenumber = kc;
    const std::string u = cat({num(kc), "*rho"});
    const std::string mm = std::to_string(m);
    // The comparison acts as a factor of 1 inside the guide and 0 outside it.
    const std::string inside = cat({"(rho<", num(radius), ")"});
    const std::string cm = m == 0 ? "1" : cat({"cos(", mm, "*a)"});
    const std::string sm = cat({"sin(", mm, "*a)"});
    // E_rho and E_phi; TE from z x grad(J_m sin(m phi)), TM from grad(J_m cos(m phi)).
    std::string er, ep;
    if (mode.te) {
        er = m == 0 ? "0" : cat({"(", mm, "/rho*", parserJ(m, u), "*", cm, ")"});
        // For m = 0 the angular factor is dropped, since sin(0) would wipe out the only component
        // a TE0n mode has. For TE11 near the axis er = kc/2 cos(phi) and ep = -kc/2 sin(phi),
        // which add up to ex = kc/2 and ey = 0.
        ep = cat({"(-", num(kc), "*", parserJPrime(m, u), m == 0 ? "" : "*", m == 0 ? "" : sm, ")"});
    } else {
        er = cat({"(", num(kc), "*", parserJPrime(m, u), "*", cm, ")"});
        ep = m == 0 ? "0" : cat({"(-", mm, "/rho*", parserJ(m, u), "*", sm, ")"});
    }
    // Cartesian parts: cos(phi) = x/rho, sin(phi) = y/rho.
    const std::string ex = cat({inside, "*(", er, "*x/rho-", ep, "*y/rho)"});
    const std::string ey = cat({inside, "*(", er, "*y/rho+", ep, "*x/rho)"});
    shape.e = {ex, ey};
    shape.h = {cat({"-(", ey, ")"}), ex};
    return shape;
}

ModeShape rectangularMode(const WaveguideMode& mode, double sideX, double sideY) {
    const int m = mode.m, n = mode.n;
    if (m < 0 || n < 0 || (m == 0 && n == 0) || (!mode.te && (m == 0 || n == 0)))
        throw std::invalid_argument("no rectangular mode of these indices");
    ModeShape shape;
    shape.cutoffWavenumber = std::hypot(m * pi / sideX, n * pi / sideY);
    // Shifts the centred coordinates to the guide's corner, so that x from -X/2 to X/2 becomes 0
    // to X.
    const std::string xs = cat({"(x+", num(0.5 * sideX), ")"}), ys = cat({"(y+", num(0.5 * sideY), ")"});
    const std::string ax = cat({num(m * pi / sideX), "*", xs}), ay = cat({num(n * pi / sideY), "*", ys});
    const std::string cx = cat({"cos(", ax, ")"}), sx = cat({"sin(", ax, ")"});
    const std::string cy = cat({"cos(", ay, ")"}), sy = cat({"sin(", ay, ")"});
    std::string ex, ey;
    if (mode.te) {
        // A component whose index is zero is written as a plain 0. TE01 has ey = 0 and ex = (1/Y)
        // sin(pi y'/Y), largest halfway across.
        ex = n == 0 ? "0" : cat({num(n / sideY), "*", cx, "*", sy});
        ey = m == 0 ? "0" : cat({num(-m / sideX), "*", sx, "*", cy});
    } else {
        ex = cat({num(m / sideX), "*", cx, "*", sy});
        ey = cat({num(n / sideY), "*", sx, "*", cy});
    }
    shape.e = {ex, ey};
    shape.h = {ey == "0" ? "0" : cat({"-(", ey, ")"}), ex};
    return shape;
}

// A result of 0 means that the mode does not propagate. With kc = 0.6 k, beta is 0.8 k, so TE
// gives 1.25 z0 (about 471 ohm) and TM 0.8 z0 (about 301 ohm).
double waveImpedance(bool te, double cutoffWavenumber, double frequency) {
    constexpr double z0 = kFreeSpaceImpedance;
    const double k = 2 * pi * frequency / kSpeedOfLight;
    const double beta2 = k * k - cutoffWavenumber * cutoffWavenumber;
    if (beta2 <= 0) return 0;
    const double beta = std::sqrt(beta2);
    return te ? z0 * k / beta : z0 * beta / k;
}

}  // namespace horn::fdtd
