# DPF comes from the system (Debian's dpf-source, read-only). A few of its wrapper files need small
# fixes, so the build works on a copy of the tree inside the build directory with our patches applied;
# the system tree itself is never written to.

set(PLONVAR_DPF_SOURCE_DIR "/usr/share/dpf" CACHE PATH "DPF source tree (Debian's dpf-source)")

if(NOT EXISTS "${PLONVAR_DPF_SOURCE_DIR}/distrho/DistrhoPlugin.hpp")
  message(FATAL_ERROR "DPF not found in ${PLONVAR_DPF_SOURCE_DIR}: install the dpf-source package")
endif()

find_program(PLONVAR_PATCH_PROGRAM patch REQUIRED)

file(GLOB PLONVAR_DPF_PATCHES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/dpf-patches/*.patch")
list(SORT PLONVAR_DPF_PATCHES)

set(_dpf_stamp_text "${PLONVAR_DPF_SOURCE_DIR}\n")
foreach(_patch IN LISTS PLONVAR_DPF_PATCHES)
  file(SHA256 "${_patch}" _hash)
  string(APPEND _dpf_stamp_text "${_patch} ${_hash}\n")
endforeach()

set(PLONVAR_DPF_DIR "${CMAKE_BINARY_DIR}/dpf-patched")
set(_dpf_stamp "${CMAKE_BINARY_DIR}/dpf-patched.stamp")

set(_dpf_old_stamp "")
if(EXISTS "${_dpf_stamp}")
  file(READ "${_dpf_stamp}" _dpf_old_stamp)
endif()

if(NOT _dpf_old_stamp STREQUAL _dpf_stamp_text OR NOT EXISTS "${PLONVAR_DPF_DIR}/CMakeLists.txt")
  message(STATUS "Preparing patched DPF in ${PLONVAR_DPF_DIR}")
  file(REMOVE_RECURSE "${PLONVAR_DPF_DIR}")
  file(COPY "${PLONVAR_DPF_SOURCE_DIR}/" DESTINATION "${PLONVAR_DPF_DIR}"
       NO_SOURCE_PERMISSIONS)
  foreach(_patch IN LISTS PLONVAR_DPF_PATCHES)
    execute_process(
      COMMAND "${PLONVAR_PATCH_PROGRAM}" -p1 --forward --batch --silent -i "${_patch}"
      WORKING_DIRECTORY "${PLONVAR_DPF_DIR}"
      RESULT_VARIABLE _patch_result
      OUTPUT_VARIABLE _patch_output
      ERROR_VARIABLE _patch_output)
    if(NOT _patch_result EQUAL 0)
      message(FATAL_ERROR "Applying ${_patch} to DPF failed:\n${_patch_output}")
    endif()
  endforeach()
  file(WRITE "${_dpf_stamp}" "${_dpf_stamp_text}")
endif()

add_subdirectory("${PLONVAR_DPF_DIR}" "${CMAKE_BINARY_DIR}/dpf" EXCLUDE_FROM_ALL)
