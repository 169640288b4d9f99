/*
 * Maps a maintenance command code to the wait message a screen shows while the board runs that
 * command. Each message is given in five languages and handed to PickText.
 */
#include "analyzer/operation_texts.h"

#include "analyzer/command_catalogue.h"
#include "core/look.h"

namespace analyzer {

// Every case passes PickText the same message in the order Chinese, English, Spanish, French,
// Ukrainian, and PickText chooses by `lang`.
std::string OperationProgressText(uint8_t command, int lang) {
  switch (command) {
    case cmd::DrainChambers:
      return PickText(lang, "正在排空计数池，请稍候...", "Draining Chambers,please wait...",
                      "Vaciando las cámaras,espere por favor...", "Vidange des chambres,veuillez patienter...",
                      "Спорожнення камер,зачекайте...");
    case cmd::ClearBlock:
      return PickText(lang, "正在高压排堵，请稍候...", "Block-clearing,please wait...",
                      "Desbloqueando,espere por favor...", "Débouchage,veuillez patienter...",
                      "Усунення блокування,зачекайте...");
    case cmd::BackFlush:
      return PickText(lang, "正在反冲，请稍候...", "Back Flush,please wait...", "Contralavado,espere por favor...",
                      "Rinçage inverse,veuillez patienter...", "Зворотне промивання,зачекайте...");
    case cmd::PrimeAll:
      return PickText(lang, "正在排空管路，请稍候...", "Draining pipeline,please wait...",
                      "Vaciando el circuito,espere por favor...", "Vidange du circuit,veuillez patienter...",
                      "Спорожнення магістралі,зачекайте...");
    // This is separate from ClearBlock's text. Both clear a blockage, and each message names its
    // own operation.
    case cmd::RemoveClog:
      return PickText(lang, "正在排堵，请稍候...", "Remove clogging,please wait...",
                      "Eliminando la obstrucción,espere por favor...", "Désobstruction,veuillez patienter...",
                      "Усунення засмічення,зачекайте...");
    case cmd::CleanChambers:
      return PickText(lang, "正在清洗计数池，请稍候...", "Cleaning chambers,please wait...",
                      "Limpiando las cámaras,espere por favor...", "Nettoyage des chambres,veuillez patienter...",
                      "Очищення камер,зачекайте...");
    // Any other command gets an empty string, so a caller can tell from empty() that no progress
    // text applies.
    default:
      return {};
  }
}

}  // namespace analyzer
