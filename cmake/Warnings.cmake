# Every target of the project links this to compile with its warnings.
# Warnings are errors only where WQD_WERROR is on: in the project's own
# scripts and CI, never by default in a user's or a packager's build.
option(WQD_WERROR "Treat compiler warnings as errors" OFF)
add_library(wqd_warnings INTERFACE)
target_compile_options(wqd_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
if(WQD_WERROR)
  target_compile_options(wqd_warnings INTERFACE -Werror)
endif()
