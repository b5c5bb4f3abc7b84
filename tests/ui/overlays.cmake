# The preset browser and the save dialog, without a window.
plonvar_add_gtest(ui_overlay_tests
  SOURCES
    PresetBrowserTest.cpp
    SaveDialogTest.cpp
  LIBRARIES plonvar_ui_core)
