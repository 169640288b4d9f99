/*
 * Appends a line of port traffic to a named trace file: text as given or bytes as hex, each headed
 * on a new line by S or R and the local time, and written through the analyzer's trace writer.
 */
#include "measurement/trace_records.h"

#include <cstdio>

#include "analyzer/serial_trace.h"
#include "platform/sys/clock.h"
#include "platform/sys/file_io.h"
#include "platform/sys/program_dir.h"

namespace measurement {
namespace {

// A nonzero `received` heads the record "R ", zero heads it "S "; %.2d pads a month of 3 to "03".
bool AppendRecord(const std::string& body, const std::string& fileName, int received) {
  const sys::LocalTime t = sys::Clock::Now();
  char head[64];
  std::snprintf(head, sizeof head, "\r\n%s%d-%.2d-%.2d %.2d:%.2d:%.2d ", received ? "R " : "S ", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  // Through the port's trace: one writer for checksum.txt, which never waits on the disk here.
  return analyzer::AppendTraceText(head + body, fileName);
}

}  // namespace

bool TraceText(const std::string& text, const std::string& fileName, int received) {
  return AppendRecord(text, fileName, received);
}

bool TraceBytes(const uint8_t* bytes, size_t count, const std::string& fileName, int received) {
  // The bytes become text through HexText, then take the same head as a text record.
  return AppendRecord(analyzer::HexText({bytes, count}), fileName, received);
}

}  // namespace measurement
