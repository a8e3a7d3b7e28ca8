// Whole files read and written as they are, for the tests and the fuzz
// targets.
#pragma once

#include <filesystem>
#include <string>

namespace horn::testing {

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& text);

// A fresh empty scratch folder of this process, for one test or fuzz target;
// it is removed with everything in it when the process ends normally.
std::filesystem::path scratchDir(const std::string& name);

// A fresh scratch folder that is removed with everything in it when the
// object goes, however the test leaves its scope (a failed assertion too).
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name) : path_(scratchDir(name)) {}
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    operator const std::filesystem::path&() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

// A file system of its own, `kib` KiB of memory (tmpfs), mounted on a
// fresh scratch folder for the cases of a full disk and a read-only
// folder, and taken away at the end.  Mounting needs root: elsewhere
// `mounted()` is false and `why()` says so, and the case is skipped.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& name, std::size_t kib);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::filesystem::path& dir() const { return dir_; }
    // Mounts it again read-only (the files on it stay).
    bool makeReadOnly();

private:
    std::filesystem::path dir_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace horn::testing
