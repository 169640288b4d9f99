/*
 * Turns the LIS send screen's and senders' statuses and errors into display text in one of five
 * languages, and turns the result of one send into the line a user is shown. LisText maps each
 * SendText to its phrase through PickText, passing the language index straight on, and FillMarks
 * fills the "%s" marks of a chosen phrase. SendOutcomeText is the entry for a SendResult: it reads
 * the outcome and, for a rejection, the acknowledgement's code, condition and type through
 * RefusedByTheLis, RefusalOf and the two helpers in the unnamed namespace. A delivered or sent
 * result gives an empty string.
 */
#include "lis/send_texts.h"

#include "core/app_settings.h"
#include "lis/lis_send.h"

namespace lis {

// Each case hands PickText its five texts in the header's language order (Chinese, English,
// Spanish, French, Ukrainian); a value with no case falls through to an empty string.
std::string LisText(SendText w, int l) {
  switch (w) {
    case SendText::Sending: return PickText(l, "正在传送...", "Sending...", "Enviando...", "Envoi...", "Відправка...");
    case SendText::Finished: return PickText(l, "传送完成", "Finished", "Finalizada", "Terminee", "Завершено");
    case SendText::SendAgain:
      return PickText(l, "重新传送(&S)", "Send again(&S)", "Enviar otra vez(&S)", "Envoyez encore(&S)",
                      "Повторна відправка(&S)");
    case SendText::NoDataSelected:
      return PickText(l, "没有选定的数据", "No data selected!", "No existen datos seleccionados!",
                      "Non donnees selectionne!", "Дані не вибрані!");
    case SendText::Timeout:
      return PickText(l, "样本数据通信应答超时！", "Sample data communication response timeout!",
                      "¡Tiempo de espera agotado en la respuesta del envío de datos de muestra!",
                      "Délai de réponse dépassé pour l'envoi des données d'échantillon!",
                      "Час очікування відповіді на передачу даних зразка вичерпано!");
    case SendText::NotConnected:
      // The reason must say what failed: the LIS cannot be reached.
      return PickText(l, "未连接LIS", "Fail to connect to LIS", "No se pudo conectar con el LIS",
                      "Impossible de se connecter au LIS", "Помилка з’єднання з LIS");
    case SendText::PortInitFailed:
      return PickText(l, "串口初始化失败！", "Failed to initialize COM port!", "Error al iniciar puerto COM!",
                      "Echec d'initialisation du port COM!", "Помилка з’єднання з серійним портом");
    // Shares its Chinese, Spanish and Ukrainian texts with PortInitFailed; only the English and
    // French texts differ.
    case SendText::PortNotOpen:
      return PickText(l, "串口初始化失败！", "Failed to initialize communications COM port!",
                      "Error al iniciar puerto COM!", "Echec initialisation port COM communications!",
                      "Помилка з’єднання з серійним портом");
    case SendText::PortStillSending:
      // The French texts put a non-breaking space before a colon, as French typesetting does; the
      // same rule appears in the colon chosen by SendOutcomeText.
      return PickText(l, "LIS串口仍在发送结果，请稍后再试", "The LIS port is still sending results: try again shortly",
                      "El puerto LIS aún envía resultados: inténtelo más tarde",
                      "Le port LIS envoie encore des résultats\u00A0: réessayez plus tard",
                      "Порт LIS ще надсилає результати: спробуйте пізніше");
    case SendText::Rejected:
      return PickText(l, "LIS拒收了数据", "The LIS rejected the data", "El LIS rechazó los datos",
                      "Le LIS a refusé les données", "LIS відхилила дані");
    case SendText::SendFailed:
      return PickText(l, "发送到LIS失败", "Sending to the LIS failed", "Falló el envío al LIS",
                      "L'envoi au LIS a échoué", "Не вдалося надіслати до LIS");
    case SendText::LinkLost:
      return PickText(l, "与LIS的连接中断", "The connection to the LIS was lost", "Se perdió la conexión con el LIS",
                      "La connexion au LIS a été perdue", "З’єднання з LIS втрачено");
    case SendText::Stopped:
      return PickText(l, "传送未完成", "Not all data was sent", "No se enviaron todos los datos",
                      "Toutes les données n'ont pas été envoyées", "Не всі дані надіслано");
    case SendText::NotTakenFrom:
      // Ends in a colon and space because the caller appends the first item not sent.
      return PickText(l, "LIS不再接收数据，从此项起未发送：", "The LIS took no more data; not sent from: ",
                      "El LIS no aceptó más datos; no enviado desde: ",
                      "Le LIS n'a plus accepté de données ; non envoyé à partir de\u00A0: ",
                      "LIS більше не приймає дані; не надіслано, починаючи з: ");
    // Not passed through PickText, so this text is English in every language.
    case SendText::LoadZentilFailed: return "Load Zentil.dll failed!";
    case SendText::LogEvent:
      return PickText(l, "LIS传送", "LIS sending", "Envío al LIS", "Envoi au LIS", "Надсилання до LIS");
    case SendText::NotComputedLeftOut:
      // Ends open like NotTakenFrom; the sample numbers left out follow it.
      return PickText(l, "结果尚未计算，未发送：", "Result not computed yet, not sent: ",
                      "Resultado aún no calculado, no enviado: ", "Résultat pas encore calculé, non envoyé\u00A0: ",
                      "Результат ще не обчислено, не надіслано: ");
    case SendText::SelectedData:
      return PickText(l, "选定数据", "Selected Data", "Datos seleccionados", "Donnees selectionnees", "Обрані дані");
    case SendText::AllData: return PickText(l, "全部数据", "All Data", "Todos los datos", "Toutes les donnees", "Всі дані");
    case SendText::Send: return PickText(l, "开始传送(&S)", "Send(&S)", "Enviar(&S)", "Envoyer(&S)", "ВІдправити(&S)");
    case SendText::Exit: return PickText(l, "退出(&X)", "Exit(&X)", "Salir(&X)", "Quitter(&X)", "Вихід(&X)");
  }
  return std::string();
}

// Each search starts just past the part last inserted, so a "%s" inside a part stays as written.
// Example: "a %s b %s" with {"%s", "x"} replaces at 2, moves on to 4, finds the next mark at 7 and
// gives "a %s b x". When the marks run out, the remaining parts are ignored; marks left over once
// the parts run out stay in the text.
std::string FillMarks(std::string text, std::initializer_list<std::string> parts) {
  size_t from = 0;
  for (const std::string& part : parts) {
    const size_t at = text.find("%s", from);
    if (at == std::string::npos) break;
    text.replace(at, 2, part);
    from = at + part.size();
  }
  return text;
}

// Only the codes AR and AE count as a refusal; AA, any other code and an empty code do not.
bool RefusedByTheLis(const SendResult& r) { return r.ack.code == "AR" || r.ack.code == "AE"; }

namespace {

// The message type of an answer that is not the acknowledgement's, as the LIS wrote it.
std::string AckTypeText(const SendResult& r, int l) {
  // The type is inserted exactly as the acknowledgement carried it.
  return FillMarks(PickText(l, "消息类型 %s", "message type %s", "tipo de mensaje %s", "type de message %s",
                            "тип повідомлення %s"),
                   {r.ack.type});
}

// An answer the program did not take as an acknowledgement: the code the LIS sent, and what did not
// match.
std::string AnswerNotTakenOf(const SendResult& r, int l) {
  // An empty code is reported on its own, before either format is chosen.
  if (r.ack.code.empty())
    return PickText(l, "LIS的应答没有确认代码", "The LIS answered without an acknowledgement code",
                    "El LIS respondió sin código de confirmación",
                    "Le LIS a répondu sans code d'accusé de réception", "LIS відповіла без коду підтвердження");
  // The first format has a single mark, so FillMarks drops the type part for it; the second format
  // takes both the code and the type.
  const std::string format =
      r.ack.typeUnderstood
          ? PickText(l, "LIS应答了 %s，而非 AA、AR 或 AE", "The LIS answered %s, not AA, AR or AE",
                     "El LIS respondió %s, no AA, AR ni AE", "Le LIS a répondu %s, et non AA, AR ou AE",
                     "LIS відповіла %s, а не AA, AR чи AE")
          : PickText(l, "LIS应答了 %s，但消息类型为 %s，而非 ACK^R01",
                     "The LIS answered %s, but in a message of type %s, not ACK^R01",
                     "El LIS respondió %s, pero en un mensaje de tipo %s, no ACK^R01",
                     "Le LIS a répondu %s, mais dans un message de type %s, et non ACK^R01",
                     "LIS відповіла %s, але в повідомленні типу %s, а не ACK^R01");
  return FillMarks(format, {r.ack.code, r.ack.type});
}

}  // namespace

// Builds the code, then the LIS's condition text if there is one, then a note on the message type
// when that type was not understood. Example: code "AR", condition "bad", type "XYZ" not
// understood gives "AR bad; message type XYZ". Chinese uses a full-width semicolon without a
// space.
std::string RefusalOf(const SendResult& r, int l) {
  std::string text = r.ack.code;
  if (!r.ack.condition.empty()) text += " " + r.ack.condition;
  if (!r.ack.typeUnderstood) text += (l == 0 ? "；" : "; ") + AckTypeText(r, l);
  return text;
}

// Sent and Delivered give an empty string, so a caller can treat a non-empty result as a problem
// to show; an outcome with no case also ends with an empty string.
std::string SendOutcomeText(const SendResult& r, int language) {
  switch (r.outcome) {
    case SendOutcome::Delivered:
    case SendOutcome::Sent: return std::string();
    case SendOutcome::NotConnected: return LisText(SendText::NotConnected, language);
    case SendOutcome::SendFailed: {
      // With no id problem recorded, only the plain failure text is returned.
      if (r.idProblem.empty()) return LisText(SendText::SendFailed, language);
      std::string why = PickText(language, "无法保存其控制编号（%s）", "its control id could not be kept (%s)",
                                 "no se pudo guardar su identificador de control (%s)",
                                 "son identifiant de contrôle n'a pas pu être conservé (%s)",
                                 "не вдалося зберегти його контрольний ідентифікатор (%s)");
      // Each of the five texts holds exactly one mark, which the find locates.
      why.replace(why.find("%s"), 2, r.idProblem);
      // Chinese takes a full-width colon, French (3) takes a non-breaking space and colon, and the
      // other languages take ": ".
      const char* colon = language == 0 ? "：" : language == 3 ? "\u00A0: " : ": ";
      return LisText(SendText::SendFailed, language) + colon + why;
    }
    case SendOutcome::Rejected:
      // A refusal is named by the LIS's own answer; another answer is one the program did not take
      // as an acknowledgement, and the LIS may have the data: it is told what it was, not "rejected".
      if (!RefusedByTheLis(r)) return AnswerNotTakenOf(r, language);
      // Example in English: "The LIS rejected the data (AE some condition)".
      return LisText(SendText::Rejected, language) + " (" + RefusalOf(r, language) + ")";
    // The absence of a reply is reported with the same timeout text the screen uses.
    case SendOutcome::NoReply: return LisText(SendText::Timeout, language);
    case SendOutcome::LinkLost: return LisText(SendText::LinkLost, language);
  }
  return std::string();
}

}  // namespace lis
