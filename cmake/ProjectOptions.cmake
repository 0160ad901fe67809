# Warnings and sanitizers live in small interface targets that each target links,
# not in global flags.
add_library(velmont_warnings INTERFACE)
target_compile_options(velmont_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wpedantic -Wconversion
                                                  -Wsign-conversion -Wold-style-cast -Wimplicit-fallthrough)
if(VELMONT_WARNINGS_AS_ERRORS)
  target_compile_options(velmont_warnings INTERFACE -Werror)
endif()

add_library(velmont_sanitizers INTERFACE)
if(VELMONT_SANITIZE)
  target_compile_options(velmont_sanitizers INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                      -fno-sanitize-recover=undefined)
  target_link_options(velmont_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

# libFuzzer's coverage feedback: every target linking the sanitizers is instrumented; only the fuzz
# target itself links the fuzzer's main.
if(VELMONT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELMONT_FUZZ needs clang (libFuzzer)")
  endif()
  target_compile_options(
    velmont_sanitizers INTERFACE -fsanitize=fuzzer-no-link
    -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/coverage-ignore.txt)
endif()

add_library(velmont_options INTERFACE)
target_link_libraries(velmont_options INTERFACE velmont_warnings velmont_sanitizers)
