/*
 * Runs X-R quality-control samples for one QC file and keeps a count of its stored results in step
 * with the XRQCRunResult table. LoadFile reads the file's lot, expiry, group count and samples per
 * group from XRQCSet, then counts the rows already stored. SampleAllowed uses that count to admit
 * or refuse a sample. TakeResult and DeleteStored change the table and move stored_ up or down
 * only when the SQL ran. LoadFile must run first, because every later check compares stored_ with
 * groups_ times perGroup_.
 */
#include "qc/xr_qc_run.h"

#include "core/app_settings.h"
#include "core/field_read.h"
#include "core/value_format.h"
#include "platform/ui/message_box.h"
#include "qc/lj_tables.h"
#include "qc/qc_common.h"
#include "qc/qc_names.h"

namespace qc {

CXRQCRun::CXRQCRun(ui::Window* parent)
    : QcRunScreen(QcRunLayout{IDD_XR_QC_RUN, IDC_XR_RUN_FRAME, IDC_XR_RUN_GRID, 1152, 1647, 1, "XRTOserialdata.txt"},
                  parent) {}

std::string CXRQCRun::Title(int lang) {
  return StrPrintf(PickText(lang, "X-R质控运行(质控%d)", "X-R QC Run(QC %d)", "X-R control de rodaje(QC %d)",
                            "Passage Controle X-R(CQ %d)", "Запуск X-R(КЯ%d)"),
                   QcFileNo);
}

std::string CXRQCRun::NumberHeading(int lang) { return PickText(lang, "参数", "Item", "Item", "Item", "параметр"); }

void CXRQCRun::LoadFile() {
  RecordsetPtr& rs = conn_.OpenRecordset(StrPrintf("select * from XRQCSet where QcFileNo = %d", QcFileNo));
  if (conn_.RecordsetOpen() && HasRows(*rs)) {
    ReadField(*rs, "BatchNo", batchText_);
    ReadField(*rs, "ExpDate", expiryText_);
    uint8_t g = 0, n = 0;
    // A count is changed only when its field reads, so a missing or unreadable field leaves the
    // value that groups_ or perGroup_ already held.
    if (ReadField(*rs, "GroupNum", g)) groups_ = g;
    if (ReadField(*rs, "NumPerGroup", n)) perGroup_ = n;
  }
  conn_.CloseRecordset();
  ShowExpiredIfSo();
  chosen_.fill(1);  // an X-R result keeps every parameter
  stored_ = CountRuns(conn_, "XRQCRunResult", QcFileNo);
}

bool CXRQCRun::SampleAllowed() {
  const int lang = Language();
  // The capacity of the file is groups times samples per group: 20 groups of 5 allow 100 stored
  // results. A zero in either count gives zero.
  const int limit = groups_ * perGroup_;
  // A zero capacity is treated as a file without QC material, so no sample is taken.
  if (limit == 0) {
    PostBox(PickText(lang, "请先设置质控物!", "Please set QC material first!",
                     "¡Por favor configure primero el material de QC!", "Veuillez d'abord régler le matériel CQ!",
                     "Будь ласка, спочатку налаштуйте контрольний матеріал!"),
            ui::MB_ICONWARNING);
    return false;
  }
  // With 100 of 100 results stored, the 101st sample is refused until the operator deletes a
  // record.
  if (stored_ >= limit) {
    PostBox(PickText(lang, "质控数目已达到最大值,如需继续测试,请删除质控列表中的记录!",
                     "QC number has reached the max value,if you want to continue with test, please delete records in "
                     "the QC list!",
                     "¡El número de QC ha alcanzado el máximo, para continuar borre registros de la lista de QC!",
                     "Le nombre de CQ a atteint le maximum, pour continuer effacez des enregistrements de la liste CQ!",
                     "Кількість КЯ досягла максимуму, щоб продовжити, видаліть записи зі списку КЯ!"),
            ui::MB_ICONINFORMATION);
    return false;
  }
  return true;
}

std::string CXRQCRun::TakeResult(const ControlValues& v, const std::string& date, const std::string& time) {
  // On a failed insert the localized "not saved" text comes back and stored_ is left alone. An
  // empty string tells the caller that the result was kept.
  if (!conn_.Execute(RunInsertSql("XRQCRunResult", QcFileNo, ControlRun(date, time, v, units_)))) return ResultNotSavedText(Language());
  ++stored_;
  // Told once the board's frame that brought the run is handled.
  if (stored_ >= groups_ * perGroup_) {
    PostBox(PickText(Language(), "质控数目已达到最大值", "QC number has reached the max value", "El número de QC ha alcanzado el máximo",
                     "Le nombre de CQ a atteint le maximum", "Кількість КЯ досягла максимуму"),
            ui::MB_ICONINFORMATION);
  }
  return "";
}

bool CXRQCRun::DeleteStored(const std::string& date, const std::string& time, int) {
  // The result is named by its file as well: another X-R file's result of the same second stays.
  const std::string d = SqlSafeText(date), t = SqlSafeText(time);
  if (!conn_.Execute(StrPrintf("delete from XRQCRunResult where TestDate='%s' and TestTime='%s' and QcFileNo=%d", d.c_str(),
                               t.c_str(), QcFileNo)))
    return false;
  // The count drops only after the delete ran. The unnamed third argument plays no part in the
  // match.
  --stored_;
  return true;
}

}  // namespace qc
