// cdrom: the first mounted CD-ROM file system, read from the mount table.
//
// Each line of the table is "device mount-point type options dump pass"; blanks, tabs, newlines
// and backslashes inside a field are written as three-digit octal escapes (\040 for a blank).
#include "platform/cdrom.h"

#include <fstream>
#include <sstream>

namespace {

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

std::string Unescape(const std::string& field) {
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

}  // namespace

std::string FirstCdromMountPoint(const char* mountTable) {
    std::ifstream table(mountTable);
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        if (fields >> device >> mountPoint >> type && (type == "iso9660" || type == "udf")) {
            return Unescape(mountPoint);
        }
    }
    return {};
}
