# The sanitizer build instruments every target of the project.
if(WQD_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz build gives every library coverage instrumentation for the fuzzers.
if(WQD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The ThreadSanitizer build checks the threads of a run, the background
# writer and wqdtool's signal waiter; it cannot be combined with the
# AddressSanitizer build.
if(WQD_TSAN)
  if(WQD_SANITIZE)
    message(FATAL_ERROR "WQD_TSAN and WQD_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
