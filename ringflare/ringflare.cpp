/*
 * Runs the question-and-answer design of a corrugated circular horn, from the waveguide answer to
 * the written files. ringflareRun gathers the answers into one CorrugatedHorn, askDepths fills the
 * table of slot depths beside it, and requireSlotRoom checks pitch against ridge before
 * corrugatedProfile turns horn and depths into outline rows. Order matters: the aperture sets the
 * bell lengths, these set the pitch, and the slot count is checked before anything is indexed or
 * divided by it. Outline, port and figures collect in the HornModel, which writeHornFiles receives
 * last.
 */
#include "ringflare.hpp"

#include <array>
#include <string>

#include "design_input.hpp"
#include "design_run.hpp"
#include "horn_files.hpp"
#include "horn_model.hpp"
#include "numform.hpp"
#include "prompted_input.hpp"
#include "ring_design.hpp"
#include "setup_input.hpp"
#include "tor_writer.hpp"
#include "units.hpp"

namespace horn {

namespace {

constexpr Question kBackwallQuestion{"backwall", " Enter backwall distance of waveguide port (~3 mm) ",
                                     "the backwall distance of the port", kLengthAnswer};
// An answer of 0 or less means no outer wall: corrugatedProfile then stops at the start of the
// last ridge and leaves out the aperture face.
constexpr Question kOuterWallQuestion{"wall", " Enter outer wall thickness (none) ",
                                      "the outer wall thickness", kLengthAnswer};
constexpr Question kOutputTypeQuestion{"output_type", " Enter output type: 1 GRASP, 2 CHAMP exterior ",
                                       "the output type"};
constexpr Question kCorrugationTypeQuestion{
    "corrugation_type", " Enter corrugation type: 1 vertical, 2 slant ", "the corrugation type"};
constexpr Question kCorrugationsQuestion{"corrugations", " Enter number of corrugations, wall thickness ",
                                         "the number of corrugations and their wall thickness"};
constexpr Question kDepthSourceQuestion{"depth_source",
                                        " Enter corrugation depth: 1 file list, 2 Initial linear taper ",
                                        "the corrugation depth source"};
constexpr Question kDepthFileQuestion{"depth_file", " Enter corrugation depth list file ",
                                      "the depth list file name"};
constexpr Question kDepthsQuestion{"depths", " Enter initial, final corrugation depths ",
                                   "the initial and final corrugation depths", kLengthAnswer};
constexpr Question kTaperQuestion{"taper", " Enter number of corrugations in taper ",
                                  "the number of corrugations in the taper"};
constexpr Question kFirstSlotQuestion{"first_slot", " Enter length along slant to first corrugation ",
                                      "the length along the slant to the first corrugation", kLengthAnswer};

// Holds the questions of both depth branches, so a single run asks just part of the list.
constexpr std::array kQuestions = {
    kWaveguideQuestion,
    kUnitQuestion,
    kFrequencyQuestion,
    kBackwallQuestion,
    kOuterWallQuestion,
    kDesignInputQuestion,
    kApertureQuestion,
    kFlareAngleQuestion,
    kGainQuestion,
    kSQuestion,
    kTorFileQuestion,
    kOutputTypeQuestion,
    kCorrugationTypeQuestion,
    kCorrugationsQuestion,
    kDepthSourceQuestion,
    kDepthFileQuestion,
    kDepthsQuestion,
    kTaperQuestion,
    kFirstSlotQuestion,
    kFrequencyRangeQuestion,
    kCircularModeQuestion,
    kCircularExpansionQuestion,
};

// The slot depths: read from a list file, one value per line, or the
// linear taper from the initial to the final depth.
void askDepths(PromptedInput& in, int NC, ring::DepthTable& D) {
    int source = 0;
    in.ask(kDepthSourceQuestion, source);
    if (source != 1 && source != 2)
        rejectAnswer("corrugation depth source", std::to_string(source),
                     "is not 1 (file list) or 2 (linear taper)");
    if (source == 1) {
        LineSource list = in.openInput(in.askName(kDepthFileQuestion), kListUnit);
        // The caller has already limited NC to the table's size, so I - 1 stays inside D. Values
        // after the NC-th are not read.
        for (int I = 1; I <= NC; ++I) {
            try {
                readFreeForm(list, {D[I - 1]}, [I, NC] {
                    return "the depth of slot " + std::to_string(I) + " of " + std::to_string(NC);
                });
            } catch (const EndOfInput& e) {
                throw RunError(std::string(e.what()) + ", slot depths: " + std::to_string(NC) + " needed, " +
                               std::to_string(I - 1) + " given");
            }
            // The negated comparison also refuses a value that is not a number, which a plain test
            // for 0 or less would let through.
            if (!(D[I - 1] > 0))
                rejectAnswer("slot depth",
                             plainReal(D[I - 1]) + " (line " + std::to_string(list.lineNumber()) + " of " +
                                 list.name() + ")",
                             "is not above 0");
        }
    } else {
        double initialDepth = 0, finalDepth = 0;
        int NT = 0;
        in.ask(kDepthsQuestion, initialDepth, finalDepth);
        if (!(initialDepth > 0))
            rejectAnswer("initial corrugation depth", plainReal(initialDepth), "is not above 0");
        if (!(finalDepth > 0))
            rejectAnswer("final corrugation depth", plainReal(finalDepth), "is not above 0");
        in.ask(kTaperQuestion, NT);
        // With 5 slots, depths 10 to 8 and NT = 2, the step is 1 and the table becomes 10, 9, 8,
        // 8, 8. An NT below 2 gives every slot after the first the final depth.
        ring::linearTaper(D, NC, initialDepth, finalDepth, NT);
    }
}

// The slots need room between the ridges: the pitch along the wall must be
// positive and larger than the ridge.
void requireSlotRoom(const ring::CorrugatedHorn& h, double TW, ring::ProfileRows rows) {
    // The choice of rows changes only the z offset, so pitch and ridge come out the same for both
    // output types.
    const ring::CorrugationLayout lay = ring::corrugationLayout(h, rows);
    // The pitch is (LB - S1) / NC with NC at least 1, so it fails here once S1 reaches the bell
    // length.
    if (!(lay.P > 0))
        rejectAnswer("length along slant to first corrugation", plainReal(h.S1),
                     "is not below the length along bell " + plainReal(h.LB));
    // Slot width is pitch less ridge: LB 100, S1 10 and 9 slots give a pitch of 10, so a ridge of
    // 9 leaves 1 and a ridge of 10 is refused.
    if (!(lay.ridge < lay.P)) {
        // Vertical slots compare TW / cos theta, not TW itself; at 60 degrees an entered 2 counts
        // as 4, so the report shows both values.
        const std::string alongWall =
            h.kind == ring::kVerticalSlots ? " (" + plainReal(lay.ridge) + " along the flared wall)" : "";
        rejectAnswer(
            "corrugation wall thickness", plainReal(TW) + alongWall,
            "is not below the slot pitch " + plainReal(lay.P) + " along the wall: no room for the slots");
    }
}

void ringflareRun(PromptedInput& in, HornModel& m) {
    in.beginInput();

    m.setKind(HornKind::Corrugated);
    m.files.cut = kCircularCutFile;
    m.files.parameters = kCircularParameterFile;

    ring::CorrugatedHorn h;
    in.writeLine(" Corrugated Horn GRASP BOR-MoM geometry");
    askInputWaveguide(in, h.a0, h.L0);
    m.unit = askLengthUnit(in);
    const double F = askDesignFrequency(in);
    m.frequency = F;
    const double lambda = wavelength(F, m.unit);
    in.ask(kBackwallQuestion, h.BW);
    in.ask(kOuterWallQuestion, h.TO);

    // The flag beside the cone is false when A / L exceeds 1, where the arcsine has no value and
    // theta is not a number. The radius is passed in wavelengths, so gainCone's inches do not
    // clash with the run's unit.
    const ConeAperture design = askConeAperture(in, [F](double G, double S) {
        const ring::GainCone cone = ring::gainCone(F, G, S);
        return std::optional<DesignedCone>({{cone.AW, cone.theta}, cone.sine <= 1});
    });
    h.thetaRad = sp(design.theta * kDegToRad);
    const double AU = ring::apertureRadius(design.ra, lambda);
    // Comes before the bell length (AU - a0) / sin theta: AU 50, a0 10 and 30 degrees give 80, but
    // an AU below a0 would make it negative.
    requireApertureOutsideWaveguide(design.ra, AU, h.a0);
    h.LB = ring::lengthAlongBell(AU, h.a0, h.thetaRad);

    HornFiles files;
    files.main.emplace(askTorFile(in, m));
    int outputType = 0;
    in.ask(kOutputTypeQuestion, outputType);
    if (outputType != 1 && outputType != 2)
        rejectAnswer("output type", std::to_string(outputType), "is not 1 (GRASP) or 2 (CHAMP exterior)");
    // Type 1 is the GRASP set-up, 2 the CHAMP exterior rows.
    m.output = outputType == 1 ? HornOutput::Tor : HornOutput::Champ;
    // Analysis rows put z = 0 in the aperture plane, exterior rows at the throat.
    const ring::ProfileRows rows =
        outputType == 1 ? ring::ProfileRows::Analysis : ring::ProfileRows::Exterior;
    h.LZ = ring::axialBellLength(AU, h.a0, h.thetaRad);

    in.ask(kCorrugationTypeQuestion, h.kind);
    if (h.kind != ring::kVerticalSlots && h.kind != ring::kSlantSlots)
        rejectAnswer("corrugation type", std::to_string(h.kind), "is not 1 (vertical) or 2 (slant)");
    double TW = 0;
    in.writeLine(" Length along bell = " + formF(h.LB, 9, 3));
    in.ask(kCorrugationsQuestion, h.NC, TW);
    // The upper limit is the size of DepthTable, which askDepths fills without a bounds check of
    // its own.
    if (h.NC < 1 || h.NC > ring::kMaxCorrugations)
        rejectAnswer("number of corrugations", std::to_string(h.NC),
                     "is not between 1 and " + std::to_string(ring::kMaxCorrugations));
    if (!(TW > 0)) rejectAnswer("corrugation wall thickness", plainReal(TW), "is not above 0");
    h.ridge = ring::ridgeAlongWall(h.kind, TW, h.thetaRad);

    ring::DepthTable D{};
    askDepths(in, h.NC, D);
    in.ask(kFirstSlotQuestion, h.S1);
    // Must precede corrugatedProfile, which would otherwise lay out slots of zero or negative
    // width.
    requireSlotRoom(h, TW, rows);

    m.outline = ring::corrugatedProfile(h, D, rows);
    // The callback rebuilds the profile from the same arguments, so the row numbers of the named
    // parts match m.outline.
    requireSimpleOutline(m.outline, [&] {
        std::vector<OutlinePart> parts;
        ring::corrugatedProfile(h, D, rows, &parts);
        return parts;
    });
    checkOutline(m.outline);
    // The analysis rows subtract L0 + LZ from each z, which moves the port plane from 0 to this
    // position.
    m.port = circularPort(h.a0, -sp(h.L0 + h.LZ));
    m.addFigure("aperture_radius_wavelengths", "Aperture radius", design.ra, "wavelengths");
    m.addFigure("aperture_radius", "Aperture radius", AU, m.unitSymbol());
    m.addFigure("flare_angle", "Flare angle", design.theta, "degrees");
    m.addFigure("length_along_bell", "Length along bell", h.LB, m.unitSymbol());
    m.addFigure("horn_length", "Port plane to aperture", sp(h.L0 + h.LZ), m.unitSymbol());
    // Only the GRASP output asks the set-up questions; for CHAMP the first-slot length is the last
    // answer read in this function.
    if (m.output == HornOutput::Tor) askCircularSetup(in, m);
    writeHornFiles(m, files);
}

}  // namespace

const DesignTool ringflareTool{kRingflare, ringflareRun, kQuestions,
                               "Designs a corrugated circular horn (vertical or slant slots) and writes its "
                               "GRASP BOR-MoM set-up (a TOR file) or its CHAMP exterior outline."};

}  // namespace horn
