// The TOR file for GRASP: the objects common to every horn tool, the
// circular waveguide port objects and the body-of-revolution profile.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "output_file.hpp"
#include "prompted_input.hpp"

namespace horn {

// The cut and s-parameter files that GRASP writes for the smooth,
// corrugated and Potter horns.
inline constexpr const char* kCircularCutFile = "circ_horn.cut";
inline constexpr const char* kCircularParameterFile = "circ_horn.par";

// One row of a profile table (and of the CHAMP exterior file): two blanks,
// then z and rho as 1P,E15.5.
std::string profileRow(double z, double rho);
void appendProfileRow(std::string& line, double z, double rho);

class TorWriter {
public:
    explicit TorWriter(PromptedInput& in) : in_(in) {}

    // " Enter GRASP BOR-MoM TOR edit output file ", the name, the open.
    void openTorFile();

    // The profile object: header, one row per node, closing lines.
    void beginProfile(std::string_view objectName);
    void writeProfileNode(double z, double rho);
    void endProfile(std::string_view unitText);

    void writeCoorSysHorn();
    // Asks the frequency range and writes object `frequency`.
    void writeFrequencyRange();

    // Circular waveguide: asks the mode and writes its object (returns the
    // mode name), asks the modal expansion settings and writes `cwg_mes`,
    // writes `port` with the input waveguide radius.
    std::string writeCircularMode();
    void writeCircularExpansion();
    void writeCircularPort(double radius, std::string_view unitText);

    void writeCoorSysOutput();
    void writeMomCut(std::string_view cutFile);
    void writeMomWaveguideExcitation(std::string_view modeName, std::string_view parameterFile);
    void writeMom(std::string_view scatterer, double portZ, std::string_view unitText);

    // The tail that every circular horn tool writes after `coor_sys_horn`:
    // frequency range, mode, expansion settings, port, output coordinate
    // system, cut, excitation and the analysis object.
    void writeCircularTail(double portRadius, std::string_view unitText, std::string_view cutFile,
                           std::string_view parameterFile, std::string_view scatterer,
                           double portZ);

    // A line of a tool's own object.
    void line(std::string_view text);

    // The file is complete: moved into place under its name.
    void close();

    PromptedInput& input() { return in_; }

    // The name under which the TOR file was opened.
    const std::string& fileName() { return file().name(); }

private:
    OutputFile& file();

    PromptedInput& in_;
    std::optional<OutputFile> file_;
    std::string row_;  // the profile row being built, kept for the next one
};

}  // namespace horn
