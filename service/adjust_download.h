#pragma once
// The download of the engineering adjustment to the front-end board: AA 80 to AA 87 (the
// potentiometers), AA 88 and AA 89 (the two pressures, high byte then low byte), AA B0 to
// AA B3 (the pulse widths), each sent after the board has acknowledged the one before. Only
// the acknowledgement of the command just sent advances the chain. A chain that gets no
// acknowledgement in kAckTimeoutMs is given up: the board may still be at work on the command, so
// it is reset before anything else, and the operator is told that "Update" went unanswered; the
// screen can download again at the reset's answer, or at its give-up, which it says.
#include <cstdint>
#include <string>

#include "service/adjust_values.h"
#include "service/service_link.h"

class CADOConn;

namespace service {

class AdjustDownload : public ServiceSequence {
 public:
  static constexpr int64_t kAckTimeoutMs = 10000;
  static constexpr int kSteps = 14;

  AdjustDownload(analyzer::BoardHost& host, CADOConn* conn) : ServiceSequence(host), conn_(conn) {}

  // Starts from AA 80; refused with "Operation not finished!" while a chain or the reset after a
  // give-up is out (the command awaited is never sent twice).
  void Start(const AdjustValues& v);
  bool running() const { return waiting(); }
  // The screen's Update button, which starts the download.
  static std::string UpdateText(int language);
  int step() const { return step_; }

 private:
  void SendStep();
  void OnFrame(const analyzer::BoardReply& reply) override;
  void OnTimeout() override;

  CADOConn* conn_;
  AdjustValues v_;
  int step_ = 0;
};

}  // namespace service
