#include "controls/busy_work.h"

#include "controls/testing_popup.h"
#include "platform/sys/thread.h"
#include "platform/ui/app.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"

namespace {

constexpr uint32_t WM_BUSY_WORK_DONE = ui::WM_USER + 0x2B2;
constexpr int kExtraWidth = 90;  // dialog units beyond the testing pop-up's

class CBusyWork : public CTesting {
 public:
  CBusyWork(ui::Window* owner, const std::string& what, const std::function<void()>& work)
      : CTesting(IDD_BUSY_WORK, what, owner), work_(work) {}

  // Whether the work ran on the worker (false: it is still to be done).
  bool Ran() const { return started_; }
  // The worker has ended (a quit can end the pop-up's loop before it has).
  void Finish() { worker_.Join(); }

 protected:
  bool OnInitDialog() override {
    CTesting::OnInitDialog();
    const ui::WindowHandle me = Handle();
    const std::function<void()>& work = work_;
    started_ = worker_.Start([&work, me] {
      work();
      ui::PostMessageTo(me, WM_BUSY_WORK_DONE, 0, 0);
    });
    if (!started_) EndDialog(ui::IDCANCEL);
    return true;
  }
  ui::LResult WindowProc(uint32_t msg, ui::WParam w, ui::LParam l) override {
    if (msg == WM_BUSY_WORK_DONE) {
      EndDialog(ui::IDOK);
      return 0;
    }
    return CTesting::WindowProc(msg, w, l);
  }

 private:
  const std::function<void()>& work_;
  sys::Thread worker_;
  bool started_ = false;
};

}  // namespace

ui::DialogTemplate BusyWorkTemplate() {
  ui::DialogTemplate t = TestingTemplate();
  t.cx += kExtraWidth;
  for (ui::ControlTemplate& c : t.controls)
    if (c.id == IDC_TESTING_FRAME || c.id == IDC_TESTING_LABEL) c.cx += kExtraWidth;
  return t;
}

void RunWhileBusy(ui::Window* owner, const std::string& what, const std::function<void()>& work) {
  if (!ui::IsInitialized() || !ui::IsUiThread()) {
    work();
    return;
  }
  if (!ui::Resources::FindDialog(IDD_BUSY_WORK)) ui::Resources::AddDialog(IDD_BUSY_WORK, BusyWorkTemplate());
  CBusyWork popup(owner, what, work);
  popup.DoModal();
  popup.Finish();
  if (!popup.Ran()) work();
}
