/*
 * Holds a fixed table of rules for the waits of the program's operations. Each rule gives the
 * operation, who waits (a screen, a worker or the busy pop-up), what it waits on, and a wait time.
 * It also gives texts for a wait that runs out, for what follows, and for what the operator is
 * told. LockWaitRules hands out the table and its length.
 */
#include "measurement/lock_waits.h"

#include <iterator>

#include "analyzer/raw_test_data.h"

namespace measurement {

namespace {

// The operator text of the refused raw-record write from a screen, given as a description of the
// message rather than the message itself.
constexpr std::string_view kToldSilent =
    "\"The program's disk does not answer; nothing was changed!\" in the operator's language";

// Eight entries. Each one with a wait of -1 leaves the next two texts empty, and the two port
// entries with 0 leave only the first of them empty.
const LockWaitRule kRules[] = {
    {"a stored result's histograms read from a screen (the result view, a kept count computed, the send "
     "screen's histogram records)",
     LockWaiter::Screen,
     "no lock: only a change of the pair under way (its renames after a rewrite, a record replaced in place, a "
     "restore's switch) is waited for; a rewrite copying the pair into its temporary files is not",
     analyzer::kRawScreenWaitMs, "the read is refused: nothing is shown or concluded from it",
     "the change ends on its own; the next read finds the pair as it is then",
     "the view: the message box; a kept count stays uncomputed with the message box; the send screen: the sample "
     "named as not sent"},
    {"a raw record written from a screen (a kept count computed, a result renumbered)", LockWaiter::Screen,
     "the raw files' lock (held by a rewrite, a count's save or a backup's copy of the pair)",
     analyzer::kRawScreenWaitMs,
     "refused before anything is written: the row keeps its values and its number, the raw files are untouched",
     "nothing of the refused write happens later", kToldSilent},
    {"a raw record read by a worker (printing a report)", LockWaiter::Worker,
     "a change of the pair under way, as above", -1, "", "", "the report is printed once the change has ended"},
    {"a count's raw record, a delete's rewrite, a backup's copy of the pair", LockWaiter::Worker,
     "the raw files' lock", -1, "", "", "what each operation shows of its own progress"},
    {"the result list, the result view, deleting all results, a backup or a restore waiting for the rewrites "
     "queued after deletes",
     LockWaiter::BusyPopUp, "the end of every queued rewrite", -1, "", "",
     "the busy pop-up \"Removing the data of the deleted results\""},
    {"the test screen opening the LIS serial port while a send still writes on the one it let go",
     LockWaiter::Screen, "nothing: the port is taken back from the send when its settings are the same", 0, "",
     "the send goes on with the port the screen holds again",
     "nothing; with other settings the device is still held and \"Failed to initialize transmission COM1 port!\""},
    {"the test screen letting the LIS serial port go (Exit, its end) while a send writes on it", LockWaiter::Screen,
     "nothing: the port is left to the send, which closes it once the sample's records are all out (never cut, "
     "never sent twice)",
     0, "", "the send closes the port", "nothing: the screen ends at once"},
    {"an automatic send waiting for the one before it", LockWaiter::Worker,
     "the senders' turn (one sample's records at a time); the port's lock only to look the port up", -1, "", "",
     "nothing; a sample not sent is in the system log"},
};

}  // namespace

// count must point to writable storage; the table is static, so the returned pointer stays valid
// for the whole run.
const LockWaitRule* LockWaitRules(size_t* count) {
  *count = std::size(kRules);
  return kRules;
}

}  // namespace measurement
