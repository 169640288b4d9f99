/*
 * Sends one patient group's reference limits to the LIS over one of two links. With linkKind 0 a
 * text record is queued on a serial port that LimitsLisPort opens on first use and keeps until it
 * is destroyed; with linkKind 1 a normal or pathology limits message is built and the LIS's reply
 * is awaited. SendLimitsToLis checks the link first and the typed entries next, and only then
 * copies the checked values into the caller's pairs and sends. Every ending comes back as a
 * LimitsSendReport holding an outcome, a message in the operator's language and a message box icon
 * for the screen to show.
 */
#include "settings/limits_send.h"

#include "analyzer/serial_port.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/lis_link_state.h"
#include "core/param_order.h"
#include "core/value_format.h"
#include "lis/lis_send.h"
#include "lis/link_settings.h"
#include "lis/send_texts.h"
#include "lis/stored_send.h"
#include "lis/text_records.h"
#include "measurement/flagging.h"
#include "measurement/screen/sample_globals.h"
#include "platform/ui/message_box.h"

namespace settings {
namespace {

std::string TransferFinishedText(int l) {
  return PickText(l, "数据传输完成!", "Data transfer finished!", "¡Transferencia de datos terminada!",
                  "Transfert des données terminé!", "Передачу даних завершено!");
}

std::string NoLisConnectionText(int l) {
  return PickText(l, "连接LIS失败", "Fail to connect LIS", "Error al conectar con el LIS", "Échec de connexion au LIS",
                  "Помилка з’єднання з LIS");
}

std::string NoAcknowledgementText(int l) {
  return PickText(l, "LIS没有应答，数据未发送！", "The LIS did not acknowledge the data: it was not sent!",
                  "¡El LIS no confirmó los datos: no se enviaron!", "Le LIS n'a pas confirmé les données\u00A0: non envoyées\u00A0!",
                  "LIS не підтвердила дані: їх не надіслано!");
}

LimitsSendReport Report(LimitsSendOutcome outcome, std::string message, unsigned icon) {
  LimitsSendReport r;
  r.outcome = outcome;
  r.message = std::move(message);
  r.icon = icon;
  return r;
}

// Why a message did not reach the LIS, in the operator's words.
std::string NotDeliveredText(const lis::SendResult& r, int l) {
  // Only two outcomes get wording specific to this screen; every other outcome takes the LIS
  // module's general text for it.
  switch (r.outcome) {
    case lis::SendOutcome::NotConnected: return NoLisConnectionText(l);
    case lis::SendOutcome::NoReply: return NoAcknowledgementText(l);
    default: return lis::SendOutcomeText(r, l);
  }
}

}  // namespace

LimitsLisPort::LimitsLisPort() = default;

LimitsLisPort::~LimitsLisPort() {
  if (port_) port_->Close();
}

bool LimitsLisPort::Open(CADOConn& conn) {
  // Once a call has opened the port, later calls return at once, so the serial settings are read
  // from conn only until the first successful open.
  if (open_) return true;
  const lis::SerialIndices s = lis::LoadSerialIndices(conn);
  if (!port_) port_ = std::make_unique<analyzer::CSerialPort>();
  // The port counts as open only when both the open and the reader start return 1.
  open_ = port_->Open(analyzer::ByteSink(), 1, lis::BaudOf(s.baud), lis::ParityOf(s.parity), lis::DataBitsOf(s.dataBits),
                      lis::StopBitsOf(s.stopBits), analyzer::kEvRxChar | analyzer::kEvCts, 512) == 1 &&
          port_->StartReader() == 1;
  // A failed open closes the port and leaves open_ false, so the next send tries again with the
  // settings stored at that time.
  if (!open_) port_->Close();
  return open_;
}

// Any language other than 0 asks for the group name in language 1, so the LIS sees the name in at
// most two forms.
std::string LimitsGroupNameForLis(int kind, int language) { return measurement::GroupName(kind, language == 0 ? 0 : 1); }

lis::QcMessageRecord LimitsMessageRecord(const std::string& groupName, const std::string units[20],
                                         const float pairs[40]) {
  lis::QcMessageRecord r;
  r.identity1 = groupName;
  std::string u[20];
  // The units and limits are copied before they are reordered, so the caller's arrays stay in
  // screen order.
  for (int i = 0; i < 20; ++i) u[i] = units[i];
  ReorderParamTextsForStore(u);
  for (int i = 0; i < 20; ++i) {
    // Each '^' in a unit becomes 'x', e.g. "10^9/L" is sent as "10x9/L".
    for (char& c : u[i])
      if (c == '^') c = 'x';
    r.units[i] = u[i];
  }
  float t[40];
  for (int i = 0; i < 40; ++i) t[i] = pairs[i];
  ReorderLimitPairsForStore(t);
  // Each limit is sent with two decimals, e.g. 3.5 becomes "3.50".
  for (int i = 0; i < 40; ++i) r.limits[i] = StrPrintf("%.2f", t[i]);
  return r;
}

LimitsSendReport SendLimitsToLis(CADOConn& conn, LimitsLisPort& port, LimitTable table, int kind, int linkKind,
                                 const std::string units[20], const std::string texts[40], int l, float pairs[40]) {
  // The link first: a port that does not open or a link that is down ends the send before the
  // entries are looked at.
  if (linkKind == 0 && !port.Open(conn))
    return Report(LimitsSendOutcome::PortFailed,
                  lis::LisText(measurement::LisSerialPortLetGoOpen() ? lis::SendText::PortStillSending
                                                                      : lis::SendText::PortNotOpen,
                               l),
                  l == 0 ? ui::MB_ICONWARNING : ui::MB_OK);
  // The network link must report exactly 1 in the shared connection state; any other value refuses
  // the send before the entries are checked.
  if (linkKind == 1 && LisLinkState.LisConnected.load() != 1)
    return Report(LimitsSendOutcome::NotConnected, NoLisConnectionText(l), ui::MB_OK);
  float checked[40];
  const std::string refused = CheckLimitEntries(texts, l, checked);
  if (!refused.empty()) return Report(LimitsSendOutcome::Refused, refused, ui::MB_ICONWARNING);
  // The caller's pairs are overwritten only after every entry has passed, so a refused send leaves
  // them as they were.
  for (int i = 0; i < 40; ++i) pairs[i] = checked[i];
  const std::string group = LimitsGroupNameForLis(kind, l);
  if (linkKind == 0) {
    // On the serial link a true return from QueueRecord is reported as Sent; no reply is awaited
    // on this path.
    if (!lis::QueueRecord(*port.Port(), LimitsTextRecord(table, group, units, pairs, l)))
      return Report(LimitsSendOutcome::NotSent, lis::LisText(lis::SendText::SendFailed, l), ui::MB_ICONERROR);
    return Report(LimitsSendOutcome::Sent, TransferFinishedText(l), ui::MB_ICONINFORMATION);
  }
  if (linkKind == 1) {
    const lis::QcMessageRecord record = LimitsMessageRecord(group, units, pairs);
    const lis::LisMessage m =
        table == LimitTable::kNormal ? lis::BuildNormalLimitsMessage(record) : lis::BuildPathologyLimitsMessage(record);
    // Waits up to ReplyWaitMs for the LIS's reply before the result is judged.
    const lis::SendResult r = lis::SendLisMessage(m, lis::ReplyWaitMs());
    if (!r.delivered()) return Report(LimitsSendOutcome::NotSent, NotDeliveredText(r, l), ui::MB_ICONERROR);
    return Report(LimitsSendOutcome::Sent, TransferFinishedText(l), ui::MB_ICONINFORMATION);
  }
  // A linkKind other than 0 or 1 ends here as NotSent, after the entries have already been checked
  // and copied into pairs.
  return Report(LimitsSendOutcome::NotSent, lis::LisText(lis::SendText::SendFailed, l), ui::MB_ICONERROR);
}

}  // namespace settings
