/*
 * Sets up the department list screen on top of the shared numbered-list screen, whose entries live
 * in DepartmentTable. Only what differs is supplied here: the dialog template, registered under
 * IDD_DEPT_SET the first time a screen is built, and the single typed cell taken from the name
 * edit. It also supplies the grid's two columns, the three messages for an empty name, a duplicate
 * and a delete, and the localized title and label.
 */
#include "settings/dept_set.h"

#include "controls/screen_common.h"
#include "core/app_settings.h"
#include "platform/ui/resources.h"

namespace {

ui::DialogTemplate DeptTemplate() {
  // V only shows a control. B also puts it in the tab order, which every input and button takes
  // but the frames and the label do not.
  const uint32_t V = ui::WS_VISIBLE, B = V | ui::WS_TABSTOP;
  ui::DialogTemplate t = ScreenTemplate(249, 237);
  t.Add("Button", IDC_DEPT_FRAME, "", 6, 6, 240, 188, V | ui::BS_GROUPBOX);
  t.Add("Button", IDC_DEPT_LIST_FRAME, "", 53, 26, 146, 121, V | ui::BS_GROUPBOX);
  t.Add("Static", IDC_DEPT_LABEL, "Department:", 45, 177, 42, 8, V);  // a blank's width clear of the field
  t.Add("Edit", IDC_DEPT_NAME, "", 90, 175, 150, 12, B | ui::WS_BORDER | ui::ES_AUTOHSCROLL);
  t.Add("Button", IDC_DEPT_KEYBOARD, "KBD", 15, 176, 24, 13, B);
  t.Add("Button", IDC_DEPT_APPEND, "Append(&A)", 6, 198, 59, 31, B);
  t.Add("Button", IDC_DEPT_MODIFY, "Modify(&M)", 64, 198, 59, 31, B);
  t.Add("Button", IDC_DEPT_DELETE, "Delete(&D)", 122, 198, 59, 31, B);
  t.Add("Button", ui::IDCANCEL, "Exit(&X)", 180, 198, 59, 31, B);
  return t;
}

constexpr settings::ListScreenIds kDeptIds = {IDC_DEPT_FRAME,    IDC_DEPT_LIST_FRAME, IDC_DEPT_GRID,
                                              IDC_DEPT_NAME,     IDC_DEPT_KEYBOARD,   IDC_DEPT_APPEND,
                                              IDC_DEPT_MODIFY,   IDC_DEPT_DELETE};

}  // namespace

CDeptSet::CDeptSet(ui::Window* parent)
    : settings::CNumberedListScreen(IDD_DEPT_SET, kDeptIds, settings::DepartmentTable(), 1, parent) {
  // The template is added once for the id, and every later screen reuses the registered one.
  if (!ui::Resources::FindDialog(IDD_DEPT_SET)) ui::Resources::AddDialog(IDD_DEPT_SET, DeptTemplate());
}

std::vector<std::string> CDeptSet::TypedCells() const {
  // An entry carries a single cell, the typed name, converted by StoredListText.
  return {settings::StoredListText(GetDlgItemText(IDC_DEPT_NAME))};
}

std::vector<settings::ListColumn> CDeptSet::Columns(int l) const {
  // The widths 120 and 150 go to the number column and the department column, in that order.
  return {{PickText(l, "序号", "No.", "N.", "N°", "№"), 120},
          {PickText(l, "科室", "Dept.", "Dpto.", "Service", "Відділення"), 150}};
}

// The three messages come in this order: for an empty name, for a name already present, and the
// confirmation before a delete.
settings::ListEntryTexts CDeptSet::EntryTexts(int l) const {
  return {PickText(l, "科室名称不能为空！", "Department's name can not be null!",
                   "¡El nombre del departamento no puede estar vacío!", "Le nom du service ne peut pas être vide!",
                   "Назва відділення не може бути порожньою!"),
          PickText(l, "该科室已存在！", "The department has existed!", "¡El departamento ya existe!",
                   "Le service existe déjà!", "Таке відділення вже існує!"),
          PickText(l, "确定删除所选科室信息吗？", "Are you sure to delete the selected department's information?",
                   "¿Desea borrar el departamento seleccionado?", "Voulez-vous supprimer le service sélectionné?",
                   "Видалити вибране відділення?")};
}

void CDeptSet::SetTexts(int l) {
  SetWindowText(PickText(l, "科室设置", "Department Setting", "Ajuste de departamentos", "Réglage des services",
                         "Налаштування відділень"));
  SetDlgItemText(IDC_DEPT_LABEL, PickText(l, "科室:", "Department:", "Departamento:", "Service:", "Відділення:"));
}
