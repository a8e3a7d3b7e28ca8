#include "cascade.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace horn::modes {

namespace {

// Sections whose radii differ by less than this (relative) are one guide.
constexpr double kSameRadius = 1e-12;

struct Plan {
    std::vector<GuideModes> guides;  // one per section
};

Plan plan(ModeTable& table, const std::vector<Section>& sections, double k, int modes) {
    if (sections.empty()) throw std::invalid_argument("no sections");
    if (modes < 1) throw std::invalid_argument("no modes");
    double widest = 0;
    for (const Section& s : sections) widest = std::max(widest, s.radius);
    const double kcMax = table.first(modes).back().x / widest * (1 + 1e-12);
    Plan p;
    for (const Section& s : sections) {
        std::vector<Mode> md = table.below(kcMax * s.radius);
        if (md.empty()) md = table.first(1);
        p.guides.push_back(guideModes(s.radius, std::move(md), k));
    }
    return p;
}

Gsm cascade(int m, const std::vector<Section>& sections, const Plan& p) {
    Gsm s = uniform(p.guides[0], sections[0].length);
    for (std::size_t i = 1; i < sections.size(); ++i) {
        if (std::abs(sections[i].radius - sections[i - 1].radius) >
            kSameRadius * std::max(sections[i].radius, sections[i - 1].radius))
            s = star(s, junction(m, p.guides[i - 1], p.guides[i]));
        propagate(s, p.guides[i], sections[i].length);
    }
    return s;
}

}  // namespace

Gsm cascadeGsm(ModeTable& table, const std::vector<Section>& sections, double k, int modes) {
    return cascade(table.order(), sections, plan(table, sections, k, modes));
}

Response solveCascade(ModeTable& table, const std::vector<Section>& sections, double k, int modes,
                      Excitation excitation) {
    const auto start = std::chrono::steady_clock::now();
    const Plan p = plan(table, sections, k, modes);
    Response r;
    r.port = p.guides.front();
    r.aperture = p.guides.back();
    r.portIndex = -1;
    for (int i = 0; i < r.port.size(); ++i)
        if (r.port.modes[i].te == excitation.te && r.port.modes[i].n == excitation.n) r.portIndex = i;
    if (r.portIndex < 0) throw std::invalid_argument("the exciting mode is not among the port's modes");
    const Gsm s = cascade(table.order(), sections, p);
    for (int i = 0; i < s.left(); ++i) r.reflected.push_back(s.s11(i, r.portIndex));
    for (int i = 0; i < s.right(); ++i) r.forward.push_back(s.s21(i, r.portIndex));
    for (std::size_t i = 1; i < sections.size(); ++i)
        if (sections[i].radius != sections[i - 1].radius) ++r.junctions;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

std::vector<Section> staircase(const std::vector<WallPoint>& wallIn, double maxLength, double overhang) {
    if (wallIn.size() < 2) throw std::invalid_argument("the inner wall has fewer than two points");
    if (!(maxLength > 0)) throw std::invalid_argument("the section length is not above 0");
    std::vector<WallPoint> wall = wallIn;
    double size = 0;
    for (const WallPoint& w : wall) size = std::max({size, std::abs(w.z), std::abs(w.rho)});
    const double near = 1e-9 * size;
    // Walls leaning back: a step at their middle.
    for (std::size_t i = 0; i + 1 < wall.size(); ++i) {
        const double dz = wall[i + 1].z - wall[i].z;
        if (dz < -near) {
            if (-dz > overhang)
                throw std::invalid_argument(
                    "a wall leans back by more than a section length (slant slots are not built)");
            wall[i].z = wall[i + 1].z = (wall[i].z + wall[i + 1].z) / 2;
        }
    }
    // What is still out of order (a point moved past its neighbour) is
    // held at its predecessor.
    for (std::size_t i = 1; i < wall.size(); ++i) wall[i].z = std::max(wall[i].z, wall[i - 1].z);
    std::vector<Section> out;
    auto add = [&](double radius, double length) {
        if (!(radius > near)) throw std::invalid_argument("the inner wall has a radius of 0");
        if (!out.empty() && std::abs(out.back().radius - radius) <= kSameRadius * radius)
            out.back().length += length;
        else
            out.push_back({radius, length});
    };
    for (std::size_t i = 0; i + 1 < wall.size(); ++i) {
        const WallPoint& a = wall[i];
        const WallPoint& b = wall[i + 1];
        const double dz = b.z - a.z;
        if (dz <= near) continue;  // a step
        if (std::abs(b.rho - a.rho) <= near) {
            add(a.rho, dz);
            continue;
        }
        const double pieces = std::ceil(dz / maxLength);
        if (pieces > 1e7) throw std::invalid_argument("a sloped wall would need more than 10^7 sections");
        const int n = static_cast<int>(pieces);
        for (int j = 0; j < n; ++j) add(a.rho + (b.rho - a.rho) * (j + 0.5) / n, dz / n);
    }
    if (out.empty()) throw std::invalid_argument("the inner wall has no length along the axis");
    return out;
}

}  // namespace horn::modes
