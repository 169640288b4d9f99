/*
 * Builds the LIS messages for control settings and sends them. The L-J, X-B and X-R settings are
 * each turned into a QcMessageRecord. The message is sent over the LIS link, and every outcome is
 * reported to the operator in a box. For the text serial path, a port is opened on demand and
 * records are queued on it. The caller learns the outcome as a SettingsSendResult, or as a bool
 * for the port.
 */
#include "qc/qc_settings_lis.h"

#include "core/app_settings.h"
#include "core/look.h"
#include "core/lis_link_state.h"
#include "core/value_format.h"
#include "lis/stored_send.h"
#include "platform/ui/message_box.h"
#include "qc/lj_settings_input.h"
#include "qc/qc_common.h"

namespace qc {
namespace {

// The LIS reads "^" as a component separator: units go out with "x" in its place (10x9/L).
std::string UnitForMessage(std::string u) {
  for (char& c : u)
    if (c == '^') c = 'x';
  return u;
}

}  // namespace

// Targets and limits are interleaved in `limits`: parameter p takes slots 2p and 2p+1, so
// parameter 3 fills slots 6 and 7.
lis::QcMessageRecord LjSettingsLisRecord(const LjFileSettings& s, const std::array<std::string, 20>& units) {
  lis::QcMessageRecord r;
  r.identity1 = StrPrintf("%d", s.fileNo);
  r.identity2 = s.batchNo;
  r.identity3 = s.expDate;
  for (int p = 0; p < 20; ++p) {
    r.units[p] = UnitForMessage(units[p]);
    r.limits[2 * p] = SettingValueText(s.targets[p]);
    r.limits[2 * p + 1] = SettingValueText(s.limits[p]);
  }
  return r;
}

// Carries no identity fields; all 40 values go out with two decimals, so 1.005f is printed as near
// "1.00" or "1.01" as its float value gives.
lis::QcMessageRecord XbSettingsLisRecord(const std::array<float, 40>& values, const std::array<std::string, 20>& units) {
  lis::QcMessageRecord r;
  for (int p = 0; p < 20; ++p) r.units[p] = UnitForMessage(units[p]);
  for (int i = 0; i < 40; ++i) r.limits[i] = StrPrintf("%.2f", static_cast<double>(values[i]));
  return r;
}

// Only identities and units are filled; the units are copied unchanged and the limit fields keep
// their defaults.
lis::QcMessageRecord XrSettingsLisRecord(int fileNo, const std::string& batch, const std::string& expDate,
                                         const std::array<std::string, 20>& units) {
  lis::QcMessageRecord r;
  r.identity1 = StrPrintf("%d", fileNo);
  r.identity2 = batch;
  r.identity3 = expDate;
  for (int p = 0; p < 20; ++p) r.units[p] = units[p];
  return r;
}

std::string TransferFinishedText(int l) {
  return PickText(l, "数据传输完成!", "Data transfer finished!", "¡Transferencia de datos terminada!", "Transfert des données terminé!",
                  "Передачу даних завершено!");
}

std::string TransferFailedText(int l) {
  return PickText(l, "数据发送失败!", "Data transfer failed!", "¡Fallo en la transferencia de datos!", "Échec du transfert des données!",
                  "Помилка передачі даних!");
}

std::string NoDataInFileText(int l) {
  return PickText(l, "当前质控文件无数据!", "No data in current QC file!", "¡No hay datos en el archivo de QC actual!",
                  "Pas de données dans le fichier CQ actuel!", "Немає даних у поточному файлі КЯ!");
}

SettingsSendResult SendSettingsToLis(ui::Window* owner, const lis::LisMessage& message, int language) {
  // The connection flag is checked first, so nothing is sent while the LIS is known to be down.
  if (!LisLinkState.LisConnected.load()) {
    QcMessage(owner, "Fail to connect LIS", ui::MB_OK);
    return SettingsSendResult::NotConnected;
  }
  const lis::SendResult r = lis::SendLisMessage(message, lis::ReplyWaitMs());
  if (r.delivered()) {
    QcMessage(owner, TransferFinishedText(language), ui::MB_ICONINFORMATION);
    return SettingsSendResult::Finished;
  }
  // A send that finds the link gone is reported the same way as the flag check, with the same
  // result.
  if (r.outcome == lis::SendOutcome::NotConnected) {
    QcMessage(owner, "Fail to connect LIS", ui::MB_OK);
    return SettingsSendResult::NotConnected;
  }
  // Any other failure shows the general failure text followed by the outcome's own text.
  QcMessage(owner, TransferFailedText(language) + "\n" + lis::SendOutcomeText(r, language), ui::MB_ICONWARNING);
  return SettingsSendResult::Failed;
}

bool OpenSettingsLisPort(ui::Window* owner, CADOConn& conn, std::unique_ptr<analyzer::CSerialPort>& port,
                         ui::Window& sendButton, int lang) {
  // A port that is already open is kept, so repeated sends reuse it.
  if (port) return true;
  port = OpenLisTextPort(conn, owner);
  if (port) return true;
  // When the port cannot be opened, the send button is disabled so the operator cannot keep
  // retrying from this dialog.
  sendButton.EnableWindow(false);
  QcMessage(owner, PickText(lang, "初始化通讯串口失败!", "Failed to initialize communications COM port!",
                            "¡Error al inicializar el puerto COM!", "Échec de l'initialisation du port COM!",
                            "Не вдалося ініціалізувати COM-порт!"),
            ui::MB_OK);
  return false;
}

void QueueSettingsRecord(ui::Window* owner, analyzer::CSerialPort& port, const std::string& record, int lang) {
  // "Finished" here means the record was queued on the port, not that the receiver acknowledged
  // it.
  if (!port.QueueWriteString(record, lang)) {
    QcMessage(owner, TransferFailedText(lang), ui::MB_ICONWARNING);
    return;
  }
  QcMessage(owner, TransferFinishedText(lang), ui::MB_ICONINFORMATION);
}

}  // namespace qc
