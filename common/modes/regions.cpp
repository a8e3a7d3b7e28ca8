/*
 * Turns the outline of a horn's inner wall into a chain of slices, each a disc plus the annular
 * grooves around it, and cascades their scattering matrices from port to aperture. crossSections
 * cuts the wall into slices of constant radii. The RegionCascade constructor passes them in order
 * to add, which lists the modes of each slice and its couplings to the slice before. None of that
 * depends on the wavenumber, so one cascade serves many frequencies: gsm and solve are const and
 * redo just the propagation constants, junction matrices and products for the k they are given.
 */
#include "regions.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>

namespace horn::modes {

namespace {

// Radii closer than this (relative to the widest) are one.
constexpr double kSameRadius = 1e-9;

double widest(const std::vector<CrossSection>& sections) {
    double w = 0;
    for (const CrossSection& s : sections)
        for (const Region& r : s.regions) w = std::max(w, r.outer);
    return w;
}

// Compares position by position, so both lists must run outwards from the axis, as crossSections
// builds them and overlap keeps them.
bool sameRegions(const std::vector<Region>& a, const std::vector<Region>& b, double tol) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i].inner - b[i].inner) > tol || std::abs(a[i].outer - b[i].outer) > tol) return false;
    return true;
}

// The overlap of two cross-sections' regions.
std::vector<Region> overlap(const std::vector<Region>& a, const std::vector<Region>& b, double tol) {
    // Pieces no wider than tol are dropped, so regions that merely touch do not overlap. Discs and
    // annuli 0-5, 6-8 against 0-7 give 0-5, 6-7.
    std::vector<Region> out;
    for (const Region& x : a)
        for (const Region& y : b) {
            const double lo = std::max(x.inner, y.inner), hi = std::min(x.outer, y.outer);
            if (hi - lo > tol) out.push_back({lo, hi});
        }
    return out;
}

// Exchanges the two ports. gsm needs it where the guide narrows, because the step is then computed
// from the later, smaller side.
Gsm reversed(Gsm g) {
    std::swap(g.s11, g.s22);
    std::swap(g.s12, g.s21);
    return g;
}

}  // namespace

// Tests one segment at a time: with by = 0.1, z running 0, 5, 4.8 leans back, while 0, 5, 4.95,
// 4.88 does not. Fewer than two points give false.
bool leansBack(const std::vector<WallPoint>& wall, double by) {
    for (std::size_t i = 0; i + 1 < wall.size(); ++i)
        if (wall[i].z - wall[i + 1].z > by) return true;
    return false;
}

// The wall must start on the port plane and end on the aperture plane, but may turn back between
// them. The limit most counts slices before equal neighbours are merged, so a long cylinder can
// exceed it although it would end as one slice.
std::vector<CrossSection> crossSections(const std::vector<WallPoint>& wall, double maxLength, int most) {
    if (wall.size() < 2) throw std::invalid_argument("the inner wall has fewer than two points");
    // The negated comparison refuses NaN as well; the tests below are written the same way where
    // they guard a length or a radius.
    if (!(maxLength > 0)) throw std::invalid_argument("the section length is not above 0");
    double size = 0;
    for (const WallPoint& w : wall) size = std::max({size, std::abs(w.z), std::abs(w.rho)});
    const double near = 1e-9 * size;
    const double z0 = wall.front().z, z1 = wall.back().z;
    if (!(z1 - z0 > near)) throw std::invalid_argument("the inner wall has no length along the axis");
    std::vector<double> breaks;
    for (const WallPoint& w : wall) {
        if (w.z < z0 - near) throw std::invalid_argument("the wall runs behind the port plane");
        if (w.z > z1 + near) throw std::invalid_argument("the wall runs beyond the aperture plane");
        if (!(w.rho > near)) throw std::invalid_argument("the inner wall has a radius of 0");
        // Points may overshoot the end planes by rounding; clamping keeps every interval between
        // the two.
        breaks.push_back(std::clamp(w.z, z0, z1));
    }
    std::sort(breaks.begin(), breaks.end());
    std::vector<CrossSection> out;
    std::vector<double> crossings;
    double total = 0;
    for (std::size_t b = 0; b + 1 < breaks.size(); ++b) {
        const double za = breaks[b], zb = breaks[b + 1], dz = zb - za;
        // A purely radial wall puts two breaks at one z. It gets no slice of its own and shows up
        // as the change of regions between its neighbours.
        if (dz <= near) continue;
        // The segments spanning this interval, and how far their radii move.
        std::vector<std::size_t> spanning;
        double move = 0;
        for (std::size_t i = 0; i + 1 < wall.size(); ++i) {
            const WallPoint &p = wall[i], &q = wall[i + 1];
            const double lo = std::min(p.z, q.z), hi = std::max(p.z, q.z);
            // The breaks include the z of every wall point, so a segment covers an interval
            // entirely or not at all, within near. Radial segments are left out, which keeps the
            // divisions by hi - lo and by q.z - p.z away from zero.
            if (hi - lo <= near || lo > za + near || hi < zb - near) continue;
            spanning.push_back(i);
            move = std::max(move, std::abs(q.rho - p.rho) * dz / (hi - lo));
        }
        // Steep walls are cut by their change of radius, not by their length: with dz = 2, a
        // radius moving by 5 and maxLength = 1, there are 5 slices of length 0.4. The count stays
        // a double until it has passed the limit, so the conversion to int cannot overflow.
        const double pieces = std::ceil(std::max(dz, move) / maxLength);
        total += pieces;
        if (total > most)
            throw std::invalid_argument("the inner wall would need more than " + std::to_string(most) +
                                        " slices at the section length");
        const int n = static_cast<int>(pieces);
        for (int j = 0; j < n; ++j) {
            const double z = za + dz * (j + 0.5) / n;
            crossings.clear();
            for (std::size_t i : spanning) {
                const WallPoint &p = wall[i], &q = wall[i + 1];
                crossings.push_back(p.rho + (q.rho - p.rho) * (z - p.z) / (q.z - p.z));
            }
            std::sort(crossings.begin(), crossings.end());
            // A path from one end plane to the other crosses a plane between them an odd number of
            // times. The innermost crossing bounds the disc and each further pair an annulus: 3,
            // 5, 6 give 0-3 and 5-6. Refusing even counts also refuses none at all, so
            // crossings[0] exists.
            if (crossings.size() % 2 == 0) throw std::invalid_argument("the inner wall crosses itself");
            CrossSection s;
            s.length = dz / n;
            s.regions.push_back({0, crossings[0]});
            for (std::size_t i = 1; i + 1 < crossings.size(); i += 2) {
                if (crossings[i + 1] - crossings[i] <= near) continue;  // an annulus of no width
                if (crossings[i] - s.regions.back().outer <= near)      // touching: one region
                    s.regions.back().outer = crossings[i + 1];
                else
                    s.regions.push_back({crossings[i], crossings[i + 1]});
            }
            // Straight stretches collapse into one longer slice, which spares the cascade
            // junctions that would change nothing.
            if (!out.empty() && sameRegions(out.back().regions, s.regions, kSameRadius * size))
                out.back().length += s.length;
            else
                out.push_back(std::move(s));
        }
    }
    if (out.empty()) throw std::invalid_argument("the inner wall has no length along the axis");
    // solve reads the port as a single disc, through regions[0] and the disc modes of the first
    // piece.
    if (out.front().regions.size() != 1)
        throw std::invalid_argument("the port plane cuts a groove of the wall");
    return out;
}

RegionCascade::RegionCascade(ModeTable& table, const std::vector<CrossSection>& sections, int modes)
    : m_(table.order()) {
    if (sections.empty()) throw std::invalid_argument("no sections");
    if (modes < 1) throw std::invalid_argument("no modes");
    const double w = widest(sections);
    // One limit on the radial wavenumber holds for all regions, so smaller ones carry fewer modes:
    // a largest zero of 20 at radius 10 gives 2, and a disc of radius 5 then takes zeros up to 10.
    // The tiny factor keeps rounding from losing the last mode of the widest disc.
    const double pMax = table.first(modes).back().x / w * (1 + 1e-12);
    Known known;
    for (const CrossSection& s : sections) add(table, s, pMax, known);
    // The aperture plane: a last slice of several regions meets the disc
    // of its outer radius.
    if (pieces_.back().section.regions.size() > 1)
        add(table, {{{0, pieces_.back().section.regions.back().outer}}, 0}, pMax, known);
}

// Appends one slice, or two pieces where neither neighbour contains the other. Couplings are
// stored with the smaller side's modes as rows, whichever way the step goes, and up records the
// direction.
void RegionCascade::add(ModeTable& table, const CrossSection& s, double pMax, Known& known) {
    const double tol = kSameRadius * std::max(1.0, s.regions.back().outer);
    auto make = [&](const CrossSection& c) {
        Piece p;
        p.section = c;
        for (std::size_t i = 0; i < c.regions.size(); ++i) {
            const Region& r = c.regions[i];
            const int index = static_cast<int>(i);
            if (r.disc()) {
                const std::vector<RegionMode> md = regionModes(table, r, index, pMax);
                p.modes.insert(p.modes.end(), md.begin(), md.end());
                continue;
            }
            // An annulus of radii met before has the same modes.
            auto at = known.find({r.inner, r.outer});
            if (at == known.end())
                at = known.emplace(std::pair{r.inner, r.outer}, regionModes(table, r, 0, pMax)).first;
            // The cached modes were made with region 0, so each copy gets the index its annulus
            // has in this slice.
            for (RegionMode md : at->second) {
                md.region = index;
                p.modes.push_back(md);
            }
        }
        // solve uses positions in disc to index matrices built from modes, so for the first and
        // last pieces the two lists must agree in order and count.
        if (c.regions.size() == 1) {
            p.disc = table.below(pMax * c.regions[0].outer);
            if (p.disc.empty()) p.disc = table.first(1);
        }
        return p;
    };
    // The couplings of the step from the smaller side to the larger one.
    auto couple = [&](const Piece& small, const Piece& large) {
        const std::size_t ns = small.modes.size(), nl = large.modes.size();
        // Column-major, ns rows by nl columns. Entries between a small region and a large one that
        // does not hold it stay 0.
        std::vector<double> x(ns * nl, 0.0);
        std::vector<int> within(small.section.regions.size(), -1);
        for (std::size_t i = 0; i < within.size(); ++i) {
            const Region& r = small.section.regions[i];
            for (std::size_t j = 0; j < large.section.regions.size(); ++j) {
                const Region& l = large.section.regions[j];
                if (l.inner <= r.inner + tol && r.outer <= l.outer + tol) within[i] = static_cast<int>(j);
            }
            if (within[i] < 0) throw std::logic_error("a region outside the larger side of its step");
        }
        // Region by region: the modes of a small region against those of
        // the large one holding it (the same modes where it is the same
        // region).
        for (std::size_t g = 0; g < within.size(); ++g) {
            const Region& r = small.section.regions[g];
            const Region& lr = large.section.regions[static_cast<std::size_t>(within[g])];
            std::vector<std::size_t> is, ks;
            std::vector<RegionMode> sm, lm;
            for (std::size_t i = 0; i < ns; ++i)
                if (small.modes[i].region == static_cast<int>(g)) {
                    is.push_back(i);
                    sm.push_back(small.modes[i]);
                }
            for (std::size_t k = 0; k < nl; ++k)
                if (large.modes[k].region == within[g]) {
                    ks.push_back(k);
                    lm.push_back(large.modes[k]);
                }
            const bool same = std::abs(r.inner - lr.inner) <= tol && std::abs(r.outer - lr.outer) <= tol;
            if (same) {
                // Across an unchanged region each mode couples to itself alone, so the block is an
                // identity matched by type and order, with no integrals.
                for (std::size_t a = 0; a < is.size(); ++a)
                    for (std::size_t b = 0; b < ks.size(); ++b)
                        if (sm[a].te == lm[b].te && sm[a].n == lm[b].n) x[is[a] + ks[b] * ns] = 1;
                continue;
            }
            const std::vector<double> block = regionCouplings(m_, sm, r, lm);
            for (std::size_t b = 0; b < ks.size(); ++b)
                for (std::size_t a = 0; a < is.size(); ++a) x[is[a] + ks[b] * ns] = block[a + b * is.size()];
        }
        return x;
    };
    Piece next = make(s);
    if (pieces_.empty()) {
        pieces_.push_back(std::move(next));
        return;
    }
    const Piece& prev = pieces_.back();
    const std::vector<Region> common = overlap(prev.section.regions, s.regions, tol);
    // From 0-5 to 0-7 the common part is the earlier slice and the step goes up; from 0-7 to 0-5
    // it is the new one and the step goes down.
    if (sameRegions(common, prev.section.regions, tol)) {
        next.x = couple(prev, next);
        next.up = true;
    } else if (sameRegions(common, s.regions, tol)) {
        next.x = couple(next, prev);
        next.up = false;
    } else {
        // For 0-5, 6-8 followed by 0-7, the common part 0-5, 6-7 is neither side. It becomes a
        // piece of no length with a coupling to each neighbour. prev refers into pieces_, so its
        // last use comes before the pushes.
        Piece middle = make({common, 0});
        middle.x = couple(middle, prev);
        middle.up = false;
        middle.overlap = true;
        next.x = couple(middle, next);
        next.up = true;
        pieces_.push_back(std::move(middle));
    }
    pieces_.push_back(std::move(next));
}

GuideModes RegionCascade::guide(const Piece& p, double k) const {
    // The propagation constants of the radial wavenumbers p: a guide of
    // unit radius whose zeros are the wavenumbers.
    std::vector<Mode> md;
    for (const RegionMode& r : p.modes) md.push_back({r.te, r.n, r.p, r.norm, 0});
    return guideModes(1.0, std::move(md), k);
}

Gsm RegionCascade::gsm(double k) const {
    GuideModes left = guide(pieces_[0], k);
    Gsm s = uniform(left, pieces_[0].section.length);
    // An overlap piece is consumed together with its successor: over takes it and advances i, so p
    // is the slice beyond and left is still the slice before. This relies on add pushing the two
    // as a pair.
    for (std::size_t i = 1; i < pieces_.size(); ++i) {
        // Over the common part of two slices: one junction of the two.
        const Piece* const over = pieces_[i].overlap ? &pieces_[i++] : nullptr;
        const Piece& p = pieces_[i];
        GuideModes right = guide(p, k);
        const Gsm step =
            over   ? overlapJunction(over->x, left, p.x, right, static_cast<int>(over->modes.size()))
            : p.up ? stepFromCoupling(scaledCoupling(p.x, left, right))
                   : reversed(stepFromCoupling(scaledCoupling(p.x, right, left)));
        s = star(s, step);
        // The junction is joined first, then the slice behind it. The closing aperture disc has
        // length 0 and adds no propagation.
        if (p.section.length > 0) propagate(s, right, p.section.length);
        left = std::move(right);
    }
    return s;
}

Response RegionCascade::solve(double k, Excitation excitation) const {
    const auto start = std::chrono::steady_clock::now();
    Response r;
    const Piece &first = pieces_.front(), &last = pieces_.back();
    // The guides inside gsm have unit radius. These are rebuilt with the true radius and zeros,
    // which ApertureRadiation needs to recover the radial wavenumbers.
    r.port = guideModes(first.section.regions[0].outer, first.disc, k);
    r.aperture = guideModes(last.section.regions[0].outer, last.disc, k);
    r.portIndex = excitingIndex(r.port, excitation, m_, k);
    const Gsm s = gsm(k);
    // With one port mode excited at unit amplitude, its column of s11 holds the reflected
    // amplitudes and its column of s21 those reaching the aperture, in the mode order of r.port
    // and r.aperture.
    for (int i = 0; i < s.left(); ++i) r.reflected.push_back(s.s11(i, r.portIndex));
    for (int i = 0; i < s.right(); ++i) r.forward.push_back(s.s21(i, r.portIndex));
    r.junctions = size() - 1;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

}  // namespace horn::modes
