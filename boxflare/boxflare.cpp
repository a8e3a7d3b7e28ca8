#include "boxflare.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "box_design.hpp"
#include "box_mesh.hpp"
#include "design_input.hpp"
#include "numform.hpp"
#include "prompted_input.hpp"
#include "rect_port.hpp"
#include "tor_writer.hpp"
#include "units.hpp"

namespace horn {

namespace {

using box::PyramidalHornDesign;

// A name as it can be shown in a report: in quotes, control characters
// as ^X.
std::string quoted(const std::string& name) {
    std::string shown(1, '"');
    for (char c : name) {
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
    if (std::isnan(value))
        throw RunError(std::string(what) + " is not a number: these answers give no horn");
    if (!(value > 0) || !std::isfinite(value))
        rejectAnswer(what, plainReal(value), "is not a positive finite number: these answers give no horn");
}

void requireDesign(const PyramidalHornDesign& d) {
    requirePositive("E-plane slant radius", d.rhoE);
    requirePositive("H-plane slant radius", d.rhoH);
    requirePositive("axial bell length", d.L);
    requirePositive("directivity", d.D);
}

// Bell dimensions typed: aperture and length, the gain of that bell.
void bellStep(PromptedInput& in, double f, int unit, PyramidalHornDesign& d) {
    in.writePrompt(" Enter aperture X-axis height, Y-axis width ");
    in.readValues(d.B, d.A);
    if (!(d.B > d.b))
        rejectAnswer("aperture X-axis height", plainReal(d.B),
                     "is not larger than the waveguide X-axis " + plainReal(d.b));
    if (!(d.A > d.a))
        rejectAnswer("aperture Y-axis width", plainReal(d.A),
                     "is not larger than the waveguide Y-axis " + plainReal(d.a));
    in.writePrompt(" Enter horn bell length ");
    in.readValues(d.L);
    box::bellAnalysis(f, unit, d);
    requireDesign(d);
    in.writeLine(" Gain (dB): " + formF(box::bellGainDb(d.D), 7, 2));
    in.writeLine(" E-plane slant radius: " + formF(d.rhoE, 9, 3));
    in.writeLine(" H-plane slant radius: " + formF(d.rhoH, 9, 3));
}

// The design for a gain: phase errors, length fixer, the horn of SSHRN.
void gainStep(PromptedInput& in, double f, int unit, PyramidalHornDesign& d) {
    const double gain = askDesignGain(in);
    double sE = 0, sH = 0;
    int fixer = 0;
    in.writePrompt(" Enter S for E Plane, H Plane (0 Terminates) (0.26,0.4 opt) ");
    in.readValues(sE, sH);
    if (sE == 0 && sH == 0) throw RunStop();
    if (sE < 0) rejectAnswer("E-plane S", plainReal(sE), "is negative");
    if (sH < 0) rejectAnswer("H-plane S", plainReal(sH), "is negative");
    in.writePrompt(" Enter Type Length Fixer: 1 E Plane, 2 H Plane ");
    in.readValues(fixer);
    if (fixer == box::kFixerEPlane) {
        if (sH == 0) rejectAnswer("H-plane S", "0", "leaves no H-plane flare to fix the length (length fixer 1)");
    } else if (fixer == box::kFixerHPlane) {
        if (sE == 0) rejectAnswer("E-plane S", "0", "leaves no E-plane flare to fix the length (length fixer 2)");
    } else {
        rejectAnswer("length fixer", std::to_string(fixer), "is not 1 (E plane) or 2 (H plane)");
    }
    const double G0 = sp(std::pow(10.0, gain / 10));
    box::SSHRN(G0, f, sE, sH, fixer, unit, d);
    requireDesign(d);
    in.writeLine("");
    in.writeLine(" Actual Gain = " + formF(box::designGainDb(d.D), 7, 2));
    in.writeLine("");
    in.writeLine(" Horn Dimensions:" + std::string(unitText(unit)));
    in.writeLine(" Aperture Width = " + formF(d.A, 8, 3) + formX(3) + " Height = " + formF(d.B, 8, 3));
    in.writeLine(" Axial  Length  = " + formF(d.L, 8, 3));
    in.writeLine(" Plate  Length  = " + formF(d.lE, 8, 3) + formX(3) + " Length = " + formF(d.lH, 8, 3));
    in.writeLine("");
    in.writeLine(" H Plane Radius = " + formF(d.rhoH, 8, 3) + formX(2) + " E Plane Radius = " +
                 formF(d.rhoE, 8, 3));
}

// A beamwidth, or asterisks where the pattern point lies at or beyond 90
// degrees.
std::string beamwidth(const std::optional<double>& w) { return w ? formF(*w, 7, 1) : std::string(7, '*'); }

void patternReport(PromptedInput& in, double f, int unit, const PyramidalHornDesign& d) {
    const box::Beamwidths bw = box::HRNBW(f, d.A, d.B, d.rhoH, d.rhoE, unit);
    const box::PhaseCentres pc = box::HRNPC(f, d.A, d.B, d.rhoE, d.rhoH, unit);
    in.writeLine("  3 dB beamwidths: E-plane: " + beamwidth(bw.e3) + " H-plane: " + beamwidth(bw.h3));
    in.writeLine(" 10 dB beamwidths: E-plane: " + beamwidth(bw.e10) + " H-plane: " + beamwidth(bw.h10));
    in.writeLine(" Phase centers: E-plane: " + formF(pc.e, 9, 2) + " H-plane: " + formF(pc.h, 9, 2));
}

}  // namespace

void boxflareFlow(Io& io) {
    PromptedInput in(io);
    in.beginInput();

    PyramidalHornDesign d;
    in.writeLine(" Rectangular Horn GRASP BOR-MoM geometry");
    in.writePrompt(" Enter input waveguide X-axis, Y-axis, length ");
    in.readValues(d.b, d.a, d.wgLength);
    if (!(d.b > 0)) rejectAnswer("waveguide X-axis", plainReal(d.b), "is not above 0");
    if (!(d.a > 0)) rejectAnswer("waveguide Y-axis", plainReal(d.a), "is not above 0");
    const int unit = askLengthUnit(in);
    const double f = askDesignFrequency(in);

    int mode = 0;
    in.writePrompt(" Enter input: 1 Bell dimensions, 2 Gain dB ");
    in.readValues(mode);
    if (mode == box::kBellDimensions)
        bellStep(in, f, unit, d);
    else if (mode == box::kGain)
        gainStep(in, f, unit, d);
    else
        rejectAnswer("input mode", std::to_string(mode), "is not 1 (bell dimensions) or 2 (gain)");
    patternReport(in, f, unit, d);

    double backwall = 0, t = 0;
    in.writePrompt(" Enter backwall distance of waveguide port (~3 mm) ");
    in.readValues(backwall);
    in.writePrompt(" Enter wall thickness (0 none) ");
    in.readValues(t);

    TorWriter tor(in);
    tor.openTorFile();
    in.writePrompt(" Enter bell mesh file (*.msh) ");
    const std::string meshName = in.fileName(in.readName(), kMeshUnit);
    // The TOR file would replace the mesh it refers to.
    if (std::filesystem::path(meshName).lexically_normal() ==
        std::filesystem::path(tor.fileName()).lexically_normal())
        rejectAnswer("bell mesh file", meshName, "is the TOR output file of this run");
    // The TOR file names the mesh as a bare word on one line: a leading
    // blank, a control character or a character of the object syntax would
    // change what it says.
    const bool control = std::any_of(meshName.begin(), meshName.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    if (meshName.front() == ' ' || control || meshName.find_first_of(",():\"") != std::string::npos)
        rejectAnswer("bell mesh file", quoted(meshName),
                     "cannot be named in the TOR file (a leading blank, a control character or one of , ( ) : \")");
    OutputFile mesh(io.dir, meshName, kMeshUnit);
    box::writeMeshFile(mesh, box::hornMesh({d.B, d.A, d.b, d.a, d.L, d.wgLength, backwall, t}));

    // The mesh file is complete: now the TOR objects that refer to it.  Both
    // files are moved into place together when the run has ended normally,
    // so that an error in the questions below leaves the files of an
    // earlier run as a matching pair.
    const std::string_view unitTxt = unitText(unit);
    tor.writeCoorSysHorn();
    box::writeTabulatedMesh(tor, mesh.name(), unitTxt);
    tor.writeFrequencyRange();
    const std::string modeName = box::writeRectangularMode(tor);
    box::writeRectangularExpansion(tor);
    box::writeRectangularPort(tor, d.b, d.a, unitTxt);
    tor.writeCoorSysOutput();
    tor.writeMomCut(box::kCutFile);
    tor.writeMomWaveguideExcitation(modeName, box::kParameterFile);
    tor.writeMom(box::kScatterer, box::portPlaneZ(d.L, d.wgLength), unitTxt);
    mesh.commit();
    tor.close();
}

}  // namespace horn
