#include "flareview.hpp"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "build_info.hpp"
#include "command_line.hpp"
#include "file_error.hpp"
#include "horn_reader.hpp"
#include "output_file.hpp"
#include "svg_picture.hpp"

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
    "  -o, --output OUT.svg  write the picture to OUT.svg, a name ending in .svg\n"
    "                        (default: FILE with the extension .svg)\n"
    "  -h, --help            show this help and end\n"
    "      --version         show the version and end\n"
    "\n"
    "Exit status: 0 picture written, 1 error (nothing written).\n";

}  // namespace

void flareviewFlow(Io& io) {
    std::optional<std::string> output;
    const OptionSpec options[] = {
        {{"-o", "--output"},
         "a file name",
         "more than one output file",
         [&](const std::string& v) { output = v; }},
    };
    const CommandLine o = parseCommandLine(kFlareview, io.args, options);
    if (answerHelpOrVersion(io, o, kFlareview, kUsage, HORN_VERSION)) return;
    if (o.file.empty()) usageError(kFlareview, "no FILE to draw");
    if (output && output->empty()) usageError(kFlareview, "an empty output file name");
    // The picture is SVG text: a name that says another kind (x.png) is
    // refused rather than given SVG under it.
    if (output && fs::path(*output).extension() != ".svg")
        usageError(kFlareview,
                   "-o " + *output + ": the picture is an SVG file; name it with the extension .svg");

    const std::string out = output ? *output : fs::path(o.file).replace_extension(".svg").string();
    if (sameFile(io.dir / o.file, io.dir / out))
        throw RunError(o.file + ": the picture would replace the file itself; name another with -o");

    const HornModel horn = readHornFiles(io.dir, o.file);
    std::vector<std::string> lines;
    try {
        lines = view::drawHorn(horn, o.file);
    } catch (const RunError& e) {
        // A length too large for any picture.
        throw RunError(o.file + ": cannot be drawn: " + e.what());
    }

    OutputFile svg(io.dir, out, kPictureUnit);
    for (const std::string& l : lines) svg.line(l);
    svg.commit();
}

}  // namespace horn
