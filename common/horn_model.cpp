#include "horn_model.hpp"

#include "numform.hpp"
#include "units.hpp"

namespace horn {

std::string WaveguideMode::name() const {
    return std::string(kind == 2 ? "TM" : "TE") + formI(m, 1) + formI(n, 1);
}

std::string_view HornModel::unitText() const { return horn::unitText(unit); }

std::string HornModel::unitSymbol() const {
    std::string_view t = unitText();
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return std::string(t);
}

void HornModel::addFigure(std::string key, std::string label, std::optional<double> value, std::string unit) {
    // A design gives a few figures: room for them all is taken at the first.
    constexpr std::size_t kFigureRoom = 16;
    if (figures.empty()) figures.reserve(kFigureRoom);
    figures.push_back({std::move(key), std::move(label), value, std::move(unit)});
}

}  // namespace horn
