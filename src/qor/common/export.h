// QOR_EXPORT marks the library's interface: every function, class with code in the library, and
// sentinel that an installed header declares. A shared build of qor compiles with hidden
// visibility and defines QOR_SHARED_BUILD, so that only what is marked is exported; in a static
// build, and for a consumer, the mark is empty.
//
// Sentinels are declared `QOR_EXPORT extern const errors::Sentinel ErrX;` and defined once, in
// the module's source. An inline variable in the header would give each shared object that uses
// it a copy of its own under hidden visibility, and identity (the address) would then depend on
// the dynamic linker merging the copies; with one definition there is one address in the process.
#pragma once

#if defined(QOR_SHARED_BUILD)
#define QOR_EXPORT __attribute__((visibility("default")))
#else
#define QOR_EXPORT
#endif
