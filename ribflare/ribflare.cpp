#include "ribflare.hpp"

#include <array>
#include <cmath>
#include <string>

#include "design_input.hpp"
#include "design_run.hpp"
#include "horn_files.hpp"
#include "horn_model.hpp"
#include "numform.hpp"
#include "prompted_input.hpp"
#include "rib_design.hpp"
#include "setup_input.hpp"
#include "tor_writer.hpp"
#include "units.hpp"

namespace horn {

namespace {

constexpr Question kRidgeQuestion{"ridge", " Enter ridge thickness ", "the ridge thickness", kLengthAnswer};
constexpr Question kCorrugationDensityQuestion{"corrugations_per_wavelength",
                                               " Enter number of corrugations per wavelength ",
                                               "the number of corrugations per wavelength"};

constexpr std::array kQuestions = {
    kWaveguideQuestion,          kUnitQuestion,        kFrequencyQuestion,      kRidgeQuestion,
    kFlareAngleQuestion,         kDesignInputQuestion, kApertureQuestion,       kGainQuestion,
    kCorrugationDensityQuestion, kTorFileQuestion,     kFrequencyRangeQuestion, kCircularModeQuestion,
    kCircularExpansionQuestion,
};

// The flare angle must give a cone: below 90 degrees for either input, and
// above 0 for the aperture input (with the gain input an angle of 0 or less
// gives no aperture and the run stops).
void checkFlareBelow90(double theta) {
    if (!(theta < 90))
        rejectAnswer("horn bell flare angle", plainReal(theta) + " degrees", "is not below 90 degrees");
}

// An aperture read off the design curves outside their range is
// extrapolated: said on the error stream.
void warnOffCurves(PromptedInput& in, double theta, double G, const rib::CurveCover& c) {
    if (!c.gainInside)
        in.warn("a gain of " + plainReal(G) + " dB lies outside the design curves used (" +
                plainReal(c.gainFrom) + " to " + plainReal(c.gainTo) +
                " dB): the aperture radius is extrapolated");
    if (c.flareInside) return;
    if (c.keyFrom == c.keyTo)
        in.warn("only the " + plainReal(c.keyFrom) + "-degree design curve reaches " + plainReal(G) +
                " dB: the aperture radius is that curve's, whatever the flare angle of " + plainReal(theta) +
                " degrees");
    else
        in.warn("a flare angle of " + plainReal(theta) + " degrees lies outside the design curves used at " +
                plainReal(G) + " dB (" + plainReal(c.keyFrom) + " to " + plainReal(c.keyTo) +
                " degrees): the aperture radius is extrapolated");
}

// The design step: the aperture radius in wavelengths, typed or taken from
// the design curves for a gain.
double apertureStep(PromptedInput& in, double theta) {
    if (askDesignInput(in) == DesignInput::Aperture) {
        requireConeFlareAngle(theta);
        return askApertureRadius(in);
    }
    const double G = askDesignGain(in);
    const rib::ApertureCurves curves;
    const std::optional<rib::OutradResult> r = curves.OUTRAD(theta, G);
    if (!r)
        stopWithoutAperture(in, "no design curve has the flare angle of " + plainReal(theta) +
                                    " degrees, which is not above 0");
    if (r->showsTable) {
        in.writeLine("");
        in.writeLine(" Flare    Radius");
        for (const rib::OutradRow& row : r->rows)
            in.writeLine(formF(row.key, 5, 1) + formF(row.radius, 11, 5));
    }
    if (r->showsTable && r->rows.empty())
        stopWithoutAperture(in, "a gain of " + plainReal(G) +
                                    " dB is above every design curve (the highest reaches " +
                                    plainReal(curves.highestGain()) + " dB)");
    reportDesignedAperture(in, r->radius, G);
    warnOffCurves(in, theta, G, r->cover);
    warnBeyondUniformGain(in, G, r->radius);
    return r->radius;
}

// The number of corrugations from the aperture, the waveguide and c per
// wavelength: 1 to 100.
int corrugationCount(double Ra, double a, int c, double lambda) {
    if (c <= 0) rejectAnswer("number of corrugations per wavelength", std::to_string(c), "is not above 0");
    const double value = rib::corrugationCountValue(Ra, a, c, lambda);
    if (!(value >= 1 && value < rib::kMaxCorrugations + 1)) {
        const double N = std::isfinite(value) ? std::trunc(value) + 0.0 : value;
        rejectAnswer("number of corrugations", plainReal(N),
                     "is not between 1 and 100 (aperture radius " + plainReal(Ra) +
                         ", input waveguide radius " + plainReal(a) + ", " + std::to_string(c) +
                         " per wavelength)");
    }
    return static_cast<int>(value);
}

// Every slot needs a width (a ridge above 0 also keeps the two points of
// the back cone at different radii).
void checkRidgeThickness(const rib::AxialCorrugationDesign& d, double t) {
    if (!(t < d.dr))
        rejectAnswer("ridge thickness", plainReal(t),
                     "is not below the radial pitch " + plainReal(d.dr) + " of the corrugations");
}

void ribflareRun(PromptedInput& in, HornModel& m) {
    in.beginInput();

    m.setKind(HornKind::AxiallyCorrugated);
    m.files.cut = "axial_corr.cut";
    m.files.parameters = "axial_horn.par";

    double a = 0, Lw = 0;
    in.writeLine(" Axial Corrugated Horn GRASP BOR-MoM geometry");
    askInputWaveguide(in, a, Lw);
    m.unit = askLengthUnit(in);
    const double f = askDesignFrequency(in);
    m.frequency = f;
    const double lambda = wavelength(f, m.unit);
    double t = 0;
    in.ask(kRidgeQuestion, t);
    if (!(t > 0)) rejectAnswer("ridge thickness", plainReal(t), "is not above 0");
    const double theta = askFlareAngle(in);
    checkFlareBelow90(theta);

    const double ar = apertureStep(in, theta);
    const double Ra = sp(ar * lambda);
    if (!std::isfinite(Ra))
        rejectAnswer("aperture radius", plainReal(ar) + " wavelengths",
                     "gives an aperture too large for any number");

    int c = 0;
    in.ask(kCorrugationDensityQuestion, c);
    const int N = corrugationCount(Ra, a, c, lambda);
    const rib::AxialCorrugationDesign design = rib::corrugationLayout(Ra, a, Lw, lambda, theta, N);
    checkRidgeThickness(design, t);

    HornFiles files;
    files.main.emplace(askTorFile(in, m));
    m.outline = rib::axialProfile(design, a, Lw, t);
    requireSimpleOutline(m.outline, [&] {
        std::vector<OutlinePart> parts;
        rib::axialProfile(design, a, Lw, t, &parts);
        return parts;
    });
    checkOutline(m.outline);
    m.port = circularPort(a, -design.L);
    m.addFigure("aperture_radius_wavelengths", "Aperture radius", ar, "wavelengths");
    m.addFigure("aperture_radius", "Aperture radius", Ra, m.unitSymbol());
    m.addFigure("flare_angle", "Flare angle", theta, "degrees");
    m.addFigure("corrugations", "Number of corrugations", N, "");
    m.addFigure("horn_length", "Port plane to aperture", design.L, m.unitSymbol());
    askCircularSetup(in, m);
    writeHornFiles(m, files);
}

}  // namespace

const DesignTool ribflareTool{
    kRibflare, ribflareRun, kQuestions,
    "Designs an axially corrugated circular horn and writes its GRASP BOR-MoM set-up "
    "(a TOR file)."};

}  // namespace horn
