#include "ringflare.hpp"

#include <string>

#include "design_input.hpp"
#include "numform.hpp"
#include "prompted_input.hpp"
#include "ring_design.hpp"
#include "tor_writer.hpp"
#include "units.hpp"

namespace horn {

namespace {

// The profile object, which is also the scatterer of the analysis object.
constexpr const char* kProfileName = "corrug_cir_horn";

struct BellAperture {
    double AW = 0;     // aperture radius, wavelengths
    double theta = 0;  // flare angle, degrees
};

// The design step: aperture and flare angle typed, or computed from a gain
// and the quadratic phase factor S.
BellAperture designStep(PromptedInput& in, double F) {
    BellAperture d;
    if (askDesignInput(in) == DesignInput::Aperture) {
        d.AW = askApertureRadius(in);
        d.theta = askFlareAngle(in);
        requireConeFlareAngle(d.theta);
    } else {
        const double G = askDesignGain(in);
        const double S = askQuadraticFactor(in);
        const ring::GainCone cone = ring::gainCone(F, G, S);
        d.AW = cone.AW;
        d.theta = cone.theta;
        reportDesignedAperture(in, d.AW);
        if (!(cone.sine <= 1)) rejectNoCone(S);
    }
    return d;
}

// The slot depths: read from a list file, one value per line, or the
// linear taper from the initial to the final depth.
void askDepths(PromptedInput& in, int NC, ring::DepthTable& D) {
    int source = 0;
    in.writePrompt(" Enter corrugation depth: 1 file list, 2 Initial linear taper ");
    in.readValues(source);
    if (source == 1) {
        in.writePrompt(" Enter corrugation depth list file ");
        LineSource list = in.openInput(in.readName(), kListUnit);
        for (int I = 1; I <= NC; ++I) readFreeForm(list, {D[I - 1]});
    } else {
        double initialDepth = 0, finalDepth = 0;
        int NT = 0;
        in.writePrompt(" Enter initial, final corrugation depths ");
        in.readValues(initialDepth, finalDepth);
        in.writePrompt(" Enter number of corrugations in taper ");
        in.readValues(NT);
        ring::linearTaper(D, NC, initialDepth, finalDepth, NT);
    }
}

}  // namespace

void ringflareFlow(Io& io) {
    PromptedInput in(io);
    in.beginInput();

    ring::CorrugatedHorn h;
    in.writeLine(" Corrugated Horn GRASP BOR-MoM geometry");
    askInputWaveguide(in, h.a0, h.L0);
    const int unit = askLengthUnit(in);
    const double F = askDesignFrequency(in);
    const double lambda = wavelength(F, unit);
    in.writePrompt(" Enter backwall distance of waveguide port (~3 mm) ");
    in.readValues(h.BW);
    in.writePrompt(" Enter outer wall thickness (none) ");
    in.readValues(h.TO);

    const BellAperture design = designStep(in, F);
    h.thetaRad = sp(design.theta * kDegToRad);
    const double AU = ring::apertureRadius(design.AW, lambda);
    h.LB = ring::lengthAlongBell(AU, h.a0, h.thetaRad);

    TorWriter tor(in);
    tor.openTorFile();
    in.writePrompt(" Enter output type: 1 GRASP, 2 CHAMP exterior ");
    in.readValues(h.outputKind);
    h.LZ = ring::axialBellLength(AU, h.a0, h.thetaRad);

    in.writePrompt(" Enter corrugation type: 1 vertical, 2 slant ");
    in.readValues(h.kind);
    if (h.kind != ring::kVerticalSlots && h.kind != ring::kSlantSlots)
        rejectAnswer("corrugation type", std::to_string(h.kind), "is not 1 (vertical) or 2 (slant)");
    double TW = 0;
    in.writeLine(" Length along bell = " + formF(h.LB, 9, 3));
    in.writePrompt(" Enter number of corrugations, wall thickness ");
    in.readValues(h.NC, TW);
    if (h.NC < 1 || h.NC > ring::kMaxCorrugations)
        rejectAnswer("number of corrugations", std::to_string(h.NC),
                     "is not between 1 and " + std::to_string(ring::kMaxCorrugations));
    h.ridge = ring::ridgeAlongWall(h.kind, TW, h.thetaRad);

    ring::DepthTable D{};
    askDepths(in, h.NC, D);
    in.writePrompt(" Enter length along slant to first corrugation ");
    in.readValues(h.S1);

    const std::vector<ring::ProfileNode> rows = ring::corrugatedProfile(h, D);
    if (h.outputKind == ring::kGraspOutput) {
        tor.beginProfile(kProfileName);
        for (const ring::ProfileNode& n : rows) tor.writeProfileNode(n.z, n.rho);
        tor.endProfile(unitText(unit));
        tor.writeCoorSysHorn();
        tor.writeCircularTail(h.a0, unitText(unit), kCircularCutFile, kCircularParameterFile, kProfileName,
                              -sp(h.L0 + h.LZ));
    } else {
        // The CHAMP exterior file (and any other output kind): the rows and
        // nothing else.
        for (const ring::ProfileNode& n : rows) tor.writeProfileNode(n.z, n.rho);
    }
    tor.close();
}

}  // namespace horn
