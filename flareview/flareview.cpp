#include "flareview.hpp"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "horn_figure.hpp"
#include "output_file.hpp"
#include "svg_picture.hpp"

#ifndef HORN_VERSION
#define HORN_VERSION "unknown"
#endif
#ifndef HORN_TOOL_NAMES
#define HORN_TOOL_NAMES "the horn tools"
#endif

namespace horn {

namespace fs = std::filesystem;

namespace {

// The picture's file number in an open or write failure report.
constexpr int kPictureUnit = 30;

const char* const kUsage =
    "Usage: flareview FILE [-o OUT.svg]\n"
    "Draws a file written by " HORN_TOOL_NAMES
    "\n"
    "(a TOR file, a mesh file or a CHAMP exterior file) as an SVG picture of the horn.\n"
    "\n"
    "  -o, --output OUT.svg  write the picture to OUT.svg (default: FILE with the\n"
    "                        extension .svg)\n"
    "  -h, --help            show this help and end\n"
    "      --version         show the version and end\n"
    "\n"
    "Exit status: 0 picture written, 1 error (nothing written).\n";

struct Options {
    bool help = false, version = false;
    std::string file;
    std::optional<std::string> output;
};

[[noreturn]] void usageError(const std::string& text) {
    throw RunError(text + " (flareview --help shows the usage)");
}

Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    bool positional = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!positional && (a == "-h" || a == "--help")) {
            o.help = true;
        } else if (!positional && a == "--version") {
            o.version = true;
        } else if (!positional && (a == "-o" || a == "--output")) {
            if (i + 1 >= args.size()) usageError("option " + a + " needs a file name");
            if (o.output) usageError("more than one output file");
            o.output = args[++i];
        } else if (!positional && a == "--") {
            positional = true;
        } else if (!positional && a.size() > 1 && a[0] == '-') {
            usageError("unknown option " + a);
        } else {
            if (!o.file.empty()) usageError("more than one FILE: " + o.file + " and " + a);
            o.file = a;
        }
    }
    return o;
}

}  // namespace

void flareviewFlow(Io& io) {
    const Options o = parseOptions(io.args);
    if (o.help) {
        io.out.write(kUsage);
        return;
    }
    if (o.version) {
        io.out.write(std::string("flareview ") + HORN_VERSION + "\n");
        return;
    }
    if (o.file.empty()) usageError("no FILE to draw");
    if (o.output && o.output->empty()) usageError("an empty output file name");

    const std::string out = o.output ? *o.output : fs::path(o.file).replace_extension(".svg").string();
    if (view::sameFile(io.dir / o.file, io.dir / out))
        throw RunError(o.file + ": the picture would replace the file itself; name another with -o");

    const view::HornFigure figure = view::readHornFile(io.dir, o.file);
    std::vector<std::string> lines;
    try {
        lines = view::drawHorn(figure);
    } catch (const RunError& e) {
        // A length too large for any picture.
        throw RunError(o.file + ": cannot be drawn: " + e.what());
    }

    OutputFile svg(io.dir, out, kPictureUnit);
    for (const std::string& l : lines) svg.line(l);
    svg.commit();
}

}  // namespace horn
