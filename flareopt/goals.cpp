/*
 * Reads the goals of a run from text and measures how far a horn's figures are from them.
 * readGoals cuts the text into lines, and a LineWords walks along each one while readBand or
 * readGoal takes its words, led by the table of goal words; the first fault ends the reading with
 * a RunError naming the file and line. The goals can then be tightened by withMargin, a value held
 * against one of them by shortfall, and a set of weighted shortfalls drawn into one number by
 * leastPth.
 */
#include "goals.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "run.hpp"
#include "tor_reader.hpp"
#include "units.hpp"

namespace horn::opt {

namespace {

// One row of the goals file's grammar: what readGoal expects after the goal's word.
struct GoalSyntax {
    GoalKind kind;
    const char* word;
    const char* relation;  // ">=", "<=" or "" (no relation word)
    bool length;           // takes a length with an optional unit
};

// Both goalWord and readGoals search this table. A new kind needs a row here and its own case in
// withMargin and shortfall.
constexpr std::array<GoalSyntax, 7> kGoalSyntax = {{
    {GoalKind::ReturnLoss, "return_loss", ">=", false},
    {GoalKind::CrossPolar, "cross_polar", "<=", false},
    {GoalKind::EdgeTaper, "edge_taper", "", false},
    {GoalKind::BeamEquality, "beam_equality", "", false},
    {GoalKind::Directivity, "directivity", ">=", false},
    {GoalKind::PhaseCentreSpread, "phase_centre_spread", "<=", true},
    {GoalKind::Length, "length", "<=", true},
}};

// The words of one goal line and where the reader stands in them.
class LineWords {
public:
    // The file's name is held by reference, so it must outlive the reader; readGoals makes a new
    // reader for each line.
    LineWords(std::vector<std::string> words, const std::string& file, int line)
        : words_(std::move(words)), file_(file), line_(line) {}

    // Never returns, which is why number() may use its value right after the check.
    [[noreturn]] void fault(const std::string& reason) const {
        throw RunError(file_ + ": line " + std::to_string(line_) + ": " + reason);
    }
    bool done() const { return at_ >= words_.size(); }
    // Only to be called while done() is false, as the index is not checked.
    const std::string& peek() const { return words_[at_]; }
    std::string word(const std::string& what) {
        if (done()) fault(what + " is missing");
        return words_[at_++];
    }
    double number(const std::string& what) {
        const std::string w = word(what);
        const std::optional<double> v = tor::number(w);
        if (!v) fault(what + " must be a number, not \"" + w + "\"");
        return *v;
    }
    void expect(const std::string& text, const std::string& what) {
        const std::string w = word(what);
        if (w != text) fault("expected \"" + text + "\" " + what + ", not \"" + w + "\"");
    }

private:
    std::vector<std::string> words_;
    const std::string& file_;
    int line_;
    std::size_t at_ = 0;
};

// The words of a line without its comment.
std::vector<std::string> goalLineWords(std::string_view line) {
    // The comment may start anywhere: a line with nothing before the # has no words left, and
    // readGoals skips it.
    const std::size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    return tor::splitWords(line);
}

void readBand(LineWords& w, Band& band) {
    band.startGHz = w.number("the band's start frequency");
    band.stopGHz = w.number("the band's stop frequency");
    const double count = w.number("the band's frequency count");
    // Written as negated comparisons so that a NaN is refused as well.
    if (!(band.startGHz > 0) || !(band.stopGHz >= band.startGHz))
        w.fault("the band must run from a frequency above 0 GHz up to one not below it");
    // Checked while still a double: 2.5 is refused, and a value too large for an int never reaches
    // the cast.
    if (count != std::floor(count) || count < 1 || count > kMaxBandFrequencies)
        w.fault("the band's frequency count must be a whole number from 1 to " +
                std::to_string(kMaxBandFrequencies));
    band.count = static_cast<int>(count);
    // Without a width all the frequencies would be the same one.
    if (band.count > 1 && band.stopGHz == band.startGHz)
        w.fault("a band of several frequencies needs a width");
}

Goal readGoal(LineWords& w, const GoalSyntax& syntax, int line) {
    Goal g;
    g.kind = syntax.kind;
    g.line = line;
    const std::string name = syntax.word;
    if (*syntax.relation) w.expect(syntax.relation, "after " + name);
    g.target = w.number(name + "'s bound");
    if (syntax.length) {
        // The unit is optional: a next word that is no unit symbol is left in place for the weight
        // below. The target keeps the number as written.
        if (!w.done() && unitOfSymbol(w.peek()) != kNoUnit) g.unit = w.word("the unit");
        if (!(g.target >= 0)) w.fault(name + " must not be below 0");
    }
    // The full form is, for example, "edge_taper -12 at 20 +- 1": a level in dB, the angle and the
    // deviation allowed.
    if (g.kind == GoalKind::EdgeTaper) {
        w.expect("at", "after the edge taper's level");
        g.angleDeg = w.number("the edge angle");
        w.expect("+-", "after the edge angle");
        g.tolerance = w.number("the edge taper's tolerance");
        if (!(g.angleDeg > 0 && g.angleDeg < 180))
            w.fault("the edge angle must lie between 0 and 180 degrees");
        if (!(g.tolerance >= 0)) w.fault("the edge taper's tolerance must not be below 0");
        if (!(g.target <= 0)) w.fault("an edge taper is a level at or below the peak (0 dB or less)");
    }
    if (g.kind == GoalKind::BeamEquality && !(g.target >= 0 && g.target < 1))
        w.fault("beam_equality must be a fraction from 0 to below 1");
    if (g.kind == GoalKind::ReturnLoss && !(g.target >= 0)) w.fault("return_loss must not be below 0 dB");
    // Anything left must be a weight; without one the goal keeps its default weight.
    if (!w.done()) {
        w.expect("weight", "or the end of the line");
        g.weight = w.number("the weight");
        if (!(g.weight > 0 && g.weight <= 1000)) w.fault("a weight must be above 0 and at most 1000");
    }
    if (!w.done()) w.fault("\"" + w.peek() + "\" after the goal");
    return g;
}

}  // namespace

const char* goalWord(GoalKind kind) {
    for (const GoalSyntax& s : kGoalSyntax)
        if (s.kind == kind) return s.word;
    return "";
}

std::vector<double> Band::frequencies() const {
    std::vector<double> f;
    // "band 9.5 10.5 3" gives 9.5, 10 and 10.5 GHz. A single frequency is the start, taken apart
    // because the division would be by zero.
    for (int i = 0; i < count; ++i)
        f.push_back(count == 1 ? startGHz : startGHz + (stopGHz - startGHz) * i / (count - 1));
    return f;
}

// Band and goals may come in any order, since a missing band is reported only after the last line.
// Lines are counted from 1, empty ones included.
Goals readGoals(std::string_view text, const std::string& file) {
    Goals result;
    bool haveBand = false;
    const std::vector<std::string> lines = tor::splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        LineWords w(goalLineWords(lines[i]), file, line);
        if (w.done()) continue;
        const std::string head = w.word("a goal");
        if (head == "band") {
            if (haveBand) w.fault("a second band (one band a goals file)");
            readBand(w, result.band);
            if (!w.done()) w.fault("\"" + w.peek() + "\" after the band");
            haveBand = true;
            continue;
        }
        const auto syntax = std::find_if(kGoalSyntax.begin(), kGoalSyntax.end(),
                                         [&](const GoalSyntax& s) { return head == s.word; });
        if (syntax == kGoalSyntax.end()) {
            std::string known = "band";
            for (const GoalSyntax& s : kGoalSyntax) known += std::string(", ") + s.word;
            w.fault("no goal \"" + head + "\" (goals: " + known + ")");
        }
        result.goals.push_back(readGoal(w, *syntax, line));
    }
    if (!haveBand) throw RunError(file + ": no band (a line \"band START STOP COUNT\", GHz)");
    if (result.goals.empty()) throw RunError(file + ": no goal");
    return result;
}

// Works on a copy, so the caller's goals stay as written. Upper bounds stop at 0: a margin of 5
// turns 178 into 173, but 3 into 0.
Goals withMargin(const Goals& goals, double margin) {
    Goals g = goals;
    for (Goal& goal : g.goals) switch (goal.kind) {
            case GoalKind::ReturnLoss:
            case GoalKind::Directivity:
                goal.target += margin;
                break;
            case GoalKind::CrossPolar:
                goal.target -= margin;
                break;
            case GoalKind::PhaseCentreSpread:
            case GoalKind::Length:
                goal.target = std::max(0.0, goal.target - margin);
                break;
            case GoalKind::EdgeTaper:
                goal.tolerance = std::max(0.0, goal.tolerance - margin);
                break;
            case GoalKind::BeamEquality:
                // Here the margin counts in hundredths, matching shortfall: a margin of 1 turns
                // 0.02 into 0.01.
                goal.target = std::max(0.0, goal.target - margin / 100);
                break;
        }
    return g;
}

// Zero when the goal is met, otherwise the distance to its bound, before any weight. An edge taper
// of -14 against -12 +- 1 is |-2| - 1 = 1 short.
double shortfall(const Goal& goal, double value) {
    switch (goal.kind) {
        case GoalKind::ReturnLoss:
        case GoalKind::Directivity:
            return std::max(0.0, goal.target - value);
        case GoalKind::CrossPolar:
        case GoalKind::PhaseCentreSpread:
        case GoalKind::Length:
            return std::max(0.0, value - goal.target);
        case GoalKind::EdgeTaper:
            return std::max(0.0, std::abs(value - goal.target) - goal.tolerance);
        case GoalKind::BeamEquality:
            // Scaled to hundredths, so that 0.03 against 0.02 counts as 1 and not as a hundredth
            // beside shortfalls in dB.
            return 100 * std::max(0.0, value - goal.target);
    }
    return 0;
}

// The p-th root of the sum of p-th powers: 3 and 4 with p = 2 give 4 * sqrt(0.5625 + 1) = 5. The
// larger p is, the more the worst shortfall rules.
double leastPth(const std::vector<double>& weightedShortfalls, double p) {
    double largest = 0;
    for (double s : weightedShortfalls) largest = std::max(largest, s);
    // Covers an empty list and goals all met, and keeps the division below from being 0 / 0.
    if (largest == 0) return 0;
    // Scaled by the largest term so that no power overflows.
    double sum = 0;
    for (double s : weightedShortfalls) sum += std::pow(s / largest, p);
    return largest * std::pow(sum, 1 / p);
}

}  // namespace horn::opt
