/*
 * Copies a horn model into the figure the drawing code reads: outline points, or mesh nodes and
 * patches with an index from node number to position.
 */
#include "horn_figure.hpp"

#include <filesystem>
#include <variant>

#include "horn_reader.hpp"

namespace horn::view {

HornFigure figureOf(const HornModel& horn, const std::string& source) {
    HornFigure fig;
    fig.source = source;
    fig.unit = horn.unitSymbol();
    if (horn.portPlaced) fig.portZ = horn.port.z;
    const HornFileKind file = fileKind(horn);
    if (file == HornFileKind::Tor)
        fig.name = horn.geometryName;
    else
        fig.name = std::filesystem::path(source).filename().string();
    // Tested before rectangular(), so a CHAMP file always gives an outline.
    if (file == HornFileKind::Champ) {
        fig.kind = FigureKind::Champ;
        fig.outline = horn.outline;
    } else if (horn.rectangular()) {
        fig.kind = FigureKind::Mesh;
        if (file == HornFileKind::Tor) fig.meshFile = horn.files.mesh;
        for (const MeshRecord& r : horn.mesh) {
            if (const MeshNode* n = std::get_if<MeshNode>(&r)) {
                // Must precede the push_back: the size is then this node's own position, 0 for the
                // first. A repeated number keeps its first entry.
                fig.index.emplace(n->number, fig.meshNodes.size());
                fig.meshNodes.push_back(*n);
            } else {
                fig.patches.push_back(std::get<MeshPatch>(r));
            }
        }
    } else {
        fig.kind = FigureKind::Profile;
        fig.outline = horn.outline;
    }
    return fig;
}

}  // namespace horn::view
