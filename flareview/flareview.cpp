#include "flareview.hpp"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "build_info.hpp"
#include "command_line.hpp"
#include "horn_figure.hpp"
#include "output_file.hpp"
#include "svg_picture.hpp"

namespace horn {

namespace fs = std::filesystem;

namespace {

// The picture's file number in an open or write failure report.
constexpr int kPictureUnit = 30;

const char* const kUsage =
    "Usage: flareview FILE... [-o OUT.svg]\n"
    "Draws each file written by " HORN_TOOL_NAMES
    "\n"
    "(a TOR file, a mesh file or a CHAMP exterior file) as an SVG picture of the horn.\n"
    "\n"
    "  -o, --output OUT.svg  write the picture to OUT.svg (default: FILE with the\n"
    "                        extension .svg); with one FILE only\n"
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
    const CommandLine o = parseCommandLine(kFlareview, io.args, options, true);
    if (answerHelpOrVersion(io, o, kFlareview, kUsage, HORN_VERSION)) return;
    if (o.files.empty()) usageError(kFlareview, "no FILE to draw");
    if (output && output->empty()) usageError(kFlareview, "an empty output file name");
    if (output && o.files.size() > 1)
        usageError(kFlareview,
                   "-o names the picture of one FILE, and " + std::to_string(o.files.size()) + " are given");

    // Every picture drawn before any is written: all of them, or none.
    std::vector<std::pair<std::string, std::vector<std::string>>> pictures;
    for (const std::string& file : o.files) {
        const std::string out = output ? *output : fs::path(file).replace_extension(".svg").string();
        if (view::sameFile(io.dir / file, io.dir / out))
            throw RunError(file + ": the picture would replace the file itself; name another with -o");
        for (const auto& [name, lines] : pictures)
            if (view::sameFile(io.dir / name, io.dir / out))
                throw RunError(file + ": its picture " + out + " is also another FILE's");

        const view::HornFigure figure = view::readHornFile(io.dir, file);
        try {
            pictures.emplace_back(out, view::drawHorn(figure));
        } catch (const RunError& e) {
            // A length too large for any picture.
            throw RunError(file + ": cannot be drawn: " + e.what());
        }
    }

    std::vector<OutputFile> svgs;
    for (const auto& [name, lines] : pictures) {
        OutputFile& svg = svgs.emplace_back(io.dir, name, kPictureUnit);
        for (const std::string& l : lines) svg.line(l);
    }
    for (OutputFile& svg : svgs) svg.commit();
}

}  // namespace horn
