# The sanitizer build instruments every target of the project.
if(WQD_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz build gives every library coverage instrumentation for the fuzzers.
if(WQD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Adds a libFuzzer target when the fuzz build is on; sources must define LLVMFuzzerTestOneInput.
function(wqd_fuzzer name)
  if(NOT WQD_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARGN})
  wqd_warnings(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# Adds a GoogleTest executable whose tests ctest lists one by one.
function(wqd_gtest name)
  add_executable(${name} ${ARGN})
  wqd_warnings(${name})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
