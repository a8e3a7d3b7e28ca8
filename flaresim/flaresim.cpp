#include "flaresim.hpp"

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "build_info.hpp"
#include "command_line.hpp"
#include "horn_figure.hpp"
#include "horn_setup.hpp"
#include "methods.hpp"
#include "numform.hpp"
#include "output_file.hpp"
#include "pattern_figures.hpp"
#include "pattern_picture.hpp"
#include "reflector_options.hpp"
#include "sim_writers.hpp"
#include "tor_reader.hpp"

namespace horn {

namespace fs = std::filesystem;

namespace {

// The file numbers of the outputs in an open or write failure report.
constexpr int kCutUnit = 31;
constexpr int kCsvUnit = 32;
constexpr int kPictureUnit = 33;

const char* const kUsage =
    "Usage: flaresim FILE.tor [--method NAME] [--step DEG] [--edge-angle DEG] [-o PREFIX]\n"
    "                [--cells-per-wavelength N] [--threads N] [--keep DIR]\n"
    "                [--reflector F/D | --reflector F,D,CLEARANCE] [--focus-shift DZ]\n"
    "                [--copolar x|y|rhcp|lhcp|max] [--gaussian]\n"
    "Predicts the radiation of a horn designed by\n"
    "  " HORN_TOOL_NAMES
    "\n"
    "from its TOR file (and the mesh file it names): at every frequency of the file's\n"
    "range the far field on the cuts phi = 0, 45 and 90 degrees, the\n"
    "directivity, the 3 dB and 10 dB beamwidths, the peak cross-polar level, the phase\n"
    "centres and the edge taper.  Prints one line per frequency and writes PREFIX.cut\n"
    "(TICRA cut format), PREFIX.csv and PREFIX.svg.\n"
    "\n"
    "  --method NAME         aperture (the default): the aperture field of the horn's\n"
    "                        mode with the phase error of its flare, a Huygens source;\n"
    "                        fdtd: a full-wave run on the openEMS engine (Debian package\n"
    "                        openems), adding the gain from the port power and S11\n"
    "  --step DEG            theta step of the cuts in degrees (default 1; 180 must be a\n"
    "                        whole multiple of it)\n"
    "  --edge-angle DEG      the reflector's half-angle seen from the feed: the edge\n"
    "                        taper there\n"
    "  --reflector F/D       a centre-fed paraboloid of that f/D; or F,D,CLEARANCE: an\n"
    "                        offset paraboloid (focal length, projected diameter, the\n"
    "                        lower rim's distance from the axis; file's unit), the feed\n"
    "                        along the bisector of the rim rays: the rim angles, edge\n"
    "                        taper and illumination, spillover, illumination, phase,\n"
    "                        polarisation and aperture efficiencies, the best focus\n"
    "  --focus-shift DZ      the feed moved DZ along its axis towards the reflector\n"
    "  --copolar P           the secondary beam's co-polar: x (default), y, rhcp, lhcp\n"
    "                        or max (its own polarisation on the axis)\n"
    "  --gaussian            the coupling to the fundamental Gaussian beam, its waist\n"
    "                        and the waist's distance behind the aperture\n"
    "  --cells-per-wavelength N  fdtd: mesh cells a wavelength at the highest\n"
    "                        frequency (default 30, from 8 to 200)\n"
    "  --threads N           fdtd: the engine's threads (default 4, or fewer cores)\n"
    "  --keep DIR            fdtd: keep the engine's files in DIR\n"
    "  -o, --output PREFIX   name the outputs PREFIX.cut, PREFIX.csv, PREFIX.svg\n"
    "                        (default: FILE without its extension, then -sim)\n"
    "  -h, --help            show this help and end\n"
    "      --version         show the version and end\n"
    "\n"
    "Exit status: 0 figures printed and files written, 1 error (nothing written).\n";

double angleValue(const std::string& option, const std::string& text) {
    const std::optional<double> v = tor::number(text);
    if (!v) usageError(kFlaresim, "option " + option + " needs a number of degrees, not \"" + text + "\"");
    return *v;
}

int countValue(const std::string& option, const std::string& text, int low, int high) {
    const std::optional<double> v = tor::number(text);
    if (!v || *v != std::floor(*v) || *v < low || *v > high)
        usageError(kFlaresim, "option " + option + " needs a whole number from " + std::to_string(low) +
                                  " to " + std::to_string(high) + ", not \"" + text + "\"");
    return static_cast<int>(*v);
}

// A step that divides 180 degrees into whole steps, from 0.01 to 90.
void checkStep(double step) {
    const double steps = 180 / step;
    if (!(step >= 0.01 && step <= 90) || std::abs(steps - std::round(steps)) > 1e-9 * steps)
        usageError(kFlaresim, "--step " + plainReal(step) +
                                  ": 180 degrees is not a whole number of such steps (0.01 to 90)");
}

}  // namespace

void flaresimFlow(Io& io) {
    std::string methodName = "aperture";
    double step = 1;
    std::optional<double> edgeAngle;
    std::optional<std::string> output;
    std::optional<int> cellsPerWavelength, threads;
    std::optional<std::string> keep;
    sim::ReflectorOptions reflectorOptions;
    const OptionSpec options[] = {
        {{"--method"},
         "a method name",
         "more than one method",
         [&](const std::string& v) { methodName = v; }},
        {{"--step"},
         "a number of degrees",
         "more than one theta step",
         [&](const std::string& v) { step = angleValue("--step", v); }},
        {{"--edge-angle"},
         "a number of degrees",
         "more than one edge angle",
         [&](const std::string& v) { edgeAngle = angleValue("--edge-angle", v); }},
        {{"-o", "--output"},
         "a prefix",
         "more than one output prefix",
         [&](const std::string& v) { output = v; }},
        {{"--cells-per-wavelength"},
         "a whole number",
         "more than one --cells-per-wavelength",
         [&](const std::string& v) { cellsPerWavelength = countValue("--cells-per-wavelength", v, 8, 200); }},
        {{"--threads"},
         "a whole number",
         "more than one --threads",
         [&](const std::string& v) { threads = countValue("--threads", v, 1, 1024); }},
        {{"--keep"}, "a folder", "more than one --keep", [&](const std::string& v) { keep = v; }},
        {{"--reflector"},
         "F/D or F,D,CLEARANCE",
         "more than one --reflector",
         [&](const std::string& v) { reflectorOptions.dish = sim::reflectorValue(v); }},
        {{"--focus-shift"},
         "a length",
         "more than one --focus-shift",
         [&](const std::string& v) { reflectorOptions.focusShift = sim::focusShiftValue(v); }},
        {{"--copolar"},
         "x, y, rhcp, lhcp or max",
         "more than one --copolar",
         [&](const std::string& v) { reflectorOptions.copolar = sim::copolarValue(v); }},
        {{"--gaussian"},
         "",
         "more than one --gaussian",
         [&](const std::string&) { reflectorOptions.gaussian = true; }},
    };
    const CommandLine o = parseCommandLine(kFlaresim, io.args, options);
    if (answerHelpOrVersion(io, o, kFlaresim, kUsage, HORN_VERSION)) return;
    if (o.file.empty()) usageError(kFlaresim, "no FILE.tor to analyse");
    const sim::MethodEntry* method = sim::findMethod(methodName);
    if (!method)
        usageError(kFlaresim, "unknown method " + methodName + " (the methods: " + sim::methodNames() + ")");
    checkStep(step);
    if (edgeAngle && !(*edgeAngle > 0 && *edgeAngle < 180))
        usageError(kFlaresim, "--edge-angle " + plainReal(*edgeAngle) + " is not between 0 and 180 degrees");
    sim::checkReflectorOptions(reflectorOptions, edgeAngle.has_value());
    if (reflectorOptions.dish) edgeAngle = sim::rimHalfAngleDeg(reflectorOptions);
    if (output && output->empty()) usageError(kFlaresim, "an empty output prefix");
    if (keep && keep->empty()) usageError(kFlaresim, "an empty --keep folder");
    if ((cellsPerWavelength || threads || keep) && methodName != "fdtd")
        usageError(kFlaresim, "--cells-per-wavelength, --threads and --keep belong to --method fdtd");

    const std::string prefix =
        output ? *output : (fs::path(o.file).parent_path() / fs::path(o.file).stem()).string() + "-sim";
    const std::string names[3] = {prefix + ".cut", prefix + ".csv", prefix + ".svg"};
    for (const std::string& n : names)
        if (view::sameFile(io.dir / o.file, io.dir / n))
            throw RunError(o.file + ": " + n + " would replace the file itself; name another prefix with -o");

    const sim::HornSetup setup = sim::readHornSetup(io.dir, o.file);
    for (const std::string& n : names)
        if (!setup.figure.meshFile.empty() &&
            view::sameFile(setup.folder / setup.figure.meshFile, io.dir / n))
            throw RunError(o.file + ": " + n + " would replace the mesh file; name another prefix with -o");

    sim::Sampling sampling;
    sampling.thetaStepDeg = step;
    sim::MethodOptions methodOptions;
    if (cellsPerWavelength) methodOptions.cellsPerWavelength = *cellsPerWavelength;
    if (threads) methodOptions.threads = *threads;
    if (keep) methodOptions.keep = (io.dir / *keep).string();
    methodOptions.report = [&io](const std::string& line) {
        io.err.write("flaresim: " + line + "\n");
        io.err.flush();
    };
    std::vector<sim::FrequencyField> fields = method->run(setup, sampling, methodOptions);
    std::vector<sim::PatternFigures> figures;
    for (const sim::FrequencyField& f : fields)
        figures.push_back(sim::patternFigures(f, setup.wavelength(f.frequencyGHz), edgeAngle));
    std::string about = method->about;
    {
        std::vector<reflector::FeedPattern> patterns;
        for (const sim::FrequencyField& f : fields)
            patterns.push_back(sim::feedPattern(f, setup.wavelength(f.frequencyGHz)));
        std::vector<std::vector<sim::ExtraFigure>> extra;
        const std::string words =
            sim::addReflectorFigures(reflectorOptions, o.file, setup.unit, patterns, extra);
        if (!words.empty()) about += "; " + words;
        for (std::size_t i = 0; i < extra.size(); ++i)
            fields[i].extra.insert(fields[i].extra.end(), extra[i].begin(), extra[i].end());
    }

    const sim::SimRun run{setup, method->name, about, sampling, edgeAngle, fields, figures};
    const std::string table = sim::consoleTable(run);
    const std::vector<std::string> texts[3] = {sim::cutFileLines(run), sim::csvLines(run),
                                               sim::patternPicture(run)};

    // Every output opened (and checked) before any is moved into place.
    OutputFile cut(io.dir, names[0], kCutUnit), csv(io.dir, names[1], kCsvUnit),
        svg(io.dir, names[2], kPictureUnit);
    OutputFile* files[3] = {&cut, &csv, &svg};
    for (int k = 0; k < 3; ++k)
        for (const std::string& l : texts[k]) files[k]->line(l);
    for (OutputFile* f : files) f->commit();
    io.out.write(table);
}

}  // namespace horn
