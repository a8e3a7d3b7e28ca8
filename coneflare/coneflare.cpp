/*
 * Runs the question dialogue of a smooth conical horn and turns the answers into a GRASP set-up.
 * The run fills one HornModel step by step: unit and frequency come first because the wavelength
 * in that unit scales the aperture, then follow the outline, the port and the reported figures,
 * and the file is written last. The question table and the run meet in the DesignTool at the end.
 */
#include "coneflare.hpp"

#include <array>

#include "cone_design.hpp"
#include "design_input.hpp"
#include "design_run.hpp"
#include "horn_files.hpp"
#include "horn_model.hpp"
#include "numform.hpp"
#include "prompted_input.hpp"
#include "setup_input.hpp"
#include "simple_outline.hpp"
#include "tor_writer.hpp"
#include "units.hpp"

namespace horn {

namespace {

// In the order the run asks them. The design input decides whether aperture and flare angle or
// gain and S follow.
constexpr std::array kQuestions = {
    kWaveguideQuestion,
    kUnitQuestion,
    kFrequencyQuestion,
    kWallQuestion,
    kDesignInputQuestion,
    kApertureQuestion,
    kFlareAngleQuestion,
    kGainQuestion,
    kSQuestion,
    kTorFileQuestion,
    kFrequencyRangeQuestion,
    kCircularModeQuestion,
    kCircularExpansionQuestion,
};

void coneflareRun(PromptedInput& in, HornModel& m) {
    in.beginInput();

    m.setKind(HornKind::SmoothConical);
    m.files.cut = kCircularCutFile;
    m.files.parameters = kCircularParameterFile;

    double r0 = 0, w0 = 0;
    in.writeLine(" Circular Smooth Horn GRASP BOR-MoM geometry");
    askInputWaveguide(in, r0, w0);
    m.unit = askLengthUnit(in);
    const double f = askDesignFrequency(in);
    m.frequency = f;
    const double lambda = wavelength(f, m.unit);
    const double t = askWallThickness(in);

    // The first callback may return no cone; the second then words the reason.
    const ConeAperture design = askConeAperture(
        in, [f](double G, double S) { return cone::gainCone(f, G, S); },
        [] { return "S above " + plainReal(cone::kLargestS) + ", beyond the gain-loss table"; });
    // From wavelengths to the answered unit: 3.3 wavelengths at 10 GHz in mm, 29.97925 each, give
    // about 98.93.
    const double Ra = sp(design.ra * lambda);
    requireApertureOutsideWaveguide(design.ra, Ra, r0);

    HornFiles files;
    files.main.emplace(askTorFile(in, m));
    const cone::ConeOutline outline = cone::coneOutline(r0, w0, Ra, design.theta, t);
    m.outline.assign(outline.nodes.begin(), outline.nodes.end());
    requireSimpleOutline(m.outline, [&] { return cone::coneOutlineParts(r0, w0, Ra, design.theta, t); });
    checkOutline(m.outline);
    m.port = circularPort(r0, outline.portZ);
    m.addFigure("aperture_radius_wavelengths", "Aperture radius", design.ra, "wavelengths");
    m.addFigure("aperture_radius", "Aperture radius", Ra, m.unitSymbol());
    m.addFigure("flare_angle", "Flare angle", design.theta, "degrees");
    // The aperture lies at z = 0 and the port behind it, so the sign is turned to report a
    // positive length.
    m.addFigure("horn_length", "Port plane to aperture", -outline.portZ, m.unitSymbol());
    askCircularSetup(in, m);
    writeHornFiles(m, files);
}

}  // namespace

const DesignTool coneflareTool{
    kConeflare, coneflareRun, kQuestions,
    "Designs a smooth conical horn and writes its GRASP BOR-MoM set-up (a TOR file)."};

}  // namespace horn
