// discfile: opens the files of a disc by the names the viewer forms, standing in for DOS file
// names, which ignored case.
//
// Below the drive path (used as given) each component of a name is looked up in its directory
// ignoring ASCII case, trailing blanks, and an ISO 9660 version suffix (";1") or a lone trailing
// "."; an entry spelled exactly as asked wins. Components are separated by "\" or "/".
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// The path of the file `name` below `drivePath`, as found on the disc; when a component is not
// found, the path as formed, so that opening it fails with the system's error.
std::string DiscPath(const std::string& drivePath, std::string_view name);

// Opens a disc file read-only in binary mode; nullptr with errno set when it cannot be opened.
FILE* OpenDiscFile(const std::string& drivePath, std::string_view name);
