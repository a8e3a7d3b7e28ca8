/*
 * Runs the dialogue for a Potter horn, from the frequency to the written TOR file. The frequency
 * and unit give the wavelength, with which designStep turns an aperture or gain answer into a
 * design; that design, the waveguide and the wall then give the outline. The HornModel m gathers
 * outline, port, figures and set-up answers until writeHornFiles takes them at the end. Inputs
 * outside the design table only draw a warning, while a horn that cannot be built is rejected.
 */
#include "stepflare.hpp"

#include <array>
#include <cmath>
#include <string>

#include "design_input.hpp"
#include "design_run.hpp"
#include "horn_files.hpp"
#include "horn_model.hpp"
#include "numform.hpp"
#include "potter_design.hpp"
#include "prompted_input.hpp"
#include "setup_input.hpp"
#include "simple_outline.hpp"
#include "tor_writer.hpp"
#include "units.hpp"

namespace horn {

namespace {

// Holds the questions of both design branches, although one run asks either for the aperture or
// for the gain.
constexpr std::array kQuestions = {
    kFrequencyQuestion,
    kUnitQuestion,
    kWaveguideQuestion,
    kWallQuestion,
    kDesignInputQuestion,
    kApertureQuestion,
    kGainQuestion,
    kTorFileQuestion,
    kFrequencyRangeQuestion,
    kCircularModeQuestion,
    kCircularExpansionQuestion,
};

// The design step: aperture radius typed, or interpolated from a gain.
potter::PotterHornDesign designStep(PromptedInput& in, double lambda) {
    potter::PotterHornDesign d;
    // Stays empty for a typed aperture; for a gain it tells the reader of a rejection where the
    // aperture radius came from.
    std::string source;
    const auto& table = potter::PotterDesignTable;
    // The table warning and the rejection have different limits: 0.7 wavelengths is below the
    // table's 0.8254 but above the step's 0.65, so it is warned about and kept, while 0.6 is
    // warned about and then rejected.
    if (askDesignInput(in) == DesignInput::Aperture) {
        d = potter::designFromAperture(lambda, askApertureRadius(in));
        if (!potter::apertureInTable(d.ar))
            in.warn("an aperture radius of " + plainReal(d.ar) +
                    " wavelengths lies outside the design table (" + plainReal(table.radius.front()) +
                    " to " + plainReal(table.radius.back()) +
                    " wavelengths): the flare length is extrapolated");
    } else {
        const double G = askDesignGain(in);
        d = potter::designFromGain(lambda, G);
        // Far beyond the table the extrapolated aperture overflows.
        if (!std::isfinite(d.ar) || !std::isfinite(d.Lf)) rejectGainWithoutFiniteAperture(G);
        in.writeLine(" raw,wavel:" + echoReal(d.ar) + echoReal(lambda));
        if (!potter::gainInTable(G))
            in.warn("a gain of " + plainReal(G) + " dB lies outside the design table (" +
                    plainReal(table.gain.front()) + " to " + plainReal(table.gain.back()) +
                    " dB): the aperture radius and flare length are extrapolated");
        warnBeyondUniformGain(in, G, d.ar);
        source = " (from gain " + plainReal(G) + " dB)";
    }
    // The flare opens from the step outer radius to the aperture; an
    // aperture at or inside the step leaves no cone to build.
    if (!potter::flareRunsOutward(d))
        rejectAnswer("aperture radius", plainReal(d.ar) + " wavelengths" + source,
                     "is not above the step outer radius of 0.65 wavelengths");
    // Needed for both branches: a typed aperture has had no finiteness check yet, and a finite
    // radius in wavelengths can still overflow once multiplied by lambda.
    if (!std::isfinite(d.Ra) || !std::isfinite(d.Lf) || !std::isfinite(d.Ls))
        rejectAnswer("aperture radius", plainReal(d.ar) + " wavelengths" + source, "gives no finite horn");
    return d;
}

void stepflareRun(PromptedInput& in, HornModel& m) {
    in.beginInput();

    m.setKind(HornKind::Potter);
    m.files.cut = kCircularCutFile;
    m.files.parameters = kCircularParameterFile;

    in.writeLine(" Potter Horn GRASP BOR-MoM geometry");
    const double f = askDesignFrequency(in);
    m.frequency = f;
    m.unit = askLengthUnit(in);
    const double lambda = wavelength(f, m.unit);
    // Depends on the wavelength alone, so it can be shown before the waveguide is asked for.
    const double Ri = potter::innerStepRadius(lambda);
    in.writeLine(" Inner Step radius: " + formF(Ri, 8, 3) + std::string(m.unitText()));
    double a = 0, Lw = 0;
    askInputWaveguide(in, a, Lw);
    const double t = askWallThickness(in);

    const potter::PotterHornDesign d = designStep(in, lambda);
    requireApertureOutsideWaveguide(d.ar, d.Ra, a);
    in.writeLine(" Step outer radius:   " + formF(d.Rs, 8, 3));
    in.writeLine(" Axial to Step:       " + formF(d.Ls, 8, 3));
    in.writeLine(" Aperture radius:     " + formF(d.Ra, 8, 3));
    in.writeLine(" Step to Aperture:    " + formF(d.Lf, 8, 3));

    HornFiles files;
    // Asked only after the design and the waveguide have passed their checks, so an answer
    // rejected there never gets as far as naming an output file.
    files.main.emplace(askTorFile(in, m));
    const potter::PotterOutline outline = potter::potterOutline(d, a, Lw, t);
    m.outline.assign(outline.nodes.begin(), outline.nodes.end());
    // The part names are passed as a callable, so their strings are built only if it is called.
    requireSimpleOutline(m.outline, [&] { return potter::potterOutlineParts(d, a, Lw, t); });
    checkOutline(m.outline);
    // Uses the same L that places the first outline node, which keeps the port on the waveguide's
    // open end at radius a.
    m.port = circularPort(a, -outline.L);
    const std::string u = m.unitSymbol();
    m.addFigure("inner_step_radius", "Inner step radius", Ri, u);
    m.addFigure("step_outer_radius", "Step outer radius", d.Rs, u);
    m.addFigure("axial_to_step", "Axial to step", d.Ls, u);
    // Shares its label with the next figure; the key and the unit tell the two apart.
    m.addFigure("aperture_radius_wavelengths", "Aperture radius", d.ar, "wavelengths");
    m.addFigure("aperture_radius", "Aperture radius", d.Ra, u);
    m.addFigure("step_to_aperture", "Step to aperture", d.Lf, u);
    m.addFigure("horn_length", "Port plane to aperture", outline.L, u);
    askCircularSetup(in, m);
    // Comes last because m must already hold the outline, port, figures and set-up answers.
    writeHornFiles(m, files);
}

}  // namespace

const DesignTool stepflareTool{kStepflare, stepflareRun, kQuestions,
                               "Designs a Potter (dual-mode) horn and writes its GRASP BOR-MoM set-up (a TOR "
                               "file)."};

}  // namespace horn
