# The package metadata that cannot read the build's version states it by hand: each must state
# VERSION, the project's. Run as `cmake -DVERSION=X.Y.Z -DSOURCE_DIR=DIR -P package_versions.cmake`;
# a new package adds its file and the pattern of its version line here.
set(metadata
  "bindings/rust/Cargo.toml" "^version = \"([^\"]*)\"$"
  "bindings/python/pyproject.toml" "^version = \"([^\"]*)\"$"
  "bindings/go/version.go" "^const PackageVersion = \"([^\"]*)\"$"
  "bindings/js/package.json" "^  \"version\": \"([^\"]*)\",$"
  "web/package.json" "^  \"version\": \"([^\"]*)\",$")

set(failed "")
while(metadata)
  list(POP_FRONT metadata file pattern)
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "${pattern}")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    string(APPEND failed "\n  ${file}: ${count} lines state a version, want one")
    continue()
  endif()
  string(REGEX MATCH "${pattern}" line "${lines}")
  if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    string(APPEND failed "\n  ${file}: version ${CMAKE_MATCH_1}, want ${VERSION}")
  endif()
endwhile()
if(failed)
  message(FATAL_ERROR "package metadata disagrees with project(VERSION):${failed}")
endif()
