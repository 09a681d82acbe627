# Helpers shared by every folder of the build.

set(KST_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Links with LLVM's lld when the compiler can use it (deps/base.txt installs
# it): some 300 programs and test programs link the large static libraries,
# and lld links one in about a fifth of the time of the system's ld.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KST_LINKER_LLD)
if(KST_LINKER_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(KST_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# kst_add_library(<name> SOURCES ... [DEPS ...] [PUBLIC_DEPS ...])
# A static library for one subsystem folder; the folder's parent is on the
# include path so headers are included as "platform/platform.h".
function(kst_add_library name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  set_property(GLOBAL APPEND PROPERTY KST_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KST_WARNINGS})
  if(L_DEPS)
    target_link_libraries(${name} PRIVATE ${L_DEPS})
  endif()
  if(L_PUBLIC_DEPS)
    target_link_libraries(${name} PUBLIC ${L_PUBLIC_DEPS})
  endif()
endfunction()

# kst_library_soname(<var> <file>): the run-time name (DT_SONAME) of a shared
# library file, for code that opens the library by that name on first use.
function(kst_library_soname var file)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE headers ERROR_QUIET)
  string(REGEX MATCH "SONAME +([^\n ]+)" line "${headers}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "No soname found in ${file}")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# Time limits of the tests, in seconds, by kind: a test that hangs fails the
# run with its name instead of holding it up. Each is several times the
# longest run of its kind seen with the sanitizers on a loaded machine (plain
# tests up to about 30 s; programs on the virtual display up to about 260 s
# with one at a time, and over 900 s when four run side by side on a machine
# that has four times as much work as cores), so a slow machine does not stop
# a test that would pass.
set(KST_TEST_TIMEOUT_PLAIN 300)
set(KST_TEST_TIMEOUT_GL 1800)
set(KST_TEST_TIMEOUT_LONG 3600)

# kst_add_test(<name> SOURCES ... [LIBS ...] [GL] [OWN_DISPLAY] [LONG] [TIMEOUT <seconds>])
# One GoogleTest executable, one CTest test, labelled with the folder it sits
# in under tests/ (so `ctest -L imaging` runs one subsystem). GL tests need a
# display: ./test.sh runs ctest under xvfb-run. OWN_DISPLAY tests (those that
# inject input with XTest, read the screen back or map windows over it) run
# on a virtual display of their own (tools/own_display.sh), so they run beside
# each other instead of one at a time on the shared one. LONG tests are
# labelled "long" and left out of ./test.sh. The time limit is that of the
# test's kind (the long one over the GL one) unless TIMEOUT gives its own.
# A test in tests/CMakeLists.txt's table of slow tests gets its time there as
# its COST (ctest starts the costly ones first).
function(kst_add_test name)
  cmake_parse_arguments(T "GL;LONG;OWN_DISPLAY" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${KST_WARNINGS})
  if(KST_SANITIZE)
    # Test code compiles at -O1 with line tables only: about half the compile
    # time of -O2 -g, and sanitizer reports still name files and lines.
    target_compile_options(${name} PRIVATE -O1 -g1)
  endif()
  if(T_OWN_DISPLAY)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tools/own_display.sh $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" ";" parts "${rel}")
  list(GET parts 0 label)
  set(labels ${label})
  if(T_GL)
    list(APPEND labels gl)
  endif()
  if(T_LONG)
    list(APPEND labels long)
  endif()
  if(T_TIMEOUT)
    set(timeout ${T_TIMEOUT})
  elseif(T_LONG)
    set(timeout ${KST_TEST_TIMEOUT_LONG})
  elseif(T_GL)
    set(timeout ${KST_TEST_TIMEOUT_GL})
  else()
    set(timeout ${KST_TEST_TIMEOUT_PLAIN})
  endif()
  if(DEFINED KST_TEST_COST_${name})
    set_tests_properties(${name} PROPERTIES COST ${KST_TEST_COST_${name}})
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}"
    TIMEOUT ${timeout}
    ENVIRONMENT "KST_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;KST_SOURCE_DIR=${CMAKE_SOURCE_DIR};KST_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# kst_add_bench(<name> SOURCES ... [LIBS ...])
function(kst_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# kst_write_library_graph(<file>)
# Writes every library made by kst_add_library, one per line: its name, its
# folder (relative to the source tree), and the libraries of ours it links
# (tab-separated, the links space-separated). tools/library_graph.py reads it.
function(kst_write_library_graph file)
  get_property(libs GLOBAL PROPERTY KST_LIBRARIES)
  set(text "")
  foreach(lib ${libs})
    get_target_property(dir ${lib} SOURCE_DIR)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    get_target_property(links ${lib} LINK_LIBRARIES)
    set(ours "")
    foreach(link ${links})
      if(link MATCHES "^kst_" AND TARGET ${link})
        list(APPEND ours ${link})
      endif()
    endforeach()
    list(JOIN ours " " ours)
    string(APPEND text "${lib}\t${rel}\t${ours}\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

# The data the program reads at run time that the build makes beside it (the
# map stores and land mask, the object packages and overlay models, the point
# icons, the particle, flare and start-screen pictures, the route line's
# textures, the tile descriptor, the gazetteer and the user guide): the targets
# of them this configuration makes, into `out`. Without them the program's
# globe has no map, and a white ball passes for its first 3D frame.
function(kst_program_data_targets out)
  set(targets)
  foreach(t kst_demo_data kst_land_mask kst_object_packages kst_overlay_models kst_point_icons kst_particle_image
      kst_flare_images kst_start_images kst_route_data kst_tms_descriptor kst_place_data kst_user_guide)
    if(TARGET ${t})
      list(APPEND targets ${t})
    endif()
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
