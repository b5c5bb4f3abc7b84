# Checks a Windows module's export and import tables with objdump:
#   cmake -DOBJDUMP=<objdump> -DMODULE=<dll> -DEXPORTS=<name;name...> -P CheckWindowsModule.cmake
# The module must export exactly EXPORTS and import only from Windows' own libraries (no C++ runtime,
# libgcc or winpthread beside it).

cmake_minimum_required(VERSION 3.16)

foreach(_var OBJDUMP MODULE EXPORTS)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "${_var} not given")
  endif()
endforeach()

execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}"
                OUTPUT_VARIABLE _dump RESULT_VARIABLE _result ERROR_VARIABLE _error)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${MODULE}: ${_error}")
endif()

string(REPLACE "\r" "" _dump "${_dump}")
string(REPLACE "\n" ";" _lines "${_dump}")

set(_exports "")
set(_imports "")
set(_in_names FALSE)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(_in_names TRUE)
  elseif(_in_names AND _line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
    list(APPEND _exports "${CMAKE_MATCH_1}")
  elseif(_in_names AND _line MATCHES "^[ \t]*$")
    set(_in_names FALSE)
  endif()
  if(_line MATCHES "DLL Name: (.+)$")
    string(TOLOWER "${CMAKE_MATCH_1}" _dll)
    list(APPEND _imports "${_dll}")
  endif()
endforeach()

list(SORT _exports)
set(_expected ${EXPORTS})
list(SORT _expected)
if(NOT _exports STREQUAL _expected)
  message(FATAL_ERROR "${MODULE} exports '${_exports}', expected exactly '${_expected}'")
endif()

set(_system_dlls
  kernel32.dll user32.dll gdi32.dll msvcrt.dll opengl32.dll advapi32.dll shell32.dll ole32.dll
  oleaut32.dll comdlg32.dll comctl32.dll shlwapi.dll dwmapi.dll uxtheme.dll winmm.dll imm32.dll
  version.dll ws2_32.dll bcrypt.dll ucrtbase.dll ntdll.dll)
if(_imports STREQUAL "")
  message(FATAL_ERROR "no import table found in ${MODULE}")
endif()
foreach(_dll IN LISTS _imports)
  if(NOT _dll IN_LIST _system_dlls AND NOT _dll MATCHES "^api-ms-win-")
    message(FATAL_ERROR "${MODULE} imports ${_dll}, which is not a Windows system library")
  endif()
endforeach()

message(STATUS "${MODULE}: exports ${_exports}; imports ${_imports}")
