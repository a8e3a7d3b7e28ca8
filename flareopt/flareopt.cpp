/*
 * Runs one optimisation from command line to written result. The arguments, goals and design are
 * checked and the outputs opened before the first analysis, so a bad request costs no search. The
 * search then calls an evaluation function on vectors x whose entry i belongs to variable i; the
 * same order ties the bounds, the manufacturing errors and the sensitivities together. The best x
 * is turned back into a horn, the report is built in memory, and the output files are committed as
 * one set before the report is printed. Confirmations come last, so one that fails leaves the
 * written result in place.
 */
#include "flareopt.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "build_info.hpp"
#include "champ_writer.hpp"
#include "command_line.hpp"
#include "confirm.hpp"
#include "file_error.hpp"
#include "goals.hpp"
#include "gradient.hpp"
#include "horn_reader.hpp"
#include "horn_variables.hpp"
#include "modes_analysis.hpp"
#include "opt_picture.hpp"
#include "opt_writers.hpp"
#include "optimiser.hpp"
#include "output_file.hpp"
#include "svg_writer.hpp"
#include "tolerance.hpp"
#include "tor_reader.hpp"
#include "tor_writer.hpp"

namespace horn {

namespace fs = std::filesystem;

namespace {

// The file numbers of the outputs in an open or write failure report.
constexpr int kTorUnit = 25;
constexpr int kHistoryUnit = 34;
constexpr int kPictureUnit = 35;
constexpr int kChampUnit = 26;
// Horns made to the tolerance in each evaluation of --robust, by default.
constexpr int kRobustSamples = 8;
// The robust horns' errors come from a stream of the seed apart from the
// yield's, so that the yield is not judged on the horns searched for.
constexpr std::uint64_t kRobustStream = 0x9E3779B97F4A7C15ULL;

// The defaults in this text are typed by hand. A change to kRobustSamples, defaultThreads(),
// opt::kSearchModes, the search settings or the starting values in flareoptFlow() has to be
// repeated here, as has a change to the exit statuses.
const char* const kUsage =
    "Usage: flareopt FILE.tor --goals GOALS [--vary NAME]... [-o PREFIX] [--threads N]\n"
    "                [--evaluations N] [--restarts N] [--sample-points N] [--seed N]\n"
    "                [--margin M] [--depth-points K]\n"
    "                [--converter-slots M] [--profile-points K] [--monotone]\n"
    "                [--bounds \"NAME LOW HIGH\"]... [--min-wall W] [--modes N] [--champ]\n"
    "                [--gradient METHOD]\n"
    "                [--tolerance SPEC [--samples N] [--robust [--robust-samples N]]]\n"
    "                [--confirm METHOD [--confirm-top K] [--confirm-option ARG]...\n"
    "                 [--cluster slurm [--partition P] [--sbatch-option OPT]...\n"
    "                  [--allow-local]]]\n"
    "Reshapes a circular horn (coneflare, stepflare, ringflare, ribflare) from its TOR\n"
    "file until it meets the goals of the file GOALS over their band, analysed by mode\n"
    "matching, and writes the result as a horn of the same kind: PREFIX.tor, every\n"
    "evaluation in PREFIX-history.csv and the band before and after in PREFIX.svg.\n"
    "\n"
    "  --goals GOALS         the goals file: a band line and one goal a line (man flareopt)\n"
    "  --vary NAME           vary only this variable, or every variable of a family\n"
    "                        (depth, first_depth, first_width, radius, ridge_depth,\n"
    "                        ridge_z); may be given again (default: all)\n"
    "  --bounds \"NAME LOW HIGH\"\n"
    "                        the bounds of a variable in place of the design's; may be\n"
    "                        given again\n"
    "  -o, --output PREFIX   name the outputs (default: FILE without its extension, then -opt)\n"
    "  --threads N           frequencies analysed at once (default 4, or fewer cores)\n"
    "  --modes N             modes in the widest section of each analysis (default 40)\n"
    "  --evaluations N       analyses of candidate horns at most (default 300)\n"
    "  --restarts N          searches after the first, from the best points of a seeded\n"
    "                        sample of the bounds and of the searches so far (default 2)\n"
    "  --sample-points N     the points of the restarts' seeded sample (default: a quarter\n"
    "                        of the evaluations left after the first search)\n"
    "  --seed N              the seed of the restarts and the tolerance samples (default 1)\n"
    "  --margin M            search for the goals each tightened by M in its own measure\n"
    "                        (dB, per cent for beam_equality, the length unit): a result\n"
    "                        that keeps M inside them (default 0; not with --gradient)\n"
    "  --gradient METHOD     search with NLopt's gradient method METHOD (mma, ccsaq, slsqp,\n"
    "                        lbfgs) on the objective's derivatives through the mode\n"
    "                        matching's adjoint, in place of BOBYQA (not with --robust)\n"
    "  --depth-points K      corrugated: control points of the slot-depth curve (default 4)\n"
    "  --converter-slots M   corrugated: first slots varied one by one (default: the\n"
    "                        mode converter, the first slots deeper than the last)\n"
    "  --profile-points K    smooth: control points of the flare's curve (default 4)\n"
    "  --monotone            smooth: the radius never falls towards the aperture\n"
    "  --min-wall W          the narrowest slot, ridge or wall allowed, in the file's unit\n"
    "                        (default: nine tenths of the design's narrowest)\n"
    "  --tolerance SPEC      standard deviations of the errors of manufacture, in the file's\n"
    "                        unit, e.g. \"depth 0.02 width 0.02 radius 0.01\"\n"
    "  --samples N           Monte-Carlo horns for --tolerance (default 100)\n"
    "  --robust              search for the least mean objective over the horn and a fixed\n"
    "                        set of horns made to the tolerance\n"
    "  --robust-samples N    the horns made to the tolerance in each evaluation of --robust\n"
    "                        (default 8)\n"
    "  --champ               corrugated: also write the CHAMP outline PREFIX.dat\n"
    "  --confirm METHOD      analyse the result again with flaresim's METHOD (fdtd: full\n"
    "                        wave) in PREFIX-confirm/, its goals judged there too\n"
    "  --confirm-top K       confirm the K best horns of the search (default 1: the result)\n"
    "  --confirm-option ARG  a further argument of flaresim (--cells-per-wavelength=20)\n"
    "  --cluster slurm       the confirmations as one Slurm job array (PREFIX-confirm/ on a\n"
    "                        file system the nodes share; --allow-local: this machine's)\n"
    "  --partition P, --sbatch-option OPT  the array's partition, further sbatch arguments\n"
    "  -h, --help            show this help and end\n"
    "      --version         show the version and end\n"
    "\n"
    "Exit status: 0 the result written (the goals table says which goals it meets),\n"
    "1 error (nothing written; or, after the result is written, confirmations that gave\n"
    "no figures, their count in the message).\n";

// Reads a whole number within low to high, both included, or ends in a usage error that quotes the
// option and its text. The code after the check relies on usageError() not returning.
int countValue(const std::string& option, const std::string& text, int low, int high) {
    const std::optional<double> v = tor::number(text);
    // A NaN fails the comparison with its own floor, and an infinity, which equals its floor,
    // fails the range. What passes fits an int because low and high are ints themselves, so the
    // cast below is exact.
    if (!v || *v != std::floor(*v) || *v < low || *v > high)
        usageError(kFlareopt, "option " + option + " needs a whole number from " + std::to_string(low) +
                                  " to " + std::to_string(high) + ", not \"" + text + "\"");
    return static_cast<int>(*v);
}

// Reads a finite number of 0 or more; `what` names the quantity in the message, so that --margin
// can ask for "a margin". Zero is accepted.
double lengthValue(const std::string& option, const std::string& text, const std::string& what = "a length") {
    const std::optional<double> v = tor::number(text);
    // Written as !(v >= 0) rather than v < 0 so that a NaN is refused too; an infinity passes that
    // test and needs the isfinite() check.
    if (!v || !(*v >= 0) || !std::isfinite(*v))
        usageError(kFlareopt, "option " + option + " needs " + what + " of 0 or more, not \"" + text + "\"");
    return *v;
}

// One thread a core, from 1 to 4. hardware_concurrency() may return 0 when the count is not known,
// and the clamp turns that into 1; 16 cores give 4.
int defaultThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 4u));
}

// Draws the errors of `samples` horns from one standard deviation a variable. The deviations are
// listed in the order of the variables, which is what lets the callers add error[i] to x[i]. The
// same seed has to give the same horns, since --robust and the yield are kept apart by their seeds
// alone.
std::vector<std::vector<double>> toleranceErrors(const std::vector<opt::Variable>& variables,
                                                 const opt::Tolerance& tolerance, int samples,
                                                 std::uint64_t seed) {
    std::vector<double> sigmas;
    for (const opt::Variable& v : variables) sigmas.push_back(tolerance.of(v.tolerance));
    return opt::toleranceErrors(sigmas, samples, seed);
}

// The robust objective: the mean of the objective over the horn and the
// horns with the fixed errors; the goals are the horn's own.  A horn that
// cannot be made is judged alone.
opt::Evaluation robustEvaluation(const std::function<opt::Evaluation(const std::vector<double>&)>& f,
                                 const std::vector<double>& x,
                                 const std::vector<std::vector<double>>& errors) {
    // The unshifted horn is judged first, and its evaluation is the one returned, with the
    // averages put in place of its own figures. Returning early when it is not buildable saves the
    // analyses of the shifted horns.
    opt::Evaluation e = f(x);
    if (!e.buildable) return e;
    // Two sums run side by side: the plain objective, which is reported, and searched(), which
    // goes back into margined. Both start with the horn itself.
    double sum = e.objective, searched = e.searched();
    for (const std::vector<double>& error : errors) {
        std::vector<double> xs = x;
        for (std::size_t i = 0; i < xs.size(); ++i) xs[i] += error[i];
        // A shifted horn that cannot be made is not left out: the objective that f gives it enters
        // the mean, so the divisor stays the same for each x that gets this far.
        const opt::Evaluation made = f(xs);
        sum += made.objective;
        searched += made.searched();
    }
    // The horn itself counts as one of the set. With two errors and objectives 2, 3 and 4 the sum
    // is 9, n is 3 and the robust objective is 3; with the default 8 errors the mean is over 9
    // horns.
    const double n = static_cast<double>(errors.size() + 1);
    e.objective = sum / n;
    // The margined figure is replaced only if the horn's own evaluation had one, so a run without
    // a margin does not gain one here.
    if (e.margined) e.margined = searched / n;
    return e;
}

// The tolerance report: the yield with its interval, the goal most often
// missed and each variable's sensitivity (the objective's change for one
// standard deviation of that variable alone, by central differences).
std::string toleranceReport(const std::vector<opt::Variable>& variables, const opt::Goals& goals,
                            const std::vector<double>& x, const opt::Tolerance& tolerance, int samples,
                            std::uint64_t seed,
                            const std::function<opt::Evaluation(const std::vector<double>&)>& f,
                            const std::atomic<bool>* interrupted) {
    // One counter a goal, in the order of goals.goals; the index g is used for both, and for the
    // goals of each evaluation.
    std::vector<int> missed(goals.goals.size(), 0);
    int met = 0, done = 0;
    // Judges the horns one at a time with f, the plain evaluation, and not with the robust mean:
    // the yield is about single horns as made.
    for (const std::vector<double>& error : toleranceErrors(variables, tolerance, samples, seed)) {
        // An interrupt ends the sampling early. The yield is then taken over `done`, the horns
        // judged so far, and not over `samples`: 40 horns judged of 100 asked for give a yield out
        // of 40.
        if (interrupted && interrupted->load()) break;
        std::vector<double> xs = x;
        for (std::size_t i = 0; i < xs.size(); ++i) xs[i] += error[i];
        const opt::Evaluation e = f(xs);
        ++done;
        if (e.meets()) ++met;
        for (std::size_t g = 0; g < e.goals.size(); ++g)
            if (e.goals[g].worst > 0) ++missed[g];
        if (!e.buildable)
            for (int& m : missed) ++m;
    }
    // The percentages below come from fractions, hence the factor 100.
    const opt::YieldEstimate y = opt::estimateYield(met, done);
    std::string r = "Tolerance: " + std::to_string(y.met) + " of " + std::to_string(y.samples) +
                    " horns meet every goal, yield " + svg::fixedText(100 * y.yield, 1, "the yield") +
                    " % (95 % interval " + svg::fixedText(100 * y.low, 1, "the yield") + " to " +
                    svg::fixedText(100 * y.high, 1, "the yield") + " %)\n";
    std::size_t worst = 0;
    // The comparison is strict, so of two goals missed equally often the one that comes first is
    // named. The loop starts at 1 because index 0 is the first candidate; with no goals it does
    // not run.
    for (std::size_t g = 1; g < missed.size(); ++g)
        if (missed[g] > missed[worst]) worst = g;
    // The test for empty has to come first, since missed[worst] would read past the end of an
    // empty vector. When no goal was missed the line is left out.
    if (!missed.empty() && missed[worst] > 0)
        r += "Most often missed: " + std::string(opt::goalWord(goals.goals[worst].kind)) + " (line " +
             std::to_string(goals.goals[worst].line) + "), by " + std::to_string(missed[worst]) + " horns\n";
    r += "Sensitivity (objective change for one standard deviation):\n";
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const double sigma = tolerance.of(variables[i].tolerance);
        std::string name = variables[i].name;
        // Pads the name to 20 characters to line up the column; the max() keeps a longer name
        // whole, as resize() would otherwise cut it.
        name.resize(std::max<std::size_t>(name.size(), 20), ' ');
        // Without a deviation both shifted horns would be the horn itself and the difference 0, so
        // two analyses are saved and the report says that there is no tolerance.
        if (sigma == 0) {
            r += "  " + name + " no tolerance\n";
            continue;
        }
        std::vector<double> up = x, down = x;
        up[i] += sigma;
        down[i] -= sigma;
        // Half the difference between the horns one deviation up and one down: objectives of 1.3
        // and 1.1 give 0.1 for one deviation. A positive value means that the objective, which the
        // search makes small, gets worse as the variable grows. Each variable with a tolerance
        // costs two evaluations.
        const double d = (f(up).objective - f(down).objective) / 2;
        r += "  " + name + " " + svg::fixedText(d, 4, "a sensitivity") + "\n";
    }
    return r;
}

}  // namespace

// The whole run of the program. Errors leave it as exceptions, and until outputs.commit() none of
// them comes after a finished result. `env` supplies the interrupt flag, the wish for progress
// lines and, if set, an analysis in place of mode matching, which is how the tests run without a
// real one.
void flareoptFlow(Io& io, const OptEnvironment& env) {
    std::optional<std::string> goalsFile, output, toleranceText;
    std::vector<std::string> vary;
    std::vector<std::string> bounds;
    // The -1 of converterSlots lies outside the 0 to 50 that the option accepts, so it can stand
    // for "not given" while 0 remains a real choice.
    int threads = defaultThreads(), samples = 100, depthPoints = 4, converterSlots = -1, profilePoints = 4,
        modes = opt::kSearchModes, robustSamples = kRobustSamples;
    opt::SearchSettings search;
    // Optional because 0 is a valid --min-wall and must not be taken for the default, which
    // depends on the design and is not known yet.
    std::optional<double> minimumWall;
    double margin = 0;
    // The two ...Given flags record that an option was typed. The value cannot tell: --samples 100
    // without --tolerance is an error although 100 is also the default.
    bool samplesGiven = false, monotone = false, champ = false, robust = false, robustSamplesGiven = false;
    opt::ConfirmSettings confirm;
    std::optional<opt::GradientMethod> gradient;
    // The handlers store into the locals above by reference, so those must be declared before this
    // table and outlive the parsing. --vary and --bounds add to a list because they may be given
    // again; the other options here set a single value.
    std::vector<OptionSpec> options = {
        {{"--goals"},
         "a goals file",
         "more than one goals file",
         [&](const std::string& v) { goalsFile = v; }},
        {{"--vary"}, "a variable name", "", [&](const std::string& v) { vary.push_back(v); }},
        {{"-o", "--output"},
         "a prefix",
         "more than one output prefix",
         [&](const std::string& v) { output = v; }},
        {{"--threads"},
         "a whole number",
         "more than one --threads",
         [&](const std::string& v) { threads = countValue("--threads", v, 1, 1024); }},
        {{"--evaluations"},
         "a whole number",
         "more than one --evaluations",
         [&](const std::string& v) { search.evaluations = countValue("--evaluations", v, 1, 1000000); }},
        {{"--restarts"},
         "a whole number",
         "more than one --restarts",
         [&](const std::string& v) { search.restarts = countValue("--restarts", v, 0, 1000); }},
        {{"--sample-points"},
         "a whole number",
         "more than one --sample-points",
         [&](const std::string& v) { search.samples = countValue("--sample-points", v, 0, 1000000); }},
        {{"--margin"},
         "a margin",
         "more than one --margin",
         [&](const std::string& v) { margin = lengthValue("--margin", v, "a margin"); }},
        {{"--seed"},
         "a whole number",
         "more than one --seed",
         [&](const std::string& v) {
             // countValue() has refused negative numbers, so widening to an unsigned type keeps
             // the value.
             search.seed = static_cast<std::uint64_t>(countValue("--seed", v, 0, 2147483647));
         }},
        {{"--modes"},
         "a whole number",
         "more than one --modes",
         [&](const std::string& v) { modes = countValue("--modes", v, 4, 400); }},
        {{"--depth-points"},
         "a whole number",
         "more than one --depth-points",
         [&](const std::string& v) { depthPoints = countValue("--depth-points", v, 1, 50); }},
        {{"--converter-slots"},
         "a whole number",
         "more than one --converter-slots",
         [&](const std::string& v) { converterSlots = countValue("--converter-slots", v, 0, 50); }},
        {{"--profile-points"},
         "a whole number",
         "more than one --profile-points",
         [&](const std::string& v) { profilePoints = countValue("--profile-points", v, 1, 20); }},
        {{"--monotone"}, "", "more than one --monotone", [&](const std::string&) { monotone = true; }},
        {{"--bounds"},
         "a variable's name and bounds",
         "",
         [&](const std::string& v) { bounds.push_back(v); }},
        {{"--champ"}, "", "more than one --champ", [&](const std::string&) { champ = true; }},
        {{"--gradient"},
         "a gradient method",
         "more than one --gradient",
         [&](const std::string& v) {
             // An unknown word comes back as an empty optional. It has to be refused here, because
             // an empty `gradient` later means that no gradient search was asked for.
             gradient = opt::gradientMethodNamed(v);
             if (!gradient)
                 usageError(kFlareopt,
                            "option --gradient needs mma, ccsaq, slsqp or lbfgs, not \"" + v + "\"");
         }},
        {{"--robust"}, "", "more than one --robust", [&](const std::string&) { robust = true; }},
        {{"--robust-samples"},
         "a whole number",
         "more than one --robust-samples",
         [&](const std::string& v) {
             robustSamples = countValue("--robust-samples", v, 1, 1000);
             robustSamplesGiven = true;
         }},
        {{"--min-wall"},
         "a length",
         "more than one --min-wall",
         [&](const std::string& v) { minimumWall = lengthValue("--min-wall", v); }},
        {{"--tolerance"},
         "standard deviations of the errors of manufacture",
         "more than one --tolerance",
         [&](const std::string& v) { toleranceText = v; }},
        {{"--samples"},
         "a whole number",
         "more than one --samples",
         [&](const std::string& v) {
             samples = countValue("--samples", v, 1, 100000);
             samplesGiven = true;
         }},
    };
    // Adds the confirmation's options to the same table, so it must come before the parsing;
    // `confirm` is filled through them.
    opt::addConfirmOptions(options, confirm);
    // Single values are checked while the line is parsed; the checks that follow concern
    // combinations and can be made only once all options are known.
    const CommandLine c = parseCommandLine(kFlareopt, io.args, options);
    // Answered before the checks for FILE.tor and --goals, so that --help and --version work
    // without them.
    if (answerHelpOrVersion(io, c, kFlareopt, kUsage, HORN_VERSION)) return;
    if (c.file.empty()) usageError(kFlareopt, "no FILE.tor to optimise");
    if (!goalsFile) usageError(kFlareopt, "no --goals file");
    if (output && output->empty()) usageError(kFlareopt, "an empty output prefix");
    if (samplesGiven && !toleranceText) usageError(kFlareopt, "--samples belongs to --tolerance");
    // Later code relies on this rule: with --robust the tolerance is dereferenced without a
    // further test.
    if (robust && !toleranceText) usageError(kFlareopt, "--robust needs the --tolerance of its horns");
    if (robustSamplesGiven && !robust) usageError(kFlareopt, "--robust-samples belongs to --robust");
    if (gradient && robust) usageError(kFlareopt, "--gradient does not take --robust");
    // Tests the value and not whether the option was typed, so --gradient with --margin 0 is
    // accepted.
    if (gradient && margin > 0) usageError(kFlareopt, "--gradient does not take --margin");
    opt::checkConfirmSettings(confirm);
    const std::optional<opt::Tolerance> tolerance =
        toleranceText ? std::optional<opt::Tolerance>(opt::readTolerance(*toleranceText)) : std::nullopt;

    // The default prefix stays in the folder of the design: horns/a.tor gives horns/a-opt, and
    // a.b.tor gives a.b-opt since stem() drops just the last extension. A prefix from -o is taken
    // as it stands, relative to io.dir.
    const std::string prefix =
        output ? *output : (fs::path(c.file).parent_path() / fs::path(c.file).stem()).string() + "-opt";
    // The fourth name, the CHAMP outline, is compared with the inputs only under --champ, as it is
    // not written otherwise. The check catches cases such as a.tor with -o a, where the result
    // would replace the design. It must come before the outputs are opened.
    const std::string names[4] = {prefix + ".tor", prefix + "-history.csv", prefix + ".svg", prefix + ".dat"};
    for (const std::string& n : names)
        if (champ || n != names[3])
            for (const std::string& input : {c.file, *goalsFile})
                if (sameFile(io.dir / input, io.dir / n))
                    throw RunError(n + " would replace " + input + "; name another prefix with -o");

    const fs::path confirmFolder = io.dir / (prefix + "-confirm");
    // Checked now rather than when the confirmations start, so that an unsuitable folder is
    // refused before the search and not after it.
    opt::checkConfirmFolder(confirm, confirmFolder, prefix + "-confirm");
    // The goals are read before the variables are made, because the top of their band goes into
    // the settings as highestGHz.
    const opt::Goals goals = opt::readGoals(readWholeFile(io.dir / *goalsFile, *goalsFile), *goalsFile);
    const HornModel design = readHornFiles(io.dir, c.file, HornUse::Analysis);
    opt::VariableSettings settings;
    settings.depthPoints = depthPoints;
    settings.converterSlots = converterSlots;
    settings.highestGHz = goals.band.stopGHz;
    settings.profilePoints = profilePoints;
    settings.monotone = monotone;
    settings.only = vary;
    opt::Manufacturing limits;
    // Without --min-wall the limit is nine tenths of the narrowest wall of the design: 2 mm allows
    // 1.8 mm, so the design itself is within it. The same number goes to the variables' settings
    // and to the limits of each evaluation, and the two must agree.
    limits.minimumWall = minimumWall ? *minimumWall : 0.9 * opt::narrowestWall(design.outline);
    settings.minimumWall = limits.minimumWall;
    // From here the order of `variables` is fixed: each x, error and table row is indexed by it.
    // The bounds from the command line come second because they replace those made here.
    std::vector<opt::Variable> variables = opt::hornVariables(design, settings, c.file);
    opt::giveBounds(variables, bounds);
    // Called for its refusal alone; the outline is made again from the best horn at the end.
    if (champ) opt::champOutline(design, c.file);  // a horn without one refused before any output
    // The refusal concerns mode matching, so it is not asked for when the environment brings its
    // own analysis.
    if (!env.analysis)
        if (const std::optional<std::string> why =
                opt::modesRefusal(design, c.file, (io.dir / c.file).parent_path(), goals.band.frequencies()))
            throw RunError(c.file + ": flareopt analyses by mode matching: " + *why +
                           "; this horn needs flaresim's aperture or fdtd method");

    // Every output opened (and checked) before the first analysis.
    OutputFile history(io.dir, names[1], kHistoryUnit), picture(io.dir, names[2], kPictureUnit);
    // The TOR file is opened now but written after the search.
    OutputFile tor(io.dir, names[0], kTorUnit);
    // Optional because constructing an OutputFile opens it, and without --champ there must be no
    // such file.
    std::optional<OutputFile> champFile;
    if (champ) champFile.emplace(io.dir, names[3], kChampUnit);

    const opt::Analysis analysis =
        env.analysis ? env.analysis(design, threads)
                     : opt::modesAnalysis(c.file, (io.dir / c.file).parent_path(), threads, modes);
    // The plain evaluation of one horn, used by the search and by the tolerance report. It holds
    // references to the locals above, which must not change during the search.
    const std::function<opt::Evaluation(const std::vector<double>&)> f = [&](const std::vector<double>& x) {
        return opt::evaluate(design, variables, x, goals, analysis, limits, margin);
    };
    // Drawn once, before the search, so that each candidate meets the same errors. Fresh errors in
    // each evaluation would give the same x different objectives, and the search would follow the
    // noise. The XOR gives a seed other than the one used for the yield.
    const std::vector<std::vector<double>> robustErrors =
        robust ? toleranceErrors(variables, *tolerance, robustSamples, search.seed ^ kRobustStream)
               : std::vector<std::vector<double>>{};
    // Equal to f without --robust. The gradient search below does not go through it, in keeping
    // with the refusal of --gradient with --robust above.
    const std::function<opt::Evaluation(const std::vector<double>&)> searched =
        robust ? [&](const std::vector<double>& x) { return robustEvaluation(f, x, robustErrors); } : f;
    // The search watches the same flag as the tolerance report and the confirmations.
    search.stop = env.interrupted;
    int seen = 0;
    double bestSoFar = INFINITY;
    const auto progress = [&](const opt::Evaluation& e) {
        ++seen;
        // A horn that cannot be made is counted but does not lower the best objective shown.
        if (e.buildable) bestSoFar = std::min(bestSoFar, e.objective);
        if (env.progress)
            io.err.write("flareopt: evaluation " + std::to_string(seen) + ", objective " +
                         (e.buildable ? svg::fixedText(e.objective, 4, "the objective")
                                      : std::string("(not buildable)")) +
                         ", best " + svg::fixedText(bestSoFar, 4, "the objective") + "\n");
    };
    int extraAnalyses = 0;
    opt::SearchResult result;
    if (gradient) {
        // The gradient search has its own evaluation, which needs derivatives and so takes the
        // problem in place of f. The problem holds the addresses of design, variables and goals,
        // which must stay alive and unmoved while it runs. It carries no margin, which the option
        // check above has ruled out.
        const opt::GradientProblem problem{
            &design, &variables, &goals, limits, c.file, (io.dir / c.file).parent_path(), threads, modes};
        opt::GradientSearchResult g = opt::gradientSearch(
            variables, [&](const std::vector<double>& x) { return opt::gradientEvaluation(problem, x); },
            search, *gradient, progress);
        result = std::move(g.search);
        extraAnalyses = g.extraAnalyses;
    } else {
        result = opt::search(variables, searched, search, progress);
    }
    // Both searches have to judge the design first, as the first entry of the history is taken for
    // it here. This is a reference into result.history, so the history must not be changed while
    // it is in use.
    const opt::Evaluation& designEvaluation = result.history.front();
    // Without figures for the design there is nothing to compare the result with. The error comes
    // before the commit, so no result is put in place.
    if (!designEvaluation.buildable)
        throw RunError(c.file + ": the design itself cannot be judged: " + designEvaluation.fault);
    // The evaluation keeps the variables' values and not the horn, so the horn is built again from
    // them.
    const HornModel best = opt::candidateHorn(design, variables, result.best.x);

    // Kept in a string until the files are committed, so that a failed write does not follow a
    // report of success.
    std::string report = opt::goalTable(goals, designEvaluation, result.best) + "\n" +
                         opt::variableTable(variables, result.best) + "\n";
    report +=
        std::to_string(result.history.size()) + " evaluations" +
        (gradient
             ? " with derivatives (" + std::string(opt::gradientMethodName(*gradient)) +
                   (extraAnalyses ? ", " + std::to_string(extraAnalyses) + " further analyses" : "") + ")"
             : "") +
        ", objective " + svg::fixedText(designEvaluation.objective, 4, "the objective") + " -> " +
        svg::fixedText(result.best.objective, 4, "the objective") +
        (result.best.meets() ? ", every goal met" : ", not every goal met") +
        (result.stopped ? " (interrupted: the best so far)" : "") + "\n";
    if (robust)
        report += "The objective is the mean over the horn and " + std::to_string(robustSamples) +
                  " horns made to the tolerance (--robust)\n";
    // Uses f and the plain seed, also after a robust search: the yield is judged on horns other
    // than those the search averaged over.
    if (tolerance)
        report += "\n" + toleranceReport(variables, goals, result.best.x, *tolerance, samples, search.seed, f,
                                         env.interrupted);

    for (const std::string& l : opt::historyLines(variables, goals, result.history)) history.line(l);
    // The picture needs the fields over the band, so the design and the best horn are analysed
    // once more each. This goes through `analysis`, also after a gradient search, and costs two
    // analyses on top of those in the history.
    const std::vector<double> band = goals.band.frequencies();
    for (const std::string& l : opt::optPicture(goals, analysis(design, band), analysis(best, band),
                                                designEvaluation, result.best, c.file))
        picture.line(l);
    writeTorFile(best, tor);
    // The files are gathered and committed together, after each has been written in full, so that
    // an error while writing one of them comes before the commit of the set.
    OutputSet outputs;
    outputs.add(tor);
    if (champFile) {
        writeChampFile(opt::champOutline(best, c.file), *champFile);
        outputs.add(*champFile);
    }
    outputs.add(history);
    outputs.add(picture);
    outputs.commit();
    io.out.write(report);
    // An interrupted search is not confirmed, since its best horn is merely the best so far. An
    // interrupt that comes later, during the picture for instance, leaves result.stopped unset and
    // reaches the confirmations through env.interrupted. The pointers passed here are to locals of
    // this function, so confirmSearch() must be done with them when it returns.
    if (confirm.method && !result.stopped)
        opt::confirmSearch(
            io, confirm,
            {confirmFolder, &design, &variables, &goals, &limits, &result.history, {}, env.interrupted, {}},
            result.best, env.progress);
}

}  // namespace horn
