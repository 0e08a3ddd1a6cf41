# Project-wide warnings; kept in a function so third-party code (GoogleTest) is not affected.
function(tv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
endfunction()
