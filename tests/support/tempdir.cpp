// tempdir: directories made with mkdtemp below the system's temporary directory.
#include "tempdir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qztest {

// Creates a uniquely named directory for one test and deletes it with its contents when the object
// is destroyed; two helpers write and read whole files as raw bytes. A directory or file that
// cannot be created or opened throws, while a failed removal is ignored.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qztest.XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so pattern afterwards holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace qztest
