# Strict warnings for the project's own targets only (third-party code is built without); as
# errors when PELLAR_WERROR is on, which it is by default only when pellar is the top-level
# project, so that a consumer's newer compiler never breaks its build on a new warning.
function(pellar_strict_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wnon-virtual-dtor -Wno-missing-field-initializers
    $<$<BOOL:${PELLAR_WERROR}>:-Werror>)
endfunction()
