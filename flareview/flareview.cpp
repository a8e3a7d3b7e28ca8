/*
 * Turns each FILE of the command line into lines of SVG text and writes them as a picture. The
 * command line is settled first; then a loop picks a reader and a drawer for each file and
 * collects output names with their lines in memory. Reading, drawing and name clashes report by
 * exception, so a fault in a later file ends the run before an output file is opened. The last two
 * loops fill the output files and then commit them.
 */
#include "flareview.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "build_info.hpp"
#include "command_line.hpp"
#include "cut_file.hpp"
#include "cut_picture.hpp"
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
    "Usage: flareview FILE... [-o OUT.svg]\n"
    "Draws each file written by " HORN_TOOL_NAMES
    "\n"
    "(a TOR file, a mesh file or a CHAMP exterior file) as an SVG picture of the horn,\n"
    "or a TICRA cut file (FILE.cut, or a file that reads as one) as its co- and\n"
    "cross-polar levels in dB against theta, one panel per frequency.\n"
    "\n"
    "  -o, --output OUT.svg  write the picture to OUT.svg, a name ending in .svg\n"
    "                        (default: FILE with the extension .svg); with one FILE\n"
    "                        only\n"
    "  -h, --help            show this help and end\n"
    "      --version         show the version and end\n"
    "\n"
    "Exit status: 0 picture written, 1 error (nothing written).\n";

// Is the file a cut file: named .cut, or its first lines read as a cut's?
bool isCutFile(const fs::path& path) {
    if (path.extension() == ".cut") return true;
    constexpr std::size_t kFirstBytes = 64 * 1024;
    std::error_code ec;
    // A missing file or a folder falls through to the horn reader, which reports it; the
    // error_code form keeps this test from throwing.
    if (!fs::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    std::string start(kFirstBytes, '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    // A file shorter than 64 KiB ends the read early, so the text is cut to the bytes that
    // arrived, none if the file did not open.
    start.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return formats::looksLikeCutFile(start);
}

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
    // Answered ahead of the checks below, so --help needs no FILE.
    if (answerHelpOrVersion(io, o, kFlareview, kUsage, HORN_VERSION)) return;
    if (o.files.empty()) usageError(kFlareview, "no FILE to draw");
    if (output && output->empty()) usageError(kFlareview, "an empty output file name");
    if (output && o.files.size() > 1)
        usageError(kFlareview,
                   "-o names the picture of one FILE, and " + std::to_string(o.files.size()) + " are given");
    // The picture is SVG text: a name that says another kind (x.png) is
    // refused rather than given SVG under it.
    if (output && fs::path(*output).extension() != ".svg")
        usageError(kFlareview,
                   "-o " + *output + ": the picture is an SVG file; name it with the extension .svg");

    // Every picture drawn before any is written: all of them, or none.
    std::vector<std::pair<std::string, std::vector<std::string>>> pictures;
    for (const std::string& file : o.files) {
        // Replacing the extension keeps the folder: out/box.tor gives out/box.svg.
        const std::string out = output ? *output : fs::path(file).replace_extension(".svg").string();
        if (sameFile(io.dir / file, io.dir / out))
            throw RunError(file + ": the picture would replace the file itself; name another with -o");
        // Two inputs can share a default name, as horn.tor and horn.msh both give horn.svg.
        for (const auto& [name, lines] : pictures)
            if (sameFile(io.dir / name, io.dir / out))
                throw RunError(file + ": its picture " + out + " is also another FILE's");

        if (isCutFile(io.dir / file)) {
            pictures.emplace_back(out, view::drawCutFile(formats::readCutFile(io.dir / file, file), file));
        } else {
            // Outside the try block, because a reading error goes out with its own text, while a
            // drawing error gets the file's name put before it.
            const HornModel horn = readHornFiles(io.dir, file);
            try {
                pictures.emplace_back(out, view::drawHorn(horn, file));
            } catch (const RunError& e) {
                // A length too large for any picture.
                throw RunError(file + ": cannot be drawn: " + e.what());
            }
        }
    }

    std::vector<OutputFile> svgs;
    for (const auto& [name, lines] : pictures) {
        OutputFile& svg = svgs.emplace_back(io.dir, name, kPictureUnit);
        for (const std::string& l : lines) svg.line(l);
    }
    // Committing waits until all pictures are filled, so a failure while filling a later one comes
    // before the first commit.
    for (OutputFile& svg : svgs) svg.commit();
}

}  // namespace horn
