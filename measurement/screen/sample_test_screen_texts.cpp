/*
 * Supplies the test screen's operator texts in five languages: fixed notices chosen by a
 * ScreenText key, notices that splice a sample number into a "%s" slot, button and label captions
 * looked up by control id, and fault texts chosen from an analyzer command or code. Most texts go
 * through PickText, which is handed the spellings in the order Chinese, English, Spanish, French,
 * Ukrainian; CaptionText indexes that same order itself, so language index 0 is Chinese. The
 * notices about a refused key embed the Ready word taken from TestScreenText, so they always quote
 * the status exactly as it is shown. Fault texts reach the system log through BoxAsStatement,
 * which turns a box's exclamation into a plain statement.
 */
#include "measurement/screen/sample_test_screen_texts.h"
#include "core/screen_registry.h"

#include "core/app_settings.h"
#include "core/sample_names.h"

namespace measurement {

// Only modes above 2 are folded back to mode 0, so mode 3 gets mode 0's name while modes 0 to 2
// keep their own.
std::string BloodModeName(int mode, int lang) { return BloodModeText(mode > 2 ? 0 : mode, lang); }

namespace {

// A notice that asks for the key at the status "Ready" names that status by the very word the
// status line shows in the operator's language, quoted: the word the operator looks for is the
// one that is shown, whatever its spelling.
std::string QuotingReady(int l, const char* zhHead, const char* zhTail, const char* enHead, const char* enTail,
                         const char* esHead, const char* esTail, const char* frHead, const char* frTail,
                         const char* uaHead, const char* uaTail) {
  // The word comes from the very case the status line uses, so a later change of the Ready
  // spelling reaches these notices without further edits.
  const std::string ready = TestScreenText(ScreenText::Ready, l);
  // Chinese (l == 0) gets full-width curly quotes; every other language gets straight double
  // quotes. For example, English gives "Not ready: the key press was not taken, press it again at
  // \"Ready\"!".
  const std::string quoted = l == 0 ? "“" + ready + "”" : "\"" + ready + "\"";
  // The head and tail are picked for the same language as the quoted word, so the three parts of a
  // notice never mix languages.
  return PickText(l, zhHead, enHead, esHead, frHead, uaHead) + quoted + PickText(l, zhTail, enTail, esTail, frTail, uaTail);
}

}  // namespace

// Each key has its own case and returns at once; a key with no case falls through the switch to
// the empty string at the end.
std::string TestScreenText(ScreenText which, int l) {
  switch (which) {
    case ScreenText::Ready: return PickText(l, "就绪", "Ready", "Listo", "Pret", "Готовий");
    case ScreenText::Testing: return PickText(l, "正在测试...", "Testing...", "Probando...", "Test en cours...", "Аналіз...");
    case ScreenText::FinishTesting:
      return PickText(l, "测试完成", "Finish testing", "Prueba terminada", "Test terminé", "Аналіз завершено");
    case ScreenText::AddingDiluent:
      return PickText(l, "正在加稀释液...", "Adding diluent...", "Agregando diluente...", "Ajout de diluant...",
                      "Додавання розчинника...");
    case ScreenText::HighBlankValue:
      return PickText(l, "本底值偏大", "High blank value", "Valor de blanco alta", "Valeur du blanc haut",
                      "Високі значення бланка");
    case ScreenText::TestTimeOut:
      return PickText(l, "测试超时", "Test time out", "El test ha expirado", "Temps de comptage depasse", "Таймаут тесту");
    case ScreenText::TestInProgress:
      // This entry shares its Chinese, Spanish, French and Ukrainian words with TestUnfinished
      // below and differs only in English.
      return PickText(l, "测试未完成！", "Test in progress!", "Prueba no concluida!", "Test inacheve!", "Аналіз незавершений");
    case ScreenText::RinseInProgress:
      return PickText(l, "清洗过程尚未结束！", "Rinse procedure in progress!", "Procedimiento de enjuague en progreso!",
                      "Procedure de rincage en cours!", "Запущена процедура ополіскування");
    case ScreenText::NoSampleNoLeft:
      return PickText(l, "样本号不能超过99999999，请用资料键选择样本号!",
                      "Sample no. cannot exceed 99999999! Choose the number with Profile.",
                      "¡El número de muestra no puede superar 99999999! Elija el número con Perfil.",
                      "Le numéro d'échantillon ne peut dépasser 99999999! Choisissez le numéro avec Profil.",
                      "Номер проби не може перевищувати 99999999! Виберіть номер кнопкою Дані.");
    case ScreenText::NoAnswer:
      return PickText(l, "前端无应答！", "The analyzer does not answer!", "¡El analizador no responde!",
                      "L'analyseur ne répond pas!", "Аналізатор не відповідає!");
    case ScreenText::DiskNoAnswer:
      return PickText(l, "程序磁盘无应答！", "The program's disk does not answer!", "¡El disco del programa no responde!",
                      "Le disque du programme ne répond pas !", "Диск програми не відповідає!");
    case ScreenText::RinseNoAnswer:
      return PickText(l, "前端无应答，清洗已停止！", "No reply from the analyzer, the rinse was stopped!",
                      "¡El analizador no responde, el enjuague se detuvo!",
                      "L'analyseur ne répond pas, le rinçage a été arrêté!",
                      "Аналізатор не відповідає, ополіскування зупинено!");
    case ScreenText::NotReady: return PickText(l, "未就绪", "Not ready", "No está listo", "Pas prêt", "Не готовий");
    // The key notices are built around the quoted Ready word rather than a fixed text. Each
    // language passes a head and a tail, and the tail may be a lone "!" or " !".
    case ScreenText::KeyNotReady:
      return QuotingReady(l, "未就绪：按键未被接受，请在显示", "后再按！",
                          "Not ready: the key press was not taken, press it again at ", "!",
                          "¡No está listo: la tecla no se aceptó, púlsela de nuevo con ", "!",
                          "Pas prêt : la touche n'a pas été prise, appuyez à nouveau à ", " !",
                          "Не готовий: натискання не прийнято, натисніть ще раз при ", "!");
    case ScreenText::KeyBoardBack:
      return QuotingReady(l, "前端已恢复应答：请在显示", "后再按吸样键！",
                          "The analyzer answers again: press the key again at ", "!",
                          "¡El analizador responde de nuevo: pulse la tecla otra vez con ", "!",
                          "L'analyseur répond à nouveau : appuyez encore sur la touche à ", " !",
                          "Аналізатор знову відповідає: натисніть клавішу ще раз при ", "!");
    case ScreenText::KeyUnderBox:
      return PickText(l, "按键未被接受：请先回答屏幕上的提示框，再按吸样键！",
                      "The key press was not taken: answer the box on the screen, then press the key again!",
                      "¡La tecla no se aceptó: responda al cuadro de la pantalla y pulse la tecla de nuevo!",
                      "La touche n'a pas été prise : répondez à la boîte à l'écran, puis appuyez à nouveau !",
                      "Натискання не прийнято: дайте відповідь на вікно на екрані, потім натисніть клавішу ще раз!");
    case ScreenText::EndOfTestNoAnswer:
      return PickText(l, "前端未应答测试结束指令！", "The analyzer did not answer the end of test!",
                      "¡El analizador no respondió al fin de la prueba!",
                      "L'analyseur n'a pas répondu à la fin du test !",
                      "Аналізатор не відповів на завершення аналізу!");
    case ScreenText::DispenseNoAnswer:
      return PickText(l, "前端未应答加稀释液指令！", "The analyzer did not answer the diluent dispense!",
                      "¡El analizador no respondió a la dispensación de diluyente!",
                      "L'analyseur n'a pas répondu à la distribution de diluant !",
                      "Аналізатор не відповів на дозування розчинника!");
    case ScreenText::SampleModeNoAnswer:
      return PickText(l, "前端未应答进入测试模式指令！", "The analyzer did not answer the sample mode!",
                      "¡El analizador no respondió al modo de muestra!",
                      "L'analyseur n'a pas répondu au mode échantillon !",
                      "Аналізатор не відповів на режим аналізу!");
    case ScreenText::ResetNoAnswer:
      return PickText(l, "前端未应答复位指令，可退出本界面！",
                      "The analyzer did not answer the reset; the screen can be left!",
                      "¡El analizador no respondió al reinicio; puede salir de la pantalla!",
                      "L'analyseur n'a pas répondu à la réinitialisation ; l'écran peut être quitté !",
                      "Аналізатор не відповів на скидання; екран можна закрити!");
    case ScreenText::NoSample:
      return PickText(l, "无测试样本！", "No sample!", "No utilice muestra!", "Pas d'echantillon!", "Відсутній зразок!");
    case ScreenText::TestUnfinished:
      return PickText(l, "测试未完成！", "Test unfinished!", "Prueba no concluida!", "Test inacheve!", "Аналіз незавершений");
    case ScreenText::RetestQuestion:
      return PickText(l, "确定重测样本吗?", "Are you sure to retest the sample?",
                      "¿Está seguro de volver a hacer la muestra?", "Etes-vous sur de retester l'echantillon?",
                      "Ви впевнені, що бажаєте зробити повторний аналіз зразку?");
    case ScreenText::PredilutedQuestion:
      return PickText(l, "确定在预稀释模式下测试吗?", "Are you sure to test in Pre-diluted mode?",
                      "¿Seguro que desea analizar en modo prediluido?", "Voulez-vous tester en mode prédilué ?",
                      "Ви впевнені, що бажаєте аналіз у режимі передрозведення?");
    case ScreenText::SampleTestEvent:
      return PickText(l, "样本测试", "Sample test", "Muestra de prueba", "Tester de echantillon", "Аналіз");
    case ScreenText::ProfileWindowTitle:
      return PickText(l, "样本资料录入", "Sample profile", "Perfil de muestra", "Profile de l'echantillon", "Дані проби");
    case ScreenText::Restoring:
      return PickText(l, "正在恢复...", "Restoring...", "Restauraendo...", "Restauration...", "Відновлення");
    case ScreenText::TemperatureLow:
      return PickText(l, "温度偏低", "Temperature low", "Temperatura baja", "Température basse", "Низька температура");
    case ScreenText::TemperatureHigh:
      return PickText(l, "温度偏高", "Temperature high", "Temperatura alta", "Température haute", "Висока температура");
    case ScreenText::ApertureClogged:
      return PickText(l, "小孔堵塞", "Aperture clogged", "Apertura obstruida", "Orifice bouché", "Апертура засмічена");
    case ScreenText::ResultNotSaved:
      return PickText(l, "结果未保存", "Result not saved", "Resultado no guardado", "Résultat non enregistré",
                      "Результат не збережено");
    case ScreenText::StoreNotWritable:
      return PickText(l, "数据库无法写入，结果不会保存", "The data store cannot be written; results are not kept",
                      "No se puede escribir en la base de datos; los resultados no se guardan",
                      "La base de données ne peut pas être écrite ; les résultats ne sont pas conservés",
                      "Неможливо записати до бази даних; результати не зберігаються");
    // This is the short form of StoreNotWritable, for places where the full sentence does not fit.
    case ScreenText::StoreNotWritableMark:
      return PickText(l, "数据库不可写", "Store not writable", "Base de datos no escribible", "Base non inscriptible",
                      "База даних недоступна для запису");
    case ScreenText::AirBubble:
      return PickText(l, "有气泡", "Air bubble", "Burbuja de aire", "Bulle d'air", "Бульбашка повітря");
    case ScreenText::RinseFinished:
      return PickText(l, "清洗完成，按吸样键继续测试样本或按“退出”退出",
                      "Rinsing finished, press aspirate key to continue with sample test or press \"Exit\" to exit",
                      "Enjuague terminado, pulse la tecla de aspiración para seguir o \"Salir\" para salir",
                      "Rinçage terminé, appuyez sur la touche d'aspiration pour continuer ou sur \"Sortie\" pour sortir",
                      "Ополіскування завершено, натисніть клавішу аспірації, щоб продовжити, або \"Вихід\"");
    case ScreenText::RinseQuestion:
      return PickText(l, "系统将自动清洗，确认后请等待", "System will rinse automatically, please wait after confirmation",
                      "El sistema enjuagará automáticamente, espere tras confirmar",
                      "Le système va rincer automatiquement, patientez après confirmation",
                      "Система виконає автоматичне ополіскування, зачекайте після підтвердження");
    case ScreenText::PortFailed:
      return PickText(l, "前端通信串口初始化失败！", "Failed to initialize communications COM4 port!",
                      "Error al iniciar puerto COM!", "Echec initialisation port COM communications!",
                      "Помилка з’єднання з серійним портом");
    case ScreenText::LisPortFailed:
      return PickText(l, "数据传输串口初始化失败！", "Failed to initialize transmission COM1 port!",
                      "Error al iniciar puerto COM de transmision!",
                      "Echec d'initialisation du port COM de transmission!", "Помилка ініціалізації СОМ-порта");
    // The text is delegated to NotAvailableText, so this key's wording stays the same as wherever
    // else that function is used.
    case ScreenText::NotAvailable:
      return NotAvailableText(l);
    case ScreenText::RinseWindowTitle:
      return PickText(l, "清洗", "Rinse", "Enjuague", "Rinçage", "Ополіскування");
    // The leading space in each spelling lets the suffix be appended straight after a name.
    case ScreenText::MainWindowSuffix:
      return PickText(l, " 全自动血细胞分析仪", " Auto Hematology Analyzer", " Auto Hematology Analyzer",
                      " Auto Hematology Analyzer", " Автоматичний гематологічний аналізатор");
  }
  // This is reached only by a key with no case above; the caller gets an empty string rather than
  // a stale text.
  return {};
}

// Every spelling carries exactly one "%s". For n = "12", English gives "Sample 12 was not
// counted".
std::string CountLostText(const std::string& n, int l) {
  std::string t = PickText(l, "样本 %s 未完成计数", "Sample %s was not counted", "La muestra %s no se contó",
                           "L'échantillon %s n'a pas été compté", "Пробу %s не пораховано");
  // Only the first "%s" is replaced. The number is inserted as given, so any "%s" inside n is not
  // expanded again.
  return t.replace(t.find("%s"), 2, n);
}

namespace {
// This is the same single-slot splice as CountLostText. It takes the text by value so the picked
// string can be edited and returned.
std::string WithNumber(std::string t, const std::string& n) { return t.replace(t.find("%s"), 2, n); }
}  // namespace

// The French spellings here and below put a no-break space (U+00A0) before the colon or
// exclamation mark, so a wrapped line never starts with the sign.
std::string SaveOverdueText(const std::string& n, int l) {
  return WithNumber(PickText(l, "程序磁盘无应答：样本 %s 正在保存", "The program's disk does not answer: sample %s is being saved",
                             "El disco del programa no responde: la muestra %s se está guardando",
                             "Le disque du programme ne répond pas\u00A0: l'échantillon %s est en cours d'enregistrement",
                             "Диск програми не відповідає: проба %s зберігається"),
                    n);
}

std::string StoreBusySaveText(const std::string& n, int l) {
  return WithNumber(PickText(l, "数据库被其他程序占用：样本 %s 正在等待保存",
                             "The data store is in use by another program: sample %s waits to be saved",
                             "Otro programa está usando la base de datos: la muestra %s espera a guardarse",
                             "La base de données est utilisée par un autre programme\u00A0: l'échantillon %s attend d'être enregistré",
                             "Сховище даних використовує інша програма: проба %s чекає на збереження"),
                    n);
}

// The reason is appended as given, untranslated, after the lead-in in the chosen language.
std::string HeldWritesRefusedText(const std::string& why, int l) {
  return std::string(PickText(l, "保存期间的记录（浸泡计数、试剂用量、系统日志）未能写入：",
                  "What was recorded during the save (soak count, reagent use, system log) could not be written: ",
                  "Lo registrado durante el guardado (recuento de remojo, uso de reactivos, registro del sistema) no se pudo escribir: ",
                  "Ce qui a été noté pendant l'enregistrement (comptage de trempage, réactifs, journal système) n'a pas pu être écrit\u00A0: ",
                  "Записане під час збереження (лічильник замочування, витрата реагентів, системний журнал) не вдалося записати: ")) +
         why;
}

// This is the short form of SaveOverdueText: it names only the sample being saved, with no cause.
std::string SaveOverdueMark(const std::string& n, int l) {
  return WithNumber(PickText(l, "正在保存样本 %s", "Saving sample %s", "Guardando la muestra %s",
                             "Enregistrement de l'échantillon %s", "Збереження проби %s"),
                    n);
}

// When key is true the notice also asks for the key to be pressed again once the save is done;
// when false it only says the sample is being saved.
std::string SavingRefusalText(const std::string& n, bool key, int l) {
  if (key)
    return WithNumber(PickText(l, "样本 %s 正在保存，保存后请再按计数键！",
                               "Sample %s is being saved: press the key again once it is saved!",
                               "¡La muestra %s se está guardando: pulse la tecla de nuevo cuando esté guardada!",
                               "L'échantillon %s est en cours d'enregistrement\u00A0: appuyez de nouveau sur la touche "
                               "une fois qu'il est enregistré\u00A0!",
                               "Проба %s зберігається: натисніть клавішу ще раз, коли її буде збережено!"),
                      n);
  return WithNumber(PickText(l, "样本 %s 正在保存！", "Sample %s is being saved!", "¡La muestra %s se está guardando!",
                             "L'échantillon %s est en cours d'enregistrement\u00A0!", "Проба %s зберігається!"),
                    n);
}

// The language is checked before any lookup, because each row holds exactly five spellings. Any l
// below 0 or above 4 returns empty instead of reading past the array.
std::string CaptionText(int controlId, int l) {
  if (l < 0 || l > 4) return {};
  struct Row {
    int id;
    const char* t[5];
  };
  // The table is built once, on first call. The "&" in a caption marks its access-key letter. The
  // Spanish retest caption has no such letter, and the Ukrainian one breaks onto two lines with
  // "\n".
  static const Row kRows[] = {
      {1540, {"模式(&M)", "Mode(&M)", "Modo(&M)", "Mode(&M)", "Режим(&M)"}},
      {1541, {"重测(&T)", "ReTest(&T)", "Examinar nuevamente", "Retester(&T)", "Повторний\nаналіз"}},
      {1787, {"稀释液(&L)", "Diluent(&L)", "Diluente(&L)", "Diluant(&L)", "Розчинник(&L)"}},
      {1017, {"资料(&D)", "Profile(&D)", "Perfil(&D)", "Profil(&D)", "Дані(&D)"}},
      {1043, {"打印(&P)", "Print(&P)", "Imprimir(&P)", "Imprimer(&P)", "Друк(&P)"}},
      {1796, {"维护(&S)", "Service(&S)", "Servicio(&S)", "Service(&S)", "Сервіс(&S)"}},
      {1034, {"退出(&X)", "Exit(&X)", "Salir(&X)", "Sortie(&X)", "Вихід(&X)"}},
      {1544, {"编号:", "No.:", "No.:", "No.:", "№:"}},
      {1060, {"就绪", "Ready", "Listo", "Pret", "Готовий"}},
      {1545, {"姓名:", "Name:", "Nombre:", "Nom:", "Ім'я:"}},
      {1546, {"性别:", "Sex:", "Sexo:", "Sexe:", "Стать:"}},
      {1547, {"年龄:", "Age:", "Edad:", "Age:", "Вік:"}},
  };
  // This is a linear scan where the first row with a matching id wins. An id not in the table
  // returns the empty string.
  for (const Row& r : kRows)
    if (r.id == controlId) return r.t[l];
  return {};
}

// Only the command and code pairs listed below have a text. Code 0 gives "missing steps" and code
// 1 gives "excessive steps"; any other pair returns empty, which the caller can test for.
std::string StepFaultText(int command, int code, int l) {
  if (command == 0x60 && code == 0)
    return PickText(l, "进样针失步", "Needle missing steps", "Aguja pierde pasos", "Aiguille perd des pas", "Голка пропускає кроки");
  if (command == 0x60 && code == 1)
    return PickText(l, "进样针过步", "Needle excessive steps", "Aguja pasos excesivos", "Aiguille pas excessifs",
                    "Голка робить зайві кроки");
  if (command == 0x62 && code == 0)
    return PickText(l, "液体注射器失步", "Liquid syringe missing steps", "Jeringa de líquido pierde pasos",
                    "Seringue liquide perd des pas", "Шприц рідини пропускає кроки");
  if (command == 0x62 && code == 1)
    return PickText(l, "液体注射器过步", "Liquid syringe excessive steps", "Jeringa de líquido pasos excesivos",
                    "Seringue liquide pas excessifs", "Шприц рідини робить зайві кроки");
  return {};
}

// Commands 0x90 and 0x91 share one needle text; any command not listed returns empty.
std::string FaultBoxText(int command, int l) {
  switch (command) {
    case 0x61:
      return PickText(l, "小车检测错误！", "Carriage detection error!", "¡Error de detección del carro!",
                      "Erreur de détection du chariot!", "Помилка виявлення каретки!");
    case 0x63:
      return PickText(l, "压力注射器异常！", "Pressure syringe abnormal!", "¡Jeringa de presión anormal!",
                      "Seringue de pression anormale!", "Несправність шприца тиску!");
    case 0x90:
    case 0x91:
      return PickText(l, "进样针故障！", "Needle malfunction!", "¡Fallo de la aguja!", "Défaillance de l'aiguille!",
                      "Несправність голки!");
  }
  return {};
}

// The log row carries the same words as the box, without its exclamation. An unknown command stays
// an empty string, because BoxAsStatement has nothing to strip.
std::string FaultLogText(int command, int language) { return BoxAsStatement(FaultBoxText(command, language)); }

// Codes 4 and 5 reuse the box texts of commands 0x91 and 0x63, so the same fault reads the same
// whether it is reported by command or by code.
std::string FaultCodeBoxText(int code, int l) {
  switch (code) {
    case 1:
      return PickText(l, "压力注射器光耦错误！", "The optical coupler of pressure syringe error!",
                      "¡Error del optoacoplador de la jeringa de presión!", "Erreur du coupleur optique de la seringue de pression!",
                      "Помилка оптопари шприца тиску!");
    case 2:
      return PickText(l, "液体注射器异常！", "Liquid syringe abnormal!", "¡Jeringa de líquido anormal!",
                      "Seringue liquide anormale!", "Несправність шприца рідини!");
    case 3: return PickText(l, "小车异常！", "Carriage abnormal!", "¡Carro anormal!", "Chariot anormal!", "Несправність каретки!");
    // This resolves through FaultBoxText's shared case for 0x90 and 0x91, giving the needle text.
    case 4: return FaultBoxText(0x91, l);
    case 5: return FaultBoxText(0x63, l);
  }
  return {};
}

std::string FaultCodeLogText(int code, int language) { return BoxAsStatement(FaultCodeBoxText(code, language)); }

// The text is taken by value and trimmed in place. For example, "¡Fallo de la aguja!" becomes
// "Fallo de la aguja", and "小车异常！" becomes "小车异常".
std::string BoxAsStatement(std::string text) {
  // The system log's row says what the box said, in the operator's language, as a statement:
  // without the box's exclamation marks.
  for (const std::string mark : {"！", "!"})
    if (text.size() >= mark.size() && text.compare(text.size() - mark.size(), mark.size(), mark) == 0)
      text.erase(text.size() - mark.size());
  // rfind with position 0 only tests whether the text starts with "¡". The erase removes the
  // sign's full UTF-8 length, which is more than one byte, so no partial character is left.
  if (text.rfind("¡", 0) == 0) text.erase(0, std::string("¡").size());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace measurement
