/*
 * Writes a complete horn model into its already opened outputs, either one CHAMP file or a TOR
 * file with a mesh file where needed.
 */
#include "horn_files.hpp"

#include "champ_writer.hpp"
#include "mesh_writer.hpp"
#include "run.hpp"
#include "tor_writer.hpp"

namespace horn {

void writeHornFiles(const HornModel& m, HornFiles& files) {
    if (!files.main) throw RunError("internal error: the output file was never opened");
    if (m.output == HornOutput::Champ) {
        writeChampFile(m, *files.main);
        files.main->commit();
        return;
    }
    if (m.rectangular()) {
        if (!files.mesh) throw RunError("internal error: the mesh file was never opened");
        writeMeshFile(m, *files.mesh);
    }
    writeTorFile(m, *files.main);
    // A writer that throws leaves before this point, so neither file is committed.
    OutputSet set;
    if (files.mesh) set.add(*files.mesh);
    set.add(*files.main);
    set.commit();
}

}  // namespace horn
