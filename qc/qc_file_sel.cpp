/*
 * Shows 20 QC file buttons. A click opens the run, list or graph screen of that file, L-J or X-R,
 * according to the mode given at construction. The dialog template is built in code and registered
 * with the resources once. The file number reaches the opened screen through a member or a global
 * set just before it opens.
 */
#include "qc/qc_file_sel.h"

#include "controls/screen_common.h"
#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "core/layout.h"
#include "core/screen_registry.h"
#include "core/value_format.h"
#include "platform/ui/resources.h"
#include "qc/lj_chart_data.h"
#include "qc/lj_qc_graph.h"
#include "qc/lj_qc_list.h"
#include "qc/lj_qc_run.h"

namespace qc {
namespace {

ui::DialogTemplate FileSelTemplate() {
  const uint32_t V = ui::WS_VISIBLE;
  ui::DialogTemplate t = ScreenTemplate(318, 238);
  t.Add("Button", IDC_QC_FILE_OUTER, "", 4, 4, 310, 230, V | ui::BS_GROUPBOX);
  t.Add("Button", 2026, "", 14, 14, 290, 180, V | ui::BS_GROUPBOX);
  // Five columns by four rows: button i sits at x = 24 + (i % 5) × 56 and y = 24 + (i / 5) × 42.
  // For example, i = 7 lands at (136, 66).
  for (int i = 0; i < 20; ++i)
    t.Add("Button", IDC_QC_FILE1 + i, "", 24 + (i % 5) * 56, 24 + (i / 5) * 42, 48, 30, V | ui::WS_TABSTOP);
  t.Add("Button", ui::IDCANCEL, "Exit(&X)", 129, 206, 60, 22, V | ui::WS_TABSTOP);
  return t;
}

}  // namespace

CQCFileSel::CQCFileSel(ui::Window* parent, int mode) : ui::Dialog(IDD_QC_FILE_SEL, parent), mode_(mode) {
  // Registered only when absent, so later instances reuse the first template.
  if (!ui::Resources::FindDialog(IDD_QC_FILE_SEL)) ui::Resources::AddDialog(IDD_QC_FILE_SEL, FileSelTemplate());
}

bool CQCFileSel::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  for (int i = 0; i < 20; ++i) ui::ActOncePerDoubleTap(*this, {IDC_QC_FILE1 + i});
  ScaleDialogLayout(this);
  const int lang = AppSettings.LanguageIndex;
  for (int i = 0; i < 20; ++i) {
    files_[i].SubclassDlgItem(IDC_QC_FILE1 + i, this);
    // Language index 3 labels the files "CQ", and every other language "QC".
    files_[i].SetWindowText(StrPrintf(lang == 3 ? "CQ %d" : "QC %d", i + 1));
    files_[i].SetBitmaps(446, 448, 447);
  }
  exit_.SubclassDlgItem(ui::IDCANCEL, this);
  exit_.SetWindowText(ExitButtonText(lang));
  exit_.SetBitmaps(453, 452, 451);
  if (AppSettings.PlatformFlag) ApplyDialogFontToChildren(this, &SharedDialogFont());
  return true;
}

void CQCFileSel::OpenFile(int n) {
  // n is 1-based. Modes 11–13 open the L-J run, list and graph screens modally, and 31–33 the X-R
  // ones by name. Any other mode does nothing.
  switch (mode_) {
    case 11: {
      CLJQCRun run(nullptr);
      run.QcFileNo = static_cast<uint8_t>(n);
      run.DoModal();
      break;
    }
    case 12: {
      CLJQCList list(nullptr);
      list.QcFileNo = n;
      list.DoModal();
      break;
    }
    case 13: {
      // The graph gets its file through this global, set before the screen is constructed.
      LjQcChartFileNo = n;
      CLJQCGraph graph(nullptr);
      graph.DoModal();
      break;
    }
    // The X-R screens are opened by name with the file number handed over the same way.
    case 31: XrQcFileNo = n; RunScreen("CXRQCRun"); break;
    case 32: XrQcFileNo = n; RunScreen("CXRQCList"); break;
    case 33: XrQcFileNo = n; RunScreen("CXRQCGraph"); break;
    default: break;
  }
}

bool CQCFileSel::OnCommand(int id, int code, ui::Window* control) {
  // Maps the button to a 1-based file number, so IDC_QC_FILE1 + 4 opens file 5.
  if (code == ui::BN_CLICKED && id >= IDC_QC_FILE1 && id < IDC_QC_FILE1 + 20) {
    OpenFile(id - IDC_QC_FILE1 + 1);
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

bool CQCFileSel::PreTranslateMessage(ui::Message& msg) {
  if (IsEnterOrEscapeKey(msg)) return true;
  return ui::Dialog::PreTranslateMessage(msg);
}

bool CQCFileSel::OnEraseBkgnd(draw::DC& dc) {
  ui::Dialog::OnEraseBkgnd(dc);
  DrawBottomBars(dc, this, IDC_QC_FILE_OUTER, ui::IDCANCEL, ui::IDCANCEL);
  return true;
}

}  // namespace qc
