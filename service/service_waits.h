#pragma once
// Every wait of the service screens that talk to the board, written down once: what each waits
// for, how long, what a late, refused, damaged or stray reply does, how it is given up and what
// the operator then sees. An operation given up is followed by a reset before anything else goes
// to the board and before the operator is told which operation went unanswered; a reset given up
// is followed by no other, and the operator is told the screen can be left. The sequences keep
// these deadlines; a test walks every row against its sequence.
#include <cstdint>
#include <string_view>

namespace service {

enum class ServiceScreen { MaintenanceMenu, DebugPage, Mechanics, AdjustDownload };

enum class ServiceGiveUp {
  // The board may still be at work: reset (kResetAfterGiveUpMs), then the operation named.
  ResetThenTell,
  // A reset unanswered: no other reset; "the menu/screen can be left".
  TellNoSecondReset,
};

struct ServiceWaitRule {
  ServiceScreen screen;
  std::string_view name;
  uint8_t cls;
  uint8_t first, last;  // the commands that open it (class `cls`, `first` to `last`)
  int64_t deadlineMs;   // after the command
  std::string_view late;
  std::string_view refused;
  std::string_view damaged;
  std::string_view stray;  // a key report, a sensor report, another command's answer
  ServiceGiveUp end;
  std::string_view seen;  // what the operator sees when it is given up
};

const ServiceWaitRule* ServiceWaitRules(size_t* count);
// The row of the wait `command` opens on `screen` (null: it opens none). The reset (AA FF) has two
// rows on each screen: the reset after a give-up (`afterGiveUp`) and the screen's own.
const ServiceWaitRule* ServiceWaitOf(ServiceScreen screen, uint8_t cls, uint8_t command, bool afterGiveUp = false);

}  // namespace service
