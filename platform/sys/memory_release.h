#pragma once
// Handing memory the program has freed back to the system. The allocator keeps freed pages for
// later use; after a large piece of one-off work (the start-up's sweep of the stored results)
// that would leave the program tens of megabytes larger for the rest of its run.

namespace sys {

// Gives the freed memory of every allocator arena back to the system. Takes a few milliseconds.
void GiveBackFreedMemory();

}  // namespace sys
