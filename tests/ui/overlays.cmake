# The preset browser and the save dialog, without a window.
plonvar_add_gtest(ui_overlay_tests
  SOURCES
    PresetBrowserTest.cpp
    SaveDialogTest.cpp
  LIBRARIES plonvar_ui_core)

# The real editor in the real CLAP module, under xdotool on a private X server, over a preset folder of
# the test's own (Linux only).
if(TARGET plonvar_ui_harness)
  set(PLONVAR_OVERLAY_SCREENSHOT_DIR "${CMAKE_CURRENT_BINARY_DIR}/screenshots/overlays")

  plonvar_add_gtest(ui_overlay_window_tests
    SOURCES OverlayWindowTest.cpp
    LIBRARIES plonvar_ui_harness plonvar_ui_core)
  target_compile_definitions(ui_overlay_window_tests PRIVATE
    "PLONVAR_UI_SCREENSHOT_DIR=\"${PLONVAR_OVERLAY_SCREENSHOT_DIR}\"")
  set_tests_properties(ui_overlay_window_tests PROPERTIES TIMEOUT 180)
  if(PLONVAR_SANITIZE)
    # The system's OpenGL libraries leak on purpose; see the note in CMakeLists.txt.
    set_tests_properties(ui_overlay_window_tests PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endif()
