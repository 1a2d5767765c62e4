# libiso9660 of libcdio, which reads disc images, opened at the first image (platform/isoimage)
# rather than linked: a run on a disc directory does not load it nor libcdio, its own dependency;
# and libedit, the prompt's line editor (platform/lineeditor), opened when the prompt starts,
# which brings libtinfo, libbsd and libmd along; and libsqlite3, in which the full-text indexes are
# kept (platform/sqlite), opened at the first full-text search. See OpenedLibrary.cmake for what they give.
include(${CMAKE_CURRENT_LIST_DIR}/OpenedLibrary.cmake)
qz_opened_library(iso9660 libiso9660 iso9660)
message(STATUS "Disc images are read with ${QZ_ISO9660_SONAME}, opened when the first image that needs it is")
qz_opened_library(libedit libedit edit)
message(STATUS "The prompt edits its lines with ${QZ_LIBEDIT_SONAME}, opened when it starts")
qz_opened_library(sqlite sqlite3 sqlite3)
message(STATUS "Full-text indexes are kept with ${QZ_SQLITE_SONAME}, opened at the first full-text search")
