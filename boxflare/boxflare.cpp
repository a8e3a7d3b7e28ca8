/*
 * Leads the user through the design of a pyramidal horn and writes its mesh and TOR files. The
 * answers fill a PyramidalHornDesign by one of two steps, bellStep from typed dimensions or
 * gainStep from a wanted gain; both leave the aperture, bell length, slant radii and directivity
 * that patternReport and the mesh then need. Results go two ways, as fixed-width console lines and
 * as figures in the HornModel. The model also gathers the port, mesh, frequencies and mode, and is
 * written out once the last question is answered.
 */
#include "boxflare.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "box_design.hpp"
#include "box_mesh.hpp"
#include "design_input.hpp"
#include "design_run.hpp"
#include "horn_files.hpp"
#include "horn_limits.hpp"
#include "horn_model.hpp"
#include "mesh_writer.hpp"
#include "numform.hpp"
#include "prompted_input.hpp"
#include "setup_input.hpp"
#include "units.hpp"

namespace horn {

namespace {

using box::PyramidalHornDesign;

constexpr Question kBoxWaveguideQuestion{"waveguide", " Enter input waveguide X-axis, Y-axis, length ",
                                         "the input waveguide X-axis, Y-axis and length", kLengthAnswer};
constexpr Question kBoxDesignInputQuestion{"design_input", " Enter input: 1 Bell dimensions, 2 Gain dB ",
                                           "the design input"};
constexpr Question kBoxApertureQuestion{"aperture", " Enter aperture X-axis height, Y-axis width ",
                                        "the aperture height and width", kLengthAnswer};
constexpr Question kBellLengthQuestion{"bell_length", " Enter horn bell length ", "the horn bell length",
                                       kLengthAnswer};
constexpr Question kBoxSQuestion{"S", " Enter S for E Plane, H Plane (0 Terminates) (0.26,0.4 opt) ",
                                 "the E-plane and H-plane S"};
constexpr Question kLengthFixerQuestion{"length_fixer", " Enter Type Length Fixer: 1 E Plane, 2 H Plane ",
                                        "the length fixer"};
constexpr Question kBackwallQuestion{"backwall", " Enter backwall distance of waveguide port (~3 mm) ",
                                     "the backwall distance of the port", kLengthAnswer};
constexpr Question kBoxWallQuestion{"wall", " Enter wall thickness (0 none) ", "the wall thickness",
                                    kLengthAnswer};
constexpr Question kMeshFileQuestion{"mesh_file", " Enter bell mesh file (*.msh) ", "the mesh file name"};
constexpr Question kRectangularModeQuestion{"mode", " Enter waveguide mode: (1 TE, 2 TM), X-axis, Y-axis ",
                                            "the waveguide mode"};
constexpr Question kRectangularExpansionQuestion{
    "expansion", " Enter Rectangular waveguiude modal expansion settings\n X-axis max, Y-axis max ",
    "the modal expansion settings"};

// Listed in the order boxflareRun asks them. A single run does not ask them all: the aperture and
// bell length belong to one input mode, the gain, S and length fixer to the other.
constexpr std::array kQuestions = {
    kBoxWaveguideQuestion,
    kUnitQuestion,
    kFrequencyQuestion,
    kBoxDesignInputQuestion,
    kBoxApertureQuestion,
    kBellLengthQuestion,
    kGainQuestion,
    kBoxSQuestion,
    kLengthFixerQuestion,
    kBackwallQuestion,
    kBoxWallQuestion,
    kTorFileQuestion,
    kMeshFileQuestion,
    kFrequencyRangeQuestion,
    kRectangularModeQuestion,
    kRectangularExpansionQuestion,
};

// The names the common objects refer to.
constexpr const char* kCutFile = "rect_horn.cut";
constexpr const char* kParameterFile = "rect_horn.par";

// A name as it can be shown in a report: in quotes, control characters
// as ^X.
std::string quoted(const std::string& name) {
    std::string shown(1, '"');
    for (char c : name) {
        // Through unsigned char, bytes from 0x80 up, as in UTF-8 names, do not turn negative and
        // pass for control characters. A tab, 0x09, becomes ^I, as 0x09 + 0x40 is the code of I;
        // 0x7f becomes ^?.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            shown += '^';
            shown += static_cast<char>(u == 0x7f ? '?' : u + 0x40);
        } else {
            shown += c;
        }
    }
    shown += '"';
    return shown;
}

// A quantity of the horn that must come out positive and finite, else no
// horn has these dimensions.
void requirePositive(std::string_view what, double value) {
    if (std::isnan(value)) throw RunError(std::string(what) + " is not a number: these answers give no horn");
    // Has to be tested on its own, because positive infinity would pass the test for a value above
    // 0 below.
    if (std::isinf(value))
        throw RunError(std::string(what) + " is too large for any number: these answers give no horn");
    if (!(value > 0))
        rejectAnswer(what, plainReal(value), "is not a positive finite number: these answers give no horn");
}

// For a design from a gain this is also the test that the aperture is larger than the waveguide.
// With the E-plane as fixer, B below b gives a negative rhoE and A below a a negative L; with the
// H-plane as fixer the roles are exchanged. A flare too wide for its slant radius gives the root
// of a negative number and shows up as NaN.
void requireDesign(const PyramidalHornDesign& d) {
    requirePositive("E-plane slant radius", d.rhoE);
    requirePositive("H-plane slant radius", d.rhoH);
    requirePositive("axial bell length", d.L);
    requirePositive("directivity", d.D);
}

// Phase errors beyond the last entries of the tables are extrapolated.
void warnBeyondTables(PromptedInput& in, std::string_view use, double sE, double sH) {
    const double lastE = box::lastTabledPhaseErrorE(), lastH = box::lastTabledPhaseErrorH();
    // The last entry itself still counts as inside the table: the warning needs a phase error
    // strictly above it.
    if (sE > lastE)
        in.warn("the " + std::string(use) + " reads the E-plane phase error S " + plainReal(sE) +
                " beyond its table (0 to " + plainReal(lastE) + "): extrapolated");
    if (sH > lastH)
        in.warn("the " + std::string(use) + " reads the H-plane phase error S " + plainReal(sH) +
                " beyond its table (0 to " + plainReal(lastH) + "): extrapolated");
}

// A length in the console's fixed field Fw.d: one too large for the field
// shows as asterisks there, as it always did, and is warned about with its
// value.
std::string shownLength(PromptedInput& in, std::string_view what, double value, const HornModel& m, int w,
                        int d) {
    // Besides returning the text this may issue a warning, so the moment of the call matters to
    // what the user sees. F8.3 holds up to 9999.999; 12345.678 needs nine characters and turns
    // into asterisks. The unit in the warning comes from the model, so m.unit must be set before.
    std::string field = formF(value, w, d);
    if (field.find('*') != std::string::npos)
        in.warn("the " + std::string(what) + " of " + plainReal(value) + " " + m.unitSymbol() +
                " is too long for its console field and shows as " + field);
    return field;
}

// Bell dimensions typed: aperture and length, the gain of that bell.
void bellStep(PromptedInput& in, double f, int unit, PyramidalHornDesign& d, HornModel& m) {
    // The X-axis value comes first and is the height B, the Y-axis value the width A, matching the
    // order b, a of the waveguide question.
    in.ask(kBoxApertureQuestion, d.B, d.A);
    // Equal sides are refused too, because bellAnalysis divides by B - b and A - a. Written as a
    // negated comparison, the test also refuses NaN.
    if (!(d.B > d.b))
        rejectAnswer("aperture X-axis height", plainReal(d.B),
                     "is not larger than the waveguide X-axis " + plainReal(d.b));
    if (!(d.A > d.a))
        rejectAnswer("aperture Y-axis width", plainReal(d.A),
                     "is not larger than the waveguide Y-axis " + plainReal(d.a));
    in.ask(kBellLengthQuestion, d.L);
    box::bellAnalysis(f, unit, d);
    // The typed bell length is tested here, after the analysis: bellAnalysis squares L, so -50
    // gives the same radii and directivity as 50, and the check of L is what turns it away.
    requireDesign(d);
    const double gain = box::bellGainDb(d.D);
    in.writeLine(" Gain (dB): " + formF(gain, 7, 2));
    const std::string radiusE = shownLength(in, "E-plane slant radius", d.rhoE, m, 9, 3);
    in.writeLine(" E-plane slant radius: " + radiusE);
    in.writeLine(" H-plane slant radius: " + shownLength(in, "H-plane slant radius", d.rhoH, m, 9, 3));
    // The figures take the unrounded values, so they keep a radius that the console shows as
    // asterisks.
    m.addFigure("gain", "Gain", gain, "dB");
    m.addFigure("e_plane_radius", "E-plane slant radius", d.rhoE, m.unitSymbol());
    m.addFigure("h_plane_radius", "H-plane slant radius", d.rhoH, m.unitSymbol());
}

// The design for a gain: phase errors, length fixer, the horn of SSHRN.
void gainStep(PromptedInput& in, double f, int unit, PyramidalHornDesign& d, HornModel& m) {
    const double gain = askDesignGain(in);
    double sE = 0, sH = 0;
    int fixer = 0;
    in.ask(kBoxSQuestion, sE, sH);
    // Two zeros are the documented way to end the session, hence RunStop and not a rejected
    // answer. A single zero goes on to the check against the length fixer.
    if (sE == 0 && sH == 0)
        throw RunStop(
            "E-plane S and H-plane S are both 0: the design needs a phase error in at least one plane");
    if (sE < 0) rejectAnswer("E-plane S", plainReal(sE), "is negative");
    if (sH < 0) rejectAnswer("H-plane S", plainReal(sH), "is negative");
    in.ask(kLengthFixerQuestion, fixer);
    // The fixer names the plane whose radius is adjusted, so the other plane sets the axial
    // length. Its S must not be 0, because SSHRN divides by it to get that plane's slant radius;
    // the fixer's own S may be 0.
    if (fixer == box::kFixerEPlane) {
        if (sH == 0)
            rejectAnswer("H-plane S", "0", "leaves no H-plane flare to fix the length (length fixer 1)");
    } else if (fixer == box::kFixerHPlane) {
        if (sE == 0)
            rejectAnswer("E-plane S", "0", "leaves no E-plane flare to fix the length (length fixer 2)");
    } else {
        rejectAnswer("length fixer", std::to_string(fixer), "is not 1 (E plane) or 2 (H plane)");
    }
    // From decibels to the power ratio SSHRN works in: 20 dB becomes 100.
    const double G0 = sp(std::pow(10.0, gain / 10));
    box::SSHRN(G0, f, sE, sH, fixer, unit, d);
    requireDesign(d);
    const double actualGain = box::designGainDb(d.D);
    // Judged by the typed S values, since SSHRN reads its tables at those. patternReport tests
    // again with the phase errors of the finished horn, which can differ, so one run may warn for
    // both uses.
    warnBeyondTables(in, "design", sE, sH);
    // Compares the gain asked for, not the one reached, with that of the finished aperture under
    // uniform illumination. It is a warning and the design goes on.
    const double uniform = uniformRectangularGainDb(d.A, d.B, wavelength(f, unit));
    if (gain > uniform)
        in.warn("a gain of " + plainReal(gain) + " dB is more than the aperture of " + plainReal(d.A) +
                " by " + plainReal(d.B) + " can give even uniformly lit (" + decibelText(uniform) + ")");
    in.writeLine("");
    in.writeLine(" Actual Gain = " + formF(actualGain, 7, 2));
    in.writeLine("");
    in.writeLine(" Horn Dimensions:" + std::string(unitText(unit)));
    // The fields in the order shown, so that their warnings come in that order too.
    const std::string width = shownLength(in, "aperture width", d.A, m, 8, 3);
    const std::string height = shownLength(in, "aperture height", d.B, m, 8, 3);
    in.writeLine(" Aperture Width = " + width + formX(3) + " Height = " + height);
    in.writeLine(" Axial  Length  = " + shownLength(in, "axial length", d.L, m, 8, 3));
    const std::string plateE = shownLength(in, "E-plane plate length", d.lE, m, 8, 3);
    const std::string plateH = shownLength(in, "H-plane plate length", d.lH, m, 8, 3);
    in.writeLine(" Plate  Length  = " + plateE + formX(3) + " Length = " + plateH);
    in.writeLine("");
    const std::string radiusH = shownLength(in, "H-plane slant radius", d.rhoH, m, 8, 3);
    const std::string radiusE = shownLength(in, "E-plane slant radius", d.rhoE, m, 8, 3);
    in.writeLine(" H Plane Radius = " + radiusH + formX(2) + " E Plane Radius = " + radiusE);
    const std::string u = m.unitSymbol();
    m.addFigure("gain", "Actual gain", actualGain, "dB");
    m.addFigure("aperture_width", "Aperture width", d.A, u);
    m.addFigure("aperture_height", "Aperture height", d.B, u);
    m.addFigure("axial_length", "Axial length", d.L, u);
    m.addFigure("e_plate_length", "E-plane plate length", d.lE, u);
    m.addFigure("h_plate_length", "H-plane plate length", d.lH, u);
    m.addFigure("h_plane_radius", "H-plane slant radius", d.rhoH, u);
    m.addFigure("e_plane_radius", "E-plane slant radius", d.rhoE, u);
}

// A beamwidth, or asterisks where the pattern point lies at or beyond 90
// degrees.
std::string beamwidth(const std::optional<double>& w) { return w ? formF(*w, 7, 1) : std::string(7, '*'); }

// Works from A, B and the two slant radii alone, so it serves both input modes. The phase errors
// are computed afresh from those dimensions, because a typed bell has none and a designed horn may
// have moved away from the S asked for.
void patternReport(PromptedInput& in, double f, int unit, const PyramidalHornDesign& d, HornModel& m) {
    const box::PhaseErrors s = box::phaseErrors(f, d.A, d.B, d.rhoE, d.rhoH, unit);
    warnBeyondTables(in, "pattern estimate", s.sE, s.sH);
    const box::Beamwidths bw = box::HRNBW(f, d.A, d.B, d.rhoH, d.rhoE, unit);
    const box::PhaseCentres pc = box::HRNPC(f, d.A, d.B, d.rhoE, d.rhoH, unit);
    in.writeLine("  3 dB beamwidths: E-plane: " + beamwidth(bw.e3) + " H-plane: " + beamwidth(bw.h3));
    in.writeLine(" 10 dB beamwidths: E-plane: " + beamwidth(bw.e10) + " H-plane: " + beamwidth(bw.h10));
    // Both texts are made before the line is put together: C++ does not fix the order in which the
    // operands of + are evaluated, and each call may warn.
    const std::string centreE = shownLength(in, "E-plane phase centre", pc.e, m, 9, 2);
    const std::string centreH = shownLength(in, "H-plane phase centre", pc.h, m, 9, 2);
    in.writeLine(" Phase centers: E-plane: " + centreE + " H-plane: " + centreH);
    // An empty beamwidth is handed on as empty, not as a number, while the console line shows
    // asterisks for it.
    m.addFigure("e_beamwidth_3db", "3 dB E-plane beamwidth", bw.e3, "degrees");
    m.addFigure("h_beamwidth_3db", "3 dB H-plane beamwidth", bw.h3, "degrees");
    m.addFigure("e_beamwidth_10db", "10 dB E-plane beamwidth", bw.e10, "degrees");
    m.addFigure("h_beamwidth_10db", "10 dB H-plane beamwidth", bw.h10, "degrees");
    m.addFigure("e_phase_centre", "E-plane phase centre", pc.e, m.unitSymbol());
    m.addFigure("h_phase_centre", "H-plane phase centre", pc.h, m.unitSymbol());
}

// The order of the questions is the order in which answers are consumed, so moving one changes the
// meaning of an existing input. Several steps also build on earlier ones: the unit must be known
// before lengths are reported, the horn before its pattern, and the TOR name before the mesh name.
void boxflareRun(PromptedInput& in, HornModel& m) {
    in.beginInput();

    m.setKind(HornKind::Pyramidal);
    m.files.cut = kCutFile;
    m.files.parameters = kParameterFile;

    PyramidalHornDesign d;
    in.writeLine(" Rectangular Horn GRASP BOR-MoM geometry");
    // Typed before the unit is asked; the three numbers are not converted but taken in whichever
    // unit is chosen next.
    in.ask(kBoxWaveguideQuestion, d.b, d.a, d.wgLength);
    if (!(d.b > 0)) rejectAnswer("waveguide X-axis", plainReal(d.b), "is not above 0");
    if (!(d.a > 0)) rejectAnswer("waveguide Y-axis", plainReal(d.a), "is not above 0");
    requireWaveguideLength(d.wgLength);
    m.unit = askLengthUnit(in);
    const double f = askDesignFrequency(in);
    m.frequency = f;

    int mode = 0;
    in.ask(kBoxDesignInputQuestion, mode);
    if (mode == box::kBellDimensions)
        bellStep(in, f, m.unit, d, m);
    else if (mode == box::kGain)
        gainStep(in, f, m.unit, d, m);
    else
        rejectAnswer("input mode", std::to_string(mode), "is not 1 (bell dimensions) or 2 (gain)");
    patternReport(in, f, m.unit, d, m);

    double backwall = 0, t = 0;
    in.ask(kBackwallQuestion, backwall);
    in.ask(kBoxWallQuestion, t);
    requireWallThickness(t);

    HornFiles files;
    // Comes before the mesh question because the test below compares the mesh name with
    // m.files.tor. Normalizing both makes ./horn.tor and horn.tor count as the same name.
    files.main.emplace(askTorFile(in, m));
    const std::string meshName = in.fileName(in.askName(kMeshFileQuestion), kMeshUnit);
    // The TOR file would replace the mesh it refers to.
    if (std::filesystem::path(meshName).lexically_normal() ==
        std::filesystem::path(m.files.tor).lexically_normal())
        rejectAnswer("bell mesh file", meshName, "is the TOR output file of this run");
    // The TOR file names the mesh as a bare word on one line: a blank, a
    // control character or a character of the object syntax would change
    // what it says.
    const bool control = std::any_of(meshName.begin(), meshName.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    // Needs a non-empty name for front(). The name is reported through quoted, so that a leading
    // blank or a control character can be seen in the message. A blank further in is caught by the
    // next test, which has its own explanation.
    if (meshName.front() == ' ' || control || meshName.find_first_of(",():\"") != std::string::npos)
        rejectAnswer(
            "bell mesh file", quoted(meshName),
            "cannot be named in the TOR file (a leading blank, a control character or one of , ( ) : \")");
    if (meshName.find(' ') != std::string::npos)
        rejectAnswer("bell mesh file", quoted(meshName),
                     "cannot be named in the TOR file (a blank in it would end the name there)");
    // Opened after the name tests, so a refused name never reaches openOutput.
    files.mesh.emplace(in.openOutput(meshName, kMeshUnit));
    m.files.mesh = files.mesh->name();
    // The values are positional and all doubles, in the order of HornMeshSize: aperture,
    // waveguide, bell length, waveguide length, back wall, wall thickness. In each pair the X
    // dimension comes first; an exchange would compile and turn the horn's cross-section.
    m.mesh = box::hornMesh({d.B, d.A, d.b, d.a, d.L, d.wgLength, backwall, t});
    checkMesh(m.mesh);
    m.port.kind = WaveguidePort::Kind::Rectangular;
    m.port.xSide = d.b;
    m.port.ySide = d.a;
    // hornMesh places nodes 9 to 12 with this same function, so the port and the mesh agree
    // exactly on the plane. A bell of 100 with a waveguide of 30 puts it at z = -130.
    m.port.z = box::portPlaneZ(d.L, d.wgLength);

    askFrequencyRange(in, m.frequencies);
    askMode(in, kRectangularModeQuestion, m);
    askExpansion(in, kRectangularExpansionQuestion, m);
    // Stands last because the model is complete only now: the frequency range, the mode and the
    // expansion settings were filled in just above.
    writeHornFiles(m, files);
}

}  // namespace

// The entry through which this design is offered: it ties the run function to the list of
// questions it may ask.
const DesignTool boxflareTool{
    kBoxflare, boxflareRun, kQuestions,
    "Designs a pyramidal horn fed by a rectangular waveguide and writes its surface "
    "mesh and its GRASP MoM set-up (a TOR file)."};

}  // namespace horn
