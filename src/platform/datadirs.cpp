// datadirs: the XDG base directories of data, state and cache, read from the environment at each call.
#include "platform/datadirs.h"

#include <cstdlib>

namespace {

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// The directory that `variable` names when it is absolute, else `belowHome` in the home directory.
std::string UserDirectory(const char* variable, const char* belowHome) {
    if (const char* named = getenv(variable); IsAbsolute(named)) {
        return named;
    }
    if (const char* home = getenv("HOME"); home != nullptr && *home != '\0') {
        return std::string(home) + belowHome;
    }
    return "";
}

}  // namespace

std::string UserDataDirectory() { return UserDirectory("XDG_DATA_HOME", "/.local/share"); }

std::string UserStateDirectory() { return UserDirectory("XDG_STATE_HOME", "/.local/state"); }

std::string UserCacheDirectory() { return UserDirectory("XDG_CACHE_HOME", "/.cache"); }

std::vector<std::string> DataDirectories() {
    std::vector<std::string> directories;
    if (std::string user = UserDataDirectory(); !user.empty()) {
        directories.push_back(user);
    }
    const char* shared = getenv("XDG_DATA_DIRS");
    for (const std::string& directory : SplitPathList(shared != nullptr && *shared != '\0' ? shared : "/usr/local/share:/usr/share")) {
        if (IsAbsolute(directory.c_str())) {
            directories.push_back(directory);
        }
    }
    return directories;
}
