/*
 * A modal screen for the serial link's settings. It loads the stored indices of baud rate, data
 * bits, parity and stop bits, and shows each one as the selected entry of a drop-down list. On OK
 * it writes the four selections back as indices and closes. The dialog template is registered the
 * first time an instance is built. conn_ is used for both loading and saving, and it is
 * disconnected on OK and again when the window is destroyed.
 */
#include "lis/screens/comm_set.h"

#include "controls/screen_common.h"
#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "core/layout.h"
#include "lis/link_settings.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/keys.h"
#include "platform/ui/resources.h"

namespace {
// The two arrays share one index: 0 baud, 1 data bits, 2 parity, 3 stop bits. OnInitDialog's lists
// and the combos_ read in OnOK follow the same order.
const int kCombos[4] = {IDC_COMMSET_BAUD, IDC_COMMSET_DATABITS, IDC_COMMSET_PARITY, IDC_COMMSET_STOPBITS};
const int kLabels[4] = {IDC_COMMSET_BAUD_LABEL, IDC_COMMSET_DATABITS_LABEL, IDC_COMMSET_PARITY_LABEL,
                        IDC_COMMSET_STOPBITS_LABEL};

// Each setting row is a label and a drop-down, placed 36 units below the row before it. The fourth
// row (i = 3) therefore has its label at y 24 + 108 = 132.
ui::DialogTemplate CommSetTemplate() {
  const uint32_t V = ui::WS_VISIBLE, TS = ui::WS_TABSTOP;
  ui::DialogTemplate t = ScreenTemplate(207, 236);
  t.Add("Button", 1962, "", 8, 6, 191, 170, V | ui::BS_GROUPBOX);
  t.Add("Button", 1961, "", 8, 180, 191, 48, V | ui::BS_GROUPBOX);
  for (int i = 0; i < 4; ++i) {
    t.Add("Static", kLabels[i], "", 20, 24 + 36 * i, 70, 20, V | ui::SS_LEFT);
    t.Add("ComboBox", kCombos[i], "", 100, 22 + 36 * i, 84, 80, V | TS | ui::CBS_DROPDOWNLIST);
  }
  t.Add("Button", ui::IDOK, "OK", 30, 196, 60, 22, V | TS);
  t.Add("Button", ui::IDCANCEL, "Cancel", 118, 196, 60, 22, V | TS);
  return t;
}
}  // namespace

// Only the first construction adds the template; later ones find it already registered.
CCommSet::CCommSet(ui::Window* parent) : ui::Dialog(IDD_COMM_SET, parent) {
  if (!ui::Resources::FindDialog(IDD_COMM_SET)) ui::Resources::AddDialog(IDD_COMM_SET, CommSetTemplate());
}

void CCommSet::DoDataExchange(ui::DataExchange& dx) {
  ui::ExchangeControl(dx, ui::IDOK, ok_);
  ui::ExchangeControl(dx, ui::IDCANCEL, cancel_);
  for (int i = 0; i < 4; ++i) ui::ExchangeControl(dx, kCombos[i], combos_[i]);
}

bool CCommSet::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ui::ActOncePerDoubleTap(*this, {ui::IDOK});
  ScaleDialogLayout(this);
  // The stored values are list positions, not rates: baud index 0 shows "9600" and index 4 shows
  // "115200".
  const lis::SerialIndices s = lis::LoadSerialIndices(conn_);
  baud = s.baud;
  dataBits = s.dataBits;
  parity = s.parity;
  stopBits = s.stopBits;
  // Each row has five slots. nullptr pads the shorter rows and is skipped when filling, so data
  // bits gets four entries and stop bits gets two.
  const char* lists[4][5] = {{"9600", "19200", "38400", "57600", "115200"},
                             {"5", "6", "7", "8", nullptr},
                             {"None", "Even", "Odd", "Mark", "Space"},
                             {"1", "2", nullptr, nullptr, nullptr}};
  const int values[4] = {baud, dataBits, parity, stopBits};
  for (int i = 0; i < 4; ++i) {
    combos_[i].ResetContent();
    for (const char* item : lists[i])
      if (item) combos_[i].AddString(item);
    // Selecting by stored index works only while these lists keep the order the indices were saved
    // in.
    combos_[i].SetCurSel(values[i]);
    combos_[i].SetBitmaps(393, 394, 396);
  }
  const int l = AppSettings.LanguageIndex;
  SetWindowText(PickText(l, "通信设置", "Communication Setting", "Escenario del comunicacion",
                         "Configuration communication", "Зв'язок"));
  SetDlgItemText(IDC_COMMSET_BAUD_LABEL,
                 PickText(l, "波特率", "Baud rate", "Gama de Baudios", "Vitesse en baud", "Швидкість\nпередачі даних"));
  SetDlgItemText(IDC_COMMSET_DATABITS_LABEL, PickText(l, "数据位", "Bit", "Bits de datos", "Bit donnees", "Біти"));
  SetDlgItemText(IDC_COMMSET_PARITY_LABEL, PickText(l, "检验位", "Parity", "Paridad", "Verification", "Парність"));
  SetDlgItemText(IDC_COMMSET_STOPBITS_LABEL, PickText(l, "停止位", "Stop bit", "Bit de parada", "Bit Stop", "Стоп біт"));
  ok_.SetWindowText(PickText(l, "确定", "OK", "Aceptar", "OK", "OK"));
  cancel_.SetWindowText(PickText(l, "取消", "Cancel", "Cancelar", "Annuler", "Відміна"));
  if (AppSettings.PlatformFlag) ApplyDialogFontToChildren(this, &SharedDialogFont());
  ok_.SetBitmaps(399, 400, 487);
  cancel_.SetBitmaps(403, 404, 486);
  return true;
}

void CCommSet::OnOK() {
  // The four positions are saved in one call, in the order they were loaded. The connection is
  // then dropped before the screen closes.
  baud = combos_[0].GetCurSel();
  dataBits = combos_[1].GetCurSel();
  parity = combos_[2].GetCurSel();
  stopBits = combos_[3].GetCurSel();
  lis::SaveSerialIndices(conn_, {baud, dataBits, parity, stopBits});
  conn_.Disconnect();
  EndDialog(ui::IDOK);
}

bool CCommSet::PreTranslateMessage(ui::Message& msg) {
  // Enter and Escape are swallowed, so the screen closes only through its buttons.
  if (IsEnterOrEscapeKey(msg)) return true;
  return ui::Dialog::PreTranslateMessage(msg);
}

bool CCommSet::OnEraseBkgnd(draw::DC& dc) {
  ui::Dialog::OnEraseBkgnd(dc);
  DrawDialogFrame(dc, this, 7);
  return true;
}

const draw::Brush* CCommSet::OnCtlColor(draw::DC& dc, ui::Window* control, int ctlType) {
  // Static labels are drawn transparent in this colour, over the frame OnEraseBkgnd draws.
  if (ctlType == ui::CTLCOLOR_STATIC) return TransparentLabel(dc, draw::RGB(66, 85, 92));
  return ui::Dialog::OnCtlColor(dc, control, ctlType);
}

void CCommSet::OnDestroy() {
  // Disconnecting here also covers Cancel, which does not pass through OnOK.
  conn_.Disconnect();
  ui::Dialog::OnDestroy();
}
