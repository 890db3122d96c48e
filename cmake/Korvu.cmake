# Helpers that build one library per subsystem folder and one test program per
# mirrored tests/ folder, so adding a source file needs no CMake edit.

# Batched ("unity") compilation: each batch of a target's sources is one
# translation unit that includes them, by their path below an include folder
# (src/ or tests/), so the batch's text is the same in every clone and the
# compiler cache shares it. The batch files are written only when their text
# changes. Sources that carry their own compile options stay apart, and so do
# those listed in cmake/unity-apart.txt: their file-local names (helpers in an
# unnamed namespace, static functions) clash with a neighbour's.
option(KORVU_UNITY "Compile each library and test program in batches of sources" OFF)
set(KORVU_UNITY_BATCH 12 CACHE STRING "Sources per batch of a batched build")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/unity-apart.txt)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/unity-apart.txt KORVU_UNITY_APART REGEX "^[^#]")

# korvu_write_if_changed(<file> <text>): writes the file only when its text
# differs, so a new configuration leaves unchanged sources and their objects
# alone.
function(korvu_write_if_changed file text)
  set(old "")
  if(EXISTS ${file})
    file(READ ${file} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${file} "${text}")
  endif()
endfunction()

# korvu_batch_sources(<out var> <target> <include root> <sources>...)
function(korvu_batch_sources out target root)
  set(srcs ${ARGN})
  if(NOT KORVU_UNITY)
    set(${out} ${srcs} PARENT_SCOPE)
    return()
  endif()
  list(SORT srcs)
  set(result "")
  set(batch "")
  set(count 0)
  set(index 0)
  set(dir ${CMAKE_BINARY_DIR}/unity/${target})
  foreach(src IN LISTS srcs ITEMS "")
    set(flush FALSE)
    if(src STREQUAL "")
      set(flush TRUE)
    else()
      get_source_file_property(own ${src} SKIP_UNITY_BUILD_INCLUSION)
      file(RELATIVE_PATH from_top ${PROJECT_SOURCE_DIR} ${src})
      if(own OR from_top IN_LIST KORVU_UNITY_APART)
        list(APPEND result ${src})
        continue()
      endif()
      file(RELATIVE_PATH rel ${root} ${src})
      string(APPEND batch "#include \"${rel}\"\n")
      math(EXPR count "${count} + 1")
      if(count GREATER_EQUAL KORVU_UNITY_BATCH)
        set(flush TRUE)
      endif()
    endif()
    if(flush AND count GREATER 0)
      set(file ${dir}/batch_${index}.cpp)
      korvu_write_if_changed(${file} "${batch}")
      list(APPEND result ${file})
      math(EXPR index "${index} + 1")
      set(batch "")
      set(count 0)
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# korvu_add_library(<target> <folder under src/> [<linked targets>...])
function(korvu_add_library target folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  korvu_batch_sources(srcs ${target} ${PROJECT_SOURCE_DIR}/src ${srcs})
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(dep IN LISTS ARGN)
    if(TARGET ${dep})
      target_link_libraries(${target} PUBLIC ${dep})
    endif()
  endforeach()
endfunction()

# korvu_add_tests(<folder under tests/> [<linked targets>...])
function(korvu_add_tests folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(exe ${folder}_tests)
  korvu_batch_sources(srcs ${exe} ${PROJECT_SOURCE_DIR}/tests ${srcs})
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE korvu_test_support GTest::gtest GTest::gmock)
  foreach(dep IN LISTS ARGN)
    if(TARGET ${dep})
      target_link_libraries(${exe} PRIVATE ${dep})
    endif()
  endforeach()
  # ctest's limit for each case, or each shard, in seconds: KORVU_TEST_TIMEOUT
  # for a program whose cases run the whole game, else 300 (a sanitizer
  # build's longest shard took 82 s on two cores each running two busy loops
  # beside the tests).
  set(timeout 300)
  if(KORVU_TEST_TIMEOUT)
    set(timeout ${KORVU_TEST_TIMEOUT})
  endif()
  # KORVU_TEST_ENVIRONMENT: variables (NAME=VALUE, a list) each case runs with.
  set(environment ${KORVU_TEST_ENVIRONMENT})
  if(KORVU_TEST_SHARDS GREATER 0 AND NOT folder IN_LIST KORVU_PER_CASE_TESTS)
    # Sanitizer and thread builds start each program a few times, each running
    # a share of its cases, instead of one process per case.
    # Under ASan each runs through run-sanitized.sh, which runs it once more
    # when the leak checker itself crashed after every case passed.
    set(launcher)
    if(KORVU_SANITIZE)
      set(launcher bash ${PROJECT_SOURCE_DIR}/scripts/run-sanitized.sh)
    endif()
    math(EXPR last "${KORVU_TEST_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${exe}_${i} COMMAND ${launcher} $<TARGET_FILE:${exe}>)
      set_tests_properties(${exe}_${i} PROPERTIES TIMEOUT ${timeout}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${KORVU_TEST_SHARDS};GTEST_SHARD_INDEX=${i};${environment}")
    endforeach()
  else()
    set(properties TIMEOUT ${timeout})
    if(environment)
      list(JOIN environment "\\;" joined)
      list(APPEND properties ENVIRONMENT "${joined}")
    endif()
    if(KORVU_SANITIZE)
      # Each case through run-sanitized.sh too (the leak checker's own crash
      # at the exit of a process whose case passed is run once more).
      set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR
                            "bash;${PROJECT_SOURCE_DIR}/scripts/run-sanitized.sh")
    endif()
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ${properties})
  endif()
endfunction()

# korvu_add_bench(<folder under bench/> [<linked targets>...]): one program per file.
function(korvu_add_bench folder)
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/${folder}/*.cpp)
  foreach(src IN LISTS srcs)
    get_filename_component(stem ${src} NAME_WE)
    set(exe bench_${stem})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE benchmark::benchmark)
    foreach(dep IN LISTS ARGN)
      if(TARGET ${dep})
        target_link_libraries(${exe} PRIVATE ${dep})
      endif()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY KORVU_BENCHES ${exe})
  endforeach()
endfunction()
