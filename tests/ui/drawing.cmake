# The drawn regions: the header, meters, macro knob, card panels and distance view.

# The preset list, and the panels' texts, numbers, places and hit rectangles, without a window.
plonvar_add_gtest(ui_drawing_tests
  SOURCES
    PresetListTest.cpp
    PanelReadoutsTest.cpp
    PanelLayoutTest.cpp
    DistanceGeometryTest.cpp
  LIBRARIES plonvar_ui_core)

# What the real editor in the real CLAP module draws, read back from a private X server (Linux only).
if(NOT CMAKE_CROSSCOMPILING AND NOT WIN32 AND TARGET plonvar_ui_harness)
  set(PLONVAR_DRAWING_SCREENSHOT_DIR "${CMAKE_CURRENT_BINARY_DIR}/screenshots/drawing")

  plonvar_add_gtest(ui_drawing_window_tests
    SOURCES DrawingWindowTest.cpp
    LIBRARIES plonvar_ui_harness plonvar_ui_core)
  target_compile_definitions(ui_drawing_window_tests PRIVATE
    "PLONVAR_UI_SCREENSHOT_DIR=\"${PLONVAR_DRAWING_SCREENSHOT_DIR}\"")
  set_tests_properties(ui_drawing_window_tests PROPERTIES TIMEOUT 240)
  if(PLONVAR_SANITIZE)
    # The system's OpenGL libraries leak on purpose (see the window tests above).
    set_tests_properties(ui_drawing_window_tests PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endif()

# The Windows editor's frame under wine: a program that keeps the editor on screen, driven by
# windows-editor-frame.sh (not a test: wine's first start in a fresh prefix is slow).
if(WIN32 AND TARGET plonvar_clap_host)
  add_executable(ui_windows_editor_frame WindowsEditorFrame.cpp)
  target_link_libraries(ui_windows_editor_frame PRIVATE plonvar_clap_host)
  target_link_options(ui_windows_editor_frame PRIVATE -static)
  plonvar_enable_warnings(ui_windows_editor_frame)
endif()
