/*
 * Turns the boardsim program's arguments and its standard-input lines into settings of a
 * BoardModel. ParseCommandLine fills a CommandLine with the program's own options. It rewrites
 * every flag named in kSettings or accepted by IsBoardReport as a word list, so "--refuse 40:01:3"
 * is queued as {"refuse", "40", "01", "3"} without its values being read yet. ApplySetting later
 * reads such a word list, checks each value with Number, HexByte and Times, and calls the one
 * BoardModel method the first word names. IsBoardReport marks the word lists that must go through
 * the simulator instead, and every failure leaves its reason in `why` and returns false.
 */
#include "tools/boardsim/command_line.h"

#include <cerrno>
#include <cstdlib>

#include "tools/boardsim/settable_profile.h"

namespace boardsim {

// Printed as it stands to standard output when --help or -h is given.
const char* const kUsage =
    "usage: boardsim [options]\n"
    "  --profile NAME        normal, anaemic, thrombocytopenic, leukocytosis, blank or calibrator\n"
    "  --set VALUES          count these values: wbc=7.2,rbc=4.5,hgb=135,mcv=88,plt=220 (also lym, mid,\n"
    "                        rdwsd, mpv); the others those of the current profile\n"
    "  --reply-delay MS      delay before a short acknowledgement (default 50)\n"
    "  --count-delay MS      delay of a count, rinse or prime (default 800)\n"
    "  --real-timing         take a real analyzer's time: a start 25 s, each next count 18 s, the end of a\n"
    "                        test 14 s, a rinse 45 s, a wake-up 38 s, a diluent dispense 9 s\n"
    "  --delay CMD:MS        acknowledge every AA CMD (hex) MS after it was asked for, whatever the other\n"
    "                        delays say (a board slower than the program's deadline); -1 takes it back\n"
    "  --withhold CMD[:N]    take the next N AA CMD (hex) and never acknowledge them (a jammed operation)\n"
    "  --refuse CMD:CODE[:N] refuse the next N AA CMD (hex) with DD CMD CODE (hex)\n"
    "  --answer CMD:STATUS[:N] acknowledge the next N AA CMD (hex) with AA CMD STATUS (hex) instead of FF\n"
    "  --drop KIND[:N]       lose the next N frames of the kind on the line (any, ack, header, wbc, rbc, plt,\n"
    "                        status); the frames after one still wait for its time\n"
    "  --corrupt KIND[:N]    damage the check of the next N frames of the kind\n"
    "  --silent              answer nothing\n"
    "  --status-at-once      answer status questions (CC 80, 81, 82) at once while an operation runs, ahead\n"
    "                        of its acknowledgement; by default the board answers every question in turn,\n"
    "                        once the operation is done\n"
    "  --fault CODE          refuse the next count with DD 0x code (1 to 5)\n"
    "  --key-every S         press the count key every S seconds\n"
    "  --coupler N           report an optical coupler fault DD A8 N after start\n"
    "  --empty REAGENT       report lyse, cleanser or diluent empty\n"
    "  --temperature C       temperature reported for CC 80 (default 25)\n"
    "  --aperture TENTHS     aperture time of each count (default 40)\n"
    "  --seed N              counting noise seed\n"
    "  --quiet               no frame log\n"
    "commands on standard input: key, profile NAME, set VALUES, delay CMD MS, withhold CMD [N],\n"
    "  refuse CMD CODE [N], answer CMD STATUS [N], drop KIND [N], corrupt KIND [N], silent on|off,\n"
    "  status-at-once on|off,\n"
    "  fault CODE, coupler N, empty REAGENT, full REAGENT, temperature C, aperture TENTHS, quit,\n"
    "  report CLASS CMD [STATUS] (a frame of the board's own at once, in hex: report DD 61)\n";

namespace {

// A whole number in `base`, nothing else in the text.
bool Number(const std::string& text, int base, long* out) {
  // An empty text is refused here because strtol would read nothing, leave `end` on the
  // terminating '\0' and still pass the checks below with 0.
  if (text.empty()) return false;
  char* end = nullptr;
  // errno is cleared first since strtol only sets it on overflow, so a value left from an earlier
  // call would refuse a good number.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, base);
  // Any character left after the digits fails the whole text: "12ms" stops at 'm' and is refused.
  if (errno != 0 || end == nullptr || *end != '\0') return false;
  *out = v;
  return true;
}

bool HexByte(const std::string& text, uint8_t* out) {
  long v = 0;
  // Base 16, so "54" gives 0x54 and "ff" gives 255; anything below 0 or above 0xFF, such as "100",
  // is refused rather than cut down to a byte.
  if (!Number(text, 16, &v) || v < 0 || v > 0xFF) return false;
  *out = static_cast<uint8_t>(v);
  return true;
}

// The optional repeat count at `i` (1 when absent; at least 1).
bool Times(const std::vector<std::string>& w, size_t i, int* out) {
  *out = 1;
  // A word list that ends before `i` keeps the default of 1: "drop wbc" drops one frame, "drop wbc
  // 3" drops three.
  if (i >= w.size()) return true;
  long v = 0;
  // Zero and negatives are refused, and the ceiling keeps the long within an int before the cast.
  if (!Number(w[i], 10, &v) || v < 1 || v > 1000000) return false;
  *out = static_cast<int>(v);
  return true;
}

// The words a setting command starts with.
const char* const kSettings[] = {"profile", "set",    "corrupt", "drop",        "silent",   "fault",         "delay",
                                 "withhold", "refuse", "answer",  "temperature", "aperture", "status-at-once"};

// Lets ApplySetting tell a known word with wrong values from an unknown word, and lets
// ParseCommandLine accept "--word" for each of these words.
bool IsSetting(const std::string& word) {
  for (const char* name : kSettings)
    if (word == name) return true;
  return false;
}

// Joins the words with single spaces for the message and always returns false, so a caller can
// write return Bad(why, w).
bool Bad(std::string* why, const std::vector<std::string>& w) {
  std::string text;
  for (const std::string& s : w) text += (text.empty() ? "" : " ") + s;
  *why = "cannot read \"" + text + "\"";
  return false;
}

}  // namespace

bool IsBoardReport(const std::vector<std::string>& w) {
  // Only the first word is looked at, so "coupler" with no unit still counts as a report; "report"
  // and "quit" are not in this list.
  return !w.empty() && (w[0] == "key" || w[0] == "coupler" || w[0] == "empty" || w[0] == "full");
}

bool ApplySetting(BoardModel& m, const std::vector<std::string>& w, std::string* why) {
  // An empty word list, such as a blank input line, is no command and succeeds with nothing
  // changed.
  if (w.empty()) return true;
  const std::string& c = w[0];
  long n = 0;
  if (c == "profile" && w.size() == 2) {
    Profile p;
    BloodProfile settable;
    // A built-in profile name is tried first; only when the name is not one of those does
    // SettableProfileFromName get a turn.
    if (ProfileFromName(w[1], &p)) m.SetProfile(p);
    else if (SettableProfileFromName(w[1], &settable)) m.SetCustomProfile(settable);
    else return *why = "unknown profile " + w[1], false;
  } else if (c == "set" && w.size() > 1) {
    // Starts from the profile being counted, so values not named keep their current numbers: "set
    // plt=50" changes only the platelets.
    BloodProfile values = m.CurrentProfileData();
    std::string text;
    // Words are joined with commas, so "set wbc=7.2 plt=220" and "set wbc=7.2,plt=220" both reach
    // ParseProfileValues as one list, ending in a comma.
    for (size_t i = 1; i < w.size(); ++i) text += w[i] + ",";
    if (!ParseProfileValues(text, values, why)) return false;
    m.SetCustomProfile(values);
  } else if ((c == "corrupt" || c == "drop") && (w.size() == 2 || w.size() == 3)) {
    Target t;
    int times = 1;
    // The frame kind is checked before the count, so an unknown kind gets its own message.
    if (!TargetFromName(w[1], &t)) return *why = "unknown frame kind " + w[1], false;
    if (!Times(w, 2, &times)) return Bad(why, w);
    if (c == "corrupt") m.CorruptNext(t, times);
    else m.DropNext(t, times);
  } else if (c == "silent" && w.size() <= 2) {
    // Any second word other than "off" turns silence on, and "silent" alone does too;
    // status-at-once below follows the same rule.
    m.SetSilent(w.size() < 2 || w[1] != "off");
  } else if (c == "status-at-once" && w.size() <= 2) {
    m.SetStatusAtOnce(w.size() < 2 || w[1] != "off");
  } else if (c == "fault" && w.size() == 2) {
    // Only codes 1 to 5 are taken; the code is passed to FailNextCount as a byte.
    if (!Number(w[1], 10, &n) || n < 1 || n > 5) return Bad(why, w);
    m.FailNextCount(static_cast<uint8_t>(n));
  } else if (c == "delay" && w.size() == 3) {
    uint8_t command = 0;
    // The command is hex and the delay decimal, bounded above by an hour in ms but not below, so a
    // negative such as -1 reaches SetAckDelay as it is.
    if (!HexByte(w[1], &command) || !Number(w[2], 10, &n) || n > 3600000) return Bad(why, w);
    m.SetAckDelay(command, static_cast<int>(n));
  } else if (c == "withhold" && (w.size() == 2 || w.size() == 3)) {
    uint8_t command = 0;
    int times = 1;
    if (!HexByte(w[1], &command) || !Times(w, 2, &times)) return Bad(why, w);
    m.WithholdNext(command, times);
  } else if ((c == "refuse" || c == "answer") && (w.size() == 3 || w.size() == 4)) {
    uint8_t command = 0, code = 0;
    int times = 1;
    // All three words are parsed before either model call, so "refuse 40 01 x" leaves the model
    // unchanged.
    if (!HexByte(w[1], &command) || !HexByte(w[2], &code) || !Times(w, 3, &times)) return Bad(why, w);
    if (c == "refuse") m.RefuseNext(command, code, times);
    else m.AnswerNext(command, code, times);
  } else if (c == "temperature" && w.size() == 2) {
    m.SetTemperature(std::strtod(w[1].c_str(), nullptr));
  } else if (c == "aperture" && w.size() == 2) {
    // Must fit the uint8_t that SetApertureTenths takes: 0 to 255.
    if (!Number(w[1], 10, &n) || n < 0 || n > 255) return Bad(why, w);
    m.SetApertureTenths(static_cast<uint8_t>(n));
  } else {
    // A known setting word that reaches this branch had the wrong number of words, such as "fault"
    // with no code, so it is reported as unreadable rather than unknown.
    if (IsSetting(c)) return Bad(why, w);
    *why = "unknown command " + c;
    return false;
  }
  return true;
}

// Walks `args` once; a flag with a value consumes the next argument, and the first error stops the
// walk with `out` partly filled.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* why) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    auto value = [&]() {
      if (i + 1 >= args.size()) return *why = a + " needs a value", false;
      // Advances `i` past the value so the loop does not read it as a flag.
      v = args[++i];
      return true;
    };
    auto whole = [&](int* to) {
      long n = 0;
      if (!value()) return false;
      // Every whole-number flag, the seed included, shares the range 0 to 3600000: "--reply-delay
      // -5" and "--seed 4000000" are both refused.
      if (!Number(v, 10, &n) || n < 0 || n > 3600000) return *why = "cannot read " + a + " " + v, false;
      *to = static_cast<int>(n);
      return true;
    };
    if (a == "--help" || a == "-h") {
      out->help = true;
    } else if (a == "--reply-delay") {
      if (!whole(&out->board.replyDelayMs)) return false;
    } else if (a == "--count-delay") {
      if (!whole(&out->board.countDelayMs)) return false;
    } else if (a == "--key-every") {
      if (!whole(&out->keyEvery)) return false;
    } else if (a == "--seed") {
      int seed = 0;
      if (!whole(&seed)) return false;
      out->board.seed = static_cast<uint32_t>(seed);
    } else if (a == "--real-timing") {
      out->realTiming = true;
    } else if (a == "--quiet") {
      out->quiet = true;
    } else if (a == "--silent") {
      // --silent and --status-at-once take no value, so they are matched here before the generic
      // branch, which would swallow the next argument as their value.
      out->commands.push_back({"silent", "on"});
    } else if (a == "--status-at-once") {
      out->commands.push_back({"status-at-once", "on"});
    } else if (a.rfind("--", 0) == 0 && (IsSetting(a.substr(2)) || IsBoardReport({a.substr(2)}))) {
      // --word a:b:c becomes the command "word a b c"; its values are checked when it is applied.
      if (!value()) return false;
      // The flag's name without its dashes is the command word, so "--delay 40:60000" becomes
      // {"delay", "40", "60000"}; a value with no colon stays one word.
      std::vector<std::string> command{a.substr(2)};
      for (size_t p; (p = v.find(':')) != std::string::npos;) {
        command.push_back(v.substr(0, p));
        v = v.substr(p + 1);
      }
      command.push_back(v);
      out->commands.push_back(command);
    } else if (a.rfind("--", 0) == 0) {
      *why = "unknown flag " + a;
      return false;
    } else {
      *why = "unknown argument " + a;
      return false;
    }
  }
  return true;
}

}  // namespace boardsim
