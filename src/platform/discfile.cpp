// discfile: case-blind lookup of disc file names on a file system that tells case apart.
#include "platform/discfile.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>

namespace {

// A name as DOS would compare it: without trailing blanks, version suffix or lone final dot,
// in lower case.
std::string Comparable(std::string_view name) {
    size_t end = name.find_last_not_of(' ');
    name = name.substr(0, end == std::string_view::npos ? 0 : end + 1);
    size_t semicolon = name.rfind(';');
    if (semicolon != std::string_view::npos &&
        name.find_first_not_of("0123456789", semicolon + 1) == std::string_view::npos) {
        name = name.substr(0, semicolon);
    }
    if (name.size() > 1 && name.back() == '.' && name.find('.') == name.size() - 1) {
        name.remove_suffix(1);
    }
    std::string folded(name);
    for (char& c : folded) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded;
}

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The entry of `directory` that stands for `component`, or the component itself.
std::string FindEntry(const std::string& directory, std::string_view component) {
    std::string exact = directory + "/" + std::string(component);
    if (Exists(exact)) {
        return std::string(component);
    }
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) {
        return std::string(component);
    }
    std::string wanted = Comparable(component);
    std::string found(component);
    while (const dirent* entry = readdir(dir)) {
        if (Comparable(entry->d_name) == wanted) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

std::string DiscPath(const std::string& drivePath, std::string_view name) {
    std::string path = drivePath;
    while (!name.empty()) {
        size_t separator = name.find_first_of("\\/");
        std::string_view component = name.substr(0, separator);
        name = separator == std::string_view::npos ? std::string_view() : name.substr(separator + 1);
        if (component.empty()) {
            continue;
        }
        path = path + "/" + FindEntry(path, component);
    }
    return path;
}

FILE* OpenDiscFile(const std::string& drivePath, std::string_view name) {
    return fopen(DiscPath(drivePath, name).c_str(), "rb");
}
