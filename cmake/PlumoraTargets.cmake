# Every folder of the tree is one target whose sources are the folder's .cpp files, so adding a
# class never means editing a build file.
function(plumora_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# One GoogleTest binary per folder, labelled after it in CTest.
function(plumora_test_suite name dir label)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources OR NOT TARGET ${ARGV3})
    return()   # a folder whose first sources have not landed yet
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${label}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endfunction()
