/*
 * Writes the objects of a TOR file as fixed text with formatted numbers, asking for some of the
 * values on the way. openTorFile must come first, since all output passes through file(), which
 * throws until a file is open; close commits the result. The objects refer to one another by name,
 * so a name changed in one method must be changed in those that refer to it. For circular horns,
 * writeCircularTail runs the later steps in order and carries the mode name from the mode object
 * to the excitation.
 */
#include "tor_writer.hpp"

#include "numform.hpp"
#include "units.hpp"

namespace horn {

// Both values are rounded to single precision before they are formatted. Each takes 15 characters,
// so a row is 32 characters long with its two leading blanks.
void appendProfileRow(std::string& line, double z, double rho) {
    line.append("  ");
    appendFileE(line, sp(z), 15, 5, "profile node z");
    appendFileE(line, sp(rho), 15, 5, "profile node radius");
}

std::string profileRow(double z, double rho) {
    std::string row;
    appendProfileRow(row, z, rho);
    return row;
}

OutputFile& TorWriter::file() {
    if (!file_) throw RunError("internal error: TOR file written before it was opened");
    return *file_;
}

void TorWriter::line(std::string_view text) { file().line(text); }

// The name is asked before anything is opened. close() leaves file_ set, so fileName() can still
// be asked afterwards.
void TorWriter::openTorFile() {
    in_.writePrompt(" Enter GRASP BOR-MoM TOR edit output file ");
    std::string name = in_.readName();
    file_.emplace(in_.openOutput(name, kTorUnit));
}

void TorWriter::close() { file().commit(); }

// ---------------------------------------------------------------- profile

void TorWriter::beginProfile(std::string_view objectName) {
    // Two brackets are opened here, the object's and the node table's, and endProfile closes both;
    // only writeProfileNode calls belong in between.
    line(std::string(objectName) + "   piecewise_linear_bor");
    line("(");
    line("  nodes            : table");
    line("    (");
}

void TorWriter::writeProfileNode(double z, double rho) {
    // Clearing the member instead of building a new string lets its memory serve for row after
    // row.
    row_.clear();
    appendProfileRow(row_, z, rho);
    line(row_);
}

void TorWriter::endProfile(std::string_view unitText) {
    line("    ),");
    line("  coor_sys         : ref(coor_sys_horn),");
    line("  length_unit      :" + formA(unitText, 3));
    line(")");
    line("");
}

// ---------------------------------------------------------------- common objects

void TorWriter::writeCoorSysHorn() {
    // The profile object and the port in writeMom both refer to this name, so a file that holds
    // either needs this object.
    line("coor_sys_horn  coor_sys");
    line("(");
    line("  origin" + formX(11) + ": struct(x: 0.0 m, y: 0.0 m, z: 0.0 m),");
    line("  x_axis" + formX(11) + ": struct(x: 1.0, y: 0.0, z: 0.0),");
    line("  y_axis" + formX(11) + ": struct(x: 0.0, y: 1.0, z: 0.0)");
    line(")");
    line("");
}

// The object's name, `frequency`, is what the cut and the analysis object refer to. The count has
// a field of five characters, so 100000 is rejected while the object is being written.
void TorWriter::writeFrequencyRange() {
    double start = 0, stop = 0;
    int count = 0;
    in_.writePrompt(" Enter frequency range (GHz) start,stop,number ");
    in_.readValues(start, stop, count);
    line("frequency  frequency_range");
    line("(");
    line("  frequency_range : struct(start_frequency:" + fileE(start, 13, 5, "start frequency") + " GHz,");
    line(formX(25) + "end_frequency:" + fileE(stop, 13, 5, "stop frequency") + " GHz,");
    line(formX(25) + "number_of_frequencies:" + fileI(count, 5, "number of frequencies") + ")");
    line(")");
    line("");
}

void TorWriter::writeCoorSysOutput() {
    line("coor_sys_output   coor_sys");
    line("(");
    line("  origin" + formX(11) + " : struct(x: 0.0 m, y: 0.0 m, z: 0.0 m)");
    line(")");
    line("");
}

// The theta range has 721 points from 0 to 180, a step of 180 / 720 = 0.25; the three phi values
// are 0, 45 and 90.
void TorWriter::writeMomCut(std::string_view cutFile) {
    line("mom_cut   spherical_cut");
    line("(");
    line("  coor_sys        : ref(coor_sys_output),");
    line("  theta_range     : struct(start: 0., end: 180., np: 721),");
    line("  phi_range       : struct(start: 0., end: 90.0, np: 3),");
    line("  file_name       : " + std::string(cutFile) + ",");
    line("  frequency       : ref(frequency)");
    line(")");
    line("");
}

// `modeName` must be the name returned by writeCircularMode. It is formatted to four characters
// here as in that object's heading, so the reference and the name agree.
void TorWriter::writeMomWaveguideExcitation(std::string_view modeName, std::string_view parameterFile) {
    line("mom_waveguide_excitation   mom_waveguide_excitation");
    line("(");
    line("  excitations      : sequence");
    line("      (struct(waveguide_port: ref(port), waveguide_mode: ref(" + formA(modeName, 4) +
         "), amplitude: 1.0, phase: 0.0)");
    line("      ),");
    line("  s_parameter_selection : all,");
    line("  s_parameter_file : " + std::string(parameterFile));
    line(")");
    line("");
}

// `scatterer` must be the name given to beginProfile, and `portZ` must be in the unit of
// `unitText`, which is written straight after the number. A port at -0.75 in metres becomes
// "-7.50000E-01 m ".
void TorWriter::writeMom(std::string_view scatterer, double portZ, std::string_view unitText) {
    line("mom_horn  mom");
    line("(");
    line("  frequency        : ref(frequency),");
    line("  scatterer        : ref(" + std::string(scatterer) + "),");
    line("  expansion_accuracy : enhanced,");
    line("  waveguide_ports  : sequence");
    line("   ( struct(waveguide_port: ref(port), coor_sys: ref(coor_sys_horn), x: 0. m, y: 0. m, z: " +
         fileE(sp(portZ), 12, 5, "port position z") + formA(unitText, 3) + ",");
    line("  normal: Z-axis)");
    line("  ),");
    line("  file_name        : mom_horn.cur,");
    line("  colour_plot_file : \" \"");
    line(")");
    line("");
}

// ---------------------------------------------------------------- circular waveguide

std::string TorWriter::writeCircularMode() {
    int kind = 0, m = 0, n = 0;
    in_.writePrompt(" Enter waveguide mode: (1 TE, 2 TM), Mode (Az), (rad) ");
    in_.readValues(kind, m, n);
    // The check has to precede the substr below: kind 1 takes "TE" at offset 0 and kind 2 "TM" at
    // offset 2, but kind 0 would turn into a huge offset.
    if (kind != 1 && kind != 2) rejectAnswer("waveguide mode kind", std::to_string(kind), "is not 1 (TE) or 2 (TM)");
    const std::string kindText = std::string("TETM").substr(static_cast<std::size_t>(kind - 1) * 2, 2);
    // A field of one character limits each index to 0 to 9, so the name always has four
    // characters: answers 2, 0, 1 give "TM01".
    const std::string mText = fileI(m, 1, "azimuthal mode index");
    const std::string nText = fileI(n, 1, "radial mode index");
    const std::string name = kindText + mText + nText;
    line(formA(name, 4) + "  circular_waveguide_mode");
    line("(");
    line("  m_index          : " + mText + ",");
    line("  n_index          : " + nText + ",");
    line("  mode_type        : " + formA(kindText, 2));
    line(")");
    line("");
    return name;
}

void TorWriter::writeCircularExpansion() {
    int mMin = 0, nMax = 0, mMax = 0;
    in_.writeLine(" Enter Circular waveguiude modal expansion settings");
    in_.writePrompt(" Az mode min, radial max, Az mode max ");
    // The answers come as lowest azimuthal, highest radial, highest azimuthal, the same order as
    // the lines below: "0 10 1" gives m_min 0, n_max 10 and m_max 1.
    in_.readValues(mMin, nMax, mMax);
    line("cwg_mes  circular_waveguide_port_modal_expansion_settings");
    line("(");
    line("  m_min" + formX(8) + " : " + fileI(mMin, 2, "lowest azimuthal mode") + ",");
    line("  n_max" + formX(8) + " : " + fileI(nMax, 2, "highest radial mode") + ",");
    line("  m_max" + formX(8) + " : " + fileI(mMax, 2, "highest azimuthal mode"));
    line(")");
    line("");
}

// Needs the `cwg_mes` object of writeCircularExpansion, and is itself referred to as `port` by the
// excitation and the analysis object.
void TorWriter::writeCircularPort(double radius, std::string_view unitText) {
    line("port   circular_waveguide_port");
    line("(");
    line("  radius" + formX(11) + ":" + fileE(sp(radius), 12, 5, "port radius") + formA(unitText, 3) + ",");
    line("  port_expansion_settings : ref(cwg_mes)");
    line(")");
    line("");
}

void TorWriter::writeCircularTail(double portRadius, std::string_view unitText, std::string_view cutFile,
                                  std::string_view parameterFile, std::string_view scatterer,
                                  double portZ) {
    // The call order is also the order of the questions: frequency range, mode, expansion
    // settings. Changing it would make prepared answers land at the wrong question. The caller
    // writes coor_sys_horn and the scatterer itself, as writeMom refers to both.
    writeFrequencyRange();
    const std::string mode = writeCircularMode();
    writeCircularExpansion();
    writeCircularPort(portRadius, unitText);
    writeCoorSysOutput();
    writeMomCut(cutFile);
    writeMomWaveguideExcitation(mode, parameterFile);
    writeMom(scatterer, portZ, unitText);
}

}  // namespace horn
