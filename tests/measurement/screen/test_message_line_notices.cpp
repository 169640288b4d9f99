// Every notice the test screen's message line shows, in the five languages on the three display
// sizes, as the operator sees it: drawn at a readable size and whole inside its red box, clear
// of the box's edge, with the labels of the top row kept at their size.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "analyzer/reagent.h"
#include "counted_sample.h"
#include "measurement/result_save.h"
#include "measurement/screen/message_line.h"
#include "measurement/screen/sample_test_screen_texts.h"
#include "platform/print/page_device.h"
#include "printing/print_notice.h"
#include "tests/support/program_display.h"

using namespace measurement;

namespace {

struct Display {
  int width, height;
  float scale;
  int large;
  int smallestPx;  // the smallest readable size there: 10 px at layout scale 1, 12 px at 1.25
};
constexpr Display kDisplays[] = {{640, 480, 1.0f, 0, 10}, {800, 600, 1.25f, 1, 12}, {1024, 768, 1.25f, 1, 12}};

struct Notice {
  std::string name;
  std::string text;
  bool printed;  // told as a report not printed (its path broken as the screen breaks it)
};

// Every kind of text the message line shows, in `lang`; `pdf` is a kept report's path.
std::vector<Notice> AllNotices(int lang, const std::string& pdf) {
  std::vector<Notice> out;
  const struct {
    const char* name;
    ScreenText which;
  } warnings[] = {{"temperature low", ScreenText::TemperatureLow},
                  {"temperature high", ScreenText::TemperatureHigh},
                  {"aperture clogged", ScreenText::ApertureClogged},
                  {"air bubble", ScreenText::AirBubble},
                  {"test time out", ScreenText::TestTimeOut},
                  {"rinse in progress", ScreenText::RinseInProgress},
                  {"high blank", ScreenText::HighBlankValue},
                  {"store not writable", ScreenText::StoreNotWritable},
                  {"no answer", ScreenText::NoAnswer},
                  {"disk no answer", ScreenText::DiskNoAnswer},
                  {"rinse no answer", ScreenText::RinseNoAnswer}};
  for (const auto& w : warnings) out.push_back({w.name, TestScreenText(w.which, lang), false});
  analyzer::ReagentShortage all;
  all.diluent = all.lyse = all.cleanser = true;
  out.push_back({"reagents short", analyzer::ReagentShortageText(all, lang), false});
  for (const int command : {0x60, 0x62})
    for (const int code : {0, 1}) out.push_back({"step fault", StepFaultText(command, code, lang), false});
  // A fault code's box text stays in the line once the box is closed.
  for (int code = 1; code <= 5; ++code)
    out.push_back({"fault code " + std::to_string(code), FaultCodeBoxText(code, lang), false});
  out.push_back({"count lost", CountLostText("12", lang), false});
  out.push_back({"not computed", NotComputedText(lang), false});
  out.push_back({"not saved beside a warning",
                 MessageLineText(StoreNotWritableNotice(lang), TestScreenText(ScreenText::ApertureClogged, lang)), false});
  const std::string sentence = SampleReportNotPrintedSentence({"12"}, lang);
  for (const print::JobFault fault : {print::JobFault::Refused, print::JobFault::NoQueue, print::JobFault::NoServer,
                                      print::JobFault::NoDefault, print::JobFault::Failed, print::JobFault::Waiting}) {
    print::JobResult job;
    job.fault = fault;
    if (fault != print::JobFault::Failed) job.pdfPath = pdf;
    out.push_back({"page not printed " + std::to_string(static_cast<int>(fault)), NotPrintedNotice(sentence, job, lang),
                   true});
  }
  // A report whose fate could not be followed (no longer listed, or its hand-over cut off), one of
  // many told at once.
  for (const print::JobFault fault : {print::JobFault::Forgotten, print::JobFault::Cut}) {
    print::JobResult job;
    job.fault = fault;
    job.pdfPath = pdf;
    out.push_back({"page not followed " + std::to_string(static_cast<int>(fault)),
                   NotPrintedNotice(SampleReportUnfollowedSentence({"12"}, lang), job, lang), true});
  }
  out.push_back({"many not followed", FollowedJobsNotice(51, pdf.substr(0, pdf.rfind('/') + 1), lang), true});
  out.push_back({"thermal not printed", ThermalNotPrintedNotice(sentence, lang), true});
  out.push_back({"thermal not printed, several",
                 ThermalNotPrintedNotice(SampleReportNotPrintedSentence({"12", "13", "14", "15", "16", "17"}, lang), lang),
                 true});
  return out;
}

bool Near(draw::Color a, draw::Color b) {
  return std::abs(draw::GetRValue(a) - draw::GetRValue(b)) + std::abs(draw::GetGValue(a) - draw::GetGValue(b)) +
             std::abs(draw::GetBValue(a) - draw::GetBValue(b)) <
         40;
}

// The rectangle of the pixels inside `box` that are not its background colour (empty: none).
ui::Rect InkBounds(const draw::Bitmap& screen, const ui::Rect& box, draw::Color background) {
  ui::Rect ink(box.right, box.bottom, box.left, box.top);
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      if (!Near(screen.GetPixel(x, y), background)) {
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x + 1);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y + 1);
      }
  return ink;
}

// The height and widest line of `text` as the platform lays it out word-wrapped in `width` px.
ui::Rect LaidOut(const std::string& text, const draw::Font& font, int width) {
  draw::Bitmap scratch = draw::Bitmap::Create(4, 4, draw::kWhite);
  draw::DC dc(scratch);
  dc.SelectFont(font);
  ui::Rect r(0, 0, width, 0);
  dc.DrawText(text, &r, draw::kDtCenter | draw::kDtWordBreak | draw::kDtNoPrefix | draw::kDtCalcRect);
  return r;
}

class NoticeScreenTest : public CountedSampleTest {
 protected:
  void TearDown() override {
    ui::SetStaticTextFitter({});
    CountedSampleTest::TearDown();
  }
  // The test screen on `display` in each language in turn, ready for a count, given to `look`.
  void InEveryLanguage(const Display& display, const std::function<void(ui::TestDriver&, CSampleTest&, int)>& look) {
    ASSERT_TRUE(support::StartProgramDisplay(display.width, display.height, display.scale, display.large != 0));
    for (int lang = 0; lang < 5; ++lang) {
      SCOPED_TRACE(std::to_string(display.width) + " language " + std::to_string(lang));
      AppSettings.LanguageIndex = static_cast<uint8_t>(lang);
      CSampleTest screen(nullptr);
      ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
        ASSERT_TRUE(WaitReady(s, screen));
        look(s, screen, lang);
        Leave(s, screen);
      }));
    }
  }
};

class MessageLineNotices : public NoticeScreenTest, public ::testing::WithParamInterface<Display> {};

TEST_P(MessageLineNotices, EveryNoticeIsDrawnReadableAndWholeInsideItsBoxInEveryLanguage) {
  const draw::Color kAlarmRed = draw::RGB(159, 0, 0);
  const std::string pdf = folder_.string() + "/PrintOut/Test_Report_20261211_100000.pdf";
  const Display& display = GetParam();
  InEveryLanguage(display, [&](ui::TestDriver& s, CSampleTest& screen, int lang) {
    int statusBefore = 0;
    ui::Rect header;
    s.RunUntil([&] {
      statusBefore = std::abs(static_cast<ui::Static*>(s.Find(IDC_STATUS))->TextFont().height);
      const ui::Rect row = s.Find(IDC_BLOOD_MODE)->GetWindowRect(), frame = s.Find(IDC_RESULT_FRAME)->GetWindowRect();
      header = ui::Rect(row.left, row.top, s.Find(IDC_MESSAGE)->GetWindowRect().right, frame.top);
      return true;
    });
    const draw::Bitmap bare = s.Screen();
    int shots = 0;
    for (const Notice& n : AllNotices(lang, pdf)) {
      SCOPED_TRACE(n.name + ": " + n.text);
      ASSERT_FALSE(n.text.empty());
      s.RunUntil([&] {
        screen.ShowWarning(n.printed ? std::string() : n.text);
        return true;
      });
      if (n.printed) {
        // Told as a print job tells it: through the queue of the screen's thread.
        TellNotPrinted(n.text);
        ASSERT_TRUE(s.RunUntil([&] { return !s.Text(IDC_MESSAGE).empty(); }));
      }
      std::string shown;
      ui::Rect box, row, frame;
      draw::Font font;
      int status = 0;
      s.RunUntil([&] {
        auto* line = dynamic_cast<CMessageLine*>(s.Find(IDC_MESSAGE));
        if (!line) return true;
        shown = line->GetWindowText();
        box = line->GetWindowRect();
        font = line->DrawnFont();
        row = s.Find(IDC_STATUS)->GetWindowRect();
        frame = s.Find(IDC_RESULT_FRAME)->GetWindowRect();
        status = std::abs(static_cast<ui::Static*>(s.Find(IDC_STATUS))->TextFont().height);
        return true;
      });
      const draw::Bitmap shot = s.Screen();
      // Every word of the notice is shown.
      std::string joined = shown;
      std::replace(joined.begin(), joined.end(), '\n', ' ');
      std::string flat = n.text;
      if (n.printed) {
        // The path is put on lines of its own; the Chinese notice has no blank before it.
        std::string a, b;
        for (char c : joined) if (c != ' ') a += c;
        for (char c : flat) if (c != ' ') b += c;
        // A path too long for the box loses folders from its middle ("/…/"), never its start or
        // its file name: the rest is the notice's own, word for word.
        if (const size_t cut = a.find("/\u2026/"); cut != std::string::npos) {
          const std::string before = a.substr(0, cut + 1), after = a.substr(cut + std::string("/\u2026").size());
          EXPECT_EQ(b.substr(0, before.size()), before);
          ASSERT_GE(b.size(), after.size());
          EXPECT_EQ(b.substr(b.size() - after.size()), after);
          EXPECT_GT(b.size(), before.size() + after.size());
        } else {
          EXPECT_EQ(a, b);
        }
      } else {
        EXPECT_EQ(shown, n.text);
      }
      // Readable, in one of the sizes of the screen's face.
      EXPECT_GE(std::abs(font.height), display.smallestPx);
      EXPECT_EQ(font.face, "Arial");
      // The box stands in the top row and ends above the results.
      EXPECT_EQ(box.top, row.top);
      EXPECT_LT(box.bottom, frame.top + 1);
      EXPECT_LE(box.right, display.width);
      // As the platform lays the text out in the drawn size, it fits the box less a margin.
      const ui::Rect laid = LaidOut(shown, font, box.Width() - 4);
      EXPECT_LE(laid.Width(), box.Width() - 4);
      EXPECT_LE(laid.Height(), box.Height() - 2);
      // What is drawn keeps off the box's edge: two pixels at the sides, one above and below.
      const ui::Rect ink = InkBounds(shot, box, kAlarmRed);
      ASSERT_LT(ink.left, ink.right) << "nothing drawn";
      EXPECT_GE(ink.left - box.left, 2);
      EXPECT_GE(box.right - ink.right, 2);
      EXPECT_GE(ink.top - box.top, 1);
      EXPECT_GE(box.bottom - ink.bottom, 1);
      // The labels of the row keep their size.
      EXPECT_EQ(status, statusBefore);
      if (std::getenv("QUORVEX_NOTICE_PNG"))
        s.SaveScreenshot("notice_" + std::to_string(display.width) + "_" + std::to_string(lang) + "_" +
                         std::to_string(++shots) + ".png");
    }
    // With the line empty again the top of the screen is as it was before the first notice:
    // the header and the row's labels drawn again where the line reached over them.
    s.RunUntil([&] {
      screen.ShowWarning("");
      return true;
    });
    const draw::Bitmap cleared = s.Screen();
    int changed = 0;
    for (int y = header.top; y < header.bottom; ++y)
      for (int x = header.left; x < header.right; ++x) changed += bare.GetPixel(x, y) != cleared.GetPixel(x, y);
    EXPECT_EQ(changed, 0);
  });
}

// The part of a kept file's path a notice must show whole: the file's name, or of a folder its
// last folder with its '/'.
std::string NamedPart(const std::string& path) {
  if (path.back() != '/') return path.substr(path.rfind('/') + 1);
  return path.substr(path.rfind('/', path.size() - 2) + 1);
}

// Whether every pixel of `r` is alike in the two pictures.
bool SamePixels(const draw::Bitmap& a, const draw::Bitmap& b, const ui::Rect& r) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
  return true;
}

// Every notice that names a kept file, on the two smaller displays in every language, with the
// program in a folder of 47 characters and of 80: the sample shown keeps its number, name, sex
// and age in view (no part of the red box over them, their pixels as before the notice), and the
// file's name is read whole at the end of the last line, the text laid out inside the box's room
// at a readable size.
TEST_F(NoticeScreenTest, ANoticeNamingAKeptFileLeavesTheShownSampleInViewAndItsFileNameWhole) {
  const std::string name = "Test_Report_20261211_100000.pdf";
  const std::string folder47 = "/opt/quorvex/analyzers/qx4150_laboratory_02/bin";
  const std::string folder80 = "/srv/laboratories/haematology_department_north_wing/instruments/qx4150_unit_0002";
  ASSERT_EQ(folder47.size(), 47u);
  ASSERT_EQ(folder80.size(), 80u);
  const int identity[] = {IDC_NO_LABEL, IDC_SAMPLE_NO, IDC_NAME_LABEL, IDC_NAME,
                          IDC_SEX_LABEL, IDC_SEX, IDC_AGE_LABEL, IDC_AGE};
  for (const Display& display : {kDisplays[0], kDisplays[1]}) {
    InEveryLanguage(display, [&](ui::TestDriver& s, CSampleTest& screen, int lang) {
      // A sample with its patient, as the header shows it after a count.
      std::vector<ui::Rect> shownAt;
      s.RunUntil([&] {
        s.Find(IDC_SAMPLE_NO)->SetWindowText("12");
        s.Find(IDC_NAME)->SetWindowText("Olha Kovalenko");
        s.Find(IDC_SEX)->SetWindowText(lang == 4 ? "Жін." : "F");
        s.Find(IDC_AGE)->SetWindowText("45");
        for (int id : identity) shownAt.push_back(s.Find(id)->GetWindowRect());
        return true;
      });
      s.RunUntil([&] { return false; }, 50);
      const draw::Bitmap bare = s.Screen();
      for (const std::string& folder : {folder47, folder80}) {
        const std::string pdf = folder + "/PrintOut/" + name;
        for (const Notice& n : AllNotices(lang, pdf)) {
          if (!EndsInPath(n.text)) continue;
          SCOPED_TRACE(std::to_string(folder.size()) + " characters, " + n.name + ": " + n.text);
          s.RunUntil([&] {
            screen.ShowWarning("");
            return true;
          });
          TellNotPrinted(n.text);
          ASSERT_TRUE(s.RunUntil([&] { return !s.Text(IDC_MESSAGE).empty(); }));
          std::string shown;
          ui::Rect box, room;
          draw::Font font;
          s.RunUntil([&] {
            auto* line = dynamic_cast<CMessageLine*>(s.Find(IDC_MESSAGE));
            if (!line) return true;
            shown = line->GetWindowText();
            box = line->GetWindowRect();
            font = line->DrawnFont();
            room = MessageTextRoom(line->GetClientRect(), font);
            return true;
          });
          const draw::Bitmap shot = s.Screen();
          // The sample's identity: no part of the box over it, and drawn as it was.
          for (size_t i = 0; i < shownAt.size(); ++i) {
            EXPECT_TRUE(box.Intersect(shownAt[i]).IsEmpty()) << "the box covers control " << identity[i];
            EXPECT_TRUE(SamePixels(bare, shot, shownAt[i])) << "control " << identity[i] << " is not in view";
          }
          // The file's name whole at the end of the last line.
          const std::string path = n.text.substr(n.text.rfind(' ') + 1), named = NamedPart(path);
          const std::string last = shown.substr(shown.rfind('\n') + 1);
          ASSERT_GE(last.size(), named.size()) << shown;
          EXPECT_EQ(last.substr(last.size() - named.size()), named) << shown;
          // Read at a readable size, every line inside the room it is laid out in.
          EXPECT_GE(std::abs(font.height), display.smallestPx);
          const ui::Rect laid = LaidOut(shown, font, room.Width());
          EXPECT_LE(laid.Width(), room.Width()) << shown;
          EXPECT_LE(laid.Height(), room.Height()) << shown << " at " << std::abs(font.height) << " px";
        }
      }
    });
  }
}

std::string DisplayName(const ::testing::TestParamInfo<Display>& info) { return std::to_string(info.param.width); }

INSTANTIATE_TEST_SUITE_P(Displays, MessageLineNotices, ::testing::ValuesIn(kDisplays), DisplayName);

}  // namespace
