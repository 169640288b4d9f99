/*
 * Holds the count cycle's wait table and the store-wait table as constant arrays, with the lookups
 * the cycle and the screens use to read them. WaitOf turns an outgoing frame's class and command
 * into the CycleWait it opens. RuleOf fetches that wait's row, and WaitDeadlineMs adds the count
 * time to the row's deadline. WaitRules and StoreWaitRules hand out whole arrays with their
 * lengths, so the rows must stay in the enums' order as the header promises. Any lookup that finds
 * no row falls back to the first row of its array.
 */
#include "measurement/count_waits.h"

#include "analyzer/command_catalogue.h"
#include "analyzer/frame.h"

namespace measurement {

namespace cmd = analyzer::cmd;

namespace {

// An answer to a request or an acknowledgement the board sends at once.
constexpr int64_t kAnswerMs = 7000;

// No count key, no Exit or Service, no Mode while the wait is open; every row but None, the
// sample-mode wait, the rinse and the wake-up uses it.
constexpr WaitAllows kNothing{false, false, false};
// The board is busy with no sample on it: the blood mode may be changed for the next count.
constexpr WaitAllows kModeOnly{false, false, true};

// Shared as the `late` text of the three board operations that are probed with 5A 01: count start,
// next count and end of test.
constexpr std::string_view kOperationLate =
    "after the give-up the count is over: the acknowledgement, and the answers to the questions asked about it, "
    "are still the ledger's and change nothing (no key press, no reset's answer, no end of another wait)";
// Shared `damaged` text of the same three operations; the run header and histogram rows reuse the
// count's 5A 01 allowance instead.
constexpr std::string_view kOperationDamaged =
    "asked for again with 5A 01, ten requests in a test; then the frame's checksum box, and the count waits for "
    "its own time-out";
// Shared `stray` text of the same three operations, so a change to how strays are handled during
// any one of them is made once.
constexpr std::string_view kOperationStray =
    "a key report, a sample-mode, diluent or wake reply, another count's acknowledgement or data change nothing; "
    "a temperature answer is no sign that it is done; a fault code ends the count half a second later; a fault "
    "that stops the board resets it at once, before its box is shown, which ends the count (the reset's wait takes "
    "over, the sample is named; nothing of the count runs on under the box); the box comes once the fault's frame is "
    "handled, and the board's answers (the reset's among them) are read while it stands";

// Each brace lists WaitRule's fields in their declared order: wait, name, awaits, deadlineMs,
// countTime, lost, retries, giveUpMs, late, refused, damaged, stray, end, seen, allows. Only
// CountStart and NextCount set countTime. SendAgain rows retry three times with giveUpMs 0, so
// they give up at the last deadline. The None row allows everything, and it is what RuleOf returns
// for a wait without a row.
const WaitRule kRules[] = {
    {CycleWait::None, "none", "", 0, false, OnLost::GiveUp, 0, 0, "", "", "", "", GiveUpEnd::Idle, "",
     {true, true, true}},
    {CycleWait::CountStart, "count start", "the start acknowledgement AA code FF, its check holding", kStartAskMs, true,
     OnLost::AskBoard, 0, kOperationLongestMs, kOperationLate,
     "DD code n: the fault's box and row, the count lost half a second later", kOperationDamaged, kOperationStray,
     GiveUpEnd::LoseCount,
     "\"Test time out\" beside the sample's number, in the message line and the system log; \"Restoring...\" "
     "while the board is reset, then \"Ready\"",
     kNothing},
    {CycleWait::NextCount, "next count", "AA 00 FF, its check holding", kNextCountAskMs, true, OnLost::AskBoard, 0,
     kOperationLongestMs, kOperationLate, "DD 00 n: the fault's box and row, the count lost half a second later",
     kOperationDamaged, kOperationStray, GiveUpEnd::LoseCount,
     "\"Test time out\" beside the sample's number, in the message line and the system log; \"Restoring...\" "
     "while the board is reset, then \"Ready\"",
     kNothing},
    {CycleWait::EndOfTest, "end of test", "AA 11 FF with the aperture readings, its check holding", kEndOfTestAskMs,
     false,
     OnLost::AskBoard, 0, kEndOfTestLongestMs, kOperationLate,
     "DD 11 n: the fault's box; the test ends as finished half a second later", kOperationDamaged, kOperationStray,
     GiveUpEnd::FinishTest,
     "the stored result, no aperture warning; that the analyzer did not answer the end of test; \"Restoring...\" "
     "while the board is reset, then \"Ready\"",
     kNothing},
    {CycleWait::RunHeader, "run header", "BB 04 of the count, its check holding", kAnswerMs, false, OnLost::SendAgain,
     3, 0, "a frame asked for again comes once more: only the first is taken, in its state",
     "a refusal is a fault: as in the count", "asked for again with 5A 01 (the count's allowance)", kOperationStray,
     GiveUpEnd::LoseCount, "\"Test time out\" beside the sample's number; \"Ready\"", kNothing},
    {CycleWait::Histogram, "histogram", "the requested channel's histogram, its checks holding", kAnswerMs, false,
     OnLost::SendAgain, 3, 0, "a frame asked for again comes once more: only the first is taken, in its state",
     "a refusal is a fault: as in the count", "asked for again with 5A 01 (the count's allowance)", kOperationStray,
     GiveUpEnd::LoseCount, "\"Test time out\" beside the sample's number; \"Ready\"", kNothing},
    {CycleWait::Reset, "reset",
     "AA FF (any status), its check holding, or a temperature report after a time-out that answers no question",
     kAnswerMs, false, OnLost::SendAgain, 3, 0,
     "an answer to a reset given up is still the reset's: it ends a reset awaited since (the board takes them in "
     "turn) and nothing else; after a give-up the next key press resets the board and is refused (\"press the key "
     "again\"), never taken later; "
     "a reset nobody asked for ends a count",
     "no refusal: a fault report changes nothing of it", "asked for again with 5A 01",
     "the count's acknowledgements and data, key reports, sample-mode and diluent replies change nothing",
     GiveUpEnd::Idle,
     "\"Restoring...\" while it is awaited; then \"Ready\" and that the analyzer does not answer; Exit and "
     "Service work",
     kNothing},
    {CycleWait::Dispense, "diluent dispense", "AA A2 FF (its check not looked at)", kDispenseAskMs, false,
     OnLost::AskBoard, 0, kDispenseLongestMs,
     "after the give-up (booked then) a late reply books nothing again; it comes before the reset's answer",
     "DD A2 n: not dispensed, not booked; \"Ready\", the fault's box and the fault in the message line",
     "taken without its check: a damaged one must not leave the screen waiting",
     "a sample-mode reply does not make the cycle ready; a key report starts nothing; a temperature answer is no "
     "sign that it is done",
     GiveUpEnd::BookAndReset,
     "on every screen that dispenses: \"Restoring...\" and that the analyzer did not answer the diluent dispense; "
     "the diluent booked; "
     "the board reset: Exit, Service and Mode wait for its answer (or the reset's give-up), then \"Ready\"",
     kModeOnly},
    {CycleWait::SampleMode, "sample mode", "AA 90 FF (its check not looked at)", kAnswerMs, false, OnLost::GiveUp, 0, 0,
     "makes the cycle ready when nothing else is awaited, and takes the notice back",
     "a refusal is a fault report: its box", "taken without its check",
     "changes nothing of a count, a reset or a dispense that is awaited", GiveUpEnd::Idle,
     "that the analyzer does not answer; the screen can be left; the board's next frame has it reset and then asked "
     "for sample mode again; a key press meanwhile is refused with \"press the key again\"",
     {false, true, true}},
    {CycleWait::Rinse, "rinse",
     "AA 40 FF; the box that then asks for the count key (the test, control run and calibration screens alike) "
     "stands outside the board's frame, so the answer to the sample mode asked for at the rinse's end is taken "
     "while it stands, and a count key press closes it and counts",
     kRinseLongestMs, false, OnLost::GiveUp, 0, 0,
     "after the give-up (booked then) a late reply books nothing again",
     "a fault that stops the board ends the wait, booked", "taken without its check",
     "the count key is refused with \"Rinse in progress\"", GiveUpEnd::BookAndReady,
     "\"Ready\" and that the rinse was not reported finished; Exit and Service work", kModeOnly},
    {CycleWait::Wake, "wake-up", "AA 54 FF", kWakeLongestMs, false, OnLost::GiveUp, 0, 0,
     "after the wake timer a late reply books nothing again", "a fault that stops the board ends the stand-by",
     "taken without its check", "a key report ends nothing more; Exit and Service are refused",
     GiveUpEnd::BookAndReady, "the restore pop-up closes; sample mode is asked for", kModeOnly},
};

// One row per StoreWait. ResultSave has no deadline field: it is only told after kResultSaveTellMs
// and never given up, and it allows no count key, no leaving and no Mode.
const StoreWaitRule kStoreRules[] = {
    {StoreWait::ResultSave, "result save",
     "the end of the save of the sample's raw record (TD.dat, TDI.dat), its Person row and its X-B QC entry, "
     "on the result courier's worker (the program's, not the screen's) with a connection of its own, behind the "
     "hand-off of the result before it",
     kResultSaveTellMs,
     "the message line holds that the program's disk does not answer and that sample N is being saved, or, "
     "once the engine has met another program's lock on the store, that the store is in use by another program "
     "and sample N waits to be saved (each try the store refuses meanwhile is told by it, never as a change not "
     "saved); the save's end takes it back (a result that could not be saved is told in its place)",
     "never: the board counted the sample, so the count is kept however long the disk takes",
     "the board's messages are taken (the end of test with its aperture readings, faults, rinse, reagent "
     "reports); the screen's clock and painting go on; a count key press is refused and told; the store writes "
     "the screen makes meanwhile (the system log's rows, the soak count, the reagent account) are held in order "
     "and written once the save and the result's steps after it are done, as when the save took no time",
     "Exit, Service, Mode, Print, ReTest and Profile are refused (and told); the screen's end waits for the "
     "save's end before the screen goes, and writes what it held; the courier hands the result on (the LIS send, "
     "the automatic print) whether or not the screen is still there, and the screen lets go of the LIS serial port "
     "only after that hand-off (a moment after the save's end); the program's end waits for the courier's "
     "save in hand and its hand-off before the print line and the LIS's sends end; a store restore runs only from "
     "Service",
     kNothing},
};

}  // namespace

// Element count from sizeof, so adding a row needs no other change; `count` is written
// unconditionally and must point somewhere.
const StoreWaitRule* StoreWaitRules(size_t* count) {
  *count = sizeof kStoreRules / sizeof kStoreRules[0];
  return kStoreRules;
}

// Linear search over a one-row table; a StoreWait with no row gets the first row rather than an
// error.
const StoreWaitRule& RuleOf(StoreWait wait) {
  for (const StoreWaitRule& r : kStoreRules)
    if (r.wait == wait) return r;
  // Fallback for a value with no row, e.g. a new enum member added without its table entry.
  return kStoreRules[0];
}

// Callers iterate these rows by index, which matches the enum only while kRules lists every
// CycleWait in order with None first.
const WaitRule* WaitRules(size_t* count) {
  *count = sizeof kRules / sizeof kRules[0];
  return kRules;
}

// Searches by the row's `wait` field, so RuleOf itself does not depend on the table's order,
// unlike WaitRules' callers.
const WaitRule& RuleOf(CycleWait wait) {
  for (const WaitRule& r : kRules)
    if (r.wait == wait) return r;
  // A missing row yields None's rule: deadline 0 and every button allowed, so such a wait would
  // neither time out meaningfully nor restrict the screen.
  return kRules[0];
}

CycleWait WaitOf(uint8_t cls, uint8_t command, int bloodMode) {
  // Data frames open the reply waits of the data the board is asked to send.
  if (cls == analyzer::FrameClassData) {
    if (command == analyzer::data::RunHeader) return CycleWait::RunHeader;
    // The inclusive range takes every command code from WbcHistogram through PltHistogram as a
    // histogram request.
    if (command >= analyzer::data::WbcHistogram && command <= analyzer::data::PltHistogram) return CycleWait::Histogram;
    return CycleWait::None;
  }
  // Frames of any other class open no wait.
  if (cls != analyzer::FrameClassCommand) return CycleWait::None;
  // Tested before the switch because the start command depends on the runtime blood mode and
  // cannot be a case label; the blank count opens the same wait as a sample's start.
  if (command == cmd::BlankCount || command == analyzer::StartCommandForBloodMode(bloodMode))
    return CycleWait::CountStart;
  // Commands not listed, such as the 5A 01 probe itself, open no wait of their own.
  switch (command) {
    case cmd::NextCount: return CycleWait::NextCount;
    case cmd::EndOfCount: return CycleWait::EndOfTest;
    case cmd::Reset: return CycleWait::Reset;
    case cmd::DispenseDiluent: return CycleWait::Dispense;
    case cmd::EnterSampleMode: return CycleWait::SampleMode;
    case cmd::CleanChambers: return CycleWait::Rinse;
    case cmd::Wake: return CycleWait::Wake;
    default: return CycleWait::None;
  }
}

// wbcTenths and rbcTenths are the two count times in tenths of a second; only rows with countTime
// use them.
int64_t WaitDeadlineMs(CycleWait wait, uint8_t wbcTenths, uint8_t rbcTenths) {
  const WaitRule& r = RuleOf(wait);
  // The longer count time is widened before multiplying by 100, giving milliseconds; at most 255
  // tenths, that is 25500 ms. Example: CountStart with wbc 80 and rbc 100 gives 30000 + 100 × 100
  // = 40000 ms.
  const int64_t countMs = r.countTime ? 100 * static_cast<int64_t>(wbcTenths > rbcTenths ? wbcTenths : rbcTenths) : 0;
  // For rows without countTime this is the row's deadline unchanged, e.g. 7000 ms for a reset.
  return r.deadlineMs + countMs;
}

// The name views come from string literals, so data() is NUL-terminated and stays valid for the
// program's life.
const char* WaitName(CycleWait wait) { return RuleOf(wait).name.data(); }

}  // namespace measurement
