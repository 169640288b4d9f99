#include "core/zentil_binding.h"

#include <atomic>
#include <mutex>
#include <system_error>

#include "platform/sys/dynlib.h"

namespace {

std::mutex g_callLock;
std::atomic<uint64_t> g_loads{0};
std::atomic<uint64_t> g_loadsBegun{0};
thread_local ZentilUse* t_use = nullptr;

// `library` loaded, or null when it cannot be. Nothing of a use is kept for the next one, and a
// use runs on a private copy of the file's bytes taken at its load: a library file overwritten in
// place (a copy onto it keeps its inode and may keep its size and time) changes the pages of any
// mapping of the file itself, also during the use that loaded it. A file caught while it is being
// written does not load, and the use reports the library missing.
std::unique_ptr<sys::DynamicLibrary> Acquire(const std::string& library, bool begunAlready = false) {
  if (!begunAlready) g_loadsBegun.fetch_add(1);
  auto lib = std::make_unique<sys::DynamicLibrary>();
  if (!lib->LoadPrivateCopy(library)) return nullptr;
  g_loads.fetch_add(1);
  return lib;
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
  if (!lib_) return;
  std::lock_guard<std::mutex> lock(g_callLock);
  lib_.reset();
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
    loaded_.reset();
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
  lib.reset();
  return address != nullptr ? ZentilCallStatus::Computed : ZentilCallStatus::EntryMissing;
}

uint64_t ZentilLoadCount() { return g_loads.load(); }
uint64_t ZentilLoadsBegun() { return g_loadsBegun.load(); }
