/* The binding's one way to qor.h. A C compiler that finds no qor.h stops the build with one
 * sentence that says how to install it, not with a missing file. */
#if defined(__has_include)
#if !__has_include(<qor/qor.h>)
#error \
    "qor is not installed where cgo looks: run scripts/binding go from the repository's root and source build/prefix/env.sh, or install the pellar .deb"
#endif
#endif
#include <qor/qor.h>
