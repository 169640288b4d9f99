/*
 * Helpers shared by the QC screens. They provide a message box that also logs in language 0, and
 * localized button and prompt texts through PickText. They turn board fault replies into text plus
 * an error flag, and open the LIS serial port from the CommSet row. They also hand the picked run
 * columns of a grid to the LIS send screen.
 */
#include "qc/qc_common.h"

#include "analyzer/serial_window_sink.h"
#include "controls/grid/grid_ctrl.h"
#include "core/app_settings.h"
#include "core/field_read.h"
#include "core/screen_registry.h"
#include "core/write_log.h"
#include "platform/ui/message_box.h"

namespace qc {

int QcMessage(ui::Window* owner, const std::string& text, unsigned type) {
  // Only language index 0 writes the text to the log before the box is shown.
  if (AppSettings.LanguageIndex == 0) WriteLog(text);
  return ui::MessageBox(owner, text, AppSettings.ProductName, type);
}

std::string HelpButtonText(int l) { return PickText(l, "帮助(&H)", "Help(&H)", "Ayuda(&H)", "Aide(&H)", "Допомога(&H)"); }
std::string DeleteButtonText(int l) {
  return PickText(l, "删除(&D)", "Delete(&D)", "Borrar(&D)", "Effacer(&D)", "Видалити(&D)");
}
std::string PrintButtonText(int l) {
  return PickText(l, "打印(&P)", "Print(&P)", "Imprimir(&P)", "Imprimer(&P)", "Друк(&P)");
}
std::string SendButtonText(int l) {
  return PickText(l, "发送(&S)", "Send(&S)", "Enviar(&S)", "Envoyer(&S)", "Надіслати(&S)");
}

std::string NoQcDataText(int l) {
  return PickText(l, "无质控数据!", "No QC data!", "¡Sin datos de QC!", "Pas de données CQ!", "Немає даних КЯ!");
}

// Order decides the result. Commands 0x90 and 0x91 give the needle text, and commands 0x01–0x03
// give empty text, both without error. Otherwise the code decides. For example, code 4 gives the
// needle text with error true in language 1 but false in language 3. Unknown codes give empty text
// and false. *error is set on every path.
std::string BoardFaultText(uint8_t command, uint8_t code, int l, bool* error) {
  const std::string needle =
      PickText(l, "进样针异常!", "Needle abnormal!", "Aguja anormal!", "Aiguille anormale!", "Несправність голки!");
  *error = false;
  if (command == 0x90 || command == 0x91) return needle;
  if (command >= 0x01 && command <= 0x03) return "";
  *error = true;
  switch (code) {
    case 2: return PickText(l, "液体注射器异常!", "Liquid syringe abnormal!", "¡Jeringa de líquido anormal!", "Seringue liquide anormale!",
                            "Несправність шприца рідини!");
    case 3: return PickText(l, "小车异常!", "Carriage abnormal!", "¡Carro anormal!", "Chariot anormal!", "Несправність каретки!");
    case 4:
      *error = l != 3 && l != 4;  // French and Ukrainian show the needle as a warning
      return needle;
    case 5: return PickText(l, "压力注射器异常!", "Pressure syringe abnormal!", "¡Jeringa de presión anormal!",
                            "Seringue de pression anormale!", "Несправність шприца тиску!");
    default: break;
  }
  *error = false;
  return "";
}

std::unique_ptr<analyzer::CSerialPort> OpenLisTextPort(CADOConn& conn, ui::Window* owner) {
  static const unsigned kBauds[6] = {9600, 19200, 38400, 57600, 115200, 230400};
  static const unsigned kBits[4] = {5, 6, 7, 8};
  static const wchar_t kParity[5] = {L'N', L'E', L'O', L'M', L'S'};
  static const unsigned kStop[2] = {1, 2};
  // Defaults are indexes into the tables above: 115200 baud, 8 data bits, parity N, 1 stop bit. A
  // field that cannot be read keeps its default.
  int32_t baud = 4, bits = 3, parity = 0, stop = 0;
  RecordsetPtr& rs = conn.OpenRecordset("Select * from CommSet");
  if (conn.RecordsetOpen() && HasRows(*rs)) {
    ReadField(*rs, "Bauds", baud);
    ReadField(*rs, "DataBits", bits);
    ReadField(*rs, "Parity", parity);
    ReadField(*rs, "StopBits", stop);
  }
  conn.CloseRecordset();
  // An index outside its table falls back to the default. For example, a stored Bauds of 7 picks
  // index 4, which is 115200.
  auto pick = [](int32_t i, int32_t n, int32_t d) { return i >= 0 && i < n ? i : d; };
  auto port = std::make_unique<analyzer::CSerialPort>();
  // A failed open returns nullptr and the unique_ptr destroys the port. The reader starts only
  // after a successful open.
  if (!port->Open(analyzer::WindowByteSink(owner), 1, kBauds[pick(baud, 6, 4)], kParity[pick(parity, 5, 0)],
                  kBits[pick(bits, 4, 3)], kStop[pick(stop, 2, 0)], 9, 512))
    return nullptr;
  port->StartReader();
  return port;
}

int SendQcRunsToLis(lis::SendDataKind kind, CGridCtrl& grid, int fileNo, int firstRun, int lastRun) {
  // Picked columns outside firstRun..lastRun are dropped from the grid itself before sending. For
  // example, picked {0, 3, 9} with the range 1..8 leaves {3}.
  std::vector<int> kept;
  for (int c : grid.GetPickedColumns())
    if (c >= firstRun && c <= lastRun) kept.push_back(c);
  grid.SetPickedColumns(std::move(kept));
  return lis::RunSendScreen(lis::SendSource{kind, &grid, fileNo});
}

std::string ResultNotSavedText(int l) {
  return PickText(l, "结果保存失败!", "The result could not be saved!", "¡No se pudo guardar el resultado!",
                  "Le résultat n'a pas pu être enregistré!", "Результат не вдалося зберегти!");
}

// True only when the user presses OK.
bool ConfirmDeleteAll(ui::Window* owner, int lang) {
  return QcMessage(owner,
                   PickText(lang, "确定删除所有质控数据?", "Are you sure to delete all the QC data?",
                            "¿Seguro que desea borrar todos los datos de QC?", "Voulez-vous vraiment effacer toutes les données CQ?",
                            "Ви впевнені, що хочете видалити всі дані КЯ?"),
                   ui::MB_OKCANCEL | ui::MB_ICONQUESTION) == ui::IDOK;
}

bool ConfirmDeleteSelected(ui::Window* owner, int lang) {
  return QcMessage(owner,
                   PickText(lang, "确定删除选中的数据?", "Are you sure to delete selected data?",
                            "¿Seguro que desea borrar los datos seleccionados?",
                            "Voulez-vous vraiment effacer les données sélectionnées?", "Ви впевнені, що хочете видалити вибрані дані?"),
                   ui::MB_OKCANCEL | ui::MB_ICONQUESTION) == ui::IDOK;
}

std::string LogicalRangeText(int lang) {
  return PickText(lang, "请选择合理的范围!", "Please select a logical range!", "¡Por favor seleccione un rango lógico!",
                  "Veuillez sélectionner une plage logique!", "Будь ласка, виберіть правильний діапазон!");
}

}  // namespace qc
