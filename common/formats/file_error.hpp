// The report of a file a reader cannot take, and the file helpers of the
// readers: one line "<file>: <reason>" (the reason naming the line where
// there is one), ending the run with status 1 and nothing written.
#pragma once

#include <filesystem>
#include <string>

namespace horn {

// Ends the run with the RunError "<file>: <reason>", both shown without
// control characters and cut when long (they may quote the file).
[[noreturn]] void refuseFile(const std::string& file, const std::string& reason);

// "line 12: ", the start of a reason that names its line.
std::string atLine(int line);

// The whole text of a file; one that cannot be read ends the run with the
// report "<shownName>: <reason>".
std::string readWholeFile(const std::filesystem::path& path, const std::string& shownName);

// Are the two paths the same file (would writing one replace the other)?
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace horn
