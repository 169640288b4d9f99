/*
 * Runs the maintenance menu screen: fourteen buttons in a four-column grid, a progress line, a
 * countdown and Exit. A MaintenanceMenu object does the work and is driven by the board bytes on
 * the screen's own port (Drive), while the screen turns taps into its calls and gates screen
 * changes with Allowed checks. Screens that need the port themselves run through HandOver, which
 * closes the port, runs the child modally and opens the port again. Two timers serve the menu: a
 * one-second soak tick, and a one-shot reagent query half a second after opening.
 */
#include "service/service_sel.h"

#include "analyzer/reagent.h"
#include "analyzer/screens/reagent_sel.h"
#include "analyzer/screens/screen_common.h"
#include "analyzer/screens/stop_dlg.h"
#include "controls/screen_common.h"
#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "core/layout.h"
#include "core/screen_registry.h"
#include "core/write_log.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/window_class.h"

namespace service {

// The order sets each button's grid cell in MenuTemplate and its index in buttons_; Debug and
// Adjust are indices 12 and 13, the whole fourth row, so hiding them leaves that row empty.
const int kServiceSelButtons[14] = {CServiceSel::kPrimeId,        CServiceSel::kDrainChambersId,
                                    CServiceSel::kCleanChambersId, CServiceSel::kDrainPipelineId,
                                    CServiceSel::kBackFlushId,     CServiceSel::kPulseId,
                                    CServiceSel::kRemoveBlockageId, CServiceSel::kResetId,
                                    CServiceSel::kSoakId,          CServiceSel::kReplaceId,
                                    CServiceSel::kStopUseId,       CServiceSel::kMechanicsId,
                                    CServiceSel::kDebugId,         CServiceSel::kAdjustId};

namespace {

// The whole display, as the main menu it is opened from: a smaller menu would leave slices of
// the main menu's title and status line showing round it.
ui::DialogTemplate MenuTemplate() {
  ui::DialogTemplate t = analyzer::BoardScreenTemplate(320, 240, false);
  t.Add(ui::kClassButton, CServiceSel::kOuterFrameId, "", 6, 6, 308, 228, uint32_t{ui::WS_VISIBLE} | ui::BS_GROUPBOX);
  t.Add(ui::kClassButton, CServiceSel::kInnerFrameId, "", 12, 14, 296, 162, uint32_t{ui::WS_VISIBLE} | ui::BS_GROUPBOX);
  for (int i = 0; i < 14; ++i) {
    // Each cell is placed by index, at row i / 4 and column i % 4, 72 units across and 38 down;
    // for example, i = 13 (Adjust) lands at row 3, column 1, x 92, y 138, ending at 168 inside the
    // inner frame's bottom at 176.
    const int row = i / 4, col = i % 4;
    t.Add(ui::kClassButton, kServiceSelButtons[i], "", 20 + col * 72, 24 + row * 38, 64, 30,
          uint32_t{ui::WS_VISIBLE} | ui::BS_MULTILINE);
  }
  t.Add(ui::kClassStatic, CServiceSel::kProgressId, "", 14, 182, 200, 12, ui::WS_VISIBLE);
  t.Add(ui::kClassStatic, CServiceSel::kCountdownId, "", 220, 182, 86, 12, uint32_t{ui::WS_VISIBLE} | ui::SS_CENTER);
  t.Add(ui::kClassButton, ui::IDCANCEL, "", 134, 204, 52, 22, ui::WS_VISIBLE);
  return t;
}

}  // namespace

CServiceSel::CServiceSel(ui::Window* parent) : BoardScreen(MenuTemplate(), parent) {
  swallowEnter_ = true;
}

CServiceSel::~CServiceSel() { conn_.Disconnect(); }

void CServiceSel::DoDataExchange(ui::DataExchange& dx) {
  ui::ExchangeControl(dx, kCountdownId, countdown_);
  ui::ExchangeControl(dx, kProgressId, progress_);
  for (int i = 0; i < 14; ++i) ui::ExchangeControl(dx, kServiceSelButtons[i], buttons_[i]);
  ui::ExchangeControl(dx, kOuterFrameId, outer_);
  ui::ExchangeControl(dx, kInnerFrameId, inner_);
  ui::ExchangeControl(dx, ui::IDCANCEL, exit_);
}

bool CServiceSel::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  for (int id : kServiceSelButtons) ui::ActOncePerDoubleTap(*this, {id});
  ScaleDialogLayout(this);
  // A UserLevel above 1 shows Debug and Adjust, and lower levels hide them; OnCommand still adds
  // C::Level to both buttons' checks.
  const bool engineer = AppSettings.UserLevel > 1;
  for (int id : {kDebugId, kAdjustId})
    if (Window* w = GetDlgItem(id)) w->ShowWindow(engineer ? ui::SW_SHOW : ui::SW_HIDE);
  // The port is opened before the menu object exists and is handed to it by Drive; HandOver
  // reopens it with the same options.
  OpenOwnPort({false, true, true});
  menu_ = std::make_unique<MaintenanceMenu>(*this, &conn_);
  Drive(menu_.get());
  // The query timer starts only when either the settings or the reagent volumes hold alarm type 1;
  // OnTimer kills it at its first tick, so the query goes out once, 500 ms after opening.
  if (AppSettings.ReagentAlarmType == 1 || analyzer::Reagents().volumes().ReagentAlarmType == 1)
    SetTimer(kQueryTimer, 500);
  menu_->Load();
  ApplyLanguageTexts();
  outer_.SetBands(true, 12);
  for (auto& b : buttons_) b.SetBitmaps(446, 448, 447);
  exit_.SetBitmaps(453, 452, 451);
  countdown_.SetBkColor(draw::RGB(190, 198, 201));
  progress_.SetBkColor(draw::RGB(190, 198, 201));
  ApplyDialogFontToChildren(this, &SharedDialogFont());
  return true;
}

void CServiceSel::ApplyLanguageTexts() {
  const int lang = AppSettings.LanguageIndex;
  struct Caption {
    int id;
    const char* texts[5];
  };
  static const Caption kCaptions[] = {
      {kPrimeId, {"灌注", "Prime", "Cebar", "Amorcer", "Заповнення"}},
      {kDrainChambersId, {"排空计数池", "Drain Chambers", "Vaciar cámaras", "Vider les chambres", "Спорожнити камери"}},
      {kCleanChambersId, {"清洗计数池", "Clean Chambers", "Limpiar cámaras", "Nettoyer les chambres", "Очистити камери"}},
      {kDrainPipelineId, {"排空管路", "Drain pipeline", "Vaciar circuito", "Vider le circuit", "Спорожнити магістраль"}},
      {kBackFlushId, {"反冲", "Back Flush", "Contralavado", "Rinçage inverse", "Зворотне промивання"}},
      {kPulseId, {"高压脉冲", "High voltage pulse", "Pulso de alto voltaje", "Impulsion haute tension", "Високовольтний імпульс"}},
      {kRemoveBlockageId, {"排堵", "Remove Blockage", "Eliminar obstrucción", "Déboucher", "Усунути засмічення"}},
      {kResetId, {"整机复位", "Machine Reset", "Reiniciar equipo", "Réinitialiser l'appareil", "Скидання приладу"}},
      {kSoakId, {"浓缩清洗液浸泡", "Conc. Cleanser Soaking", "Remojo con limpiador conc.", "Trempage nettoyant conc.",
                 "Замочування конц. очищувачем"}},
      {kReplaceId, {"更换试剂", "Replace Reagent", "Cambiar reactivo", "Remplacer le réactif", "Заміна реагенту"}},
      {kStopUseId, {"停止使用", "Stop Use", "Dejar de usar", "Arrêt d'utilisation", "Припинити використання"}},
      {kMechanicsId, {"机械检测", "Check Mechanics", "Comprobar mecánica", "Vérifier la mécanique", "Перевірка механіки"}},
      {kDebugId, {"调试", "Debug", "Depurar", "Débogage", "Налагодження"}},
      {kAdjustId, {"工程调整", "Engineering adjust", "Ajuste de ingeniería", "Réglage technique", "Інженерне налаштування"}},
  };
  // Each caption is chosen from its five wordings by the language index; Exit takes the shared
  // ExitText.
  for (const Caption& c : kCaptions)
    SetDlgItemText(c.id, PickText(lang, c.texts[0], c.texts[1], c.texts[2], c.texts[3], c.texts[4]));
  SetDlgItemText(ui::IDCANCEL, ExitText(lang));
}

void CServiceSel::SetProgress(const std::string& text) {
  SetDlgItemText(kProgressId, text);
  progress_.RedrawBackground();
}

void CServiceSel::SetCountdown(const std::string& text) {
  SetDlgItemText(kCountdownId, text);
  countdown_.RedrawBackground();
}

// Returns true only for OK; any other way of closing the box counts as Cancel.
bool CServiceSel::AskOkCancel(const std::string& text) {
  return Box(text, analyzer::BoxIcon::Question, ui::MB_OKCANCEL) == ui::IDOK;
}

void CServiceSel::StartSoakTimer() { SetTimer(kSoakTimer, 1000); }
void CServiceSel::StopSoakTimer() { KillTimer(kSoakTimer); }

// Stops both timers, whichever of them is still running; the query timer may already have been
// killed at its single tick.
void CServiceSel::KillScreenTimers() {
  KillTimer(kSoakTimer);
  KillTimer(kQueryTimer);
}

void CServiceSel::OnTimer(uintptr_t id) {
  if (id == kSoakTimer) {
    // Ticks that arrive before menu_ exists are ignored.
    if (menu_) menu_->OnSoakTick();
    return;
  }
  if (id == kQueryTimer) {
    // The timer is killed at once, so the reagent query is sent once per opening.
    KillTimer(kQueryTimer);
    if (menu_) menu_->SendReagentQuery();
    return;
  }
  // Timer ids other than the soak and query timers are passed to BoardScreen.
  BoardScreen::OnTimer(id);
}

int CServiceSel::RunChild(const std::string& screen) {
  // When runChild_ is set, it replaces every choice below.
  if (runChild_) return runChild_(screen);
  if (screen == "CReagentSel:1") {
    // "CReagentSel:1" opens reagent selection in mode 1 for Prime; "CReagentSel:2" opens mode 2
    // for Replace Reagent.
    analyzer::CReagentSel s(this, 1);
    return s.DoModal();
  }
  if (screen == "CReagentSel:2") {
    analyzer::CReagentSel s(this, 2);
    return s.DoModal();
  }
  if (screen == "CStop") {
    // The stop screen is created with no parent, unlike the reagent screens, which take this
    // screen.
    analyzer::CStop s(nullptr);
    return s.DoModal();
  }
  // Any other name goes to RunScreen, such as "CMechCheckDlg", "CEngineeringAdjust" and
  // "CDebugSel" from OnCommand.
  return RunScreen(screen);
}

void CServiceSel::HandOver(const std::string& screen) {
  // The port is closed while the child runs and reopened with the same options afterwards,
  // whatever the child returns; its result is not used.
  ClosePort();
  RunChild(screen);
  OpenOwnPort({false, true, true});
}

bool CServiceSel::OnCommand(int id, int code, ui::Window* control) {
  // A button acts on its click alone; any other notification is not a tap.
  if (!menu_ || code != ui::BN_CLICKED) return BoardScreen::OnCommand(id, code, control);
  MaintenanceMenu& m = *menu_;
  using C = MenuCheck;
  switch (id) {
    case kPrimeId:
      if (m.Allowed({C::Busy, C::Soaking})) HandOver("CReagentSel:1");
      return true;
    case kDrainChambersId: m.OnDrainChambers(); return true;
    case kCleanChambersId: m.OnCleanChambers(); return true;
    case kDrainPipelineId: m.OnDrainPipeline(); return true;
    case kBackFlushId: m.OnBackFlush(); return true;
    case kPulseId: m.OnHighVoltagePulse(); return true;
    case kRemoveBlockageId: m.OnRemoveBlockage(); return true;
    case kResetId: m.OnMachineReset(); return true;
    case kSoakId: m.OnSoak(); return true;
    case kReplaceId:
      // Replace Reagent runs its child through RunChild directly, so this screen's port stays open
      // while it is shown, unlike Prime, which goes through HandOver.
      if (m.Allowed({C::Soaking, C::Busy})) RunChild("CReagentSel:2");
      return true;
    case kStopUseId:
      if (m.Allowed({C::Soaking, C::Busy})) HandOver("CStop");
      return true;
    case kMechanicsId:
      if (m.Allowed({C::Soaking, C::Busy})) HandOver("CMechCheckDlg");
      return true;
    case kAdjustId:
      // Adjust and Debug are the only buttons that add C::Level to their checks.
      if (m.Allowed({C::Busy, C::Level, C::Soaking})) HandOver("CEngineeringAdjust");
      return true;
    case kDebugId:
      if (m.Allowed({C::Busy, C::Level, C::Soaking})) HandOver("CDebugSel");
      return true;
    default:
      return BoardScreen::OnCommand(id, code, control);
  }
}

void CServiceSel::OnCancel() {
  // While CanExit is false, the tap is ignored and the screen stays; otherwise the connection is
  // closed before the screen ends with IDCANCEL.
  if (menu_ && !menu_->CanExit()) return;
  conn_.Disconnect();
  EndScreen(ui::IDCANCEL);
}

const draw::Brush* CServiceSel::OnCtlColor(draw::DC& dc, ui::Window* control, int ctlType) {
  if (ctlType == ui::CTLCOLOR_STATIC) return analyzer::ScreenLabelColours(dc);
  return BoardScreen::OnCtlColor(dc, control, ctlType);
}

bool CServiceSel::OnEraseBkgnd(draw::DC& dc) {
  dc.FillSolidRect(GetClientRect(), draw::RGB(240, 240, 240));
  // After the grey fill, the bottom bars are drawn relative to the outer frame and the Exit
  // button.
  DrawBottomBars(dc, this, kOuterFrameId, ui::IDCANCEL, ui::IDCANCEL);
  return true;
}

}  // namespace service
