// datadirs: where a user's data and state and the system's shared data lie, as the XDG base
// directories name them: the glyph store, the gaiji maps of books and the prompt's history are
// kept there, each under "qz".
#pragma once

#include <string>
#include <vector>

// $XDG_DATA_HOME, else ~/.local/share; empty when neither can be named.
std::string UserDataDirectory();

// $XDG_STATE_HOME, else ~/.local/state; empty when neither can be named.
std::string UserStateDirectory();

// The user's data directory first, then each directory of $XDG_DATA_DIRS (by default
// /usr/local/share and /usr/share), in that order; only absolute ones.
std::vector<std::string> DataDirectories();
