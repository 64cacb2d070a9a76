# Shared build helpers. Each folder adds its own targets; these keep the test
# and library conventions in one place.

# Adds each listed folder that holds a CMakeLists.txt, so a layer joins the
# build as soon as it gets code.
function(korvex_add_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${PROJECT_SOURCE_DIR}/${dir} ${PROJECT_BINARY_DIR}/${dir})
    endif()
  endforeach()
endfunction()

# korvex_test(<name> SOURCES <files...> LIBS <targets...> [GUI] [LABELS <label>])
# GUI tests are skipped in builds without Qt (the sanitizer build) and run with
# the offscreen platform plugin so that no display is needed.
function(korvex_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(T_GUI AND NOT KORVEX_GUI)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} korvex_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  set(labels ${T_LABELS})
  if(T_GUI)
    list(APPEND labels gui)
  endif()
  # Folders reach the tests as compile definitions: the properties of
  # discovered tests pass through a generated script that splits lists.
  target_compile_definitions(${name} PRIVATE
    KORVEX_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KORVEX_TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      TIMEOUT ${T_TIMEOUT}
      LABELS "${labels}")
endfunction()

# korvex_fuzz(<name> SOURCES <files...> LIBS <targets...> CORPUS <dir> [SECONDS <n>])
# Built only with KORVEX_FUZZ (clang); each becomes a ctest labelled "fuzz"
# that runs the fuzzer over its committed corpus for a short while.
function(korvex_fuzz name)
  cmake_parse_arguments(F "" "CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT KORVEX_FUZZ)
    return()
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  # The fuzz build compiles with clang only what the fuzzers need.
  if(NOT TARGET korvex_fuzzers)
    add_custom_target(korvex_fuzzers)
  endif()
  add_dependencies(korvex_fuzzers ${name})
  # Fuzzers write new inputs into the first folder given; keep the committed
  # corpus read-only by giving a scratch folder first.
  set(scratch ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  file(MAKE_DIRECTORY ${scratch})
  add_test(NAME ${name}
    COMMAND ${name} -max_total_time=${F_SECONDS} -rss_limit_mb=1024 ${scratch} ${F_CORPUS})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()
