# Strict warnings, as errors, for the project's own targets only (third-party code is built without).
function(pellar_strict_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wnon-virtual-dtor -Wno-missing-field-initializers -Werror)
endfunction()
