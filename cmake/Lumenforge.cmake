# Shared build settings for the project's own targets.
function(lf_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(LF_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  get_target_property(type ${target} TYPE)
  if(LF_SANITIZE AND type STREQUAL "EXECUTABLE")
    target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/sanitizer_options.cpp)
  endif()
endfunction()

# The sanitizer build (scripts/test.sh builds it into build-asan/): any fault AddressSanitizer or
# UndefinedBehaviorSanitizer sees ends the program. GCC's flow analysis sees through the
# instrumentation badly and warns of values that may be used uninitialized inside the standard
# library (std::variant, std::function); the plain build keeps that warning.
if(LF_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  # Every program gets the sanitizers' defaults, with the suppressions of tests/sanitizer/.
  set(LF_ASAN_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/tests/sanitizer/asan.supp)
  configure_file(${PROJECT_SOURCE_DIR}/tests/sanitizer/sanitizer_options.cpp.in ${PROJECT_BINARY_DIR}/sanitizer_options.cpp
                 @ONLY)
endif()

if(LF_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
include(cmake/tiers.cmake)
