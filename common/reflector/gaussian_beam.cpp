#include "gaussian_beam.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "maximise.hpp"

namespace horn::reflector {

namespace {

// exp(-x^2) below 1e-30 is left out of the coupling integral.
constexpr double kGaussianReach = 8.3;

// The best of f(x, y) on [x0, x1] x [y0, y1]: a grid of samples, then
// golden-section searches along each coordinate in turn about the best.
template <class F>
std::array<double, 3> maximise2(F&& f, double x0, double x1, double y0, double y1, int nx, int ny) {
    double bx = x0, by = y0, best = f(x0, y0);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const double x = x0 + (x1 - x0) * i / (nx - 1), y = y0 + (y1 - y0) * j / (ny - 1);
            const double v = f(x, y);
            if (v > best) bx = x, by = y, best = v;
        }
    double hx = (x1 - x0) / (nx - 1), hy = (y1 - y0) / (ny - 1);
    for (int round = 0; round < 12; ++round) {
        const auto [x, vx] = maximise([&](double t) { return f(t, by); }, std::max(x0, bx - hx),
                                      std::min(x1, bx + hx), 3, hx * 1e-6);
        if (vx >= best) bx = x, best = vx;
        const auto [y, vy] = maximise([&](double t) { return f(bx, t); }, std::max(y0, by - hy),
                                      std::min(y1, by + hy), 3, hy * 1e-6);
        if (vy >= best) by = y, best = vy;
        hx /= 2, hy /= 2;
    }
    return {bx, by, best};
}

}  // namespace

GaussianFit farFieldGaussicity(const FeedField& feed) {
    const double lambda = feed.wavelength(), k = 2 * kPi / lambda;
    const double total = feed.totalPower();
    if (!(total > 0)) throw std::invalid_argument("the pattern holds no power");
    // The mean co-polar field over phi on the samples, and down to 1/e of
    // its value on the axis the width of the Gaussian to search about
    // (its pattern falls to 1/e at tan theta = lambda / (pi w0)).
    auto meanCo = [&](double theta) {
        Complex mean = 0.0;
        for (std::size_t j = 0; j < feed.phiRule().size(); ++j)
            mean += feed.phiRule()[j].second * feed.at(theta, j)[0];
        return mean;
    };
    const double axis = std::abs(meanCo(0));
    double width = feed.thetaMax();
    for (double t = 0; t <= feed.thetaMax(); t += feed.step() / 4)
        if (std::abs(meanCo(t)) < axis / std::exp(1.0)) {
            width = t;
            break;
        }
    const double guess = lambda / (kPi * std::tan(std::clamp(width, 1e-3, 1.2)));
    struct Sample {
        Complex co;  // 2 pi times the mean over phi of co, times the theta weight and sin theta
        double cosTheta, sinTheta;
    };
    std::vector<Sample> samples;
    for (const auto& [theta, w] : gridNodes(0, feed.thetaMax(), 0, feed.step()))
        samples.push_back({meanCo(theta) * w * std::sin(theta), std::cos(theta), std::sin(theta)});
    const std::vector<Node> sphere = gridNodes(0, kPi, 0, kPi / 720);
    // The power of the Gaussian's pattern, for the last waist asked.
    double normU = std::nan(""), norm = 0;
    // u = ln(w0 / lambda), z in wavelengths.
    auto coupling = [&](double u, double zw) {
        const double w0 = lambda * std::exp(u), z = zw * lambda;
        const double a = k * w0 / 2;
        if (u != normU) {
            norm = 0;
            for (const auto& [theta, w] : sphere) {
                const double g =
                    (1 + std::cos(theta)) / 2 * std::exp(-a * a * std::sin(theta) * std::sin(theta));
                norm += 2 * kPi * w * std::sin(theta) * g * g;
            }
            normU = u;
        }
        Complex sum = 0.0;
        for (const Sample& s : samples) {
            // Out to the first theta where the Gaussian is negligible (the
            // samples run from the axis outwards).
            if (s.cosTheta > 0 && a * s.sinTheta > kGaussianReach) break;
            const double g = (1 + s.cosTheta) / 2 * std::exp(-a * a * s.sinTheta * s.sinTheta);
            sum += s.co * g * std::polar(1.0, -k * z * s.cosTheta);
        }
        return std::norm(sum) / (total * norm);
    };
    // Waists from a quarter to four times the guess, positions within 20
    // wavelengths or twice the Rayleigh length of the guess either way.
    const double reach = std::max(20.0, 2 * kPi * guess * guess / (lambda * lambda));
    const double u0 = std::log(guess / lambda);
    const auto [u, zw, eta] =
        maximise2(coupling, u0 - std::log(4.0), u0 + std::log(4.0), -reach, reach, 41, 161);
    return {eta, lambda * std::exp(u), zw * lambda};
}

GaussianFit apertureGaussicity(const ApertureField& ap, double lambda) {
    const std::size_t n = ap.field.size();
    if (n < 2 || !(ap.radius > 0)) throw std::invalid_argument("an aperture field of fewer than two samples");
    const double a = ap.radius, h = a / static_cast<double>(n - 1), k = 2 * kPi / lambda;
    struct Sample {
        Complex e;  // times the weight and rho
        double rho;
    };
    std::vector<Sample> samples;
    double power = 0;
    for (const auto& [rho, w] : gridNodes(0, a, 0, h)) {
        const Complex e = cubicAt(ap.field, 0, h, rho);
        samples.push_back({e * w * rho, rho});
        power += 2 * kPi * w * rho * std::norm(e);
    }
    if (!(power > 0)) throw std::invalid_argument("the aperture field holds no power");
    // u = ln(w / a), c = curvature in units of 1 / (k a^2).
    auto coupling = [&](double u, double c) {
        const double w = a * std::exp(u), curvature = c / (k * a * a);
        Complex sum = 0.0;
        for (const Sample& s : samples)
            sum += s.e * std::exp(-s.rho * s.rho / (w * w)) *
                   std::polar(1.0, -k * s.rho * s.rho * curvature / 2);
        return std::norm(2 * kPi * sum) / (power * kPi * w * w / 2);
    };
    const auto [u, c, eta] = maximise2(coupling, std::log(0.1), std::log(3.0), -8 * kPi, 8 * kPi, 41, 65);
    const double w = a * std::exp(u), s = kPi * w * w * (c / (k * a * a)) / lambda;
    return {eta, w / std::sqrt(1 + s * s), kPi * w * w / lambda * s / (1 + s * s)};
}

}  // namespace horn::reflector
