// Number forms of every line the horn tools write: the fixed-width fields
// Iw, Fw.d and 1P,Ew.d, and the free-form layout of replayed answers.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace horn {

// Rounds a value to single precision and hands it back as a double.  Every
// named real quantity of a design passes through here when it is stored;
// the arithmetic inside one formula stays in double.
inline double sp(double x) { return static_cast<double>(static_cast<float>(x)); }

// Iw: a whole number right-aligned in w characters; w asterisks when it
// does not fit.
std::string formI(int value, int width);

// Fw.d: fixed notation rounded to d decimals, right-aligned in w; a 0 before
// the point when the value is below 1 and the field has room for it;
// w asterisks when it does not fit or is not finite.
std::string formF(double value, int width, int decimals);

// 1P,Ew.d: one leading digit, d decimals, E, sign and two exponent digits,
// right-aligned in w; w asterisks when it does not fit or is not finite.
std::string formE(double value, int width, int decimals);

// n blanks (nX).
std::string formX(int count);

// Aw: a text cut or padded with blanks to w characters.
std::string formA(std::string_view text, int width);

// The same forms for output files.  A value that the field cannot hold
// truthfully (not finite, or too wide) never reaches a file: these throw a
// RunError that names the quantity instead of writing asterisks.
std::string fileI(int value, int width, std::string_view what);
std::string fileF(double value, int width, int decimals, std::string_view what);
std::string fileE(double value, int width, int decimals, std::string_view what);
// The same fields appended to a line being built (the rows of long
// profiles and meshes).
void appendFileI(std::string& line, int value, int width, std::string_view what);
void appendFileF(std::string& line, double value, int width, int decimals, std::string_view what);
void appendFileE(std::string& line, double value, int width, int decimals, std::string_view what);
// A row of 1P,Ew.d fields written in place at `out` (a row of a file's
// text), `width` characters each, blanks included; each value with the
// quantity it is, for the report.
struct FileNumber {
    double value;
    std::string_view what;
};
void putFileE(char* out, std::initializer_list<FileNumber> numbers, int width, int decimals);

// The value a 1P,E field with 5 decimals of `value` holds, as a reader
// (strtod) takes it back: what a profile row's z or rho is in the file.
double writtenE5(double value);
// An Iw field written in place at `out` (w characters).
void putFileI(char* out, int value, int width, std::string_view what);

// Free-form output layout (the echo of replayed answers): a whole number
// right-aligned in 12 characters; a real in 16 characters with 6
// significant digits, fixed when 0.1 <= |v| < 1e6, otherwise with an
// exponent.  A line in this layout begins with one blank.
std::string echoInt(int value);
std::string echoReal(double value);
// The same fields appended to the echo line being built.
void appendEchoInt(std::string& line, int value);
void appendEchoReal(std::string& line, double value);

// A short plain text of a real for messages (up to 7 significant digits).
std::string plainReal(double value);

}  // namespace horn
