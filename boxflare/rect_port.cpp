/*
 * Writes the rectangular horn's own TOR objects, taking the mode and the expansion limits from the
 * writer's prompted input. Each function writes one complete object, so the order of the calls
 * sets the order in the file. The port refers by name to cwg_mes, which writeRectangularExpansion
 * writes.
 */
#include "rect_port.hpp"

#include "numform.hpp"
#include "units.hpp"

namespace horn::box {

void writeTabulatedMesh(TorWriter& tor, std::string_view meshFile, std::string_view unitText) {
    tor.line(std::string(kScatterer) + "  tabulated_mesh");
    tor.line("(");
    tor.line("  coor_sys        : ref(coor_sys_horn),");
    tor.line("  file_name       : " + std::string(meshFile) + ",");
    tor.line("  unit            : " + formA(unitText, 3));
    tor.line(")");
}

std::string writeRectangularMode(TorWriter& tor) {
    PromptedInput& in = tor.input();
    int kind = 0, mx = 0, my = 0;
    in.writePrompt(" Enter waveguide mode: (1 TE, 2 TM), X-axis, Y-axis ");
    in.readValues(kind, mx, my);
    // Checked before the substr below, whose offset for a kind of 0 would fall outside the text.
    if (kind != 1 && kind != 2)
        rejectAnswer("waveguide mode kind", std::to_string(kind), "is not 1 (TE) or 2 (TM)");
    // Kind 1 takes offset 0, TE; kind 2 takes offset 2, TM.
    const std::string kindText = std::string("TETM").substr(static_cast<std::size_t>(kind - 1) * 2, 2);
    const std::string xText = fileI(mx, 1, "X-axis mode index");
    const std::string yText = fileI(my, 1, "Y-axis mode index");
    // The object is written under this same name, so the caller can refer to it by the returned
    // text.
    const std::string name = kindText + xText + yText;
    tor.line(formA(name, 4) + "  rectangular_waveguide_mode");
    tor.line("(");
    tor.line("  m_index          : " + xText + ",");
    tor.line("  n_index          : " + yText + ",");
    tor.line("  mode_type        : " + formA(kindText, 2));
    tor.line(")");
    tor.line("");
    return name;
}

void writeRectangularExpansion(TorWriter& tor) {
    PromptedInput& in = tor.input();
    int xMax = 0, yMax = 0;
    in.writeLine(" Enter Rectangular waveguiude modal expansion settings");
    in.writePrompt(" X-axis max, Y-axis max ");
    in.readValues(xMax, yMax);
    tor.line("cwg_mes  rectangular_waveguide_port_modal_expansion_settings");
    tor.line("(");
    tor.line("  m_max" + formX(8) + " : " + fileI(xMax, 2, "X-axis expansion limit") + ",");
    tor.line("  n_max" + formX(8) + " : " + fileI(yMax, 2, "Y-axis expansion limit"));
    tor.line(")");
    tor.line("");
}

// b goes out as the X dimension and a as the Y dimension; swapping the arguments would turn the
// port by 90 degrees.
void writeRectangularPort(TorWriter& tor, double b, double a, std::string_view unitText) {
    tor.line("port   rectangular_waveguide_port");
    tor.line("(");
    tor.line("  x_dimension" + formX(5) + ":" + fileE(sp(b), 12, 5, "port X dimension") +
             formA(unitText, 3) + ",");
    tor.line("  y_dimension" + formX(5) + ":" + fileE(sp(a), 12, 5, "port Y dimension") +
             formA(unitText, 3) + ",");
    tor.line("  port_expansion_settings : ref(cwg_mes)");
    tor.line(")");
    tor.line("");
}

}  // namespace horn::box
