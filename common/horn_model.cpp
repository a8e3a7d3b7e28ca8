/*
 * Translates between a horn's kind and its names through the table kHornKinds, and supplies the
 * HornModel methods that read or extend the model. A kind or name not in the table raises no
 * error: the lookups give an empty string, no value or the plain word "horn".
 */
#include "horn_model.hpp"

#include "units.hpp"

namespace horn {

const char* hornObjectName(HornKind kind) {
    for (const HornKindName& k : kHornKinds)
        if (k.kind == kind) return k.object;
    return "";
}

std::optional<HornKind> hornKindOfObject(std::string_view object) {
    for (const HornKindName& k : kHornKinds)
        if (object == k.object) return k.kind;
    return std::nullopt;
}

const char* hornKindText(HornKind kind) {
    for (const HornKindName& k : kHornKinds)
        if (k.kind == kind) return k.text;
    return "horn";
}

std::string WaveguideMode::name() const {
    return std::string(te ? "TE" : "TM") + std::to_string(m) + std::to_string(n);
}

std::vector<MeshNode> HornModel::meshNodes() const {
    std::vector<MeshNode> out;
    // Patches are passed over, so the result can be shorter than mesh.
    for (const MeshRecord& r : mesh)
        if (const MeshNode* n = std::get_if<MeshNode>(&r)) out.push_back(*n);
    return out;
}

void HornModel::setKind(HornKind k) {
    // Both fields are set together so that the name always matches the kind.
    kind = k;
    geometryName = hornObjectName(k);
}

std::string_view HornModel::unitText() const { return horn::unitText(unit); }

std::string HornModel::unitSymbol() const {
    if (unit == kNoUnit) return otherUnit;
    // Only the view is trimmed; the text it looks at stays as it is.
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
