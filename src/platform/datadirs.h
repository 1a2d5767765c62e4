// datadirs: where a user's data and state and the system's shared data lie, as the XDG base
// directories name them: the glyph store, the gaiji maps of books, the prompt's history and the
// full-text indexes are kept there, each under "qz".
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A list of paths as the environment gives them (PATH, QZSHELF, XDG_DATA_DIRS): separated by ':',
// the empty ones left out.
inline std::vector<std::string> SplitPathList(std::string_view list) {
    std::vector<std::string> paths;
    while (!list.empty()) {
        size_t colon = list.find(':');
        if (colon != 0) {
            paths.emplace_back(list.substr(0, colon));
        }
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return paths;
}

// $XDG_DATA_HOME, else ~/.local/share; empty when neither can be named.
std::string UserDataDirectory();

// $XDG_STATE_HOME, else ~/.local/state; empty when neither can be named.
std::string UserStateDirectory();

// $XDG_CACHE_HOME, else ~/.cache; empty when neither can be named.
std::string UserCacheDirectory();

// The user's data directory first, then each directory of $XDG_DATA_DIRS (by default
// /usr/local/share and /usr/share), in that order; only absolute ones.
std::vector<std::string> DataDirectories();
