# Turns one binary file into a C++ source file with its bytes as a constant array, at build time:
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -DNAMESPACE=<ns> -DHEADER=<header> -P EmbedFile.cmake
# The array is named SYMBOL and its length SYMBOL Size; HEADER declares both.

foreach(_var INPUT OUTPUT SYMBOL NAMESPACE HEADER)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "EmbedFile.cmake: ${_var} is not set")
  endif()
endforeach()

file(READ "${INPUT}" _hex HEX)
string(LENGTH "${_hex}" _hex_length)
math(EXPR _size "${_hex_length} / 2")
if(_size EQUAL 0)
  message(FATAL_ERROR "EmbedFile.cmake: ${INPUT} is empty")
endif()

# Sixteen bytes per line, each as 0xNN.
set(_16 "................................")
string(REGEX REPLACE "(${_16})" "\\1\n" _hex "${_hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REGEX REPLACE ",\n" ",\n    " _bytes "${_bytes}")

get_filename_component(_input_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
  "// Generated at build time from ${_input_name}; do not edit.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace ${NAMESPACE}\n{\n\n"
  "const unsigned char ${SYMBOL}[${_size}] = {\n    ${_bytes}\n};\n"
  "const unsigned int ${SYMBOL}Size = ${_size};\n\n"
  "} // namespace ${NAMESPACE}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
