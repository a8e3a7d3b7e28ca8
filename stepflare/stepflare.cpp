#include "stepflare.hpp"

#include <cmath>
#include <string>

#include "design_input.hpp"
#include "numform.hpp"
#include "potter_design.hpp"
#include "prompted_input.hpp"
#include "tor_writer.hpp"
#include "units.hpp"

namespace horn {

namespace {

constexpr const char* kProfileName = "potter_cir_horn";

// The design step: aperture radius typed, or interpolated from a gain.
potter::PotterHornDesign designStep(PromptedInput& in, double lambda) {
    potter::PotterHornDesign d;
    std::string source;
    if (askDesignInput(in) == DesignInput::Aperture) {
        d = potter::designFromAperture(lambda, askApertureRadius(in));
    } else {
        const double G = askDesignGain(in);
        d = potter::designFromGain(lambda, G);
        // Far beyond the table the extrapolated aperture overflows.
        if (!std::isfinite(d.ar) || !std::isfinite(d.Lf))
            rejectAnswer("design frequency gain", plainReal(G) + " dB", "gives no finite aperture radius");
        in.writeLine(" raw,wavel:" + echoReal(d.ar) + echoReal(lambda));
        source = " (from gain " + plainReal(G) + " dB)";
    }
    // The flare opens from the step outer radius to the aperture; an
    // aperture at or inside the step leaves no cone to build.
    if (!potter::flareRunsOutward(d))
        rejectAnswer("aperture radius", plainReal(d.ar) + " wavelengths" + source,
                     "is not above the step outer radius of 0.65 wavelengths");
    if (!std::isfinite(d.Ra) || !std::isfinite(d.Lf) || !std::isfinite(d.Ls))
        rejectAnswer("aperture radius", plainReal(d.ar) + " wavelengths" + source, "gives no finite horn");
    return d;
}

}  // namespace

void stepflareFlow(Io& io) {
    PromptedInput in(io);
    in.beginInput();

    in.writeLine(" Potter Horn GRASP BOR-MoM geometry");
    const double f = askDesignFrequency(in);
    const int unit = askLengthUnit(in);
    const double lambda = wavelength(f, unit);
    in.writeLine(" Inner Step radius: " + formF(potter::innerStepRadius(lambda), 8, 3) +
                 std::string(unitText(unit)));
    double a = 0, Lw = 0;
    askInputWaveguide(in, a, Lw);
    const double t = askWallThickness(in);

    const potter::PotterHornDesign d = designStep(in, lambda);
    in.writeLine(" Step outer radius:   " + formF(d.Rs, 8, 3));
    in.writeLine(" Axial to Step:       " + formF(d.Ls, 8, 3));
    in.writeLine(" Aperture radius:     " + formF(d.Ra, 8, 3));
    in.writeLine(" Step to Aperture:    " + formF(d.Lf, 8, 3));

    TorWriter tor(in);
    tor.openTorFile();
    const potter::PotterOutline outline = potter::potterOutline(d, a, Lw, t);
    tor.beginProfile(kProfileName);
    for (const potter::PotterNode& n : outline.nodes) tor.writeProfileNode(n.z, n.rho);
    tor.endProfile(unitText(unit));
    tor.writeCoorSysHorn();
    tor.writeCircularTail(a, unitText(unit), kCircularCutFile, kCircularParameterFile, kProfileName, -outline.L);
    tor.close();
}

}  // namespace horn
