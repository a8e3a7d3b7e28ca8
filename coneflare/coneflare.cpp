#include "coneflare.hpp"

#include <cmath>

#include "cone_design.hpp"
#include "design_input.hpp"
#include "numform.hpp"
#include "prompted_input.hpp"
#include "tor_writer.hpp"
#include "units.hpp"

namespace horn {

namespace {

struct ConeAperture {
    double ra = 0;     // aperture radius, wavelengths
    double theta = 0;  // flare angle, degrees
};

// The design step: aperture and flare angle typed, or computed from a gain
// and the quadratic phase factor S.
ConeAperture designStep(PromptedInput& in, double f) {
    ConeAperture d;
    if (askDesignInput(in) == DesignInput::Aperture) {
        d.ra = askApertureRadius(in);
        d.theta = askFlareAngle(in);
        requireConeFlareAngle(d.theta);
    } else {
        const double G = askDesignGain(in);
        const double S = askQuadraticFactor(in);
        double a = 0, L = 0;
        cone::HCRGN(f, G, S, a, L);
        d.theta = sp(std::asin(a / L) / kDegToRad);
        const double lambdaIn = wavelengthInches(f);
        d.ra = sp(a / lambdaIn);
        reportDesignedAperture(in, d.ra);
        if (2 * S / d.ra > 1) rejectNoCone(S);
    }
    return d;
}

}  // namespace

void coneflareFlow(Io& io) {
    PromptedInput in(io);
    in.beginInput();

    double r0 = 0, w0 = 0;
    in.writeLine(" Circular Smooth Horn GRASP BOR-MoM geometry");
    askInputWaveguide(in, r0, w0);
    const int unit = askLengthUnit(in);
    const double f = askDesignFrequency(in);
    const double lambda = wavelength(f, unit);
    const double t = askWallThickness(in);

    const ConeAperture design = designStep(in, f);
    const double Ra = sp(design.ra * lambda);

    TorWriter tor(in);
    tor.openTorFile();
    const cone::ConeOutline outline = cone::coneOutline(r0, w0, Ra, design.theta, t);
    tor.beginProfile("smooth_cir_horn");
    for (const cone::ConeNode& n : outline.nodes) tor.writeProfileNode(n.z, n.rho);
    tor.endProfile(unitText(unit));
    tor.writeCoorSysHorn();
    tor.writeCircularTail(r0, unitText(unit), kCircularCutFile, kCircularParameterFile, "smooth_cir_horn",
                          outline.portZ);
    tor.close();
}

}  // namespace horn
