#include "cascade.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace horn::modes {

namespace {

// Sections whose radii differ by less than this (relative) are one guide.
constexpr double kSameRadius = 1e-12;

// The modes of each section (relative convergence).
std::vector<std::vector<Mode>> sectionModes(ModeTable& table, const std::vector<Section>& sections,
                                            int modes) {
    if (sections.empty()) throw std::invalid_argument("no sections");
    if (modes < 1) throw std::invalid_argument("no modes");
    double widest = 0;
    for (const Section& s : sections) widest = std::max(widest, s.radius);
    const double kcMax = table.first(modes).back().x / widest * (1 + 1e-12);
    std::vector<std::vector<Mode>> out;
    for (const Section& s : sections) {
        std::vector<Mode> md = table.below(kcMax * s.radius);
        if (md.empty()) md = table.first(1);
        out.push_back(std::move(md));
    }
    return out;
}

bool isStep(const Section& a, const Section& b) {
    return std::abs(b.radius - a.radius) > kSameRadius * std::max(a.radius, b.radius);
}

Gsm cascade(int m, const std::vector<Section>& sections, const std::vector<GuideModes>& guides) {
    Gsm s = uniform(guides[0], sections[0].length);
    for (std::size_t i = 1; i < sections.size(); ++i) {
        if (isStep(sections[i - 1], sections[i])) s = star(s, junction(m, guides[i - 1], guides[i]));
        propagate(s, guides[i], sections[i].length);
    }
    return s;
}

// Complex entries the reflection sweep may keep for its forward sweep
// (16 bytes each, 128 MB a thread); a longer cascade is solved by star
// products.
constexpr double kMostStoredEntries = 1 << 23;

// g E on both sides: the reflection r seen at the right end of a length of
// guide g seen from its left end.
void propagateReflection(Matrix& r, const std::vector<cplx>& e) {
    for (int j = 0; j < r.cols; ++j) {
        cplx* column = &r(0, j);
        for (int i = 0; i < r.rows; ++i) column[i] = times(column[i], times(e[i], e[j]));
    }
}

std::vector<cplx> phases(const GuideModes& g, double length) {
    std::vector<cplx> e(g.size());
    for (int i = 0; i < g.size(); ++i) e[i] = std::exp(cplx(0, 1) * g.beta[i] * length);
    return e;
}

// A step with the reflection r of everything to its right: the reflection
// seen from its left and the matrix t taking the waves arriving from the
// left to those leaving it to the right.  With V = a+ + a-, I = a+ - a- the
// modal voltages and currents, the step matches M^T V_small = V_large and
// I_small = M I_large.  Step up (small left, large right, a- = r a+ on the
// right): t = 2 [(I + r) + M^T M (I - r)]^-1 M^T, reflection I - M (I - r) t.
// Step down (large left, small right): t = 2 [(I - r) + M M^T (I + r)]^-1 M,
// reflection M^T (I + r) t - I.  One LU factorisation of the right guide's
// size either way, and M (I - r) or M^T (I + r) formed once for both uses.
// `half` is t / 2 (the forward sweep doubles the wave); the matrices keep
// their storage from step to step.
struct StepWork {
    Matrix mm, mt, pw, a;
};

void stepWithReflection(const std::vector<double>& x, const GuideModes& left, const GuideModes& right,
                        const Matrix& r, Matrix& half, Matrix& out, StepWork& w) {
    const int n = right.size();
    const bool up = left.radius <= right.radius;
    if (up)
        scaledCoupling(x, left, right, w.mm);
    else
        scaledCoupling(x, right, left, w.mm);
    w.mm.transposeInto(w.mt);
    // Up: p = M, q = M^T, w = I - r, base I + r, sign -1; down: p = M^T,
    // q = M, w = I + r, base I - r, sign +1.  t = 2 (base + q p w)^-1 q,
    // reflection sign (p w t - I).
    const double sign = up ? -1 : 1;
    Matrix& p = up ? w.mm : w.mt;
    Matrix& q = up ? w.mt : w.mm;
    w.pw = p;
    multiply(p, r, w.pw, sign, 1.0);  // p w = p + sign p r
    w.a.reshape(n, n);
    for (std::size_t i = 0; i < r.v.size(); ++i) w.a.v[i] = -sign * r.v[i];
    for (int i = 0; i < n; ++i) w.a(i, i) += 1.0;
    multiply(q, w.pw, w.a, 1.0, 1.0);
    half = q;
    if (!solveInPlace(w.a, half)) throw std::runtime_error("a step's matching equations are singular");
    multiplySymmetric(w.pw, half, out, 2 * sign);  // reciprocal: the reflection is symmetric
    for (int i = 0; i < out.rows; ++i) out(i, i) -= sign;
}

// The sweep's matrices, kept on each thread from one frequency to the next
// (a band's frequencies reuse their storage; at most the 128 MB of the
// stored steps above, freed when the thread ends).
struct SweepWork {
    std::vector<Matrix> t;
    StepWork step;
    Matrix reflection, left;
};

SweepWork& sweepWork() {
    thread_local SweepWork work;
    return work;
}

}  // namespace

Cascade::Cascade(ModeTable& table, std::vector<Section> sections, int modes)
    : m_(table.order()),
      sections_(std::move(sections)),
      modes_(sectionModes(table, sections_, modes)),
      coupling_(sections_.size()) {
    for (std::size_t i = 1; i < sections_.size(); ++i) {
        if (!isStep(sections_[i - 1], sections_[i])) continue;
        ++junctions_;
        const bool up = sections_[i - 1].radius <= sections_[i].radius;
        const std::size_t s = up ? i - 1 : i, l = up ? i : i - 1;
        stored_ += static_cast<double>(modes_[s].size()) * modes_[l].size();
        coupling_[i] = couplingIntegrals(m_, sections_[s].radius, modes_[s], sections_[l].radius, modes_[l]);
    }
}

std::vector<GuideModes> Cascade::guides(double k) const {
    std::vector<GuideModes> g;
    for (std::size_t i = 0; i < sections_.size(); ++i)
        g.push_back(guideModes(sections_[i].radius, modes_[i], k));
    return g;
}

Gsm Cascade::gsm(double k) const { return cascade(m_, sections_, guides(k)); }

int excitingIndex(const GuideModes& port, Excitation excitation, int m, double k) {
    const std::string name =
        std::string(excitation.te ? "TE" : "TM") + std::to_string(m) + std::to_string(excitation.n);
    for (int i = 0; i < port.size(); ++i) {
        const Mode& md = port.modes[i];
        if (md.te != excitation.te || md.n != excitation.n) continue;
        if (!port.propagates[i]) {
            char line[160];
            std::snprintf(
                line, sizeof line,
                "the exciting mode %s is cut off in the port (radius %.6g: k a %.6g, its cut-off %.6g)",
                name.c_str(), port.radius, k * port.radius, md.x);
            throw std::invalid_argument(line);
        }
        return i;
    }
    throw std::invalid_argument("the exciting mode " + name + " is not among the port's modes");
}

Response Cascade::solve(double k, Excitation excitation) const {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<GuideModes> g = guides(k);
    Response r;
    r.port = g.front();
    r.aperture = g.back();
    r.portIndex = excitingIndex(r.port, excitation, m_, k);
    r.junctions = junctions_;
    const std::size_t count = sections_.size();
    if (stored_ > kMostStoredEntries) {
        const Gsm s = cascade(m_, sections_, g);
        for (int i = 0; i < s.left(); ++i) r.reflected.push_back(s.s11(i, r.portIndex));
        for (int i = 0; i < s.right(); ++i) r.forward.push_back(s.s21(i, r.portIndex));
    } else {
        // From the aperture (matched) back to the port: the reflection at
        // the left end of each section, keeping each step's t; then the
        // exciting mode forward through the t's and the sections' phases.
        SweepWork& w = sweepWork();
        if (w.t.size() < count) w.t.resize(count);
        std::vector<Matrix>& t = w.t;  // each step's t / 2
        std::vector<std::vector<cplx>> e(count);
        Matrix& reflection = w.reflection;
        reflection.reshape(r.aperture.size(), r.aperture.size());
        std::fill(reflection.v.begin(), reflection.v.end(), cplx(0));
        for (std::size_t i = count; i-- > 0;) {
            e[i] = phases(g[i], sections_[i].length);
            propagateReflection(reflection, e[i]);
            if (!coupling_[i].empty()) {
                stepWithReflection(coupling_[i], g[i - 1], g[i], reflection, t[i], w.left, w.step);
                std::swap(reflection, w.left);
            }
        }
        for (int i = 0; i < reflection.rows; ++i) r.reflected.push_back(reflection(i, r.portIndex));
        std::vector<cplx> wave(r.port.size());
        wave[r.portIndex] = 1;
        for (std::size_t i = 0; i < count; ++i) {
            if (!coupling_[i].empty()) {
                std::vector<cplx> next(t[i].rows);
                for (int j = 0; j < t[i].cols; ++j) {
                    const cplx twice = 2.0 * wave[j];
                    const cplx* column = &t[i](0, j);
                    for (int q = 0; q < t[i].rows; ++q) next[q] += times(column[q], twice);
                }
                wave = std::move(next);
            }
            for (std::size_t q = 0; q < wave.size(); ++q) wave[q] = times(wave[q], e[i][q]);
        }
        r.forward = std::move(wave);
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

Gsm overlapJunction(const std::vector<double>& xLeft, const GuideModes& left,
                    const std::vector<double>& xRight, const GuideModes& right, int common) {
    const int nl = left.size(), nr = right.size(), n = nl + nr;
    if (static_cast<std::size_t>(common) * nl != xLeft.size() ||
        static_cast<std::size_t>(common) * nr != xRight.size())
        throw std::logic_error("couplings of another count than the guides' modes");
    // N, each row scaled by a power of two to a largest part in [1, 2); a
    // function that couples into neither side (all its couplings 0 at the
    // mode counts taken) carries nothing and is left out.
    Matrix full(common, n);
    for (int k = 0; k < nl; ++k)
        for (int i = 0; i < common; ++i)
            full(i, k) = xLeft[i + static_cast<std::size_t>(k) * common] / left.rootZ[k];
    for (int k = 0; k < nr; ++k)
        for (int i = 0; i < common; ++i)
            full(i, nl + k) = xRight[i + static_cast<std::size_t>(k) * common] / right.rootZ[k];
    std::vector<std::pair<int, double>> rows;  // kept, and its scale
    for (int i = 0; i < common; ++i) {
        double largest = 0;
        for (int k = 0; k < n; ++k)
            largest = std::max({largest, std::abs(full(i, k).real()), std::abs(full(i, k).imag())});
        if (largest > 0) rows.push_back({i, std::ldexp(1.0, -std::ilogb(largest))});
    }
    Gsm g{Matrix(nl, nl), Matrix(nl, nr), Matrix(nr, nl), Matrix(nr, nr)};
    if (rows.empty()) {  // no opening: a short on either side
        for (int i = 0; i < nl; ++i) g.s11(i, i) = -1;
        for (int i = 0; i < nr; ++i) g.s22(i, i) = -1;
        return g;
    }
    Matrix nm(static_cast<int>(rows.size()), n);
    for (int k = 0; k < n; ++k)
        for (std::size_t r = 0; r < rows.size(); ++r)
            nm(static_cast<int>(r), k) = full(rows[r].first, k) * rows[r].second;
    const Matrix nt = nm.transposed();
    Matrix a = product(nm, nt);  // N N^T
    Matrix z = nm;
    if (!solveInPlace(a, z)) throw std::runtime_error("the matching equations of an overlap are singular");
    Matrix s = Matrix::identity(n);
    multiply(nt, z, s, 2.0, -1.0);  // 2 N^T (N N^T)^-1 N - I
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const cplx v = s(i, j);
            if (i < nl && j < nl)
                g.s11(i, j) = v;
            else if (i < nl)
                g.s12(i, j - nl) = v;
            else if (j < nl)
                g.s21(i - nl, j) = v;
            else
                g.s22(i - nl, j - nl) = v;
        }
    return g;
}

Gsm cascadeGsm(ModeTable& table, const std::vector<Section>& sections, double k, int modes) {
    return Cascade(table, sections, modes).gsm(k);
}

Response solveCascade(ModeTable& table, const std::vector<Section>& sections, double k, int modes,
                      Excitation excitation) {
    return Cascade(table, sections, modes).solve(k, excitation);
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
                    "a wall leans back by more than a section length (cut such a wall into cross-sections)");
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
