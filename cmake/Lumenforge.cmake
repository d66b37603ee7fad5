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

# A program that is copied into every projector carries no debug information: it goes to
# TARGET.debug beside the program, which debuggers find through the program's debug link. The
# symbol table stays, so a backtrace names functions even without the debug file.
function(lf_split_debug_info target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
            $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Moving the debug information of ${target} to ${target}.debug"
    VERBATIM)
endfunction()

# What every test program gets: tests/support, the harness the tests share, on its include path,
# and the source and build folders, where the harness finds the test servers and the built tool.
# Here rather than in tests/ because the fuzz build adds tests/fuzz with the tests off.
function(lf_test_support target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${target} PRIVATE LF_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               LF_BINARY_DIR="${PROJECT_BINARY_DIR}")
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
  # Less optimisation and line tables only: half the compile time and a third of the objects of
  # -O2 -g, and the sanitizers' reports still name every function, file and line.
  add_compile_options(-O1 -g1)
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
