/*
 * Turns serial traffic into hexadecimal trace text and hands each text, whole, to the process's
 * file writer, so nothing here touches the disk itself. LineStart gives each record its line
 * break, direction letter and local time; HexText gives the bytes; Append names the file in the
 * program folder and queues the text. The copy and the delete of the trace are queued as jobs the
 * same way, so they run after every text queued before them.
 */
#include "analyzer/serial_trace.h"

#include <cstdio>

#include "platform/sys/append_writer.h"
#include "platform/sys/clock.h"
#include "platform/sys/file_io.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/program_dir.h"

namespace analyzer {
namespace {

std::string LineStart(int direction) {
  const sys::LocalTime t = sys::Clock::Now();
  char buf[64];
  // Any direction other than 0 is written as "R "; the leading line break puts each record on a
  // line of its own.
  std::snprintf(buf, sizeof buf, "\n%s%d-%.2d-%.2d %.2d:%.2d:%.2d ", direction == 0 ? "S " : "R ", t.year, t.month,
                t.day, t.hour, t.minute, t.second);
  return buf;
}

// Every port's worker and the screens write the same files: each text goes whole to the
// process's writer, which alone touches the disk.
bool Append(const std::string& fileName, const std::string& text) {
  return sys::QueueAppend(sys::ProgramFile(fileName), text);
}

}  // namespace

bool CopySerialTraceToLog(const std::string& suffix) {
  const sys::LocalTime t = sys::Clock::Now();
  char name[64];
  // The name comes from the time of the call, so two copies made in the same second get the same
  // name.
  std::snprintf(name, sizeof name, "%d%.2d%.2d_%.2d%.2d%.2d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  const std::string from = sys::ProgramFile(kSerialDataFile);
  const std::string dir = sys::ProgramDir() + "Log";
  const std::string to = dir + "/" + name + suffix;
  // After every byte traced before it, on the writer's thread: the caller (a screen's time-out)
  // never waits for the disk.
  return sys::QueueFileJob(
      [from, dir, to] { return sys::FileExists(from) && sys::CreateFolders(dir) && sys::CopyFile(from, to, false); });
}

bool DeleteSerialTrace() {
  const std::string path = sys::ProgramFile(kSerialDataFile);
  return sys::QueueFileJob([path] { return sys::DeleteFile(path); });
}

std::string HexText(std::span<const uint8_t> bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 3);
  for (uint8_t b : bytes) {
    // High nibble first, so 0x7E becomes "7e "; each byte takes three characters, as reserved
    // above.
    s.push_back(kDigits[b >> 4]);
    s.push_back(kDigits[b & 15]);
    s.push_back(' ');
  }
  return s;
}

bool AppendTraceText(const std::string& text, const std::string& fileName) { return Append(fileName, text); }

std::string SendErrorLine(int code) {
  char line[48];
  std::snprintf(line, sizeof line, "comsend_errorid:%d", code);
  return line;
}

bool AppendSerialLog(const std::string& text, const std::string& fileName, int direction) {
  return Append(fileName, LineStart(direction) + text);
}

bool AppendSerialLogByte(uint8_t byte, const std::string& fileName, bool newLine, int direction) {
  std::string text = newLine ? LineStart(direction) : std::string();
  return Append(fileName, text + HexText({&byte, 1}));
}

bool AppendReceivedBytes(std::span<const uint8_t> bytes, const std::string& fileName) {
  // An empty read appends nothing and counts as success.
  if (bytes.empty()) return true;
  std::string text;
  for (uint8_t b : bytes) {
    // A 0x7E starts a new "R " line before itself, so the bytes 01 7E 02 trace as "01 ", then a
    // line break and the time, then "7e 02 ".
    if (b == 0x7E) text += LineStart(1);
    text += HexText({&b, 1});
  }
  return Append(fileName, text);
}

}  // namespace analyzer
