// The structural check of every file the horn tools write, for the tests
// and the fuzz targets: a TOR file, a mesh file or a CHAMP exterior file
// must be well formed whatever the answers were.
//
//   TOR file: a sequence of objects (name and type, "(", members, ")", an
//   empty line; the mesh object alone has no empty line after it),
//   balanced parentheses in struct, sequence and table values, every
//   ref(...) naming an object of the same file, every number finite, no
//   field of asterisks.
//   Mesh file: the six header lines, nodes numbered 1..N in order with
//   three finite coordinates, patches numbered 1..P of four existing
//   nodes, 16 nodes and 13 patches or 28 and 25.
//   CHAMP file: rows of two finite numbers, nothing else.
//   Every file: every line ends in CR LF.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace horn::testing {

enum class FileKind { Tor, Mesh, Champ };

// The kind of an output file, told from its first line: "[version]" for
// a mesh file, a number for a CHAMP file, anything else a TOR file.
FileKind fileKind(std::string_view text);

// The faults of one file of the given kind, each a short text beginning
// with "line N: " where a line is at fault; empty when the file is sound.
std::vector<std::string> checkTorFile(std::string_view text);
std::vector<std::string> checkMeshFile(std::string_view text);
std::vector<std::string> checkChampFile(std::string_view text);
std::vector<std::string> checkFile(std::string_view text);

// The files one run wrote (name to contents), checked as a set: each file
// by its kind, and the mesh file that a TOR file's mesh object names must
// be one of them and a mesh file.  Each fault begins with the file name.
std::vector<std::string> checkOutputFiles(const std::map<std::string, std::string>& files);

}  // namespace horn::testing
