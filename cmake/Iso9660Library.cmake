# libiso9660 of libcdio, which reads disc images. The programs do not link it: platform/isoimage
# opens it with dlopen at the first image, so that a run on a disc directory does not pay for
# finding, mapping and relocating it and libcdio (which it brings along as its own dependency).
# Its header stays the source of the functions' types. This module gives:
#   iso9660_headers        an interface target: the header's include directories and flags
#   QZ_ISO9660_LIBRARY     the library found (the development link, libiso9660.so)
#   QZ_ISO9660_SONAME      its SONAME, the file name that the programs open
#   QZ_DLOPEN_LIBRARIES    what a program links for dlopen: nothing where the C library has it
#                          (glibc 2.34 and later), else libdl
# The configuration fails when the library or its SONAME cannot be found.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ISO9660 REQUIRED libiso9660)

if(NOT TARGET iso9660_headers)
  add_library(iso9660_headers INTERFACE)
  target_include_directories(iso9660_headers INTERFACE ${ISO9660_INCLUDE_DIRS})
  target_compile_options(iso9660_headers INTERFACE ${ISO9660_CFLAGS_OTHER})
endif()

find_library(QZ_ISO9660_LIBRARY NAMES iso9660 HINTS ${ISO9660_LIBDIR} ${ISO9660_LIBRARY_DIRS})
if(NOT QZ_ISO9660_LIBRARY)
  message(FATAL_ERROR "libiso9660 is known to pkg-config but its library file was not found "
                      "(looked in ${ISO9660_LIBDIR} ${ISO9660_LIBRARY_DIRS})")
endif()

# The SONAME, from the library's dynamic section as objdump -p prints it ("  SONAME  libiso9660.so.11").
if(CMAKE_OBJDUMP)
  set(QZ_OBJDUMP ${CMAKE_OBJDUMP})
else()
  find_program(QZ_OBJDUMP NAMES objdump llvm-objdump)
endif()
if(NOT QZ_OBJDUMP)
  message(FATAL_ERROR "objdump is needed to read the SONAME of ${QZ_ISO9660_LIBRARY}")
endif()
execute_process(COMMAND ${QZ_OBJDUMP} -p ${QZ_ISO9660_LIBRARY}
                OUTPUT_VARIABLE dynamic_section ERROR_VARIABLE objdump_error RESULT_VARIABLE objdump_failed)
set(QZ_ISO9660_SONAME "")
if(NOT objdump_failed AND dynamic_section MATCHES "\n[ \t]*SONAME[ \t]+([^ \t\r\n]+)")
  set(QZ_ISO9660_SONAME ${CMAKE_MATCH_1})
endif()
if(NOT QZ_ISO9660_SONAME)
  message(FATAL_ERROR "the SONAME of ${QZ_ISO9660_LIBRARY} cannot be read with ${QZ_OBJDUMP} -p: ${objdump_error}")
endif()
message(STATUS "Disc images are read with ${QZ_ISO9660_SONAME}, opened when the first image is")

include(CheckCXXSymbolExists)
check_cxx_symbol_exists(dlopen dlfcn.h QZ_DLOPEN_IN_LIBC)
if(QZ_DLOPEN_IN_LIBC)
  set(QZ_DLOPEN_LIBRARIES "")
else()
  set(QZ_DLOPEN_LIBRARIES ${CMAKE_DL_LIBS})
endif()
