# Run by `cmake --install` (cmake -P) for a static package that carries its own blst: makes that
# blst private to qor. Every global symbol the archive BLST defines (blst_keygen, and the assembly's
# helpers such as mul_mont_384) is renamed qor_blst_<name>, in BLST and in each archive of CALLERS
# that calls it, and the renamed copies are written over the installed ones in DESTDIR. A program
# that carries a blst of its own then links beside the static qor, each with its own copy.
#   -DNM=... -DOBJCOPY=... -DBLST=<built archive> -DCALLERS=<built archives> -DDESTDIR=<installed lib dir>
foreach(v NM OBJCOPY BLST CALLERS DESTDIR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "qorPrivateBlst.cmake needs -D${v}=...")
  endif()
endforeach()

execute_process(COMMAND "${NM}" --defined-only --extern-only --format=posix "${BLST}"
                OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_.]* [A-Z] " symbols "${symbols}")
set(map "")
foreach(line IN LISTS symbols)
  string(REGEX REPLACE "^\n?([^ ]+) .*" "\\1" name "${line}")
  string(APPEND map "${name} qor_blst_${name}\n")
endforeach()
if(map STREQUAL "")
  message(FATAL_ERROR "${BLST} defines no global symbol")
endif()
get_filename_component(dir "${DESTDIR}" ABSOLUTE)
file(WRITE "${dir}/qor_blst.redefine" "${map}")
foreach(archive IN LISTS BLST CALLERS)
  get_filename_component(name "${archive}" NAME)
  execute_process(COMMAND "${OBJCOPY}" "--redefine-syms=${dir}/qor_blst.redefine" "${archive}"
                          "${dir}/${name}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(REMOVE "${dir}/qor_blst.redefine")
