/*
 * Puts the raw-rewrite queue's wait behind a busy pop-up for screens, and supplies the two
 * operator messages that go with it.
 */
#include "analyzer/raw_rewrite_wait.h"

#include "analyzer/raw_rewrite_queue.h"
#include "controls/busy_work.h"
#include "core/app_settings.h"
#include "core/look.h"

namespace analyzer {

std::string RawRewriteWaitText(int l) {
  return PickText(l, "正在清除已删除结果的数据", "Removing the data of the deleted results",
                  "Borrando los datos de los resultados borrados", "Suppression des données des résultats effacés",
                  "Видалення даних видалених результатів");
}

std::string RawFilesSilentText(int l) {
  return PickText(l, "程序磁盘无应答，未作任何更改！", "The program's disk does not answer; nothing was changed!",
                  "¡El disco del programa no responde; no se cambió nada!",
                  "Le disque du programme ne répond pas ; rien n'a été modifié !",
                  "Диск програми не відповідає; нічого не змінено!");
}

void FinishRawRewritesShown(ui::Window* owner) {
  // RawRewritesPending is false once the worker has cleared active with nothing waiting. So the
  // pop-up stands only while a batch is queued or running.
  if (RawRewritesPending()) RunWhileBusy(owner, RawRewriteWaitText(AppSettings.LanguageIndex), FinishRawRewrites);
  // A worker on its way out is let go here.
  FinishRawRewrites();
}

}  // namespace analyzer
