// The corpus writer: one JSON file per generator, put in place whole, then reported on standard
// output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pellar/json.h"

namespace pellar {

// Run first in main. Ignores SIGPIPE and SIGXFSZ, so that a vanished reader of standard output or
// a file-size limit fails the write with its reason instead of killing the process silently, and
// opens each of descriptors 0, 1 and 2 that is closed on /dev/null, read-only: no file the
// process opens can become a standard stream, and writing to a standard stream that was closed
// still fails ("bad file descriptor").
void PrepareProcess();

// "OPERATION PATH: reason", the one wording of a failed system call in both programs: reason is
// the system's description of errno `err` with its first letter in lower case ("open d/x.json:
// permission denied").
std::string SystemError(std::string_view op, std::string_view path, int err);

// Writes `text` on standard output and flushes it. A write or flush that fails (a closed pipe, a
// full device, a closed descriptor) stops the process with "write standard output: reason".
void PrintOut(std::string_view text);

// `dir` and `name` joined with one "/" and lexically cleaned: repeated separators become one,
// "." elements are dropped, an element followed by ".." is dropped with it, a trailing separator
// is removed. An empty `dir` gives `name` alone; a path that cleans to nothing gives ".".
std::string JoinPath(std::string_view dir, std::string_view name);

// Encodes `rows` and replaces JoinPath(dir, name) with them atomically: the bytes go to a new
// temporary file in the same directory (created exclusively, mode 0644 under the umask), are
// flushed to disk, and the temporary file is renamed over the name, after which the directory is
// flushed too. Whatever was at the name before (an older file, a symlink, a FIFO) is replaced,
// never opened or written through, and keeps its content until the new file is complete. The
// directory is never created. Then prints "  <name> (<n> rows)" with PrintOut.
//
// Any failure removes the temporary file and stops the process with "OPERATION PATH: reason":
// OPERATION is open, write, sync, close or rename, PATH is the joined path (also for the steps
// on the temporary file, whose name the user never chose), reason the system's.
void write(std::string_view dir, std::string_view name, const std::vector<Row>& rows);

// Replaces the file at `path` with `data` as write does, and stops the process the same way on
// failure, but prints nothing.
void ReplaceFile(const std::string& path, std::string_view data);

}  // namespace pellar
