# quorra_add_test(NAME name SOURCES ... [LIBS ...] [UI])
# One GoogleTest executable registered with CTest. UI tests link Qt Widgets, run on the offscreen
# platform and are left out of the GUI-free (sanitizer) configurations.
function(quorra_add_test)
  cmake_parse_arguments(T "UI" "NAME" "SOURCES;LIBS" ${ARGN})
  if(T_UI AND NOT QUORRA_UI)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${T_NAME} PRIVATE QUORRA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  # Test files are compiled without optimisation (the code under test keeps its own flags), and
  # GoogleTest with the Qt core headers is parsed once per executable instead of once per file:
  # together that is most of the build time of a clean checkout.
  target_compile_options(${T_NAME} PRIVATE -O0)
  set(pch <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <cstdint>)
  if("quorra_core" IN_LIST T_LIBS OR "quorra_ui" IN_LIST T_LIBS)
    list(APPEND pch <QString> <QByteArray> <QDir> <QFile>)
  endif()
  target_precompile_headers(${T_NAME} PRIVATE ${pch})
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 300)
endfunction()

# quorra_add_test_folder(NAME name LIBS ...)
# The usual shape of a tests/<subsystem>/ folder: every test_*.cpp beside this CMakeLists.txt goes
# into <name> (GUI-free), every ui/test_*.cpp into <name>_ui (window tests). Adding a test file needs
# no edit here.
function(quorra_add_test_folder)
  cmake_parse_arguments(F "" "NAME" "LIBS;UI_LIBS" ${ARGN})
  file(GLOB core_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  file(GLOB ui_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/test_*.cpp)
  if(core_tests)
    quorra_add_test(NAME ${F_NAME} SOURCES ${core_tests} LIBS ${F_LIBS})
  endif()
  if(ui_tests)
    quorra_add_test(NAME ${F_NAME}_ui SOURCES ${ui_tests} LIBS ${F_LIBS} ${F_UI_LIBS} UI)
  endif()
endfunction()
