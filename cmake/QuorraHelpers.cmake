# The tests' temporary files (QDir::tempPath, mkdtemp) stay inside the build folder.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-tmp)
set(QUORRA_TEST_TMPDIR "TMPDIR=${CMAKE_BINARY_DIR}/test-tmp")

# quorra_unity_build(target)
# With QUORRA_UNITY on, the target's files are compiled in batches of QUORRA_UNITY_BATCH, each batch
# one translation unit: the headers are parsed once per batch instead of once per file. Names with
# internal linkage (anonymous namespaces, static) must therefore differ between the files of a
# target; a file that cannot follow that is left out with SKIP_UNITY_BUILD_INCLUSION.
function(quorra_unity_build target)
  if(QUORRA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUORRA_UNITY_BATCH})
    # A file included into the batch is no longer the main file, so GCC would warn about every
    # test fixture in an anonymous namespace.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# quorra_add_test(NAME name SOURCES ... [LIBS ...] [UI] [THREADS])
# One GoogleTest executable registered with CTest. UI tests link Qt Widgets, run on the offscreen
# platform and are left out of the GUI-free (sanitizer) configurations. THREADS marks a test that
# runs more than one thread (the acquisition pump, the controller library's firmware thread): the
# ThreadSanitizer configuration builds and runs only these, it has nothing to find in the others.
function(quorra_add_test)
  cmake_parse_arguments(T "UI;THREADS" "NAME" "SOURCES;LIBS" ${ARGN})
  if(T_UI AND NOT QUORRA_UI)
    return()
  endif()
  if(QUORRA_SANITIZE STREQUAL "thread" AND NOT T_THREADS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  # The settings files a default program folder receives as they are (the update server's).
  target_compile_definitions(${T_NAME} PRIVATE QUORRA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
                             QUORRA_DELIVERED_FILES_DIR="${PROJECT_SOURCE_DIR}/quorra/resources/program")
  # Test files are compiled without optimisation (the code under test keeps its own flags), and
  # GoogleTest with the Qt core headers is parsed once per executable instead of once per file:
  # together that is most of the build time of a clean checkout.
  target_compile_options(${T_NAME} PRIVATE -O0)
  set(pch <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <cstdint>)
  if("quorra_core" IN_LIST T_LIBS OR "quorra_ui" IN_LIST T_LIBS)
    list(APPEND pch <QString> <QByteArray> <QDir> <QFile>)
  endif()
  target_precompile_headers(${T_NAME} PRIVATE ${pch})
  quorra_unity_build(${T_NAME})
  # The offscreen screen is a desktop's (its default 800 x 600 is smaller than the program's
  # windows): the program keeps every window inside the screen, and the tests place them as a desktop would.
  set(environment "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/offscreen_screen.json;LC_ALL=C.UTF-8"
                  ${QUORRA_TEST_TMPDIR})
  if(QUORRA_TEST_FONTCONFIG)
    list(APPEND environment "FONTCONFIG_FILE=${QUORRA_TEST_FONTCONFIG}")
  endif()
  if(QUORRA_TEST_SHARDS GREATER 0)
    # Each executable runs as a few shards of its tests: under the sanitizers starting a test
    # process costs more than most tests, so one process per test would be most of the run.
    math(EXPR last "${QUORRA_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${T_NAME}/${shard} COMMAND ${T_NAME})
      set_tests_properties(${T_NAME}/${shard} PROPERTIES TIMEOUT 1800 ENVIRONMENT
        "${environment};GTEST_TOTAL_SHARDS=${QUORRA_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    gtest_discover_tests(${T_NAME}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 300)
  endif()
endfunction()

# quorra_add_test_folder(NAME name LIBS ... [UI_LIBS ...] [THREADS] [THREAD_TESTS file ...])
# The usual shape of a tests/<subsystem>/ folder: every test_*.cpp beside this CMakeLists.txt goes
# into <name> (GUI-free), every ui/test_*.cpp into <name>_ui (window tests). Adding a test file needs
# no edit here. THREADS: every GUI-free test of the folder runs threads (see quorra_add_test);
# THREAD_TESTS: only these files do, and the ThreadSanitizer configuration builds <name> from them.
function(quorra_add_test_folder)
  cmake_parse_arguments(F "THREADS" "NAME" "LIBS;UI_LIBS;THREAD_TESTS" ${ARGN})
  file(GLOB core_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  file(GLOB ui_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/test_*.cpp)
  set(threads)
  if(F_THREADS)
    set(threads THREADS)
  elseif(F_THREAD_TESTS)
    set(threads THREADS)
    if(QUORRA_SANITIZE STREQUAL "thread")
      list(TRANSFORM F_THREAD_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
      set(core_tests ${F_THREAD_TESTS})
    endif()
  endif()
  if(core_tests)
    quorra_add_test(NAME ${F_NAME} SOURCES ${core_tests} LIBS ${F_LIBS} ${threads})
  endif()
  if(ui_tests)
    quorra_add_test(NAME ${F_NAME}_ui SOURCES ${ui_tests} LIBS ${F_LIBS} ${F_UI_LIBS} UI)
  endif()
endfunction()
