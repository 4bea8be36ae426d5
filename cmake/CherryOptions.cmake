# One place that sets warnings and sanitizer flags for every target of the project.
function(cherry_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    # g++ 12 at -O3 reports -Wrestrict inside its own inlined std::string code (GCC bug
    # 105329), not in ours; clang and lower optimisation levels stay quiet.
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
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
