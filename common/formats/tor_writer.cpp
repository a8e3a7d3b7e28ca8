/*
 * Turns a horn model into the text of a TOR file, object by object, and offers the same field
 * formatting as checks on single answers. One writer class walks the model in a fixed order and
 * sends each line to the output file, while small helpers turn numbers into fixed-width text and
 * throw when a value does not fit. The check functions call these helpers and drop the text, so an
 * answer is refused by the same rule that the writer applies. Objects refer to each other by name,
 * so a name written in one method must match the refs in others.
 */
#include "tor_writer.hpp"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "numform.hpp"
#include "run.hpp"
#include "simple_outline.hpp"
#include "units.hpp"

namespace horn {

// Fills exactly kProfileRowWidth characters: 2 blanks and two fields of 15 make 32, so the
// caller's buffer must hold that many. With z = -2.5 the number takes 12 characters, which leaves
// 3 blanks in its field and 5 at the start of the row.
void putProfileRow(char* row, double z, double rho) {
    row[0] = row[1] = ' ';
    putFileE(row + 2, {{sp(z), "profile node z"}, {sp(rho), "profile node radius"}}, 15, 5);
}

namespace {

using PortKind = WaveguidePort::Kind;

// The fields of the mode and expansion objects, as they are written.
std::string frequencyCount(const FrequencyRange& r) { return fileI(r.count, 5, "number of frequencies"); }

// The three strings joined give the name of the mode object, such as TM01 for TM with m = 0 and n
// = 1.
struct ModeFields {
    std::string kind, m, n;
};

// One character per index keeps the joined name at four; 12 or -1 needs two and is refused. The
// port kind changes only the wording of that report, not the fields.
ModeFields modeFields(const WaveguideMode& mode, PortKind port) {
    const bool circular = port == PortKind::Circular;
    return {mode.te ? "TE" : "TM", fileI(mode.m, 1, circular ? "azimuthal mode index" : "X-axis mode index"),
            fileI(mode.n, 1, circular ? "radial mode index" : "Y-axis mode index")};
}

// For a rectangular port mMin stays empty, and expansion() does not write it.
struct ExpansionFields {
    std::string mMin, nMax, mMax;
};

// The fields are formatted in the order of the statements, so when several do not fit, the first
// one is reported: mMin for a circular port, mMax for a rectangular one.
ExpansionFields expansionFields(const ModalExpansion& e, PortKind port) {
    if (port == PortKind::Circular)
        return {fileI(e.mMin, 2, "lowest azimuthal mode"), fileI(e.nMax, 2, "highest radial mode"),
                fileI(e.mMax, 2, "highest azimuthal mode")};
    ExpansionFields f;
    f.mMax = fileI(e.mMax, 2, "X-axis expansion limit");
    f.nMax = fileI(e.nMax, 2, "Y-axis expansion limit");
    return f;
}

// A length with the run's unit text after it: 1P,E12.5 and A3.
std::string length(double value, std::string_view unitText, std::string_view what) {
    // The result is 15 characters wide. In metres 0.5 gives " 5.00000E-01 m ", whose last blank
    // stands before the comma that the caller adds.
    return fileE(sp(value), 12, 5, what) + formA(unitText, 3);
}

// Keeps references only, so the model and the file must outlive it. Numbers are formatted when
// their line is reached, so a misfit in a late object throws after earlier lines have gone to the
// file.
class TorText {
public:
    TorText(const HornModel& m, OutputFile& file) : m_(m), file_(file) {}

    // The horn's coordinate system comes before the mesh but after the profile. The mesh object
    // has no empty line after it, so in a rectangular run the frequency object follows its ")"
    // directly.
    void write() {
        if (m_.rectangular()) {
            coorSysHorn();
            tabulatedMesh();
        } else {
            profile();
            coorSysHorn();
        }
        frequency();
        mode();
        expansion();
        port();
        coorSysOutput();
        cut();
        excitation();
        mom();
    }

private:
    template <class... Text>
    void line(const Text&... pieces) {
        file_.line(pieces...);
    }

    void profile() {
        line(m_.geometryName, "   piecewise_linear_bor");
        line("(");
        line("  nodes            : table");
        line("    (");
        // Rows carry no separator between them; the comma after the table's closing bracket ends
        // the whole member.
        for (const ProfilePoint& p : m_.outline)
            file_.line(kProfileRowWidth, [&p](char* row) { putProfileRow(row, p.z, p.rho); });
        line("    ),");
        line("  coor_sys         : ref(coor_sys_horn),");
        // No blank follows the colon here because the three-character unit field brings its own:
        // metres give ": m " with a trailing blank.
        line("  length_unit      :", formA(m_.unitText(), 3));
        line(")");
        line("");
    }

    // The mesh object; no empty line follows it.
    void tabulatedMesh() {
        line(m_.geometryName, "  tabulated_mesh");
        line("(");
        line("  coor_sys        : ref(coor_sys_horn),");
        line("  file_name       : ", m_.files.mesh, ",");
        line("  unit            : ", formA(m_.unitText(), 3));
        line(")");
    }

    // The origin is zero, so the fixed unit m holds whatever unit the run uses.
    void coorSysHorn() {
        line("coor_sys_horn  coor_sys");
        line("(");
        line("  origin", formX(11), ": struct(x: 0.0 m, y: 0.0 m, z: 0.0 m),");
        line("  x_axis", formX(11), ": struct(x: 1.0, y: 0.0, z: 0.0),");
        line("  y_axis", formX(11), ": struct(x: 0.0, y: 1.0, z: 0.0)");
        line(")");
        line("");
    }

    // One struct value spread over three lines: the bracket opened on the first is closed after
    // the count on the third. The count has five characters, so 99999 is the largest that fits.
    void frequency() {
        const FrequencyRange& r = m_.frequencies;
        line("frequency  frequency_range");
        line("(");
        line("  frequency_range : struct(start_frequency:", fileE(r.start, 13, 5, "start frequency"),
             " GHz,");
        line(formX(25), "end_frequency:", fileE(r.stop, 13, 5, "stop frequency"), " GHz,");
        line(formX(25), "number_of_frequencies:", frequencyCount(r), ")");
        line(")");
        line("");
    }

    // The object name is built from the same fields as the ref in excitation(); change both
    // together or the ref points to nothing.
    void mode() {
        const ModeFields f = modeFields(m_.mode, m_.port.kind);
        line(formA(f.kind + f.m + f.n, 4),
             m_.rectangular() ? "  rectangular_waveguide_mode" : "  circular_waveguide_mode");
        line("(");
        line("  m_index          : ", f.m, ",");
        line("  n_index          : ", f.n, ",");
        line("  mode_type        : ", formA(f.kind, 2));
        line(")");
        line("");
    }

    // Both branches use the name cwg_mes, so port() can refer to it without knowing the kind. The
    // circular limits 0, 10 and 1 are written as " 0", "10" and " 1".
    void expansion() {
        const ExpansionFields f = expansionFields(m_.expansion, m_.port.kind);
        if (m_.rectangular()) {
            line("cwg_mes  rectangular_waveguide_port_modal_expansion_settings");
            line("(");
            line("  m_max", formX(8), " : ", f.mMax, ",");
            line("  n_max", formX(8), " : ", f.nMax);
        } else {
            line("cwg_mes  circular_waveguide_port_modal_expansion_settings");
            line("(");
            line("  m_min", formX(8), " : ", f.mMin, ",");
            line("  n_max", formX(8), " : ", f.nMax, ",");
            line("  m_max", formX(8), " : ", f.mMax);
        }
        line(")");
        line("");
    }

    // Both kinds are named "port", the name that excitation() and mom() refer to.
    void port() {
        const WaveguidePort& p = m_.port;
        if (m_.rectangular()) {
            line("port   rectangular_waveguide_port");
            line("(");
            line("  x_dimension", formX(5), ":", length(p.xSide, m_.unitText(), "port X dimension"), ",");
            line("  y_dimension", formX(5), ":", length(p.ySide, m_.unitText(), "port Y dimension"), ",");
        } else {
            line("port   circular_waveguide_port");
            line("(");
            line("  radius", formX(11), ":", length(p.radius, m_.unitText(), "port radius"), ",");
        }
        line("  port_expansion_settings : ref(cwg_mes)");
        line(")");
        line("");
    }

    void coorSysOutput() {
        line("coor_sys_output   coor_sys");
        line("(");
        line("  origin", formX(11), " : struct(x: 0.0 m, y: 0.0 m, z: 0.0 m)");
        line(")");
        line("");
    }

    void cut() {
        line("mom_cut   spherical_cut");
        line("(");
        line("  coor_sys        : ref(coor_sys_output),");
        // Counting both ends, 721 points over 180 degrees give steps of 0.25, and the 3 points in
        // phi below are 0, 45 and 90.
        line("  theta_range     : struct(start: 0., end: 180., np: 721),");
        line("  phi_range       : struct(start: 0., end: 90.0, np: 3),");
        line("  file_name       : ", m_.files.cut, ",");
        line("  frequency       : ref(frequency)");
        line(")");
        line("");
    }

    void excitation() {
        const ModeFields f = modeFields(m_.mode, m_.port.kind);
        line("mom_waveguide_excitation   mom_waveguide_excitation");
        line("(");
        line("  excitations      : sequence");
        // Two brackets open here, the sequence and its struct; the struct closes at the end of
        // this line and the sequence on the next.
        line("      (struct(waveguide_port: ref(port), waveguide_mode: ref(", formA(f.kind + f.m + f.n, 4),
             "), amplitude: 1.0, phase: 0.0)");
        line("      ),");
        line("  s_parameter_selection : all,");
        line("  s_parameter_file : ", m_.files.parameters);
        line(")");
        line("");
    }

    // The scatterer ref repeats the geometry name that profile() or tabulatedMesh() wrote as its
    // object name.
    void mom() {
        line("mom_horn  mom");
        line("(");
        line("  frequency        : ref(frequency),");
        line("  scatterer        : ref(", m_.geometryName, "),");
        line("  expansion_accuracy : enhanced,");
        line("  waveguide_ports  : sequence");
        // The struct runs on to the "normal" line, which closes it. x and y are fixed zeros in
        // metres, while z carries the run's unit.
        line("   ( struct(waveguide_port: ref(port), coor_sys: ref(coor_sys_horn), x: 0. m, y: 0. m, z: ",
             length(m_.port.z, m_.unitText(), "port position z"), ",");
        line("  normal: Z-axis)");
        line("  ),");
        line("  file_name        : ", m_.files.currents, ",");
        line("  colour_plot_file : \" \"");
        line(")");
        line("");
    }

    const HornModel& m_;
    OutputFile& file_;
};

}  // namespace

void writeTorFile(const HornModel& m, OutputFile& file) { TorText(m, file).write(); }

// The formatted text is dropped; the call is made for the exception it throws when the count does
// not fit.
void checkFrequencyRange(const FrequencyRange& r) { frequencyCount(r); }

// A value can be finite as a double and still fail: 1e39 is beyond the single-precision range.
// Such a row is formatted into a scratch buffer just to raise the report.
void checkOutline(const std::vector<ProfilePoint>& outline) {
    // Every finite single-precision value fits 1P,E15.5; only the others
    // are formatted here, for the report that names them.
    auto fits = [](double v) { return std::isfinite(sp(v)); };
    char row[kProfileRowWidth];
    for (const ProfilePoint& p : outline) {
        if (fits(p.z) && fits(p.rho)) continue;
        putProfileRow(row, p.z, p.rho);
    }
}

// The kind is checked before it becomes a bool, since any number other than 1 would otherwise pass
// as TM.
bool modeKindIsTe(int kind) {
    if (kind != 1 && kind != 2)
        rejectAnswer("waveguide mode kind", std::to_string(kind), "is not 1 (TE) or 2 (TM)");
    return kind == 1;
}

void checkMode(const WaveguideMode& mode, WaveguidePort::Kind port) { modeFields(mode, port); }

// The port kind also decides what is checked: mMin is formatted for a circular port only.
void checkExpansion(const ModalExpansion& e, WaveguidePort::Kind port) { expansionFields(e, port); }

}  // namespace horn
