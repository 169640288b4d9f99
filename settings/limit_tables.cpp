/*
 * Checks, stores and sends the reference limits of one parameter group, for either the normal or
 * the pathology table. Limits travel as 40 floats: a low and a high for each of 20 parameters, in
 * the limits screen's order. ToTableOrder rearranges a copy into the stored column order before
 * anything is written to the database or to a LIS record. CheckLimitEntries turns the screen's
 * texts into numbers, SaveLimitsOfGroup writes them with an insert or an update, and
 * LimitsTextRecord formats them for sending. Units come from the ParasUnit table through
 * LoadLimitUnitTexts, with fallbacks.
 */
#include "settings/limit_tables.h"

#include <cstdlib>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/field_read.h"
#include "core/param_order.h"
#include "core/utilies.h"
#include "core/value_format.h"
#include "lis/text_records.h"
#include "measurement/flagging.h"
#include "measurement/kept_limits.h"

namespace settings {

// Database columns in table order, a low then a high for each parameter. Entry i pairs with the
// i-th value after ToTableOrder.
const char* const kLimitColumns[40] = {
    "WBCL",  "WBCH",  "LYMAL", "LYMAH", "MONAL",  "MONAH",  "GRAAL",  "GRAAH",  "LYMPL", "LYMPH",
    "MONPL", "MONPH", "GRAPL", "GRAPH", "RBCL",   "RBCH",   "HGBL",   "HGBH",   "MCHCL", "MCHCH",
    "MCHL",  "MCHH",  "MCVL",  "MCVH",  "RDWCVL", "RDWCVH", "RDWSDL", "RDWSDH", "HCTL",  "HCTH",
    "PLTL",  "PLTH",  "MPVL",  "MPVH",  "PDWL",   "PDWH",   "PCTL",   "PCTH",   "PLCRL", "PLCRH"};

namespace {

// Display names in table order, as the LIS records carry them.
const char* const kTableOrderNames[20] = {"WBC",    "LYM#",   "MID#", "GRA#", "LYM%", "MID%", "GRA%",
                                          "RBC",    "HGB",    "MCHC", "MCH",  "MCV",  "RDW-CV", "RDW-SD",
                                          "HCT",    "PLT",    "MPV",  "PDW",  "PCT",  "P-LCR"};

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  // Only spaces and tabs are trimmed, and a text made only of them becomes empty.
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// Screen-order pairs into table order, without touching the caller's array.
void ToTableOrder(const float pairs[40], float out[40]) {
  // ReorderLimitPairsForStore rearranges the array it is handed, so it gets the copy.
  for (int i = 0; i < 40; ++i) out[i] = pairs[i];
  ReorderLimitPairsForStore(out);
}

}  // namespace

const char* LimitTableName(LimitTable table) {
  return table == LimitTable::kNormal ? "NormalLimits" : "PathologyLimits";
}

std::string SettingSavedText(int language) {
  return PickText(language, "设置数据已保存！", "Setting data saved!", "¡Datos de configuración guardados!",
                  "Données de paramétrage enregistrées!", "Дані налаштувань збережено!");
}

bool LoadLimitsOfGroup(CADOConn& conn, LimitTable table, int kind, float pairs[40]) {
  return measurement::ReadStoredLimits(conn, LimitTableName(table), kind, pairs);
}

// All 40 texts go through the checks in a fixed order, and the first failure returns its message:
// length, then digits, then range, then low below high. pairs is written only once everything
// passes, and an empty result means success.
std::string CheckLimitEntries(const std::string texts[40], int language, float pairs[40]) {
  std::string t[40];
  for (int i = 0; i < 40; ++i) t[i] = Trim(texts[i]);
  // The limit of 8 counts characters after trimming, so "  12.5  " passes as "12.5".
  for (int i = 0; i < 40; ++i)
    if (t[i].size() > 8)
      return PickText(language, "上下限的最大长度为8！", "The max length of upper and lower limit is 8!",
                      "¡La longitud máxima de los límites es 8!", "La longueur maximale des limites est 8!",
                      "Максимальна довжина меж - 8!");
  // A comma passes the number check but is no part of a number here: refused with the digits.
  for (int i = 0; i < 40; ++i)
    if (!CUtilies::IsNumericText(t[i]) || t[i].find(',') != std::string::npos)
      return PickText(language, "请输入数字作为上下限！", "Please input digits for upper and lower limit!",
                      "¡Introduzca dígitos para los límites!", "Veuillez saisir des chiffres pour les limites!",
                      "Введіть цифри для меж!");
  float v[40];
  for (int i = 0; i < 40; ++i) {
    // The numeric check has already passed, so the whole text is taken as the number.
    v[i] = static_cast<float>(std::strtod(t[i].c_str(), nullptr));
    if (v[i] < 0.0f || v[i] > 999999.0f)
      return PickText(language, "请输入0到999999之间的数字作为上下限！",
                      "Please input a number between 0 and 999999 for upper and lower limit!",
                      "¡Introduzca un número entre 0 y 999999 para los límites!",
                      "Veuillez saisir un nombre entre 0 et 999999 pour les limites!",
                      "Введіть число від 0 до 999999 для меж!");
  }
  // The high must be strictly above the low: a low and a high of 4 and 4 are refused, as is a high
  // of 3 under a low of 10.
  for (int p = 0; p < 20; ++p)
    if (!(v[2 * p + 1] > v[2 * p]))
      return PickText(language, "下限应小于上限！", "The lower limit should be less than upper limit!",
                      "¡El límite inferior debe ser menor que el superior!",
                      "La limite inférieure doit être inférieure à la limite supérieure!",
                      "Нижня межа має бути меншою за верхню!");
  for (int i = 0; i < 40; ++i) pairs[i] = v[i];
  return {};
}

bool SaveLimitsOfGroup(CADOConn& conn, LimitTable table, int kind, const float pairs[40], bool rowExists) {
  float t[40];
  ToTableOrder(pairs, t);
  std::string sql;
  // With no stored row for the kind, an insert writes Kind and all 40 columns; with one, an update
  // sets all 40 where Kind matches. Each value is written with two decimals, so 3.456 is stored as
  // 3.46.
  if (!rowExists) {
    sql = StrPrintf("insert into %s(Kind", LimitTableName(table));
    for (const char* c : kLimitColumns) sql += std::string(",") + c;
    sql += StrPrintf(") values(%d", kind);
    for (float v : t) sql += StrPrintf(",%.2f", v);
    sql += ")";
  } else {
    sql = StrPrintf("update %s set ", LimitTableName(table));
    for (int i = 0; i < 40; ++i) sql += StrPrintf("%s%s=%.2f", i ? "," : "", kLimitColumns[i], t[i]);
    sql += StrPrintf(" where Kind=%d", kind);
  }
  // Only a result of exactly 1 from Execute counts as saved.
  const bool saved = conn.Execute(sql) == 1;
  measurement::ForgetKeptLimits();  // also after a failure: the engine may have written part of it
  return saved;
}

void LoadLimitUnitTexts(CADOConn& conn, std::string u[20]) {
  // Defaults come first, indexed in the screen's order, and any unit in the first ParasUnit row
  // then replaces them. One WBC unit stands for the four counts at 0 to 3. HGB, MCHC, MCV, MCH,
  // RDW-SD, MPV and PLT have their own defaults, and the rest default to %.
  for (int i = 0; i < 20; ++i) u[i] = "%";
  u[0] = u[1] = u[2] = u[3] = "10^9/L";
  u[7] = "10^12/L";
  u[8] = u[12] = "g/L";
  u[10] = u[13] = u[16] = "fL";
  u[11] = "pg";
  u[15] = "10^9/L";
  RecordsetPtr& rs = conn.OpenRecordset("Select * from ParasUnit");
  if (conn.RecordsetOpen() && HasRows(*rs)) {
    std::string s;
    // Only WBC, RBC, HGB, HCT, MCHC, PLT and PCT can be overridden, and a field that cannot be
    // read keeps its default.
    if (ReadField(*rs, "WBC", s)) u[0] = u[1] = u[2] = u[3] = s;
    if (ReadField(*rs, "RBC", s)) u[7] = s;
    if (ReadField(*rs, "HGB", s)) u[8] = s;
    if (ReadField(*rs, "HCT", s)) u[9] = s;
    if (ReadField(*rs, "MCHC", s)) u[12] = s;
    if (ReadField(*rs, "PLT", s)) u[15] = s;
    if (ReadField(*rs, "PCT", s)) u[18] = s;
  }
  conn.CloseRecordset();
}

std::string LimitsTextRecord(LimitTable table, const std::string& groupName, const std::string units[20],
                             const float pairs[40], int language) {
  // The units are copied so that the caller's array stays in screen order while this copy is put
  // into table order to match the limits.
  std::string u[20];
  for (int i = 0; i < 20; ++i) u[i] = units[i];
  ReorderParamTextsForStore(u);
  float t[40];
  ToTableOrder(pairs, t);
  lis::TextRecord r(table == LimitTable::kNormal ? "Normal" : "Panic");
  r.Add(groupName);
  // After the group name, each parameter adds four fields in table order: name, unit, low and
  // high, with the limits at two decimals, such as WBC, 10^9/L, 4.00, 10.00.
  for (int p = 0; p < 20; ++p)
    r.Add(kTableOrderNames[p]).Add(u[p]).Add(StrPrintf("%.2f", t[2 * p])).Add(StrPrintf("%.2f", t[2 * p + 1]));
  return r.WithChecksumAndFinish(language);
}

}  // namespace settings
