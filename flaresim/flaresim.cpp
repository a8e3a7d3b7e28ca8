#include "flaresim.hpp"

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "horn_figure.hpp"
#include "horn_setup.hpp"
#include "methods.hpp"
#include "numform.hpp"
#include "output_file.hpp"
#include "pattern_figures.hpp"
#include "pattern_picture.hpp"
#include "sim_writers.hpp"
#include "tor_reader.hpp"

#ifndef HORN_VERSION
#define HORN_VERSION "unknown"
#endif

namespace horn {

namespace fs = std::filesystem;

namespace {

// The file numbers of the outputs in an open or write failure report.
constexpr int kCutUnit = 31;
constexpr int kCsvUnit = 32;
constexpr int kPictureUnit = 33;

const char* const kUsage =
    "Usage: flaresim FILE.tor [--method NAME] [--step DEG] [--edge-angle DEG] [-o PREFIX]\n"
    "Predicts the radiation of a horn designed by coneflare, boxflare, ringflare, ribflare\n"
    "or stepflare from its TOR file (and the mesh file it names): at every frequency of\n"
    "the file's range the far field on the cuts phi = 0, 45 and 90 degrees, the\n"
    "directivity, the 3 dB and 10 dB beamwidths, the peak cross-polar level, the phase\n"
    "centres and the edge taper.  Prints one line per frequency and writes PREFIX.cut\n"
    "(TICRA cut format), PREFIX.csv and PREFIX.svg.\n"
    "\n"
    "  --method NAME         aperture (the default): the aperture field of the horn's\n"
    "                        mode with the phase error of its flare, a Huygens source\n"
    "  --step DEG            theta step of the cuts in degrees (default 1; 180 must be a\n"
    "                        whole multiple of it)\n"
    "  --edge-angle DEG      the reflector's half-angle seen from the feed: the edge\n"
    "                        taper there\n"
    "  -o, --output PREFIX   name the outputs PREFIX.cut, PREFIX.csv, PREFIX.svg\n"
    "                        (default: FILE without its extension, then -sim)\n"
    "  -h, --help            show this help and end\n"
    "      --version         show the version and end\n"
    "\n"
    "Exit status: 0 figures printed and files written, 1 error (nothing written).\n";

struct Options {
    bool help = false, version = false;
    std::string file;
    std::string method = "aperture";
    double step = 1;
    std::optional<double> edgeAngle;
    std::optional<std::string> prefix;
};

[[noreturn]] void usageError(const std::string& text) {
    throw RunError(text + " (flaresim --help shows the usage)");
}

double angleValue(const std::string& option, const std::string& text) {
    const std::optional<double> v = tor::number(text);
    if (!v) usageError("option " + option + " needs a number of degrees, not \"" + text + "\"");
    return *v;
}

Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    bool positional = false;
    bool methodGiven = false, stepGiven = false;
    auto valueOf = [&](std::size_t& i) -> const std::string& {
        if (i + 1 >= args.size()) usageError("option " + args[i] + " needs a value");
        return args[++i];
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!positional && (a == "-h" || a == "--help")) {
            o.help = true;
        } else if (!positional && a == "--version") {
            o.version = true;
        } else if (!positional && (a == "-o" || a == "--output")) {
            if (o.prefix) usageError("more than one output prefix");
            o.prefix = valueOf(i);
        } else if (!positional && a == "--method") {
            if (methodGiven) usageError("more than one method");
            methodGiven = true;
            o.method = valueOf(i);
        } else if (!positional && a == "--step") {
            if (stepGiven) usageError("more than one theta step");
            stepGiven = true;
            o.step = angleValue(a, valueOf(i));
        } else if (!positional && a == "--edge-angle") {
            if (o.edgeAngle) usageError("more than one edge angle");
            o.edgeAngle = angleValue(a, valueOf(i));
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

// A step that divides 180 degrees into whole steps, from 0.01 to 90.
void checkStep(double step) {
    const double steps = 180 / step;
    if (!(step >= 0.01 && step <= 90) || std::abs(steps - std::round(steps)) > 1e-9 * steps)
        usageError("--step " + plainReal(step) + ": 180 degrees is not a whole number of such steps (0.01 to 90)");
}

}  // namespace

void flaresimFlow(Io& io) {
    const Options o = parseOptions(io.args);
    if (o.help) {
        io.out.write(kUsage);
        return;
    }
    if (o.version) {
        io.out.write(std::string("flaresim ") + HORN_VERSION + "\n");
        return;
    }
    if (o.file.empty()) usageError("no FILE.tor to analyse");
    const sim::MethodEntry* method = sim::findMethod(o.method);
    if (!method) usageError("unknown method " + o.method + " (the methods: " + sim::methodNames() + ")");
    checkStep(o.step);
    if (o.edgeAngle && !(*o.edgeAngle > 0 && *o.edgeAngle < 180))
        usageError("--edge-angle " + plainReal(*o.edgeAngle) + " is not between 0 and 180 degrees");
    if (o.prefix && o.prefix->empty()) usageError("an empty output prefix");

    const std::string prefix =
        o.prefix ? *o.prefix : (fs::path(o.file).parent_path() / fs::path(o.file).stem()).string() + "-sim";
    const std::string names[3] = {prefix + ".cut", prefix + ".csv", prefix + ".svg"};
    for (const std::string& n : names)
        if (view::sameFile(io.dir / o.file, io.dir / n))
            throw RunError(o.file + ": " + n + " would replace the file itself; name another prefix with -o");

    const sim::HornSetup setup = sim::readHornSetup(io.dir, o.file);
    for (const std::string& n : names)
        if (!setup.figure.meshFile.empty() &&
            view::sameFile(io.dir / fs::path(o.file).parent_path() / setup.figure.meshFile, io.dir / n))
            throw RunError(o.file + ": " + n + " would replace the mesh file; name another prefix with -o");

    sim::Sampling sampling;
    sampling.thetaStepDeg = o.step;
    const std::vector<sim::FrequencyField> fields = method->run(setup, sampling);
    std::vector<sim::PatternFigures> figures;
    for (const sim::FrequencyField& f : fields)
        figures.push_back(sim::patternFigures(f, setup.wavelength(f.frequencyGHz), o.edgeAngle));

    const sim::SimRun run{setup, method->name, method->about, sampling, o.edgeAngle, fields, figures};
    const std::string table = sim::consoleTable(run);
    const std::vector<std::string> texts[3] = {sim::cutFileLines(run), sim::csvLines(run), sim::patternPicture(run)};

    // Every output opened (and checked) before any is moved into place.
    OutputFile cut(io.dir, names[0], kCutUnit), csv(io.dir, names[1], kCsvUnit), svg(io.dir, names[2], kPictureUnit);
    OutputFile* files[3] = {&cut, &csv, &svg};
    for (int k = 0; k < 3; ++k)
        for (const std::string& l : texts[k]) files[k]->line(l);
    for (OutputFile* f : files) f->commit();
    io.out.write(table);
}

}  // namespace horn
