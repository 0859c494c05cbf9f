# Every target of the project links this to compile with warnings as errors.
add_library(wqd_warnings INTERFACE)
target_compile_options(wqd_warnings INTERFACE -Wall -Wextra -Wpedantic -Werror)
