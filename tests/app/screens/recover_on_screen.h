#pragma once
// Data Recovery from a folder, run on its screen as the operator runs it: the folder typed in,
// OK pressed, the question answered with OK; the box it ends with read and closed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/screens/bak_recover.h"
#include "controls/message_box_dlg.h"
#include "platform/ui/message_box.h"
#include "platform/ui/test_driver.h"

// The text of the box the recovery ended with ("" when none came within `limitMs`).
inline std::string RecoverOnScreen(ui::TestDriver& d, const std::string& folder, int64_t limitMs = 60000) {
  CBakRecover screen;
  screen.mode = 0;
  std::string told;
  EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
    s.Find(IDC_BAK_FOLDER)->SetWindowText(folder);
    s.Press(ui::IDOK);
    s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OKCANCEL, ui::IDOK));
    if (s.RunUntil([&s] { return s.MessageBox() != nullptr; }, limitMs)) {
      told = s.MessageBoxText();
      s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
    }
    s.Press(ui::IDCANCEL);
  }));
  return told;
}
