#include "core/zentil_binding.h"

#include <atomic>
#include <mutex>
#include <system_error>

#include "platform/sys/dynlib.h"

namespace {

using Loaded = std::shared_ptr<sys::DynamicLibrary>;

std::mutex g_callLock;
std::atomic<uint64_t> g_loads{0};
std::atomic<uint64_t> g_loadsBegun{0};
thread_local ZentilUse* t_use = nullptr;

// Under the call lock: the library last loaded, kept loaded from one use to the next so that a
// count does not pay the loader again. It runs from its kept private copy (see
// sys::DynamicLibrary::LoadPrivateCopy), so a write over the library file never changes what runs.
// What makes it false, and has the next use load the library anew: the name leading to another
// file; the file replaced (another device or inode) or written over in place (its size,
// modification or change time moved: a copy onto it moves the change time even where it keeps
// the size and puts the modification time back); the copy itself touched; a copy taken in memory,
// or a library left to the system's search, whose file cannot be looked at. While the file's
// change is within the settle time the load takes the kept copy, the one last made (a whole
// library, of the file as it had settled then: older than its last settled state where no count
// came while that stood), or fails where none is kept (always, where copies are taken in memory):
// a file that may still be being written is not run. Never destroyed: a thread still calling at
// the process's end keeps it.
struct Resident {
  std::string library;
  Loaded loaded;
};
Resident& Kept() {
  static Resident* kept = new Resident;
  return *kept;
}

// Under the call lock: `library` loaded, or null when it cannot be (then nothing is kept). What
// was kept serves while it is current; else the library is loaded from a private copy, and a file
// changed within the settle time with no settled copy kept, or caught while it is being written,
// does not load (the use reports the library missing).
Loaded Acquire(const std::string& library, bool begunAlready = false) {
  if (!begunAlready) g_loadsBegun.fetch_add(1);
  Resident& kept = Kept();
  if (kept.loaded != nullptr && kept.library == library && kept.loaded->KeptCopyStillCurrent(library))
    return kept.loaded;
  kept.loaded.reset();  // unloaded here unless a use still runs on it
  kept.library.clear();
  auto lib = std::make_shared<sys::DynamicLibrary>();
  if (!lib->LoadPrivateCopy(library)) return nullptr;
  g_loads.fetch_add(1);
  // One that would not be current at the next look is not kept: it would only hold memory.
  if (lib->KeptCopyStillCurrent(library)) {
    kept.library = library;
    kept.loaded = lib;
  }
  return lib;
}

// Under the call lock: lets go of what `held` holds (the library unloads when nothing else does).
void LetGo(Loaded& held) {
  if (held == nullptr) return;
  std::lock_guard<std::mutex> lock(g_callLock);
  held.reset();
}

}  // namespace

ZentilPreload::ZentilPreload() = default;
ZentilPreload::~ZentilPreload() { Release(); }

void ZentilPreload::Load(const std::string& library) {
  if (library_ == library && (loader_.joinable() || lib_ != nullptr)) return;
  Release();
  library_ = library;
  g_loadsBegun.fetch_add(1);  // counted here: the thread may not have run yet
  const auto load = [this, library] {
    std::lock_guard<std::mutex> lock(g_callLock);
    lib_ = Acquire(library, true);
  };
  try {
    loader_ = std::thread(load);
  } catch (const std::system_error&) {
    load();  // no thread to be had: loaded here, as before
  }
}

void ZentilPreload::Settle() {
  if (loader_.joinable()) loader_.join();
  if (lib_ == nullptr) library_.clear();
}

bool ZentilPreload::Holds(const std::string& library) {
  Settle();
  return lib_ != nullptr && library_ == library;
}

void ZentilPreload::Release() {
  Settle();
  LetGo(lib_);
  library_.clear();
}

ZentilUse::ZentilUse(std::string library) : library_(std::move(library)), outer_(t_use) { t_use = this; }

ZentilUse::ZentilUse(std::string library, ZentilPreload& preload) : ZentilUse(std::move(library)) {
  if (!preload.Holds(library_)) return;
  loaded_ = std::move(preload.lib_);
  preload.library_.clear();
}

ZentilUse::~ZentilUse() {
  t_use = outer_;
  LetGo(loaded_);
}

ZentilCallStatus CallZentilEntry(const std::string& library, const char* entry,
                                 const std::function<void(void* address)>& call) {
  std::lock_guard<std::mutex> lock(g_callLock);
  ZentilUse* use = t_use;
  while (use != nullptr && use->library_ != library) use = use->outer_;
  Loaded lib = use != nullptr ? use->loaded_ : nullptr;
  if (lib == nullptr) lib = Acquire(library);
  if (lib == nullptr) return ZentilCallStatus::LibraryMissing;
  // A use keeps what its first call found for the rest of its calls.
  if (use != nullptr) use->loaded_ = lib;
  void* address = lib->Symbol(entry);
  if (address == nullptr) return ZentilCallStatus::EntryMissing;
  call(address);
  return ZentilCallStatus::Computed;
}

uint64_t ZentilLoadCount() { return g_loads.load(); }
uint64_t ZentilLoadsBegun() { return g_loadsBegun.load(); }
