# Shared build settings for the project's own targets.
function(lf_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(LF_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(LF_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(LF_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
include(cmake/tiers.cmake)
