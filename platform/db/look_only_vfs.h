#pragma once
// A file layer over the engine's own through which nothing on the disk changes: every file is
// opened for reading only and never created (a log or journal that is not there stays missing),
// a deletion is refused, and so is every write, truncation and flush. It is for looking into a
// data store another program holds, whose files are that program's alone.

namespace db {

// The name of the layer, registered on first use (not as the default).
const char* LookOnlyVfs();

}  // namespace db
