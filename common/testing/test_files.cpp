/*
 * Reads and writes whole files in binary mode and hands out scratch folders named after the
 * process. scratchDir notes each folder in one shared list, whose destructor removes them when the
 * process exits normally. ScratchDir and SmallFileSystem take their folder from scratchDir and
 * remove it earlier, when the object goes; SmallFileSystem also mounts a tmpfs on it and keeps the
 * reason when that fails.
 */
#include "test_files.hpp"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace horn::testing {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

namespace {

// The scratch folders this process made, removed when it ends normally, so
// that test and fuzz runs leave nothing behind in the temporary folder.  A
// forked child that ends (a death test) leaves its parent's folders alone.
class ScratchFolders {
public:
    void add(const std::filesystem::path& dir) {
        std::lock_guard lock(mutex_);
        dirs_.push_back(dir);
    }
    ~ScratchFolders() {
        if (::getpid() != owner_) return;
        std::error_code ec;
        for (const auto& dir : dirs_) std::filesystem::remove_all(dir, ec);
    }

private:
    // Taken when the list is first used; a child forked later inherits this value while its own
    // getpid() differs.
    const ::pid_t owner_ = ::getpid();
    std::mutex mutex_;
    std::vector<std::filesystem::path> dirs_;
};

ScratchFolders& scratchFolders() {
    static ScratchFolders folders;
    return folders;
}

}  // namespace

std::filesystem::path scratchDir(const std::string& name) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("horn-test-" + std::to_string(::getpid()) + "-" + name);
    // The same name in the same process gives the same path and is emptied again here, so folders
    // in use at the same time need different names.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    scratchFolders().add(dir);
    return dir;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

SmallFileSystem::SmallFileSystem(const std::string& name, std::size_t kib) : dir_(scratchDir(name)) {
    const std::string options = "size=" + std::to_string(kib) + "k,mode=0755";
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) == 0)
        mounted_ = true;
    else
        why_ = std::string("no tmpfs of its own can be mounted here (") + std::strerror(errno) +
               "; the case needs root)";
}

SmallFileSystem::~SmallFileSystem() {
    // Unmounted before the removal, because a mount point cannot be removed; MNT_DETACH lets this
    // work while a file on it is still open.
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

bool SmallFileSystem::makeReadOnly() {
    return mounted_ && ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace horn::testing
