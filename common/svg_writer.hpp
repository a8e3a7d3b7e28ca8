// The pieces of a self-contained SVG picture that every picture of the horn
// tools shares: the document frame, the header of three label lines, text
// and lines, picture coordinates to 0.01 pixel and the colours.  The lines
// are collected without line ends; the caller writes them (an OutputFile
// ends each with CR LF).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace horn::svg {

// The colours of the pictures.
inline constexpr const char* kMetal = "#aab4bf";
inline constexpr const char* kEdge = "#26323d";
inline constexpr const char* kNodeColour = "#c0392b";
inline constexpr const char* kAxisColour = "#5b6670";
inline constexpr const char* kApertureColour = "#1f6fb2";
inline constexpr const char* kPortColour = "#d0641c";

// The left margin of a picture, where its header starts.
inline constexpr double kMargin = 48;

// Between two labels of a line.
inline const std::string kBetween = "  \u00b7  ";

// A picture coordinate, to 0.01 pixel ("12.5", not "12.50").
std::string px(double v);

// Text for an XML element or attribute value.  A text taken from a file
// (a name, a unit) may hold anything: a byte that is no character XML
// allows (a control character, not UTF-8) shows as '?'.
std::string xmlText(std::string_view s);

// `s` without its leading blanks.
std::string trimmed(const std::string& s);

// A number for a label, to `decimals` places without a trailing point
// ("50", not "50."); `what` names it if it does not fit.
std::string fixedText(double v, int decimals, const char* what);

class Picture {
public:
    void add(const std::string& line) { lines_.push_back(line); }

    // The XML declaration, the <svg> element of the given size, its title
    // and the white background.
    void begin(double width, double height, const std::string& title);
    void end() { add("</svg>"); }

    // Three label lines at the top left: a name in bold, the main figures,
    // and a line about the source.
    void header(const std::string& name, const std::string& sizes, const std::string& about);

    void text(double x, double y, const std::string& anchor, const std::string& colour, const std::string& s,
              const std::string& extra = "");

    // A line of class `cls`; `style` holds its further attributes.
    void line(double x1, double y1, double x2, double y2, const std::string& cls, const std::string& style);

    std::vector<std::string> lines() { return std::move(lines_); }

private:
    std::vector<std::string> lines_;
};

}  // namespace horn::svg
