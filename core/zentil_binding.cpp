#include "core/zentil_binding.h"

#include <atomic>
#include <mutex>

#include "platform/sys/dynlib.h"

namespace {

std::mutex g_callLock;
std::atomic<uint64_t> g_loads{0};
thread_local ZentilUse* t_use = nullptr;

// The library of the last use, kept loaded after it: loading and unloading it cost a count more
// than its computation. It serves the next use only while the name still leads to the very file
// that was loaded (DynamicLibrary::StillOnDisk), so a library removed or replaced on disk is
// noticed at the next use, which loads it again or reports it missing. Never unloaded at exit:
// the process ends with it. Touched only under the call lock.
struct Kept {
  std::string library;
  std::unique_ptr<sys::DynamicLibrary> lib;
};
Kept& KeptLibrary() {
  static Kept& kept = *new Kept;
  return kept;
}

// `library` loaded (the kept one while it is still the file on disk), or null when it cannot be.
std::unique_ptr<sys::DynamicLibrary> Acquire(const std::string& library) {
  Kept& kept = KeptLibrary();
  if (kept.lib && kept.library == library && kept.lib->StillOnDisk(library)) {
    kept.library.clear();
    return std::move(kept.lib);
  }
  kept.lib.reset();  // another library, or a file no longer the one loaded: let it go first
  kept.library.clear();
  auto lib = std::make_unique<sys::DynamicLibrary>();
  if (!lib->Load(library)) return nullptr;
  g_loads.fetch_add(1);
  return lib;
}

// The end of a use of `library`: kept loaded when its file can be checked at the next use,
// else unloaded.
void Keep(const std::string& library, std::unique_ptr<sys::DynamicLibrary> lib) {
  if (!lib || !lib->StillOnDisk(library)) return;
  Kept& kept = KeptLibrary();
  kept.lib = std::move(lib);  // one kept: the one before it is unloaded
  kept.library = library;
}

}  // namespace

ZentilPreload::ZentilPreload() = default;
ZentilPreload::~ZentilPreload() { Release(); }

void ZentilPreload::Load(const std::string& library) {
  if (Holds(library)) return;
  Release();
  std::lock_guard<std::mutex> lock(g_callLock);
  std::unique_ptr<sys::DynamicLibrary> lib = Acquire(library);
  if (!lib) return;
  library_ = library;
  lib_ = std::move(lib);
}

void ZentilPreload::Release() {
  if (!lib_) return;
  std::lock_guard<std::mutex> lock(g_callLock);
  Keep(library_, std::move(lib_));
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
  if (loaded_) {
    std::lock_guard<std::mutex> lock(g_callLock);
    Keep(library_, std::move(loaded_));
  }
}

ZentilCallStatus CallZentilEntry(const std::string& library, const char* entry,
                                 const std::function<void(void* address)>& call) {
  std::lock_guard<std::mutex> lock(g_callLock);
  ZentilUse* use = t_use;
  while (use != nullptr && use->library_ != library) use = use->outer_;
  if (use != nullptr) {
    if (!use->loaded_) {
      use->loaded_ = Acquire(library);
      if (!use->loaded_) return ZentilCallStatus::LibraryMissing;
    }
    void* address = use->loaded_->Symbol(entry);
    if (address == nullptr) return ZentilCallStatus::EntryMissing;
    call(address);
    return ZentilCallStatus::Computed;
  }
  std::unique_ptr<sys::DynamicLibrary> lib = Acquire(library);
  if (!lib) return ZentilCallStatus::LibraryMissing;
  void* address = lib->Symbol(entry);
  if (address != nullptr) call(address);
  Keep(library, std::move(lib));
  return address != nullptr ? ZentilCallStatus::Computed : ZentilCallStatus::EntryMissing;
}

uint64_t ZentilLoadCount() { return g_loads.load(); }
