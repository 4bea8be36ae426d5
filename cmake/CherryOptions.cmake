# SPDX-License-Identifier: MIT
# One place that sets warnings, hardening and sanitizer flags for every target of the project.
include(CheckPIESupported)
check_pie_supported()
function(cherry_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wsign-conversion)
  if(CHERRY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    # g++ 12 at -O3 reports -Wrestrict inside its own inlined std::string code (GCC bug
    # 105329), not in ours; clang and lower optimisation levels stay quiet.
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  # Hardening as Debian builds its packages: checked buffer functions, stack protection,
  # read-only relocations bound at start, and a position-independent executable.
  set_property(TARGET ${target} PROPERTY POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE
    $<$<CONFIG:Release>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong>)
  target_link_options(${target} PRIVATE $<$<CONFIG:Release>:-Wl,-z,relro,-z,now>)
  if(CHERRY_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(CHERRY_FUZZ)
    # Coverage for libFuzzer in the library; the fuzz programs add the fuzzer main.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                                             -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
