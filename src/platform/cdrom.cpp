// cdrom: the first mounted CD-ROM file system, read from the mount table; the CD-ROM devices,
// read from the kernel's CD-ROM information.
//
// Each line of the mount table is "device mount-point type options dump pass"; blanks, tabs,
// newlines and backslashes inside a field are written as three-digit octal escapes (\040 for a
// blank). The CD-ROM information is a table with a row per property and a column per drive; the
// row "drive name:" holds the device names, separated by tabs. Both are read with plain system
// calls: a stream library would take a failed allocation for the end of the file.
#include "platform/cdrom.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace {

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

std::string Unescape(std::string_view field) {
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && IsOctalDigit(field[i + 1]) &&
            IsOctalDigit(field[i + 2]) && IsOctalDigit(field[i + 3])) {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// The whole file, or as much of it as could be read.
std::string ReadTable(const char* path) {
    std::string text;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return text;
}

// The lines of a text, without their line ends.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// The blank-separated fields of one line.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
        size_t end = line.find_first_of(" \t", at);
        fields.push_back(line.substr(at, end == std::string_view::npos ? end : end - at));
        at = end;
    }
    return fields;
}

}  // namespace

std::string FirstCdromMountPoint(const char* mountTable) {
    std::string table = ReadTable(mountTable);
    for (std::string_view line : Lines(table)) {
        std::vector<std::string_view> fields = Fields(line);
        if (fields.size() >= 3 && (fields[2] == "iso9660" || fields[2] == "udf")) {
            return Unescape(fields[1]);
        }
    }
    return {};
}

std::vector<std::string> CdromDeviceNames(const char* cdromInfo) {
    constexpr std::string_view kNameRow = "drive name:";
    std::string info = ReadTable(cdromInfo);
    std::vector<std::string> names;
    for (std::string_view line : Lines(info)) {
        if (line.substr(0, kNameRow.size()) == kNameRow) {
            for (std::string_view name : Fields(line.substr(kNameRow.size()))) {
                names.emplace_back(name);
            }
            break;
        }
    }
    return names;
}
