# Pointer input and the preset list: logic without a window (also built for Windows), and the real
# editor driven through its window.
plonvar_add_gtest(ui_pointer_tests
  SOURCES
    PointerClickTest.cpp
    PointerMotionTest.cpp
  LIBRARIES plonvar_ui_core)

# The real editor in the real CLAP module, under xdotool on a private X server (Linux only).
if(TARGET plonvar_ui_harness)
  find_package(X11 REQUIRED)
  add_library(plonvar_ui_cursor STATIC PointerCursor.cpp)
  target_include_directories(plonvar_ui_cursor PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(plonvar_ui_cursor PUBLIC X11::X11 X11::Xfixes X11::Xcursor)
  plonvar_enable_warnings(plonvar_ui_cursor)

  plonvar_add_gtest(ui_pointer_window_tests
    SOURCES PointerWindowTest.cpp
    LIBRARIES plonvar_ui_harness plonvar_ui_core plonvar_ui_cursor)
  target_compile_definitions(ui_pointer_window_tests PRIVATE
    "PLONVAR_UI_SCREENSHOT_DIR=\"${PLONVAR_UI_SCREENSHOT_DIR}\"")
  set_tests_properties(ui_pointer_window_tests PROPERTIES TIMEOUT 180)
  if(PLONVAR_SANITIZE)
    # The system's OpenGL libraries leak on purpose; see the note in CMakeLists.txt.
    set_tests_properties(ui_pointer_window_tests PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()

  # The VST3 module's editor in a host window of the test's own, with the Linux run loop the view asks for.
  add_library(plonvar_ui_vst3_editor STATIC Vst3EditorSession.cpp)
  target_include_directories(plonvar_ui_vst3_editor PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(plonvar_ui_vst3_editor PUBLIC plonvar_vst3_host plonvar_ui_harness X11::X11)
  plonvar_enable_warnings(plonvar_ui_vst3_editor)

  plonvar_add_gtest(ui_vst3_window_tests
    SOURCES Vst3EditorWindowTest.cpp
    LIBRARIES plonvar_ui_vst3_editor plonvar_params)
  target_compile_definitions(ui_vst3_window_tests PRIVATE
    "PLONVAR_UI_SCREENSHOT_DIR=\"${PLONVAR_UI_SCREENSHOT_DIR}\"")
  set_tests_properties(ui_vst3_window_tests PROPERTIES TIMEOUT 120)
  if(PLONVAR_SANITIZE)
    set_tests_properties(ui_vst3_window_tests PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endif()
