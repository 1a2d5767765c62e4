# qz_embed_files(OUTPUT NAME FILE [NAME FILE ...]): writes OUTPUT, a C++ source that defines each
# NAME as a NUL-terminated char array holding the bytes of its FILE. The bytes are written as
# numbers, so that the compiler's conversion of string literals into Shift-JIS leaves them alone.
# CMake runs again when a file changes.
function(qz_embed_files output)
  set(source "// Written by cmake/EmbedFiles.cmake from the files it names.\n")
  while(ARGN)
    list(POP_FRONT ARGN name file)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND source "extern const char ${name}[];\nconst char ${name}[] = {${bytes}0};\n")
  endwhile()
  file(CONFIGURE OUTPUT ${output} CONTENT "${source}" @ONLY)
endfunction()
