/*
 * Holds the service screens' wait rules as two constant tables and answers lookups into them.
 * kRules has a row for each wait that a screen's own command opens, keyed by screen, frame class
 * and an inclusive command range. kResetAfterGiveUp has one reset row per screen and is used only
 * for the reset sent after an operation has been given up. ServiceWaitOf picks the table from its
 * afterGiveUp flag and returns the first row that matches. ServiceWaitRules hands out kRules
 * alone, with its length.
 */
#include "service/service_waits.h"

#include "analyzer/command_catalogue.h"
#include "analyzer/frame.h"
#include "service/adjust_download.h"
#include "service/engineering_debug.h"
#include "service/maintenance_menu.h"
#include "service/mech_check.h"

namespace service {

namespace {

// The class byte each row is matched on: A rows are opened by frames of the command class and EF
// rows by frames of the debug class, as the initialisers give them.
constexpr uint8_t A = analyzer::FrameClassCommand;
constexpr uint8_t EF = analyzer::FrameClassDebug;
namespace cmd = analyzer::cmd;

// Descriptions shared by many rows. kLateAfterReset goes with the operations that are reset when
// given up, while kResetLate and kResetSeen go with the reset rows.
constexpr std::string_view kKeyStray =
    "a key report, a sensor report or the answer to another command changes nothing of it (a sensor report is "
    "booked and shown)";
constexpr std::string_view kLateAfterReset =
    "after the give-up nothing awaits it: it books nothing, ends nothing, sends nothing";
constexpr std::string_view kResetLate = "the screen is free already: nothing";
constexpr std::string_view kResetSeen =
    "that the analyzer did not answer the reset and the screen (the menu) can be left; commands are taken again";

// Rows are searched in order and the first row whose screen, class and range all match wins, so
// the place of a new row with an overlapping range decides which row answers. Ranges are
// inclusive: NeedlePosition1 to NeedlePosition1 + 10 covers eleven commands, and CheckNeedle to
// CheckNeedle + 3 covers four. The three "repeat test step" rows each cover a single command, so
// the steps of one test share a name and a timeout but keep separate rows.
const ServiceWaitRule kRules[] = {
    {ServiceScreen::MaintenanceMenu, "maintenance operation", A, cmd::BackFlush, cmd::Mkdydw1 + 3,
     MaintenanceMenu::kOperationTimeoutMs, kLateAfterReset,
     "DD <command>: sent again up to five times where the board refuses a busy moment, then \"refused "
     "repeatedly\"; other refusals free the menu",
     "the checksum box and DD 00; the wait goes on", kKeyStray, ServiceGiveUp::ResetThenTell,
     "\"Restoring...\" and \"No reply from the analyzer to <button>, it is being reset!\"; the menu takes nothing "
     "until the reset is answered"},
    {ServiceScreen::MaintenanceMenu, "machine reset", A, cmd::Reset, cmd::Reset, MaintenanceMenu::kOperationTimeoutMs,
     kResetLate, "none", "the checksum box and DD 00; the wait goes on", kKeyStray, ServiceGiveUp::TellNoSecondReset,
     kResetSeen},
    {ServiceScreen::DebugPage, "needle position", EF, analyzer::debug::NeedlePosition1, analyzer::debug::NeedlePosition1 + 10,
     EngineeringDebug::kReplyTimeoutMs, kLateAfterReset, "DD EF <command>: \"refused repeatedly\", the page is free",
     "the checksum box; the wait goes on", kKeyStray, ServiceGiveUp::ResetThenTell,
     "\"No reply from the analyzer to <needle position>, it is being reset!\"; every command is refused with "
     "\"Operation not finished!\" until the reset is answered"},
    {ServiceScreen::DebugPage, "pressure target", EF, analyzer::debug::PressureTarget, analyzer::debug::PressureTarget,
     EngineeringDebug::kReplyTimeoutMs, kLateAfterReset, "DD EF 08: \"refused repeatedly\", the page is free",
     "the checksum box; the wait goes on", kKeyStray, ServiceGiveUp::ResetThenTell,
     "\"No reply from the analyzer to \"Pressure target\", it is being reset!\"; the pressure buttons back"},
    {ServiceScreen::DebugPage, "repeat test step", A, cmd::EnterSampleMode, cmd::EnterSampleMode,
     EngineeringDebug::kCountTimeoutMs, kLateAfterReset, "DD <command>: the test ends, \"refused repeatedly\"",
     "the checksum box; the wait goes on", kKeyStray, ServiceGiveUp::ResetThenTell,
     "the test ends; \"No reply from the analyzer to \"Repeat test\", it is being reset!\""},
    {ServiceScreen::DebugPage, "repeat test step", A, cmd::StartWholeBlood, cmd::StartWholeBlood,
     EngineeringDebug::kCountTimeoutMs, kLateAfterReset, "DD <command>: the test ends, \"refused repeatedly\"",
     "the checksum box; the wait goes on", kKeyStray, ServiceGiveUp::ResetThenTell,
     "the test ends; \"No reply from the analyzer to \"Repeat test\", it is being reset!\""},
    {ServiceScreen::DebugPage, "repeat test step", A, cmd::EndOfCount, cmd::EndOfCount,
     EngineeringDebug::kCountTimeoutMs, kLateAfterReset, "DD <command>: the test ends, \"refused repeatedly\"",
     "the checksum box; the wait goes on", kKeyStray, ServiceGiveUp::ResetThenTell,
     "the test ends; \"No reply from the analyzer to \"Repeat test\", it is being reset!\""},
    {ServiceScreen::DebugPage, "machine reset, exit or tab change", A, cmd::Reset, cmd::Reset,
     EngineeringDebug::kReplyTimeoutMs, kResetLate, "none", "the checksum box; the wait goes on", kKeyStray,
     ServiceGiveUp::TellNoSecondReset, "as after the reset after a give-up; an exit that waited closes"},
    {ServiceScreen::Mechanics, "mechanics check", A, cmd::CheckNeedle, cmd::CheckNeedle + 3, MechCheck::kReplyTimeoutMs,
     kLateAfterReset, "DD <command>: \"Error\" in its field (nothing with the done status)",
     "\"Front end command check error!\"; the wait goes on", kKeyStray, ServiceGiveUp::ResetThenTell,
     "\"No reply from the analyzer to <part>, it is being reset!\" naming every check outstanding; Exit and the "
     "checks refused with \"Operation not finished!\" until the reset is answered"},
    {ServiceScreen::Mechanics, "valve", A, cmd::Valve1, cmd::AllValves, MechCheck::kReplyTimeoutMs, kLateAfterReset,
     "DD <command>: \"refused repeatedly\"", "\"Front end command check error!\"; the wait goes on", kKeyStray,
     ServiceGiveUp::ResetThenTell,
     "\"No reply from the analyzer to <valve>, it is being reset!\"; the valves refused until the reset is answered"},
    {ServiceScreen::AdjustDownload, "adjustment download step", A, cmd::Zydw1, cmd::APressure,
     AdjustDownload::kAckTimeoutMs, kLateAfterReset, "a refusal does not advance the chain: its time-out ends it",
     "\"Checksum error!\"; the wait goes on", kKeyStray, ServiceGiveUp::ResetThenTell,
     "\"No reply from the analyzer to \"Update\", it is being reset!\"; Update refused with \"Operation not "
     "finished!\" until the reset is answered"},
    {ServiceScreen::AdjustDownload, "adjustment download step", A, cmd::Para1, cmd::Para1 + 3,
     AdjustDownload::kAckTimeoutMs, kLateAfterReset, "a refusal does not advance the chain: its time-out ends it",
     "\"Checksum error!\"; the wait goes on", kKeyStray, ServiceGiveUp::ResetThenTell,
     "\"No reply from the analyzer to \"Update\", it is being reset!\"; Update refused with \"Operation not "
     "finished!\" until the reset is answered"},
};

// The reset after a give-up, the same on every screen.
const ServiceWaitRule kResetAfterGiveUp[] = {
    {ServiceScreen::MaintenanceMenu, "reset after a give-up", A, cmd::Reset, cmd::Reset,
     ServiceSequence::kResetAfterGiveUpMs, kResetLate, "none", "the checksum box and DD 00; the wait goes on", kKeyStray,
     ServiceGiveUp::TellNoSecondReset, kResetSeen},
    {ServiceScreen::DebugPage, "reset after a give-up", A, cmd::Reset, cmd::Reset, ServiceSequence::kResetAfterGiveUpMs,
     kResetLate, "none", "the checksum box; the wait goes on", kKeyStray, ServiceGiveUp::TellNoSecondReset,
     "as for the screen's own reset; an exit pressed meanwhile closes at its answer or give-up"},
    {ServiceScreen::Mechanics, "reset after a give-up", A, cmd::Reset, cmd::Reset, ServiceSequence::kResetAfterGiveUpMs,
     kResetLate, "none", "\"Front end command check error!\"; the wait goes on", kKeyStray,
     ServiceGiveUp::TellNoSecondReset, kResetSeen},
    {ServiceScreen::AdjustDownload, "reset after a give-up", A, cmd::Reset, cmd::Reset,
     ServiceSequence::kResetAfterGiveUpMs, kResetLate, "none", "\"Checksum error!\"; the wait goes on", kKeyStray,
     ServiceGiveUp::TellNoSecondReset, kResetSeen},
};

}  // namespace

// Only kRules is exposed here; the after-give-up reset rows are reached only through ServiceWaitOf
// with afterGiveUp set. The count comes from the array size, so it follows any rows added or
// removed.
const ServiceWaitRule* ServiceWaitRules(size_t* count) {
  *count = sizeof kRules / sizeof kRules[0];
  return kRules;
}

// Returns a pointer into static storage that stays valid for the program's life, or null when no
// row matches.
const ServiceWaitRule* ServiceWaitOf(ServiceScreen screen, uint8_t cls, uint8_t command, bool afterGiveUp) {
  // After a give-up only the reset rows are consulted. They are matched on first alone, since each
  // of them has first equal to last, so any command other than Reset finds nothing here on every
  // screen.
  if (afterGiveUp) {
    for (const ServiceWaitRule& r : kResetAfterGiveUp)
      if (r.screen == screen && r.cls == cls && r.first == command) return &r;
    return nullptr;
  }
  // Otherwise the first row in table order whose range contains the command wins. For example,
  // Reset on the DebugPage matches "machine reset, exit or tab change", because the after-give-up
  // table is not searched when afterGiveUp is false.
  for (const ServiceWaitRule& r : kRules)
    if (r.screen == screen && r.cls == cls && command >= r.first && command <= r.last) return &r;
  return nullptr;
}

}  // namespace service
