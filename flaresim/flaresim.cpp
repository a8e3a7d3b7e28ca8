/*
 * Turns a command line into the predicted radiation of one horn: options are parsed and checked,
 * output names settled, a method chosen, and the far field computed, printed and written.
 * flaresimFlowAt does the checks that need no input file, then hands the choice of method to
 * simulate as a callback, because the default depends on the horn just read. Inside simulate, the
 * lambda take receives one frequency at a time and feeds the figures, the cut file and the CSV
 * from the shared vectors fields and figures, so memory stays bounded on long bands. A signal is
 * noticed at named check points, and the outputs are put in place together at the very end. With
 * --cut the flow leaves early for a separate run on an existing cut file.
 */
#include "flaresim.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "band_plot.hpp"
#include "build_info.hpp"
#include "command_line.hpp"
#include "cut_figures.hpp"
#include "file_error.hpp"
#include "horn_setup.hpp"
#include "methods.hpp"
#include "numform.hpp"
#include "output_file.hpp"
#include "pattern_figures.hpp"
#include "pattern_picture.hpp"
#include "reflector_options.hpp"
#include "sim_writers.hpp"
#include "stop_signals.hpp"
#include "tor_reader.hpp"

namespace horn {

namespace fs = std::filesystem;

namespace {

// The file numbers of the outputs in an open or write failure report.
constexpr int kCutUnit = 31;
constexpr int kCsvUnit = 32;
constexpr int kPictureUnit = 33;
constexpr int kBandUnit = 34;

// The most planes --phi-cuts takes (half a degree apart).
constexpr int kMostPhiCuts = 360;

// The defaults and ranges quoted here are repeated by hand from the countValue calls, checkStep
// and the starting value of step in flaresimFlowAt; change both places together. HORN_TOOL_NAMES
// must be a string literal, since it is joined to its neighbours by the compiler.
const char* const kUsage =
    "Usage: flaresim FILE.tor [--method NAME] [--step DEG] [--phi-cuts N] [--edge-angle DEG]\n"
    "                [-o PREFIX] [--cells-per-wavelength N] [--absorbing-cells N]\n"
    "                [--threads N] [--keep DIR]\n"
    "                [--modes N] [--section-length L] [--frequencies START:STOP:COUNT]\n"
    "                [--reflector F/D | --reflector F,D,CLEARANCE] [--focus-shift DZ]\n"
    "                [--copolar x|y|rhcp|lhcp|max] [--gaussian] [--band]\n"
    "       flaresim --cut FILE.cut [--reflector ...] [--focus-shift DZ] [--copolar P]\n"
    "                [--gaussian] [-o PREFIX]\n"
    "Predicts the radiation of a horn designed by\n"
    "  " HORN_TOOL_NAMES
    "\n"
    "from its TOR file (and the mesh file it names): at every frequency of the file's\n"
    "range the far field on the cuts phi = 0, 45 and 90 degrees, the\n"
    "directivity, the 3 dB and 10 dB beamwidths, the peak cross-polar level, the phase\n"
    "centres and the edge taper.  Prints one line per frequency and writes PREFIX.cut\n"
    "(TICRA cut format), PREFIX.csv and PREFIX.svg.\n"
    "\n"
    "  --method NAME         modes (the default for circular horns): mode matching of\n"
    "                        the inner wall, adding S11 and the aperture's mode content;\n"
    "                        aperture (the default for the pyramidal horn): the aperture\n"
    "                        field of the horn's mode with the phase error of its flare,\n"
    "                        a Huygens source, the quick textbook estimate;\n"
    "                        fdtd: a full-wave run on the openEMS engine (Debian package\n"
    "                        openems), adding the gain from the port power and S11\n"
    "  --step DEG            theta step of the cuts in degrees (default 1; 180 must be a\n"
    "                        whole multiple of it)\n"
    "  --phi-cuts N          write the cut file on N planes phi = 0, 180/N, ... (each\n"
    "                        theta -180 to 180: the whole sphere), not phi = 0, 45, 90\n"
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
    "  --band                also PREFIX-band.svg: the figures against frequency\n"
    "  --cut FILE.cut        the figures of --reflector and --gaussian for the pattern\n"
    "                        of any TICRA cut file (polar cuts, Ludwig-3 or theta-phi;\n"
    "                        lengths in wavelengths): a table and PREFIX.csv\n"
    "  --cells-per-wavelength N  fdtd: mesh cells a wavelength at the highest\n"
    "                        frequency (default 30, from 8 to 200)\n"
    "  --absorbing-cells N   fdtd: cells of the absorbing layer on every side\n"
    "                        (default 8, from 4 to 16)\n"
    "  --threads N           fdtd: the engine's threads; modes: frequencies computed at\n"
    "                        once (default 4, or fewer cores)\n"
    "  --keep DIR            fdtd: keep the engine's files in DIR\n"
    "  --modes N             modes: modes in the widest section (default 90, 2 to 400)\n"
    "  --section-length L    modes: longest section of a sloped wall, in the file's unit\n"
    "                        (default a fortieth of the shortest wavelength)\n"
    "  --frequencies START:STOP:COUNT  the frequencies in GHz instead of the file's\n"
    "                        range, COUNT equal steps (any method)\n"
    "  -o, --output PREFIX   name the outputs PREFIX.cut, PREFIX.csv, PREFIX.svg\n"
    "                        (default: FILE without its extension, then -sim; in\n"
    "                        the folder PREFIX names when it is one, or ends in /)\n"
    "  -h, --help            show this help and end\n"
    "      --version         show the version and end\n"
    "\n"
    "Exit status: 0 figures printed and files written, 1 error (nothing written;\n"
    "also after SIGINT, SIGTERM or SIGHUP).\n";

// Checks only that the text is a number. The range is left to the caller, as a theta step and an
// edge angle have different limits. The dereference relies on usageError not returning.
double angleValue(const std::string& option, const std::string& text) {
    const std::optional<double> v = tor::number(text);
    if (!v) usageError(kFlaresim, "option " + option + " needs a number of degrees, not \"" + text + "\"");
    return *v;
}

int countValue(const std::string& option, const std::string& text, int low, int high) {
    const std::optional<double> v = tor::number(text);
    // The range is tested before the cast to int, so a huge value or infinity never reaches it.
    // NaN differs from its own floor and is refused by the same test, as is 8.5.
    if (!v || *v != std::floor(*v) || *v < low || *v > high)
        usageError(kFlaresim, "option " + option + " needs a whole number from " + std::to_string(low) +
                                  " to " + std::to_string(high) + ", not \"" + text + "\"");
    return static_cast<int>(*v);
}

// A length above 0 (in the file's unit).
double lengthValue(const std::string& option, const std::string& text) {
    const std::optional<double> v = tor::number(text);
    // Written as not above 0, so that NaN is refused too; infinity passes that test and needs its
    // own.
    if (!v || !(*v > 0) || !std::isfinite(*v))
        usageError(kFlaresim, "option " + option + " needs a length above 0, not \"" + text + "\"");
    return *v;
}

// START:STOP:COUNT in GHz: COUNT equal steps from START to STOP (one: START).
std::vector<double> frequencyList(const std::string& text) {
    // Without a first colon, b takes the same npos as a, so one test of b covers both missing
    // colons. For 8:12:5, a is 1 and b is 4, and the pieces are 8, 12 and 5. A further colon would
    // stay in the COUNT piece.
    const std::size_t a = text.find(':'), b = a == std::string::npos ? a : text.find(':', a + 1);
    // The declared return type only lets the callers write return bad(...); control leaves through
    // usageError.
    const auto bad = [&](const std::string& why) -> std::vector<double> {
        usageError(kFlaresim, "--frequencies " + text + ": " + why);
    };
    if (b == std::string::npos) return bad("not START:STOP:COUNT");
    const std::optional<double> start = tor::number(text.substr(0, a)),
                                stop = tor::number(text.substr(a + 1, b - a - 1)),
                                count = tor::number(text.substr(b + 1));
    if (!start || !stop || !count) return bad("not START:STOP:COUNT");
    // The comparisons are negated so that NaN in either value is refused. STOP may equal START,
    // and it is held to at most 1e6 GHz.
    if (!(*start > 0) || !(*stop >= *start) || !std::isfinite(*stop) || *stop > 1e6)
        return bad("START and STOP are not GHz above 0 with STOP not below START");
    // Tested while still a double, so the cast to int below stays within range.
    if (*count != std::floor(*count) || *count < 1 || *count > sim::kMaxFrequencies)
        return bad("COUNT is not a whole number from 1 to " + std::to_string(sim::kMaxFrequencies));
    const int n = static_cast<int>(*count);
    std::vector<double> f;
    // COUNT is the number of frequencies, not of intervals: 8:12:5 divides the 4 GHz span by 4 and
    // gives 8, 9, 10, 11 and 12. A single frequency is taken apart because n - 1 would then divide
    // by zero.
    for (int i = 0; i < n; ++i) f.push_back(n == 1 ? *start : *start + (*stop - *start) * i / (n - 1));
    return f;
}

// A step that divides 180 degrees into whole steps, from 0.01 to 90.
void checkStep(double step) {
    const double steps = 180 / step;
    // The tolerance is relative to the number of steps, since a step such as 0.1 has no exact
    // binary value. A step of 0.7 gives 257.14 steps and is refused. The range is tested first and
    // is written to fail for NaN, so a step of 0 is refused whatever the quotient became.
    if (!(step >= 0.01 && step <= 90) || std::abs(steps - std::round(steps)) > 1e-9 * steps)
        usageError(kFlaresim, "--step " + plainReal(step) +
                                  ": 180 degrees is not a whole number of such steps (0.01 to 90)");
}

// The samples a method computes at once, over the cuts and the frequencies
// of one call (some 0.4 MB of fields, about what a drawn frequency keeps at
// 0.1 degree): the memory of a run is bounded by it, whatever its
// frequencies, step and cuts.
constexpr std::size_t kSamplesAtOnce = std::size_t{3} << 12;

// The outputs' prefix: -o PREFIX, or FILE without its extension and -sim in
// the folder -o names (an existing folder, or a name ending in /), else
// beside FILE.
std::string outputPrefix(const fs::path& dir, const std::string& file,
                         const std::optional<std::string>& output) {
    // For horns/cone.tor the own name is cone-sim. Without -o the prefix is horns/cone-sim, with
    // -o out/ it is out/cone-sim, and with -o out/run (no such folder) it is out/run. The result
    // is not joined to dir; the callers do that when they open or compare files.
    const std::string own = fs::path(file).stem().string() + "-sim";
    if (!output) return (fs::path(file).parent_path() / own).string();
    std::error_code ignored;
    // Reading the last character needs a non-empty prefix, which flaresimFlowAt ensures before it
    // calls. The error code keeps a folder that cannot be examined from throwing: the text is then
    // used as a plain prefix.
    if (output->back() == '/' || fs::is_directory(dir / *output, ignored))
        return (fs::path(*output) / own).string();
    return *output;
}

// The files of a run replaced together (OutputSet): a failure before the
// first move leaves every file as it was and no temporary behind.
void commitTogether(std::initializer_list<OutputFile*> files) {
    OutputSet set;
    for (OutputFile* f : files) set.add(*f);
    set.commit();
}

// The run after its options: the set-up read, every output created, the
// far field computed a frequency at a time (or the whole band at once) and
// written as it comes, the table printed, the files committed.  A signal
// ends it at the next check (StopSignals).
void simulate(Io& io, const std::string& file, const std::optional<std::vector<double>>& frequencies,
              const std::string (&names)[3],
              const std::function<const sim::MethodEntry&(const sim::HornSetup&)>& chooseMethod,
              const sim::Sampling& sampling, std::optional<double> edgeAngle,
              const sim::MethodOptions& options, sim::StopSignals& stop,
              const sim::ReflectorOptions& reflectorOptions, const std::optional<std::string>& bandName) {
    sim::HornSetup setup = sim::readHornSetup(io.dir, file);
    // The choice can still refuse the command line: options that belong to another method are
    // reported here, before any output is created.
    const sim::MethodEntry& method = chooseMethod(setup);
    if (frequencies) setup.frequenciesGHz = *frequencies;
    // The mesh file's name is known only after the TOR file is read, so this comparison cannot sit
    // with the others in flaresimFlowAt. The mesh is looked up from the TOR file's folder, the
    // outputs from io.dir.
    for (const std::string& n : names)
        if (!setup.horn.files.mesh.empty() && sameFile(setup.folder / setup.horn.files.mesh, io.dir / n))
            throw RunError(file + ": " + n + " would replace the mesh file; name another prefix with -o");

    // Every output created before the method runs: a folder that cannot
    // take them refuses the run before a full-wave run of minutes.
    OutputFile cut(io.dir, names[0], kCutUnit), csv(io.dir, names[1], kCsvUnit),
        svg(io.dir, names[2], kPictureUnit);
    std::optional<OutputFile> band;
    if (bandName) band.emplace(io.dir, *bandName, kBandUnit);
    stop.check("outputs created");

    std::vector<sim::FrequencyField> fields;
    std::vector<sim::PatternFigures> figures;
    sim::ReflectorFigures reflectorFigures(reflectorOptions, file, setup.unit);
    // Built while fields and figures are still empty and passed to the writers after each
    // frequency is added, so it has to see both vectors grow.
    sim::SimRun run{setup, method.name, method.about, sampling, edgeAngle, fields, figures};
    // The indices that keep their samples for the picture. They count over the whole band, so this
    // must follow the replacement of the frequencies by those of --frequencies.
    const std::vector<std::size_t> drawn = sim::drawnFrequencies(setup.frequenciesGHz.size());
    // A file that fails is reported after the table.
    std::optional<RunError> fileFailure;
    // Takes over one computed frequency. The order matters: the reflector and pattern figures read
    // f before it is moved into fields, the files are written from run once it holds both entries,
    // and the samples are dropped last. Calls must come in the order of the band, because i is
    // matched against drawn.
    auto take = [&](sim::FrequencyField&& f) {
        stop.check("frequency computed");
        // A method that does not compute the asked planes shows itself by the number it returns.
        // This is found at the first frequency, before anything of it is written.
        if (f.phiCuts.size() != sampling.phiDeg.size())
            throw RunError(file + ": the " + method.name +
                           " method gives the cuts phi = 0, 45 and 90 only, not those of --phi-cuts");
        if (reflectorFigures.asked())
            reflectorFigures.add(sim::feedPattern(f, setup.wavelength(f.frequencyGHz)), f.frequencyGHz,
                                 f.extra);
        figures.push_back(sim::patternFigures(f, setup.wavelength(f.frequencyGHz), edgeAngle));
        fields.push_back(std::move(f));
        const std::size_t i = fields.size() - 1;
        // After a first failure the two files are left alone, but the figures go on accumulating,
        // so a long computation still yields its full table.
        if (!fileFailure) try {
                cut.text(sim::cutFileText(run, i));
                // The heading waits for the first frequency, so that run already holds a field and
                // its figures when it is composed.
                if (i == 0) csv.line(sim::csvHeading(run));
                csv.line(sim::csvLine(run, i));
            } catch (const RunError& e) {
                fileFailure = e;
            }
        // Must stay after cutFileText, which needs the samples. The entry itself remains in
        // fields, so indices keep matching those of figures.
        if (std::find(drawn.begin(), drawn.end(), i) == drawn.end()) sim::dropSamples(fields.back());
    };
    // Such a method gets the whole band in one call and returns it complete, so the limit of
    // kSamplesAtOnce does not apply to it. Signals are still checked between frequencies as take
    // goes through the result.
    if (method.wholeBand) {
        for (sim::FrequencyField& f : method.run(setup, sampling, options)) take(std::move(f));
    } else {
        // As many frequencies a call as hold about kSamplesAtOnce samples
        // (three cuts at 1 degree: 11 frequencies; at 0.1 degree: one).
        const std::size_t samples = (static_cast<std::size_t>(std::lround(360 / sampling.thetaStepDeg)) + 1) *
                                    (3 + sampling.phiDeg.size());
        // The floor of one keeps the loop advancing when a single frequency exceeds the limit: at
        // 1 degree with 36 planes it has 361 x 39 = 14079 samples against 12288, and the quotient
        // is 0.
        const std::size_t perCall = std::max<std::size_t>(1, kSamplesAtOnce / samples);
        const std::vector<double>& all = setup.frequenciesGHz;
        // A copy whose frequency list alone changes from call to call. The full setup stays
        // untouched because run describes the whole band from it.
        sim::HornSetup part = setup;
        for (std::size_t k = 0; k < all.size(); k += perCall) {
            // The last group may be short: 25 frequencies at 11 a call go as 11, 11 and 3.
            part.frequenciesGHz.assign(
                all.begin() + static_cast<std::ptrdiff_t>(k),
                all.begin() + static_cast<std::ptrdiff_t>(std::min(k + perCall, all.size())));
            for (sim::FrequencyField& field : method.run(part, sampling, options)) take(std::move(field));
        }
    }
    stop.check("far field computed");

    // Added after the last frequency has been taken and before the table and the picture, which
    // are both composed from run.
    if (const std::string words = reflectorFigures.words(); !words.empty()) run.methodAbout += "; " + words;
    io.out.write(sim::consoleTable(run));
    io.out.flush();
    // Thrown only now, with the table already flushed, so the user keeps the figures although no
    // file is committed.
    if (fileFailure) throw *fileFailure;
    for (const std::string& l : sim::patternPicture(run)) svg.line(l);
    // The last check in this function: a signal noticed here still ends the run before any output
    // is moved into place.
    stop.check("files written");
    if (band) {
        for (const std::string& l : sim::bandPlot(run)) band->line(l);
        commitTogether({&cut, &csv, &svg, &*band});
    } else {
        commitTogether({&cut, &csv, &svg});
    }
}

}  // namespace

void flaresimFlow(Io& io) { flaresimFlowAt(io, {}); }

// Checks that need only the command line come first, so a mistaken option is reported before a
// file is read. atPoint becomes the hook of the interrupt checks. Most options are held as
// optionals because being given matters apart from the value: an option of another method is
// refused even when it repeats the default.
void flaresimFlowAt(Io& io, const std::function<void(const char* point)>& atPoint) {
    std::optional<std::string> methodName;  // none: the horn kind's default
    // The --cut branch compares with this same 1 to tell whether a step was given, so the two must
    // change together.
    double step = 1;
    std::optional<double> edgeAngle;
    std::optional<std::string> output;
    std::optional<int> cellsPerWavelength, absorbingCells, threads, phiCuts, modeCount;
    std::optional<double> sectionLength;
    std::optional<std::vector<double>> frequencies;
    std::optional<std::string> keep;
    sim::ReflectorOptions reflectorOptions;
    std::optional<std::string> cutFile;
    bool bandPlot = false;
    // A row holds the option's names, the words for its value, the complaint when it is repeated
    // and the action. An empty value text marks a switch without a value. The actions write to the
    // locals above by reference and judge one value alone; combinations are checked after parsing,
    // since options may come in any order.
    const OptionSpec options[] = {
        {{"--method"},
         "a method name",
         "more than one method",
         [&](const std::string& v) { methodName = v; }},
        {{"--step"},
         "a number of degrees",
         "more than one theta step",
         [&](const std::string& v) { step = angleValue("--step", v); }},
        {{"--phi-cuts"},
         "a whole number",
         "more than one --phi-cuts",
         [&](const std::string& v) { phiCuts = countValue("--phi-cuts", v, 1, kMostPhiCuts); }},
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
        {{"--absorbing-cells"},
         "a whole number",
         "more than one --absorbing-cells",
         [&](const std::string& v) { absorbingCells = countValue("--absorbing-cells", v, 4, 16); }},
        {{"--threads"},
         "a whole number",
         "more than one --threads",
         [&](const std::string& v) { threads = countValue("--threads", v, 1, 1024); }},
        {{"--keep"}, "a folder", "more than one --keep", [&](const std::string& v) { keep = v; }},
        {{"--modes"},
         "a whole number",
         "more than one --modes",
         [&](const std::string& v) { modeCount = countValue("--modes", v, 2, 400); }},
        {{"--section-length"},
         "a length",
         "more than one --section-length",
         [&](const std::string& v) { sectionLength = lengthValue("--section-length", v); }},
        {{"--frequencies"},
         "START:STOP:COUNT",
         "more than one --frequencies",
         [&](const std::string& v) { frequencies = frequencyList(v); }},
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
        {{"--band"}, "", "more than one --band", [&](const std::string&) { bandPlot = true; }},
        {{"--cut"}, "a cut file", "more than one --cut", [&](const std::string& v) { cutFile = v; }},
        {{"--gaussian"},
         "",
         "more than one --gaussian",
         [&](const std::string&) { reflectorOptions.gaussian = true; }},
    };
    const CommandLine o = parseCommandLine(kFlaresim, io.args, options);
    // Answered before the checks on FILE and on combinations, so --help works without a file.
    if (answerHelpOrVersion(io, o, kFlaresim, kUsage, HORN_VERSION)) return;
    if (cutFile) {
        if (!o.file.empty())
            usageError(kFlaresim, "--cut " + *cutFile + " and " + o.file + ": give one of them");
        // These options steer the computation of a far field, which a cut file already contains,
        // so they are refused rather than silently ignored.
        if ((methodName && *methodName != "aperture") || step != 1 || edgeAngle || cellsPerWavelength ||
            absorbingCells || threads || keep || bandPlot || phiCuts || modeCount || sectionLength ||
            frequencies)
            usageError(kFlaresim,
                       "--cut takes only --reflector, --focus-shift, --copolar, --gaussian and -o");
        if (!reflectorOptions.dish && !reflectorOptions.gaussian)
            usageError(kFlaresim,
                       "--cut " + *cutFile + ": give --reflector or --gaussian (the figures to compute)");
        sim::checkReflectorOptions(reflectorOptions, false);
        if (output && output->empty()) usageError(kFlaresim, "an empty output prefix");
        const std::string prefix = outputPrefix(io.dir, *cutFile, output);
        // The CSV is the one file this mode writes, so it is the one name compared with the input.
        if (sameFile(io.dir / *cutFile, io.dir / (prefix + ".csv")))
            throw RunError(*cutFile + ": " + prefix +
                           ".csv would replace the file itself; name another prefix with -o");
        sim::cutFileRun(io, *cutFile, prefix, reflectorOptions);
        return;
    }
    if (o.file.empty()) usageError(kFlaresim, "no FILE.tor to analyse");
    const auto knownMethod = [&](const std::string& name) -> const sim::MethodEntry& {
        const sim::MethodEntry* method = sim::findMethod(name);
        if (!method)
            usageError(kFlaresim, "unknown method " + name + " (the methods: " + sim::methodNames() + ")");
        return *method;
    };
    // Tried on its own first, so that a misspelt method given with --keep is reported as unknown
    // and not as the wrong method for --keep.
    if (methodName) knownMethod(*methodName);
    checkStep(step);
    if (edgeAngle && !(*edgeAngle > 0 && *edgeAngle < 180))
        usageError(kFlaresim, "--edge-angle " + plainReal(*edgeAngle) + " is not between 0 and 180 degrees");
    // Has to see whether --edge-angle was given, so it must come before the next line overwrites
    // edgeAngle with the reflector's rim angle. From there on the edge taper is taken at the rim.
    sim::checkReflectorOptions(reflectorOptions, edgeAngle.has_value());
    if (reflectorOptions.dish) edgeAngle = sim::rimHalfAngleDeg(reflectorOptions);
    // outputPrefix reads the last character of the prefix, which an empty one does not have.
    if (output && output->empty()) usageError(kFlaresim, "an empty output prefix");
    if (keep && keep->empty()) usageError(kFlaresim, "an empty --keep folder");
    // The options of one method belong to it: checked before the file is
    // read when --method names it, else once the horn's kind gives it.
    const auto checkMethod = [&](const std::string& name) -> const sim::MethodEntry& {
        if ((cellsPerWavelength || absorbingCells || keep) && name != "fdtd")
            usageError(kFlaresim,
                       "--cells-per-wavelength, --absorbing-cells and --keep belong to --method fdtd");
        if (threads && name != "fdtd" && name != "modes")
            usageError(kFlaresim, "--threads belongs to --method fdtd and --method modes");
        if ((modeCount || sectionLength) && name != "modes")
            usageError(kFlaresim, "--modes and --section-length belong to --method modes");
        return knownMethod(name);
    };
    // Called for its refusals alone; the entry is fetched again once simulate has read the horn.
    if (methodName) checkMethod(*methodName);
    // Without --method: mode matching for the circular horns it builds (said
    // when it does not build one), the aperture method for the others.
    const auto chooseMethod = [&](const sim::HornSetup& setup) -> const sim::MethodEntry& {
        if (methodName) return checkMethod(*methodName);
        std::string why;
        // A section length of 0 stands for not given. It cannot clash with a user's value, because
        // lengthValue accepts only lengths above 0.
        const sim::MethodEntry& method = sim::defaultMethod(setup, sectionLength.value_or(0), why);
        if (!why.empty()) {
            // Goes to standard error, so the table on standard output is not mixed with it.
            io.err.write("flaresim: " + o.file + ": the modes method does not build this horn (" + why +
                         "): the aperture method instead\n");
            io.err.flush();
        }
        // The method is known only now, so its options are checked now: --keep without --method is
        // refused here, because fdtd has to be named.
        return checkMethod(method.name);
    };

    const std::string prefix = outputPrefix(io.dir, o.file, output);
    const std::string names[3] = {prefix + ".cut", prefix + ".csv", prefix + ".svg"};
    const std::optional<std::string> bandName =
        bandPlot ? std::optional<std::string>(prefix + "-band.svg") : std::nullopt;
    // Guards against a FILE that carries an output's name, such as box.csv run with -o box.
    for (const std::string& n : names)
        if (sameFile(io.dir / o.file, io.dir / n))
            throw RunError(o.file + ": " + n + " would replace the file itself; name another prefix with -o");
    if (bandName && sameFile(io.dir / o.file, io.dir / *bandName))
        throw RunError(o.file + ": " + *bandName +
                       " would replace the file itself; name another prefix with -o");

    sim::Sampling sampling(step);
    if (phiCuts)
        for (int k = 0; k < *phiCuts; ++k) sampling.phiDeg.push_back(180.0 * k / *phiCuts);
    sim::StopSignals stop;
    // Set before simulate starts, so that the hook is in place for the first check, at the created
    // outputs.
    stop.hook = atPoint;
    sim::MethodOptions methodOptions;
    // Only the options given are copied; the others keep the defaults of MethodOptions.
    if (cellsPerWavelength) methodOptions.cellsPerWavelength = *cellsPerWavelength;
    if (absorbingCells) methodOptions.absorbingCells = *absorbingCells;
    if (threads) methodOptions.threads = *threads;
    // A relative folder is taken from io.dir, as the outputs are; an absolute one replaces it when
    // the paths are joined.
    if (keep) methodOptions.keep = (io.dir / *keep).string();
    if (modeCount) methodOptions.modes = *modeCount;
    if (sectionLength) methodOptions.sectionLength = *sectionLength;
    // The method holds a pointer to this local, so stop must outlive the call of simulate.
    methodOptions.stop = &stop;
    // Flushed line by line, so that progress is seen while a long run is still going.
    methodOptions.report = [&io](const std::string& line) {
        io.err.write("flaresim: " + line + "\n");
        io.err.flush();
    };
    // Only an interrupt is translated; other errors pass through unchanged. When the handler runs,
    // the locals of simulate, its output files among them, have already been destroyed.
    try {
        simulate(io, o.file, frequencies, names, chooseMethod, sampling, edgeAngle, methodOptions, stop,
                 reflectorOptions, bandName);
    } catch (const sim::Interrupted& i) {
        // The report every program gives for an interrupt.
        throw RunError("interrupted (" + sim::signalName(i.signal) + ")");
    }
}

}  // namespace horn
