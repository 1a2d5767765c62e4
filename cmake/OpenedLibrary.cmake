# Shared libraries that the programs do not link but open with dlopen when they first need them
# (libiso9660 at the first disc image, libedit at the prompt), so that a run that does not need
# one does not pay for finding, mapping and relocating it and the libraries it brings along.
# Their headers stay the source of the functions' types.
#
#   qz_opened_library(NAME MODULE LIBRARY)
#     finds the pkg-config MODULE and its library file libLIBRARY.so, and gives
#       NAME_headers             an interface target: the header's include directories and flags
#       QZ_<NAME>_LIBRARY        the library found (the development link)
#       QZ_<NAME>_SONAME         its SONAME, the file name that the programs open
#     The configuration fails when the library or its SONAME cannot be found.
#   qz_opened_library_package(NAME VARIABLE)
#     sets VARIABLE to the Debian package that ships the file of QZ_<NAME>_SONAME, which
#     dpkg-shlibdeps cannot see: the one dpkg says owns it, or, where dpkg does not know the file,
#     the name Debian gives a library package (libNAME.so.N gives libNAMEN, or libNAME-N when NAME
#     ends in a digit, as libiso9660.so.11 gives libiso9660-11). QZ_<NAME>_PACKAGE set by hand wins.
#   QZ_DLOPEN_LIBRARIES          what a program links for dlopen: nothing where the C library has
#                                it (glibc 2.34 and later), else libdl
find_package(PkgConfig REQUIRED)

if(CMAKE_OBJDUMP)
  set(QZ_OBJDUMP ${CMAKE_OBJDUMP})
else()
  find_program(QZ_OBJDUMP NAMES objdump llvm-objdump)
endif()

function(qz_opened_library name module library)
  string(TOUPPER ${name} upper)
  pkg_check_modules(${upper}_MODULE REQUIRED ${module})
  if(NOT TARGET ${name}_headers)
    add_library(${name}_headers INTERFACE)
    target_include_directories(${name}_headers INTERFACE ${${upper}_MODULE_INCLUDE_DIRS})
    target_compile_options(${name}_headers INTERFACE ${${upper}_MODULE_CFLAGS_OTHER})
  endif()
  find_library(QZ_${upper}_LIBRARY NAMES ${library} HINTS ${${upper}_MODULE_LIBDIR} ${${upper}_MODULE_LIBRARY_DIRS})
  if(NOT QZ_${upper}_LIBRARY)
    message(FATAL_ERROR "${module} is known to pkg-config but its library file was not found "
                        "(looked in ${${upper}_MODULE_LIBDIR} ${${upper}_MODULE_LIBRARY_DIRS})")
  endif()
  # The SONAME, from the library's dynamic section as objdump -p prints it ("  SONAME  libiso9660.so.11").
  if(NOT QZ_OBJDUMP)
    message(FATAL_ERROR "objdump is needed to read the SONAME of ${QZ_${upper}_LIBRARY}")
  endif()
  execute_process(COMMAND ${QZ_OBJDUMP} -p ${QZ_${upper}_LIBRARY}
                  OUTPUT_VARIABLE dynamic_section ERROR_VARIABLE objdump_error RESULT_VARIABLE objdump_failed)
  set(soname "")
  if(NOT objdump_failed AND dynamic_section MATCHES "\n[ \t]*SONAME[ \t]+([^ \t\r\n]+)")
    set(soname ${CMAKE_MATCH_1})
  endif()
  if(NOT soname)
    message(FATAL_ERROR "the SONAME of ${QZ_${upper}_LIBRARY} cannot be read with ${QZ_OBJDUMP} -p: ${objdump_error}")
  endif()
  set(QZ_${upper}_SONAME ${soname} PARENT_SCOPE)
endfunction()

function(qz_opened_library_package name variable)
  string(TOUPPER ${name} upper)
  set(QZ_${upper}_PACKAGE "" CACHE STRING "the Debian package that ships the ${name} library the programs open")
  set(package ${QZ_${upper}_PACKAGE})
  get_filename_component(directory ${QZ_${upper}_LIBRARY} DIRECTORY)
  set(file ${directory}/${QZ_${upper}_SONAME})
  get_filename_component(real_file ${file} REALPATH)
  find_program(QZ_DPKG_QUERY dpkg-query)
  foreach(candidate ${file} ${real_file})
    if(package OR NOT QZ_DPKG_QUERY)
      break()
    endif()
    # "libiso9660-11:amd64: /usr/lib/x86_64-linux-gnu/libiso9660.so.11"
    execute_process(COMMAND ${QZ_DPKG_QUERY} -S ${candidate} OUTPUT_VARIABLE owner RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND owner MATCHES "^([^:, \n]+)")
      set(package ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT package)
    if(NOT QZ_${upper}_SONAME MATCHES "^(lib.+)\\.so\\.([0-9]+)$")
      message(FATAL_ERROR "no Debian package name can be made of ${QZ_${upper}_SONAME}; set QZ_${upper}_PACKAGE")
    endif()
    set(base ${CMAKE_MATCH_1})
    set(version ${CMAKE_MATCH_2})
    if(base MATCHES "[0-9]$")
      string(APPEND base "-")
    endif()
    string(TOLOWER ${base}${version} package)
    message(STATUS "dpkg does not know ${file}; the package depends on ${package}")
  endif()
  set(${variable} ${package} PARENT_SCOPE)
endfunction()

include(CheckCXXSymbolExists)
check_cxx_symbol_exists(dlopen dlfcn.h QZ_DLOPEN_IN_LIBC)
if(QZ_DLOPEN_IN_LIBC)
  set(QZ_DLOPEN_LIBRARIES "")
else()
  set(QZ_DLOPEN_LIBRARIES ${CMAKE_DL_LIBS})
endif()
