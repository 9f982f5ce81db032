# Strict warnings for the project's own targets only (third-party code is built without); as
# errors when PELLAR_WERROR is on, as the presets and CI have it: off by default, so that a plain
# build, a packager's or a consumer's newer compiler never fails on a new warning.
function(pellar_strict_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wnon-virtual-dtor -Wno-missing-field-initializers
    $<$<BOOL:${PELLAR_WERROR}>:-Werror>)
endfunction()
