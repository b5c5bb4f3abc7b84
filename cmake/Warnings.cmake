# Warnings for the project's own code (DPF's sources keep their own flags).
function(plonvar_enable_warnings TARGET)
  if(MSVC)
    target_compile_options("${TARGET}" PRIVATE /W4)
  else()
    target_compile_options("${TARGET}" PRIVATE
      -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
      -Wdouble-promotion -Wformat=2 -Wnon-virtual-dtor -Woverloaded-virtual)
  endif()
endfunction()
