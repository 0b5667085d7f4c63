# Every folder of the tree is one target whose sources are the folder's .cpp files, so adding a
# class never means editing a build file.
# They are static archives, or shared objects with PLUMORA_SHARED_LIBRARIES.
if(PLUMORA_SHARED_LIBRARIES)
  set(PLUMORA_LIBRARY_TYPE SHARED)
else()
  set(PLUMORA_LIBRARY_TYPE STATIC)
endif()

# A trailing STATIC keeps a library static in either case.
function(plumora_library name dir)
  set(type ${PLUMORA_LIBRARY_TYPE})
  if("STATIC" IN_LIST ARGN)
    set(type STATIC)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} ${type} ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# A library whose classes register their names where they are defined (platform/foundation/Class.h):
# a class that is only ever made by name is referred to by nothing, and the linker would leave its
# object file, and the class, out of a program. So the archive is built as NAME_archive and NAME is an
# interface that links it whole; every program links NAME, and usage requirements go on NAME_archive.
# A shared object always holds all of its objects, so then NAME links it plainly.
function(plumora_registering_library name)
  add_library(${name}_archive ${PLUMORA_LIBRARY_TYPE} ${ARGN})
  target_include_directories(${name}_archive PUBLIC ${PROJECT_SOURCE_DIR})
  add_library(${name} INTERFACE)
  if(PLUMORA_SHARED_LIBRARIES)
    target_link_libraries(${name} INTERFACE ${name}_archive)
  else()
    target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_archive>")
  endif()
endfunction()

# The project's own targets that the given ones link, directly or through others, the given included.
function(plumora_linked_targets out)
  set(seen "")
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending target)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" target "${target}")
    string(REGEX REPLACE "^\\$<LINK_LIBRARY:[A-Z_]+,(.*)>$" "\\1" target "${target}")
    if(NOT TARGET ${target} OR target IN_LIST seen)
      continue()
    endif()
    get_target_property(imported ${target} IMPORTED)
    if(imported)
      continue()
    endif()
    list(APPEND seen ${target})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(linked ${target} LINK_LIBRARIES)
      if(linked)
        list(APPEND pending ${linked})
      endif()
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND pending ${interface})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Test code runs once and straight through, and its time goes in the code under test: unoptimised,
# it builds in half the time and runs as fast. The sanitizers stay on.
# In the sanitized build the code under test carries both sanitizers; the test code itself keeps the
# address checks (a test's own stack and heap are still watched) but not the undefined-behaviour ones,
# which cost a quarter of a test file's compile time and check nothing of the app.
function(plumora_test_code target)
  target_compile_options(${target} PRIVATE -O0)
  if(PLUMORA_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined,float-cast-overflow)
  endif()
endfunction()

# One GoogleTest binary per folder, labelled after it in CTest. CTest runs each binary whole, one
# process for the suite: the test environment (tests/support/environment) puts the process back
# between tests, and that process is linked with the state resets of every layer the suite uses.
# Only failures print in full (--gtest_brief), each under its test's name.
function(plumora_test_suite name dir label)
  # SHARDS n splits a long suite into n CTest entries of the same label, each running every n-th test
  # (GoogleTest's sharding), so that ctest -j spreads it over the cores; each is still one process.
  # ONE_FILE_AT_A_TIME compiles each file on its own (headers that cannot share a unit).
  cmake_parse_arguments(PARSE_ARGV 3 suite "ONE_FILE_AT_A_TIME" "SHARDS" "")
  set(libraries ${suite_UNPARSED_ARGUMENTS})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(GET libraries 0 first)
  if(NOT sources OR NOT TARGET ${first})
    return()   # a folder whose first sources have not landed yet
  endif()
  # A suite's files are compiled eight to a unit: each file instantiates the same templates and inline
  # code of the app's headers, GoogleTest's and the sanitizers' checks around them, which took two
  # thirds of a test file's compile time. So a name a test file keeps to itself (in its anonymous
  # namespace) must differ from those of the other files of its suite. The units name their files from
  # the tree's root (found through its include path), not by where this clone lies: a clone elsewhere
  # compiles the same text, which the compiler cache then finds (scripts/test sets its base folder).
  if(NOT suite_ONE_FILE_AT_A_TIME)
    set(units "")
    set(text "")
    set(count 0)
    list(LENGTH sources total)
    foreach(source ${sources})
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
      string(APPEND text "#include \"${relative}\"\n")
      math(EXPR count "${count} + 1")
      math(EXPR batch "(${count} - 1) / 8")
      math(EXPR filled "${count} % 8")
      if(filled EQUAL 0 OR count EQUAL total)
        set(unit ${CMAKE_CURRENT_BINARY_DIR}/${name}_units/unit_${batch}.cpp)
        # Written only when it changes, so that a configure rebuilds nothing that did not.
        file(CONFIGURE OUTPUT ${unit} CONTENT "${text}" @ONLY)
        list(APPEND units ${unit})
        set(text "")
      endif()
    endforeach()
    set(sources ${units})
  endif()
  add_executable(${name} ${sources})
  plumora_test_code(${name})
  # Each test file's fixtures live in its anonymous namespace; included into the batch's file, GCC takes
  # them for a header's and warns about every test derived from them, which buries real warnings.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  target_link_libraries(${name} PRIVATE ${libraries} test_environment GTest::gtest GTest::gmock)
  plumora_linked_targets(linked ${libraries})
  foreach(target ${linked})
    if(TARGET ${target}_test_state)
      target_link_libraries(${name} PRIVATE ${target}_test_state)
    endif()
  endforeach()
  # Each entry (a suite, or a shard of a long one) takes under a minute and a half alone on an idle
  # machine, so that one four or five times as busy keeps it well inside this limit; a hung test is
  # named and stopped by the environment's watchdog well before it.
  if(NOT suite_SHARDS OR suite_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT 600)
    return()
  endif()
  math(EXPR last "${suite_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}_${shard} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    # The long shards start first (a clean build has no timings of its own yet), so the short suites
    # fill the cores around them instead of one shard running alone at the end.
    set_tests_properties(${name}_${shard} PROPERTIES LABELS ${label} TIMEOUT 600 COST 1000
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${suite_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
