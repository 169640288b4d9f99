/*
 * Collects bytes arriving on a pseudo-terminal's master side in a background thread and cuts them
 * into text records on request. The thread appends each read to bytes_ under mutex_. Records and
 * WaitForRecords re-split the whole buffer on every call, so a record shows up only once all its
 * fields have arrived. Stop sets the flag, joins the thread and closes the pair, and the
 * destructor calls it.
 */
#include "tools/lissim/serial_reader.h"

#include <chrono>

namespace lissim {
namespace {

// Takes `count` comma-ended fields from pos; false when the stream ends first.
bool TakeFields(const std::string& s, size_t& pos, size_t count, std::vector<std::string>& out) {
  for (size_t i = 0; i < count; ++i) {
    size_t c = s.find(',', pos);
    // A field without its closing comma is still in flight, so the caller leaves the record for a
    // later call.
    if (c == std::string::npos) return false;
    out.push_back(s.substr(pos, c - pos));
    pos = c + 1;
  }
  return true;
}

}  // namespace

std::vector<TextRecord> SplitRecords(const std::string& s) {
  std::vector<TextRecord> out;
  size_t pos = 0;
  static const std::string kFinish = "TRANSFER FINISH";
  while (pos < s.size()) {
    TextRecord r;
    const size_t start = pos;
    // TRANSFER FINISH has no comma-ended fields, so it is matched by its text alone.
    if (s.compare(pos, kFinish.size(), kFinish) == 0) {
      r.prefix = kFinish;
      pos += kFinish.size();
    } else {
      size_t c = s.find(',', pos);
      // A prefix not yet ended by a comma stops the split and leaves the tail for later.
      if (c == std::string::npos) break;
      r.prefix = s.substr(pos, c - pos);
      pos = c + 1;
      bool ok = true;
      if (r.prefix == "R") ok = TakeFields(s, pos, 76, r.fields);
      else if (r.prefix == "M") ok = TakeFields(s, pos, 1, r.fields);
      else if (r.prefix == "LJR" || r.prefix == "XRR") ok = TakeFields(s, pos, 44, r.fields);
      else if (r.prefix == "XBR") ok = TakeFields(s, pos, 43, r.fields);
      else if (r.prefix == "W") {
        ok = TakeFields(s, pos, 3, r.fields);
        // The third field (fields[2]) picks the line count: "1" gives 4 + 256 + 1 = 261 more
        // fields, anything else gives 2 + 256 + 1 = 259.
        if (ok) ok = TakeFields(s, pos, (r.fields[2] == "1" ? 4 : 2) + 256 + 1, r.fields);
      } else {
        // An unknown kind takes every comma-ended field left. TakeFields fails on the unended
        // tail, but the result is forced true and pos jumps to the end, so bytes after the last
        // comma go into bytes but not into fields.
        ok = TakeFields(s, pos, static_cast<size_t>(-1) >> 1, r.fields) || true;
        pos = s.size();
      }
      // An incomplete known record is dropped together with everything after it, so only whole
      // records are returned.
      if (!ok) break;
    }
    r.bytes = s.substr(start, pos - start);
    out.push_back(r);
  }
  return out;
}

unsigned SumBeforeChecksum(const TextRecord& r) {
  if (r.fields.empty()) return 0;
  // Leaves out the last field and its trailing comma: for "M,5," the length is 4 − 1 − 1 = 2, so
  // only "M," is summed. The sum is kept to 16 bits.
  const size_t len = r.bytes.size() - r.fields.back().size() - 1;
  unsigned sum = 0;
  for (size_t i = 0; i < len; ++i) sum = (sum + static_cast<unsigned char>(r.bytes[i])) & 0xFFFF;
  return sum;
}

SerialReader::~SerialReader() { Stop(); }

bool SerialReader::Start(const std::string& linkPath) {
  // When the pair cannot be made, no thread is started.
  if (!pty_.Create().ok()) return false;
  if (!linkPath.empty()) pty_.LinkSlave(linkPath);
  stop_ = false;
  thread_ = std::thread([this] {
    char buf[4096];
    while (!stop_) {
      // While paused the thread only sleeps, so bytes stay unread in the line.
      if (paused_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      serial::IoResult r = pty_.Master().Read(buf, sizeof buf, 100);
      if (r.count > 0) {
        std::lock_guard<std::mutex> g(mutex_);
        bytes_.append(buf, r.count);
      }
      const size_t hangUp = hangUpAfter_;
      // The check parses the whole buffer after every read. Breaking ends the thread with the
      // master closed, so the sender's later writes fail.
      if (hangUp != 0 && Records().size() >= hangUp) {
        pty_.Master().Close();
        break;
      }
    }
  });
  return true;
}

void SerialReader::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  pty_.Close();
}

std::string SerialReader::Bytes() const {
  std::lock_guard<std::mutex> g(mutex_);
  return bytes_;
}

bool SerialReader::WaitForRecords(size_t n, int timeoutMs) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Polls every 10 ms. The last check after the deadline catches records that arrived during the
  // final sleep.
  while (std::chrono::steady_clock::now() < end) {
    if (Records().size() >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Records().size() >= n;
}

}  // namespace lissim
