#pragma once
// Every wait of the data store's users, written down once: who waits, for what, how long, what
// is done when it is given up and what the operator then sees. The store's code (ado_conn) takes
// its limits from these rows only.
#include <cstddef>
#include <cstdint>
#include <string_view>

enum class StoreWait {
  ScreenWrite,  // a write of the screen's thread for the writers' lock
  ThreadWrite,  // a write of any other thread for the writers' lock
  EngineBusy,   // any call into the engine, a read too, for another connection's lock on the file
  ProgramEnd,   // the program's end for its own rows and for the store's last close
  DeliveryRecord,  // a result's send or report for the record of its step, the store held by another program
};

struct StoreWaitRule {
  StoreWait wait;
  std::string_view name;
  std::string_view waiter;   // who waits
  std::string_view awaits;   // what ends the wait
  int64_t limitMs;           // real time (a lock wait, not program time); 0: never given up
  std::string_view givenUp;  // what is done then
  std::string_view seen;     // what the operator sees then
};

// Every wait, in the order of the enum.
const StoreWaitRule* StoreWaitRules(size_t* count);
const StoreWaitRule& StoreWaitOf(StoreWait wait);
