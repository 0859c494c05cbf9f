# The sanitizer build instruments every target of the project.
if(WQD_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz build gives every library coverage instrumentation for the fuzzers.
if(WQD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
