// TICRA's cut file: a far or near field on cuts through a sphere, read and
// written.
//
// A file is a sequence of cuts.  Each cut is
//   a text line (any text; the programs write a description there);
//   the line  V_INI V_INC V_NUM C ICOMP ICUT NCOMP:
//     V_INI, V_INC  the first angle and the step of the varying angle (deg),
//     V_NUM         the number of samples (a whole number, at least 1),
//     C             the constant angle of the cut (deg),
//     ICOMP         what the components are (CutComponents),
//     ICUT          1: a polar cut, theta varies at constant phi = C;
//                   2: a conical cut, phi varies at constant theta = C,
//     NCOMP         2 or 3 components;
//   V_NUM lines, each NCOMP complex numbers, the real and imaginary part of
//   the first component, then of the second (and the third).
// The numbers are free-format, as a list-directed Fortran read takes them:
// separated by blanks, tabs or a comma, the exponent written with E or D
// (either case); the whole numbers are written without a point or an
// exponent.  A line holds exactly the numbers of its record.  Lines end in
// LF or CR LF; empty lines after the last cut are ignored.
//
// A file of several frequencies repeats its set of cuts: the cuts are
// grouped into frequencies where every text line names a frequency ("f =
// 10 GHz", "frequency: 10.5 GHz"; Hz, kHz, MHz, GHz or THz), a group for
// each run of one frequency; otherwise a new group starts at a cut whose
// kind and constant angle are already in the group.
#pragma once

#include <complex>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace horn::formats {

// ICOMP: the components of a cut.
enum class CutComponents {
    ThetaPhi = 1,       // E_theta, E_phi
    Circular = 2,       // E_rhc, E_lhc
    Ludwig3 = 3,        // E_co, E_cx, Ludwig's third definition
    Ellipse = 4,        // E_maj, E_min: along the axes of the polarisation ellipse
    ThetaPhiRatio = 5,  // E_theta/E_phi, E_phi/E_theta
    CircularRatio = 6,  // E_rhc/E_lhc, E_lhc/E_rhc
    Ludwig3Ratio = 7,   // E_co/E_cx, E_cx/E_co
    EllipseRatio = 8,   // E_maj/E_min, E_min/E_maj
    PowerCircular = 9,  // |E| and sqrt(E_rhc/E_lhc)
};
inline constexpr int kLastCutComponents = 9;

// The short names of the two components of each kind ("co", "cx").
const char* firstComponentName(CutComponents c);
const char* secondComponentName(CutComponents c);

enum class CutKind { Polar = 1, Conical = 2 };  // ICUT

using Complex = std::complex<double>;

struct FieldCut {
    std::string text;     // the text line, as written
    int line = 0;         // the line number of the text line (from 1); 0 for a cut not read
    double start = 0;     // V_INI, degrees
    double step = 0;      // V_INC, degrees
    double constant = 0;  // C: phi of a polar cut, theta of a conical one
    CutComponents components = CutComponents::Ludwig3;
    CutKind kind = CutKind::Polar;
    int componentCount = 2;                     // NCOMP
    std::vector<Complex> first, second, third;  // one per sample; third empty when NCOMP is 2

    std::size_t size() const { return first.size(); }
    double angle(std::size_t i) const { return start + step * static_cast<double>(i); }
};

struct CutFrequency {
    std::optional<double> frequencyGHz;  // when the text lines name it
    std::vector<FieldCut> cuts;
};

struct CutFile {
    std::vector<CutFrequency> frequencies;
};

// The largest cut file read (a larger one is refused).
inline constexpr std::uintmax_t kMaxCutFileBytes = std::uintmax_t{512} << 20;

// A text that is no cut file: the line (from 1) and the reason.
class CutFileError : public std::runtime_error {
public:
    CutFileError(int line, const std::string& reason)
        : std::runtime_error("line " + std::to_string(line) + ": " + reason), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

// The cuts of a text; throws CutFileError at the first line it cannot take.
CutFile readCutText(std::string_view text);

// The cuts of a file (a regular file of at most kMaxCutFileBytes); one that
// cannot be read or is no cut file ends the run with the RunError
// "<shownName>: [line N: ]<reason>".
CutFile readCutFile(const std::filesystem::path& path, const std::string& shownName);

// Does the text begin like a cut file (a second line of seven numbers whose
// ICOMP, ICUT and NCOMP are ones the format has)?
bool looksLikeCutFile(std::string_view text);

// The lines of one cut as the writer puts them, each ended by CR LF,
// appended to `text` (one block: no string a line): V_INI, V_INC and C as
// F12.6, V_NUM as I7, ICOMP, ICUT and NCOMP as I5, each component as
// 1P,E16.8 (a part smaller than 1e-99 written as zero).
void appendCutText(std::string& text, const FieldCut& cut);

// Every cut of the file, frequency after frequency, as the file's text.
std::string cutFileText(const CutFile& file);

}  // namespace horn::formats
