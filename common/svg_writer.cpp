/*
 * Builds an SVG document as a list of text lines. A picture is opened with begin, filled by
 * header, text, line or raw add calls, closed with end, and handed over by lines, which moves the
 * list out. The order of calls is the order in the document, and SVG paints later elements over
 * earlier ones. Coordinates go through px, and label contents through xmlText.
 */
#include "svg_writer.hpp"

#include "numform.hpp"

namespace horn::svg {

std::string trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
}

std::string fixedText(double v, int decimals, const char* what) {
    // The fixed-width field arrives padded with blanks on the left. With 0 decimals a bare point
    // can end it, and only that point is dropped; zeros after a point stay.
    std::string s = trimmed(fileF(v, 30, decimals, what));
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string px(double v) { return trimmed(fileF(v, 24, 2, "picture coordinate")); }

namespace {

// The length of the UTF-8 sequence at the start of `s` of a character
// that XML allows (U+0020 up, tab, CR and LF, no surrogate, no U+FFFE or
// U+FFFF), or 0.
std::size_t xmlCharLength(std::string_view s) {
    // Reads the first byte unchecked, so `s` must not be empty; the loop in xmlText ensures that.
    const unsigned char b = static_cast<unsigned char>(s[0]);
    if (b < 0x80) return b >= 0x20 || b == '\t' || b == '\n' || b == '\r' ? 1 : 0;
    const std::size_t n = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 0;
    if (n == 0 || b > 0xf4 || n > s.size()) return 0;
    // The mask keeps the payload bits of the lead byte: 0x1f, 0x0f or 0x07 for 2, 3 or 4 bytes.
    // For e2 82 ac, cp goes 0x2, 0x82, 0x20ac.
    unsigned long cp = b & (0x7fu >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if ((c & 0xc0) != 0x80) return 0;
        cp = cp << 6 | (c & 0x3fu);
    }
    // Refuses overlong forms: c0 af would decode to 0x2f, which is below 0x80 and belongs in one
    // byte.
    const unsigned long least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
    if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) || cp == 0xfffe || cp == 0xffff)
        return 0;
    return n;
}

}  // namespace

std::string xmlText(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = xmlCharLength(s.substr(i));
        if (n == 0) {
            out += '?';
            ++i;
            continue;
        }
        if (n > 1) {
            out += s.substr(i, n);
            i += n;
            continue;
        }
        const char c = s[i++];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void Picture::begin(double width, double height, const std::string& title) {
    add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    add("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + px(width) + "\" height=\"" + px(height) +
        "\" viewBox=\"0 0 " + px(width) + " " + px(height) +
        "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\" font-size=\"13\">");
    add("<title>" + xmlText(title) + "</title>");
    // Added before any drawing, so that it lies behind everything else.
    add("<rect x=\"0\" y=\"0\" width=\"" + px(width) + "\" height=\"" + px(height) + "\" fill=\"#ffffff\"/>");
}

void Picture::header(const std::string& name, const std::string& sizes, const std::string& about) {
    add("<text x=\"" + px(kMargin) + "\" y=\"32\" font-size=\"18\" font-weight=\"bold\" fill=\"" +
        std::string(kEdge) + "\">" + xmlText(name) + "</text>");
    add("<text x=\"" + px(kMargin) + "\" y=\"56\" font-size=\"14\" fill=\"" + std::string(kEdge) + "\">" +
        xmlText(sizes) + "</text>");
    add("<text x=\"" + px(kMargin) + "\" y=\"76\" font-size=\"12\" fill=\"" + std::string(kAxisColour) +
        "\">" + xmlText(about) + "</text>");
}

// Only `s` is escaped. `extra` follows a closing quote directly, so when not empty it must begin
// with a blank.
void Picture::text(double x, double y, const std::string& anchor, const std::string& colour,
                   const std::string& s, const std::string& extra) {
    add("<text x=\"" + px(x) + "\" y=\"" + px(y) + "\" text-anchor=\"" + anchor + "\" fill=\"" + colour +
        "\"" + extra + ">" + xmlText(s) + "</text>");
}

void Picture::line(double x1, double y1, double x2, double y2, const std::string& cls,
                   const std::string& style) {
    add("<line class=\"" + cls + "\" x1=\"" + px(x1) + "\" y1=\"" + px(y1) + "\" x2=\"" + px(x2) +
        "\" y2=\"" + px(y2) + "\" " + style + "/>");
}

}  // namespace horn::svg
