# Pointer input and the preset list: logic without a window (also built for Windows), and the real
# editor driven through its window.
plonvar_add_gtest(ui_pointer_tests
  SOURCES
    PointerClickTest.cpp
    PointerMotionTest.cpp
  LIBRARIES plonvar_ui_core)

# The real editor in the real CLAP module, under xdotool on a private X server (Linux only).
if(TARGET plonvar_ui_harness)
  plonvar_add_gtest(ui_pointer_window_tests
    SOURCES PointerWindowTest.cpp
    LIBRARIES plonvar_ui_harness plonvar_ui_core)
  target_compile_definitions(ui_pointer_window_tests PRIVATE
    "PLONVAR_UI_SCREENSHOT_DIR=\"${PLONVAR_UI_SCREENSHOT_DIR}\"")
  set_tests_properties(ui_pointer_window_tests PROPERTIES TIMEOUT 180)
  if(PLONVAR_SANITIZE)
    # The system's OpenGL libraries leak on purpose; see the note in CMakeLists.txt.
    set_tests_properties(ui_pointer_window_tests PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endif()
