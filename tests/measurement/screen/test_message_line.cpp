// The message line's form of a notice that ends in a kept file's path: the path on lines of its
// own, broken only after a '/', the file name last.
#include <gtest/gtest.h>

#include "measurement/screen/message_line.h"
#include "platform/ui/draw/bitmap.h"

namespace {

TEST(MessageLinePath, ThePathGoesOnLinesOfItsOwnBrokenWhereFoldersEnd) {
  const struct {
    const char* notice;
    size_t lineChars;
    const char* want;
  } cases[] = {
      {"Log was not printed: the printer refused the job.", 20, "Log was not printed: the printer refused the job."},
      {"It was kept as /opt/q/PrintOut/Log_1.pdf", 40, "It was kept as\n/opt/q/PrintOut/\nLog_1.pdf"},
      {"It was kept as /tmp/quorvex_12/PrintOut/Log_1.pdf", 16, "It was kept as\n/tmp/quorvex_12/\nPrintOut/\nLog_1.pdf"},
      // A folder longer than a line stays whole on its own line.
      {"It was kept as /a/very_long_folder_name/b/x.pdf", 8, "It was kept as\n/a/\nvery_long_folder_name/\nb/\nx.pdf"},
      {"已保存为 /out/L.pdf", 30, "已保存为\n/out/\nL.pdf"},
      {"It was kept as log.pdf", 30, "It was kept as log.pdf"},  // not a path
  };
  for (const auto& c : cases) EXPECT_EQ(measurement::BreakNoticePath(c.notice, c.lineChars), c.want) << c.notice;
}

// Folders are left out of a path's middle until the notice fits; where not even the file's own
// folder fits, the path still starts as it does (its first folder, "/"), never with the "…/".
TEST(MessageLinePath, FoldersLeftOutKeepThePathsStartAndTheFileName) {
  draw::Bitmap scratch = draw::Bitmap::Create(4, 4, draw::kWhite);
  draw::DC dc(scratch);
  const draw::Font font("Arial", -14);
  const std::string notice = "It was kept as /opt/quorvex/PrintOut/Log_1.pdf";
  const struct {
    const char* name;
    int height;  // of a room 2000 px wide
    bool dropFolders;
    const char* want;
    bool fits;
  } cases[] = {
      {"room for everything", 400, true, "It was kept as\n/opt/quorvex/PrintOut/Log_1.pdf", true},
      {"room for nothing, folders kept", 1, false, "It was kept as\n/opt/quorvex/PrintOut/Log_1.pdf", false},
      {"room for nothing, folders left out", 1, true, "It was kept as\n/\u2026/Log_1.pdf", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool fits = !c.fits;
    EXPECT_EQ(measurement::NoticeInRoom(dc, notice, font, 2000, c.height, c.dropFolders, false, &fits), c.want);
    EXPECT_EQ(fits, c.fits);
  }
}

}  // namespace
