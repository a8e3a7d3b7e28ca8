#include "ring_design.hpp"

#include <cmath>

#include "numform.hpp"
#include "units.hpp"

namespace horn::ring {

namespace {

// Loss polynomial coefficients c1 .. c6 (c1 the constant term).
const double kLossCoefficients[6] = {sp(1.60117),   sp(-0.0697403), sp(9.930943),
                                     sp(-4.675229), sp(8.909889),   sp(-5.402608)};
const double kTwoPi = sp(6.283185);

}  // namespace

// ---------------------------------------------------------------- design

double corrugatedGainLoss(double S) {
    // Horner's rule from the highest power down, single precision at each step.
    double p = kLossCoefficients[5];
    for (int k = 4; k >= 0; --k) p = sp(p * S + kLossCoefficients[k]);
    return p;
}

void HCCGN(double F, double G, double S, double& A, double& L) {
    const double lambda = wavelengthInches(F);
    const double p = corrugatedGainLoss(S);
    A = sp(std::pow(10.0, (p + G) / 20.0) * lambda / kTwoPi);
    L = sp(A * A / (2.0 * lambda * S));
}

GainCone gainCone(double F, double G, double S) {
    GainCone c;
    HCCGN(F, G, S, c.A, c.L);
    c.sine = c.A / c.L;
    c.theta = sp(std::asin(c.A / c.L) / kDegToRad);
    const double lambda = wavelengthInches(F);
    c.AW = sp(c.A / lambda);
    return c;
}

double apertureRadius(double AW, double lambda) { return sp(AW * lambda); }

double lengthAlongBell(double AU, double a0, double thetaRad) { return sp((AU - a0) / std::sin(thetaRad)); }

double axialBellLength(double AU, double a0, double thetaRad) { return sp((AU - a0) / std::tan(thetaRad)); }

// ---------------------------------------------------------------- matrices

void AXRTA(double ANG, int IAX, double* R) {
    const double c = sp(std::cos(ANG));
    double s = sp(std::sin(ANG));
    if (IAX == 2) s = -s;
    auto at = [R](int i, int j) -> double& { return R[(j - 1) * 3 + (i - 1)]; };
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) at(i, j) = i < j ? s : (i > j ? -s : c);
    for (int k = 1; k <= 3; ++k) {
        at(IAX, k) = 0;
        at(k, IAX) = 0;
    }
    at(IAX, IAX) = 1;
}

void MTMULT(const double* A, const double* B, double* C, int L, int M, int N) {
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < L; ++i) {
            double sum = 0;
            for (int k = 0; k < M; ++k) sum = sp(sum + A[k * L + i] * B[j * M + k]);
            C[j * L + i] = sum;
        }
}

// ---------------------------------------------------------------- corrugations

double ridgeAlongWall(int kind, double TW, double thetaRad) {
    return kind == kVerticalSlots ? sp(TW / std::cos(thetaRad)) : TW;
}

void linearTaper(DepthTable& D, int NC, double initialDepth, double finalDepth, int NT) {
    D[0] = initialDepth;
    D[NC - 1] = finalDepth;
    const double DD = sp((D[0] - D[NC - 1]) / NT);
    for (int I = 2; I <= NC - 1; ++I) D[I - 1] = I <= NT ? sp(D[0] - (I - 1) * DD) : D[NC - 1];
}

CorrugationLayout corrugationLayout(const CorrugatedHorn& h, ProfileRows rows) {
    CorrugationLayout l;
    l.ridge = h.ridge;
    l.P = sp((h.LB - h.S1) / h.NC);
    l.WR = sp((h.LB - h.S1 - h.NC * l.ridge) / h.NC);
    l.ZOFF = rows == ProfileRows::Analysis ? sp(h.L0 + h.LZ) : h.L0;
    return l;
}

namespace {

// Points given along the flared wall (u from the throat) and along its
// outward normal (v), turned into the horn's (z, rho) by the flare rotation.
class WallFrame {
public:
    WallFrame(double thetaRad, double L0, double a0) : L0_(L0), a0_(a0) { AXRTA(thetaRad, 3, R_); }

    ProfilePoint point(double u, double v) const {
        const double V[3] = {sp(u), sp(v), 0.0};
        double W[3];
        MTMULT(V, R_, W, 1, 3, 3);
        return {sp(L0_ + W[0]), sp(a0_ + W[1])};
    }

private:
    double R_[9];
    double L0_;
    double a0_;
};

}  // namespace

std::vector<ProfilePoint> corrugatedProfile(const CorrugatedHorn& h, const DepthTable& D, ProfileRows rowSet,
                                            std::vector<OutlinePart>* parts) {
    const CorrugationLayout lay = corrugationLayout(h, rowSet);
    const WallFrame wall(h.thetaRad, h.L0, h.a0);
    const bool grasp = rowSet == ProfileRows::Analysis;
    const bool vertical = h.kind == kVerticalSlots;

    std::vector<ProfilePoint> rows;
    // At most five rows before the corrugations, four for each and seven
    // after them.
    rows.reserve(4 * static_cast<std::size_t>(h.NC) + 12);
    auto emit = [&](double z, double rho) { rows.push_back({sp(z - lay.ZOFF), sp(rho)}); };
    auto emitNode = [&](const ProfilePoint& n) { emit(n.z, n.rho); };
    // The part whose segments start at the next row.
    auto part = [&](const std::string& name) {
        if (parts) parts->push_back({static_cast<int>(rows.size()) + 1, name});
    };
    const std::string outerWall = parts ? "outer wall thickness " + plainReal(h.TO) : std::string();

    if (grasp) {
        if (parts) part("the back wall (backwall distance " + plainReal(h.BW) + ")");
        emit(-h.BW, 0.0);  // centre of the backwall
        if (parts) part("the bore behind the port (backwall distance " + plainReal(h.BW) + ")");
        emit(-h.BW, h.a0);
        if (parts)
            part("the input waveguide (radius " + plainReal(h.a0) + ", length " + plainReal(h.L0) + ")");
        emit(0.0, h.a0);  // waveguide port plane
    }
    if (grasp) {
        if (h.S1 > 0)
            if (parts)
                part("the flared wall before slot 1 (length along slant to first corrugation " +
                     plainReal(h.S1) + ")");
        emit(h.L0, h.a0);  // throat
    }
    if (h.S1 > 0) {
        if (parts) part("slot 1 (depth " + plainReal(D[0]) + ")");
        emitNode(wall.point(h.S1, 0.0));  // start of the first corrugation
    }

    // Outer wall anchors, in unshifted z.
    double ZB1 = 0, RB1 = 0;
    const double aperture = sp(h.S1 + h.NC * lay.P);
    const ProfilePoint outer = wall.point(aperture, sp(D[h.NC - 1] + h.TO));
    const double ZBN = outer.z, RBN = outer.rho;

    for (int I = 1; I <= h.NC; ++I) {
        const double u0 = sp(h.S1 + (I - 1) * lay.P);
        const double depth = D[I - 1];
        if (h.S1 == 0 || I >= 2) {
            if (parts) part("slot " + std::to_string(I) + " (depth " + plainReal(depth) + ")");
            emitNode(wall.point(u0, 0.0));  // start of slot I's opening
        }
        ProfilePoint B, C;
        if (vertical) {
            // Flat bottom perpendicular to the axis, centred on the middle of the opening.
            const ProfilePoint M = wall.point(sp(u0 + lay.WR / 2), 0.0);
            B = {sp(M.z - lay.WR / 2), sp(M.rho + depth)};
            C = {sp(M.z + lay.WR / 2), sp(M.rho + depth)};
        } else {
            // A rectangle standing on the wall.
            B = wall.point(u0, depth);
            C = wall.point(sp(u0 + lay.WR), depth);
        }
        if (I == 1) {
            if (vertical) {
                ZB1 = B.z;
                RB1 = sp(B.rho + h.TO);
            } else {
                const ProfilePoint first = wall.point(h.S1, sp(D[0] + h.TO));
                ZB1 = first.z;
                RB1 = first.rho;
            }
        }
        emitNode(B);
        emitNode(C);
        if (parts) part("the ridge after slot " + std::to_string(I));
        emitNode(wall.point(sp(u0 + lay.WR), 0.0));  // end of the opening, start of ridge I
    }

    if (h.TO > 0) {
        const ProfilePoint F = wall.point(aperture, 0.0);  // aperture rim
        if (parts) part("the aperture face (" + outerWall + ")");
        emitNode(F);
        if (vertical) emit(F.z, RBN);
        if (parts) part("the outer wall (" + outerWall + ")");
        emit(ZBN, RBN);  // outer corner of the aperture face
        // The back face lies TO behind the first anchor, but never beyond
        // the throat less TO.
        const double ZH = ZB1 - h.TO > h.L0 ? sp(h.L0 - h.TO) : sp(ZB1 - h.TO);
        if (parts) part("the back face of the outer wall (" + outerWall + ")");
        emit(ZH, RB1);
        if (parts) part("the outside of the input waveguide (" + outerWall + ")");
        emit(ZH, sp(h.a0 + h.TO));  // outside of the input waveguide's wall
        if (rowSet != ProfileRows::ExteriorOpen) {
            if (parts) part("the outer wall's end at the port plane (" + outerWall + ")");
            emit(0.0, sp(h.a0 + h.TO));  // port plane
            emit(0.0, h.a0);
        }
    }
    return rows;
}

}  // namespace horn::ring
