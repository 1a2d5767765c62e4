// tempdir: a fresh directory for one test's files.
#pragma once

#include <filesystem>
#include <string>

namespace qztest {

// A new directory below the system's temporary directory, removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Writes `bytes` to `path`.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// The bytes of the file at `path`.
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace qztest
