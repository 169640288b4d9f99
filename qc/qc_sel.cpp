/*
 * Builds and runs the quality-control menu: a full-screen dialog holding a tab control with three
 * pages (L-J, X-B, X-R), each a child dialog built from an in-memory template and a table of
 * buttons with five captions apiece. The menu registers its template once, creates all three pages
 * on open and shows only the page of the selected tab. A page's click either runs a screen by its
 * registry name or first asks for a control file through a modal file chooser, then hands focus
 * back to its parent.
 */
#include "qc/qc_sel.h"

#include "controls/screen_common.h"
#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "core/layout.h"
#include "core/screen_registry.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/resources.h"
#include "qc/qc_file_sel.h"

namespace qc {
namespace {

ui::DialogTemplate MenuTemplate() {
  const uint32_t V = ui::WS_VISIBLE;
  // The whole display, as the main menu it is opened from: a smaller menu would leave slices of
  // the main menu's title and status line showing round it.
  ui::DialogTemplate t = ScreenTemplate(320, 240);
  // The tab spans the menu above the button bar; the pages are later fitted inside its client
  // area.
  t.Add("Tab", IDC_QC_TAB, "", 6, 6, 308, 200, V);
  t.Add("Button", ui::IDCANCEL, "Exit(&X)", 130, 212, 60, 22, V | ui::WS_TABSTOP);
  return t;
}

// The buttons of a page: id and the English caption (the others come with the language).
struct PageButton {
  int id;
  // In the order PickText takes them: Chinese, English, Spanish, French, Ukrainian.
  const char* texts[5];
};
const PageButton kLjButtons[4] = {
    {IDC_LJ_SETTINGS, {"质控设置", "Control Settings", "Configuración de control", "Réglages du contrôle", "Налаштування контролю"}},
    {IDC_LJ_RUN, {"质控计数", "Control Run", "Ejecutar control", "Lancer le contrôle", "Запуск контролю"}},
    {IDC_LJ_LIST, {"质控列表", "Control List", "Lista de control", "Liste de contrôle", "Список контролю"}},
    {IDC_LJ_GRAPH, {"L-J质控图", "L-J Graph", "Gráfico L-J", "Graphique L-J", "Графік L-J"}}};
// The X-B page has no run button, so it has three entries against four on the other pages.
const PageButton kXbButtons[3] = {
    {IDC_XB_SETTINGS, {"质控设置", "Control Settings", "Configuración de control", "Réglages du contrôle", "Налаштування контролю"}},
    {IDC_XB_LIST, {"质控列表", "Control List", "Lista de control", "Liste de contrôle", "Список контролю"}},
    {IDC_XB_GRAPH, {"X-B质控图", "X-B Graph", "Grafico X-B", "Graphique X-B", "Графік X-B"}}};
const PageButton kXrButtons[4] = {
    {IDC_XR_SETTINGS, {"质控设置", "Control Settings", "Configuración de control", "Réglages du contrôle", "Налаштування контролю"}},
    {IDC_XR_RUN, {"质控计数", "Control Run", "Ejecutar control", "Lancer le contrôle", "Запуск контролю"}},
    {IDC_XR_LIST, {"质控列表", "Control List", "Lista de control", "Liste de contrôle", "Список контролю"}},
    {IDC_XR_GRAPH, {"X-R质控图", "X-R Graph", "Grafico X-R", "Graphique X-R", "Графік X-R"}}};

// Kind 0 gives the L-J table, 1 the X-B table and any other value the X-R table; `count` is 3 only
// for kind 1.
const PageButton* ButtonsOf(int kind, int* count) {
  *count = kind == 1 ? 3 : 4;
  return kind == 0 ? kLjButtons : kind == 1 ? kXbButtons : kXrButtons;
}

ui::DialogTemplate PageTemplate(int kind) {
  const uint32_t V = ui::WS_VISIBLE;
  ui::DialogTemplate t;
  // Fills the tab of the menu (298 x 180 units inside its margins).
  t.cx = 298;
  t.cy = 180;
  t.style = ui::WS_CHILD;
  t.fontFace = "System";
  t.fontPoints = 10;
  // Indexed by kind, so `kind` must be 0, 1 or 2 here.
  static const int kOuter[3] = {1991, 1992, 1994}, kInner[3] = {1990, 1993, 1995};
  t.Add("Button", kOuter[kind], "", 2, 2, 294, 176, V | ui::BS_GROUPBOX);
  t.Add("Button", kInner[kind], "", 24, 30, 250, 120, V | ui::BS_GROUPBOX);
  int n = 0;
  const PageButton* b = ButtonsOf(kind, &n);
  for (int i = 0; i < n; ++i)
    t.Add("Button", b[i].id, b[i].texts[1], 49 + (i % 2) * 110, 48 + (i / 2) * 50, 90, 30, V | ui::WS_TABSTOP);
  return t;
}

}  // namespace

CQCSel::CQCSel(ui::Window* parent) : ui::Dialog(IDD_QC_SEL, parent) {
  // The template is registered under the dialog id only the first time, so later menus reuse it.
  if (!ui::Resources::FindDialog(IDD_QC_SEL)) ui::Resources::AddDialog(IDD_QC_SEL, MenuTemplate());
  // Page i is created with kind i, so pages_[i] always belongs to tab i.
  for (int i = 0; i < 3; ++i) pages_[i] = std::make_unique<CQCSelPage>(i);
}

CQCSel::~CQCSel() = default;

void CQCSel::DoDataExchange(ui::DataExchange& dx) {
  ui::ExchangeControl(dx, ui::IDCANCEL, exit_);
  ui::ExchangeControl(dx, IDC_QC_TAB, tab_);
}

bool CQCSel::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ScaleDialogLayout(this);
  const int lang = AppSettings.LanguageIndex;
  SetWindowText(PickText(lang, "质控", "QC", "QC", "CQ", "КЯ"));
  if (AppSettings.PlatformFlag) ApplyDialogFontToChildren(this, &SharedDialogFont());
  // The tabs are measured in the font they are painted in.
  tab_.SetFont(&tab_.font, false);
  tab_.InsertItem(0, std::string("L-J  "));
  tab_.InsertItem(1, std::string("X-B  "));
  tab_.InsertItem(2, std::string("X-R  "));
  // The pages are inset 10 units at the sides and bottom and 30 at the top, which leaves the tab
  // headers uncovered.
  ui::Rect r = tab_.GetClientRect();
  r.left += 10;
  r.right -= 10;
  r.top += 30;
  r.bottom -= 10;
  for (auto& p : pages_) {
    p->SetParentWindow(&tab_);
    p->CreateModeless(&tab_);
    p->MoveWindow(r);
  }
  // The menu always opens on the L-J page.
  SelectTab(0);
  exit_.SetWindowText(ExitButtonText(lang));
  exit_.SetBitmaps(453, 452, 451);
  return true;
}

void CQCSel::SelectTab(int index) {
  // An index outside 0..2 changes nothing, neither the selection nor the visible page.
  if (index < 0 || index > 2) return;
  tab_.SetCurSel(index);
  for (int i = 0; i < 3; ++i) pages_[i]->ShowWindow(i == index ? ui::SW_SHOW : ui::SW_HIDE);
}

ui::LResult CQCSel::OnNotify(int id, ui::NotifyHeader* header) {
  if (id == IDC_QC_TAB && header && header->code == ui::TCN_SELCHANGE) {
    SelectTab(tab_.GetCurSel());
    return 0;
  }
  return ui::Dialog::OnNotify(id, header);
}

bool CQCSel::PreTranslateMessage(ui::Message& msg) {
  // Enter and Escape are swallowed, so they cannot close the menu; the Exit button closes it.
  if (IsEnterOrEscapeKey(msg)) return true;
  return ui::Dialog::PreTranslateMessage(msg);
}

bool CQCSel::OnEraseBkgnd(draw::DC& dc) {
  ui::Dialog::OnEraseBkgnd(dc);
  DrawBottomBars(dc, this, IDC_QC_TAB, ui::IDCANCEL, ui::IDCANCEL);
  return true;
}

CQCSelPage::CQCSelPage(int kind) : ui::Dialog(PageTemplate(kind)), kind_(kind) {}

bool CQCSelPage::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ScaleDialogLayout(this);
  const int lang = AppSettings.LanguageIndex;
  int n = 0;
  const PageButton* b = ButtonsOf(kind_, &n);
  for (int i = 0; i < n; ++i) {
    buttons_[i].SubclassDlgItem(b[i].id, this);
    buttons_[i].SetWindowText(PickText(lang, b[i].texts[0], b[i].texts[1], b[i].texts[2], b[i].texts[3], b[i].texts[4]));
    buttons_[i].SetBitmaps(446, 448, 447);
    buttons_[i].SetActsOncePerDoubleTap(true);  // each opens a screen
  }
  if (AppSettings.PlatformFlag) ApplyDialogFontToChildren(this, &SharedDialogFont());
  return true;
}

bool CQCSelPage::OnCommand(int id, int code, ui::Window* control) {
  // Only button clicks are handled here; all other notifications go to the base dialog.
  if (code != ui::BN_CLICKED) return ui::Dialog::OnCommand(id, code, control);
  // The number tells the file chooser which screen to open once a file is picked.
  auto choose = [this](int mode) {
    CQCFileSel sel(this, mode);
    sel.DoModal();
  };
  bool handled = true;
  if (kind_ == 0) {
    switch (id) {
      case IDC_LJ_SETTINGS: RunScreen("CLJQCSet"); break;
      case IDC_LJ_RUN: choose(11); break;
      case IDC_LJ_LIST: choose(12); break;
      case IDC_LJ_GRAPH: choose(13); break;
      default: handled = false;
    }
  } else if (kind_ == 1) {
    switch (id) {
      case IDC_XB_SETTINGS: RunScreen("CXBQcSet"); break;
      case IDC_XB_LIST: RunScreen("CXBQCList"); break;
      case IDC_XB_GRAPH: RunScreen("CXBQCGraph"); break;
      default: handled = false;
    }
  } else {
    switch (id) {
      case IDC_XR_SETTINGS: RunScreen("CXRQCSet"); break;
      case IDC_XR_RUN: choose(31); break;
      case IDC_XR_LIST: choose(32); break;
      case IDC_XR_GRAPH: choose(33); break;
      default: handled = false;
    }
  }
  if (!handled) return ui::Dialog::OnCommand(id, code, control);
  // After any handled click, focus goes back to the page's parent window.
  if (ui::Window* p = GetParent()) p->SetFocus();
  return true;
}

bool CQCSelPage::PreTranslateMessage(ui::Message& msg) {
  if (IsEnterOrEscapeKey(msg)) return true;
  return ui::Dialog::PreTranslateMessage(msg);
}

}  // namespace qc
