#pragma once
// The operator texts of the test screen in the five languages (0 Chinese, 1 English,
// 2 Spanish, 3 French, 4 Ukrainian), picked by the language index.
#include <string>

namespace measurement {

// Blood mode names: 0 whole blood, 1 peripheral blood, 2 pre-diluted.
std::string BloodModeName(int mode, int language);

enum class ScreenText {
  Ready,
  Testing,
  FinishTesting,
  AddingDiluent,
  TestTimeOut,
  TestInProgress,     // Exit, Service refused during a count
  RinseInProgress,    // Exit, Service refused during a rinse
  NoSample,           // ReTest before any count
  TestUnfinished,     // ReTest during a count
  RetestQuestion,
  PredilutedQuestion,
  SampleTestEvent,    // the SysLog event of the screen
  ProfileWindowTitle, // the patient-information screen's title
  Restoring,          // the stand-by pop-up
  TemperatureLow,
  TemperatureHigh,
  ApertureClogged,
  AirBubble,
  RinseFinished,
  RinseQuestion,
  PortFailed,         // the board port did not open
  LisPortFailed,
  NotAvailable,       // a screen that is not part of the program yet
  RinseWindowTitle,
  MainWindowSuffix,   // " Auto Hematology Analyzer" after the product name
  HighBlankValue,     // the start-up background is too high
  NoSampleNoLeft,     // Yes on the highest sample number: no count
  ResultNotSaved,     // the mark of a result that was not kept, beside a lesser warning
  StoreNotWritable,   // the data store could not be opened or refused the last result
  StoreNotWritableMark,
  NoAnswer,           // a step of the count passed its deadline without the board's answer
  DiskNoAnswer,       // the same while the program's own disk has not answered a write for seconds
  RinseNoAnswer,      // the automatic rinse passed its longest time without its end
  NotReady,           // the status while a count key press would not be taken (and no other says why)
  KeyNotReady,        // a count key press the screen could not take: to be pressed again
  KeyBoardBack,       // a key press from an analyzer that had not answered: to be pressed again
  KeyUnderBox,        // a count key press while a box awaited its answer: to be pressed again
  EndOfTestNoAnswer,  // operations given up unanswered (the analyzer is reset)
  DispenseNoAnswer,
  SampleModeNoAnswer,
  ResetNoAnswer,      // the reset itself given up: the screen can be left
};
std::string TestScreenText(ScreenText which, int language);
// "Sample 12 was not counted": a sample aspirated whose count was given up or stopped.
std::string CountLostText(const std::string& sampleNo, int language);
// "The program's disk does not answer: sample 12 is being saved": a save overdue.
std::string SaveOverdueText(const std::string& sampleNo, int language);
// The same while the store is held by another program (a backup tool, a second program): the
// save waits for it.
std::string StoreBusySaveText(const std::string& sampleNo, int language);
// The store refused the writes held behind a result's save (the end of test's soak count and
// reagent booking, system log rows): they are not made; `why` is the store's own words.
std::string HeldWritesRefusedText(const std::string& why, int language);
// "Saving sample 12": the same notice's mark beside a warning.
std::string SaveOverdueMark(const std::string& sampleNo, int language);
// A count key press (`key`) or a button refused while sample 12 is being saved.
std::string SavingRefusalText(const std::string& sampleNo, bool key, int language);

// Captions of the buttons and header labels: control id -> text; empty for other ids or a
// language outside 0..4 (the template's texts then stay).
std::string CaptionText(int controlId, int language);

// The mechanical fault reports: the warning-line text of DD 60/62 (by command and byte 3),
// the box and the logged text of the faults that stop the screen, and those of the fault
// codes 1 to 5 of the other DD frames. Empty when the frame has no such text.
std::string StepFaultText(int command, int code, int language);
std::string FaultBoxText(int command, int language);      // DD 61, 63, 90, 91
std::string FaultLogText(int command, int language);      // the same as a statement, no "!"
std::string FaultCodeBoxText(int code, int language);     // codes 1..5
std::string FaultCodeLogText(int code, int language);  // the system log's row: the box's words, no "!"
// A fault box's words as the system log's row says them: a statement, without the box's
// exclamation marks (every counting screen logs its fault boxes so).
std::string BoxAsStatement(std::string boxText);

}  // namespace measurement
