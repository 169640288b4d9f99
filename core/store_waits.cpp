/*
 * Holds one table of the data store's waits, one rule for each kind of wait. Each rule gives a
 * name, who waits, what it waits for, a length, what happens when the wait runs out, and what the
 * operator is told. StoreWaitRules hands out the whole table with its count. StoreWaitOf picks one
 * rule by a StoreWait value, which it uses directly as the index.
 */
#include "core/store_waits.h"

namespace {

// This text is shared by the screen's write and the background write, since both wait on the same
// writers' lock.
constexpr std::string_view kWritersLock =
    "the writers' lock, held by another thread's write or transaction for as long as that one takes, a disk "
    "that does not answer its write included";

// StoreWaitOf indexes this array by the enum's numeric value, so the rows must stay in StoreWait's
// order. A row added or moved out of that order makes a wait read another wait's rule.
const StoreWaitRule kRules[] = {
    {StoreWait::ScreenWrite, "screen's write", "the screen's thread: a statement, or a transaction of several",
     kWritersLock, 3000,
     "the write is not made and nothing of it is left (a transaction is not begun); the store's usual error path "
     "(ReportDbError: the screen's diversion, else the box) takes the failure",
     "that the program's disk does not answer and that this change was not saved; the screen goes on"},
    {StoreWait::ThreadWrite, "background write",
     "any other thread: a count's save, the rows the LIS sends, the system log", kWritersLock, 0,
     "never: a background save is kept until the disk answers", "nothing while it waits"},
    {StoreWait::EngineBusy, "engine's busy time-out",
     "every connection's call into the engine, from its opening on (reads too); not a delivery's record's "
     "tries, which its own wait spaces",
     "another connection's lock on the file: another program's write, the log made good by the connection that "
     "opens it first after a cut, or folded into the file by the last connection to close",
     5000, "the engine refuses the call (\"database is locked\"); nothing is changed",
     "in the operator's language, that another program uses the data store (ReportDbError), headed by what was "
     "not saved when a transaction (StoreTransaction) or a named change was refused"},
    {StoreWait::ProgramEnd, "program's end",
     "the program's end (Exit, a termination signal, the display's loss, --seconds), twice: for its own rows (the "
     "counters, reagent volumes, running time and shut-down row after a signal; what the print line could not "
     "tell), each on a thread of its own, then for the store's last close (which folds the log into the store and "
     "removes it)",
     "the disk taking those writes", 3000,
     "the program ends without them: a row not committed is not stored, and the log with what was committed stays "
     "beside the store, which the next start reads and folds in",
     "nothing (the window is going); stderr says which was left"},
    {StoreWait::DeliveryRecord, "delivery's record",
     "the thread of a counted result's LIS send or automatic report, for the record of its step in the result's "
     "delivery row (core/result_delivery.h): handed on before the first byte, done or failed after",
     "another program's lock on the store (a backup tool, a second program) being let go; each try is refused at "
     "once (no busy wait of the engine), holding the writers' lock only for its own instant, then 200 ms outside "
     "it, so the screen's writes meanwhile meet the held store themselves and are told so",
     60000,
     "the record is refused (told as every store refusal is); a send or report whose hand-over was not recorded "
     "does not go, and its failure is told with the reason that its delivery could not be recorded; an outcome "
     "not recorded leaves the step as it was, named by the next start",
     "nothing while it waits (the send or the report waits with it); then the refusal, headed by what it means "
     "for the sample (not sent, not printed, or its outcome not recorded)"},
};

}  // namespace

// The count comes from the array's own size, so it follows any row added here. `count` is written
// through without a check, so it must point somewhere.
const StoreWaitRule* StoreWaitRules(size_t* count) {
  *count = sizeof kRules / sizeof kRules[0];
  return kRules;
}

// The cast value is used as an index with no range check, so only a value that has a row here may
// be passed.
const StoreWaitRule& StoreWaitOf(StoreWait wait) { return kRules[static_cast<size_t>(wait)]; }
