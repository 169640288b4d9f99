#pragma once
// Binding the algorithm library Zentil for one call: load it by name, look up the entry point,
// call it. The library keeps state in module globals between calls, so every binding in the
// process (a sample count, the start-up blank) runs under one call lock and never overlaps
// another. A use runs on a private copy of the file's bytes (sys::DynamicLibrary::LoadPrivateCopy):
// a file overwritten in place changes the pages of a mapping of the file itself, without any sign
// a look at the file could see, also in the middle of the use. A file changed within the settle
// time may still be being written: a use then runs on the copy of the file as it last settled, or,
// where none was kept, does not load it (LibraryMissing), as for a file caught while being written.
// The library last loaded stays loaded from one use to the next while its kept copy is current,
// that is while a look at the file finds it as it was copied
// (sys::DynamicLibrary::KeptCopyStillCurrent); otherwise the next use loads it as it is on disk
// then, once it has settled. So a count runs the library its file held whole at some moment,
// unless a writer stopped for longer than the settle time in the middle of writing over it.
//
// One use of the library may make several calls (a count's quick values, then its result): a
// ZentilUse on the calling thread keeps what its first call found from then to its end, so the
// use looks at the file once. Each call still takes the call lock on its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace sys {
class DynamicLibrary;
}

enum class ZentilCallStatus {
  Computed,        // the entry point ran
  LibraryMissing,  // the library file could not be loaded
  EntryMissing,    // it loaded but has no such entry point
};

// Under the call lock: loads `library` (a path, or a name as sys::DynamicLibrary takes it) unless
// the one kept loaded is current, looks up `entry` and runs `call` with its address. `call` runs
// only when both are found. Inside a ZentilUse of the same library on this thread, what the use
// found serves.
ZentilCallStatus CallZentilEntry(const std::string& library, const char* entry,
                                 const std::function<void(void* address)>& call);

// The same with the entry point typed as `Proc`.
template <class Proc, class Call>
ZentilCallStatus WithZentilEntry(const std::string& library, const char* entry, Call call) {
  return CallZentilEntry(library, entry, [&](void* address) { call(reinterpret_cast<Proc>(address)); });
}

// A library loaded ahead of the use it is meant for, so that the use does not wait for the
// load: a count loads it (or finds the one kept loaded current) when its first histogram has
// come, while the others are still on the line. The load runs on a thread of its own (the caller's thread does not wait for the file's
// copy nor for the loader); whatever asks what is held (Holds, a use taking it over, Release, the
// end of the owner) waits for a load under way first. A ZentilUse of the same library takes it
// over; one that no use took is let go by Release or at the end of its owner. Loading and
// unloading hold the call lock, as a call's own.
class ZentilPreload {
 public:
  ZentilPreload();
  ~ZentilPreload();
  ZentilPreload(const ZentilPreload&) = delete;
  ZentilPreload& operator=(const ZentilPreload&) = delete;
  // Starts loading `library` unless it is held or under way here already (another library held
  // is let go first). A library that cannot be loaded is not held: the use loads, and reports, as
  // without this.
  void Load(const std::string& library);
  void Release();
  bool Holds(const std::string& library);

 private:
  friend class ZentilUse;
  void Settle();  // waits for a load under way
  std::string library_;
  std::shared_ptr<sys::DynamicLibrary> lib_;
  std::thread loader_;
};

// One use of `library` on this thread: the first call loads it or finds it kept (a call that
// cannot load it reports LibraryMissing, and the next call tries again), the end of the use lets
// it go. Uses nest; calls on other threads bind as usual.
class ZentilUse {
 public:
  explicit ZentilUse(std::string library);
  // The same, taking over what `preload` holds when it is this library (then no call loads).
  ZentilUse(std::string library, ZentilPreload& preload);
  ~ZentilUse();
  ZentilUse(const ZentilUse&) = delete;
  ZentilUse& operator=(const ZentilUse&) = delete;

 private:
  friend ZentilCallStatus CallZentilEntry(const std::string&, const char*, const std::function<void(void*)>&);
  std::string library_;
  std::shared_ptr<sys::DynamicLibrary> loaded_;
  ZentilUse* outer_ = nullptr;
};

// How many times a binding has loaded a library since the process started (for the checks that
// a use loads once, and that a library is loaded again only when its file changed).
uint64_t ZentilLoadCount();
// How many loads a binding has begun (done or not, loaded or not, or served by the library kept
// loaded): a load ahead is counted from its start on its own thread.
uint64_t ZentilLoadsBegun();
