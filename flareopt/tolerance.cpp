/*
 * Turns tolerance words into standard deviations, draws repeatable random errors from them and
 * puts a confidence interval on the share of samples that pass. A seed fills the twister, whose
 * words become uniform numbers, then normal deviates, which are scaled by each sigma. The draws
 * form one sequence, so changing their order or number changes every error that follows.
 */
#include "tolerance.hpp"

#include <algorithm>
#include <cmath>

#include "run.hpp"
#include "tor_reader.hpp"

namespace horn::opt {

double Tolerance::of(ToleranceClass c) const {
    switch (c) {
        case ToleranceClass::Depth:
            return depth;
        case ToleranceClass::Width:
            return width;
        case ToleranceClass::Radius:
            return radius;
    }
    return 0;
}

// A class left out keeps its deviation of 0, but text without words is refused. Pairs may come in
// any order, each class once.
Tolerance readTolerance(std::string_view text) {
    Tolerance t;
    const std::vector<std::string> words = tor::splitWords(text);
    if (words.empty() || words.size() % 2 != 0)
        throw RunError(
            "--tolerance needs pairs of a class (depth, width, radius) and a standard deviation, not \"" +
            std::string(text) + "\"");
    bool seen[3] = {false, false, false};
    for (std::size_t i = 0; i < words.size(); i += 2) {
        double* target = nullptr;
        int index = 0;
        if (words[i] == "depth")
            target = &t.depth, index = 0;
        else if (words[i] == "width")
            target = &t.width, index = 1;
        else if (words[i] == "radius")
            target = &t.radius, index = 2;
        else
            throw RunError("--tolerance: no class \"" + words[i] + "\" (classes: depth, width, radius)");
        if (seen[index]) throw RunError("--tolerance: " + words[i] + " given twice");
        seen[index] = true;
        const std::optional<double> v = tor::number(words[i + 1]);
        if (!v || *v < 0)
            throw RunError("--tolerance: " + words[i] + " needs a standard deviation of 0 or more, not \"" +
                           words[i + 1] + "\"");
        *target = *v;
    }
    return t;
}

Twister64::Twister64(std::uint64_t seed) {
    state_[0] = seed;
    for (int i = 1; i < 312; ++i)
        state_[i] =
            6364136223846793005ULL * (state_[i - 1] ^ (state_[i - 1] >> 62)) + static_cast<std::uint64_t>(i);
}

std::uint64_t Twister64::operator()() {
    constexpr std::uint64_t kUpper = 0xFFFFFFFF80000000ULL, kLower = 0x7FFFFFFFULL;
    constexpr std::uint64_t kMatrix = 0xB5026F5AA96619E9ULL;
    if (index_ >= 312) {
        // Renewed in place, in ascending order: from i = 156 on, the word mixed in is one this
        // pass has already renewed (i = 156 reads state_[0]).
        for (int i = 0; i < 312; ++i) {
            const std::uint64_t x = (state_[i] & kUpper) | (state_[(i + 1) % 312] & kLower);
            std::uint64_t xa = x >> 1;
            if (x & 1) xa ^= kMatrix;
            state_[i] = state_[(i + 156) % 312] ^ xa;
        }
        index_ = 0;
    }
    std::uint64_t x = state_[index_++];
    x ^= (x >> 29) & 0x5555555555555555ULL;
    x ^= (x << 17) & 0x71D67FFFEDA60000ULL;
    x ^= (x << 37) & 0xFFF7EEE000000000ULL;
    x ^= x >> 43;
    return x;
}

// The top 53 bits fill a double's precision; the added half step keeps the result above 0.
double NormalSource::uniform() { return (static_cast<double>(words_() >> 11) + 0.5) / 9007199254740992.0; }

double NormalSource::next() {
    if (haveSpare_) {
        haveSpare_ = false;
        return spare_;
    }
    double u, v, s;
    // Keeps only points inside the unit circle; s = 0 would put log(0) and a division by zero into
    // f.
    do {
        u = 2 * uniform() - 1;
        v = 2 * uniform() - 1;
        s = u * u + v * v;
    } while (s >= 1 || s == 0);
    const double f = std::sqrt(-2 * std::log(s) / s);
    // Each accepted point yields two independent deviates; the second waits for the next call.
    spare_ = v * f;
    haveSpare_ = true;
    return u * f;
}

std::vector<std::vector<double>> toleranceErrors(const std::vector<double>& sigmas, int count,
                                                 std::uint64_t seed) {
    NormalSource normal(seed);
    std::vector<std::vector<double>> errors(static_cast<std::size_t>(std::max(count, 0)));
    // A sigma of 0 still uses up a deviate, so the other variables' errors stay the same. A larger
    // count only appends horns.
    for (std::vector<double>& e : errors)
        for (double sigma : sigmas) e.push_back(sigma * normal.next());
    return errors;
}

YieldEstimate estimateYield(int met, int samples) {
    YieldEstimate y;
    y.samples = samples;
    y.met = met;
    // Without samples the bounds stay 0 and the division by n is avoided.
    if (samples <= 0) return y;
    constexpr double z = 1.959964;
    const double n = samples, p = met / n;
    const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
    const double half = z / (1 + z * z / n) * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
    y.yield = p;
    // With 10 of 10 met, centre is about 0.861 and half 0.139, giving 0.722 to 1; the clamps
    // remove rounding beyond [0, 1].
    y.low = std::max(0.0, centre - half);
    y.high = std::min(1.0, centre + half);
    return y;
}

}  // namespace horn::opt
