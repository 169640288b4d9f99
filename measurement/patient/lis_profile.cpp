/*
 * Hands a sample profile received over the LIS link to the sample-profile screen, and holds the
 * function that sends order queries to the LIS. One mutex guards both the shared profile and the
 * sender; readers always get copies. ShowLisProfile stores the record before it posts
 * WM_LIS_PROFILE, so the screen's handler can read it with SharedSampleProfile.
 */
#include "measurement/patient/lis_profile.h"

#include <mutex>

#include "core/app_settings.h"
#include "core/lis_link_state.h"
#include "measurement/patient/profile_flags.h"
#include "platform/ui/app.h"
#include "platform/ui/window.h"

namespace measurement {
namespace {
std::mutex g_mutex;
SampleProfileRecord g_profile;
LisOrderQuerySender g_sender;
}  // namespace

uint8_t ResultPending = 0;
uint8_t ProfileSaveHold = 0;
uint8_t ProfileRegrouped = 0;
uint8_t DiscardBoardInput = 0;

void SetSharedSampleProfile(const SampleProfileRecord& r) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_profile = r;
}

SampleProfileRecord SharedSampleProfile() {
  std::lock_guard<std::mutex> g(g_mutex);
  return g_profile;
}

bool ShowLisProfile(const SampleProfileRecord& r) {
  SetSharedSampleProfile(r);
  // The screen is found by its title in the current language. When no such window exists the call
  // returns false, but the profile stays stored.
  ui::Window* w = ui::FindWindow("", PersonInfoTitle(AppSettings.LanguageIndex));
  if (w == nullptr) return false;
  return w->PostMessage(WM_LIS_PROFILE, 0, 0);
}

void SetLisOrderQuerySender(LisOrderQuerySender sender) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_sender = std::move(sender);
}

bool HasLisOrderQuerySender() {
  std::lock_guard<std::mutex> g(g_mutex);
  return static_cast<bool>(g_sender);
}

bool SendLisOrderQuery(const std::string& sampleNo) {
  LisOrderQuerySender s;
  {
    std::lock_guard<std::mutex> g(g_mutex);
    // The sender is copied under the lock and called after it is released, so a slow send does not
    // block other callers of the mutex.
    s = g_sender;
  }
  return s ? s(sampleNo) : false;
}

bool SendCountStartOrderQuery(const std::string& sampleNo) {
  // The count-start query is sent only when all three link-state values are 1 and a sender is set.
  // The query mode is set to 2 before sending.
  if (LisLinkState.Bidirectional != 1 || LisLinkState.LinkKind != 1 || LisLinkState.LisConnected.load() != 1)
    return false;
  if (!HasLisOrderQuerySender()) return false;
  LisLinkState.LisQueryMode = 2;
  return SendLisOrderQuery(sampleNo);
}

std::string LisQueryUnavailableText(int language) {
  return PickText(language, "LIS查询暂不可用。", "The LIS query is not available.",
                  "La consulta al LIS no está disponible.", "La requête LIS n'est pas disponible.",
                  "Запит до LIS недоступний.");
}

const char* PersonInfoTitle(int language) {
  return PickText(language, "样本资料录入", "Sample profile", "Perfil de muestra", "Profile de l'echantillon",
                  "Дані проби");
}

}  // namespace measurement
