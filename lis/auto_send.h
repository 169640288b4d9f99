#pragma once
// Automatic sending after a count: each stored result goes to the LIS on a short thread of its
// own, as an HL7 result message (link kind 1) or as serial text records (link kind 0), from a
// snapshot taken when the result was shown on the test screen, before its save.
#include "analyzer/serial_port.h"
#include "lis/hl7_messages.h"
#include "measurement/result_save.h"

namespace lis {

// The message inputs of a snapshot: the profile (age text split at its first blank, the unit
// word as its unit code) and the
// result texts (marker characters dropped from values, "^" in units as "x", 15 characters).
void SnapshotToMessage(const measurement::HandOffSnapshot& s, SampleProfileRecord* profile, SampleResultTexts* texts);
// Both senders take the age from the sample's stored row (the snapshot's text only when the row
// is gone).
// Sends the snapshot as one HL7 result message when the link is connected, waiting (on the
// calling thread) for its acknowledgement; the outcome is kept (LastAutomaticSend).
SendResult SendResultNetwork(const measurement::HandOffSnapshot& s);
// Writes the sample's records on the port: "R,", TRANSFER FINISH, the three "W,", "M,",
// TRANSFER FINISH, with the pauses between them. False when a record could not be queued or the
// line did not pass them on in time; *someWent then says whether a record was queued before (the
// LIS may hold the result's values without the rest).
bool SendResultSerial(const measurement::HandOffSnapshot& s, analyzer::CSerialPort& port, int language,
                      bool* someWent = nullptr);

// How much of a result a failed send may have left at the LIS. Refused: the whole message reached
// the LIS, which answered that it does not take it (AE, AR).
enum class LeftAtLis { Nothing, Part, Whole, Refused };
// A sample the automatic sending could not send goes into the system log (event "LIS sending",
// the sample number, its date and the reason), so that the operator can send it again. One whose
// message went out whole and was not acknowledged is told as sent and not acknowledged, one of
// whose records some went as sent in part, each with the advice to look at the LIS before sending
// it again: it may be there. One the LIS refused is told as refused by the LIS, `reason` then being
// the LIS's own answer (its code and condition, "" when it gave neither).
void LogUnsentSample(const measurement::HandOffSnapshot& s, const std::string& reason, int language,
                     LeftAtLis left = LeftAtLis::Nothing);
// The automatic send on the serial line: the records on `port` (null or closed: not sent), a
// failure told in the system log with how much of the result may be at the LIS. True when the
// line passed every record on.
bool SendResultSerialTold(const measurement::HandOffSnapshot& s, analyzer::CSerialPort* port, int language);
// Starts the sending thread for a snapshot by the link kind; false for another link kind.
bool StartAutomaticSend(const measurement::HandOffSnapshot& s);
// Waits until no automatic sending thread runs.
void WaitAutomaticSends();

}  // namespace lis
