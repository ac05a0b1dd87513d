// The built program's pager files on either side of 65,280 bytes: the
// plain form up to there, the long form with its MZ header from there on,
// and each starts under MS-DOS 6, MS-DOS 2 and the default loader and
// shows its last line at End (under MS-DOS 2 the last one in memory).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "stub/pager_screen.h"
#include "support/temp_dir.h"

namespace kal::test {
namespace {

const fs::path kOut = KALVISTO_OUT_DIR;
constexpr int kRows = 24;

std::string line(int i) { return "Zeile " + std::to_string(i); }

TEST(LongFormEndToEnd, PagerFileTakesTheLongFormFrom65280BytesAndStartsUnderEveryDos) {
  const std::size_t stub = pager_stub().size();
  for (int lines : {last_plain_lines(), last_plain_lines() + 1, 10000}) {
    SCOPED_TRACE(lines);
    TempDir work{false};
    std::string text;
    for (int i = 0; i < lines; ++i) text += line(i) + "\n";
    work.write("text.txt", text);
    RunResult r = run_binary(kOut / "kalvisto", {"text.txt", "text.com"}, {"\r", "\r", "\r", "N"}, work.path,
                             kOut.string() + ":/usr/bin:/bin");
    ASSERT_EQ(r.code, 0) << r.screen;
    EXPECT_NE(r.screen.find("Habe erfolgreich"), std::string::npos) << r.screen;
    const std::string s = work.read("TEXT.COM");
    const Bytes file(s.begin(), s.end());
    const bool long_form = lines > last_plain_lines();
    EXPECT_EQ(file.size(), (long_form ? 32 : 0) + stub + 80u * static_cast<std::size_t>(lines) + 1);
    EXPECT_EQ(file[0] == 'M' && file[1] == 'Z', long_form);

    for (const DosOptions& o : {DosOptions{}, ms_dos_loader(), dos2_loader()}) {
      SCOPED_TRACE(int{o.dos_major});
      const int shown = o.dos_major >= 3 ? lines : std::min(lines, long_image_lines());
      Pager p(file, o);
      ASSERT_TRUE(p.loaded) << p.pc.load_error();
      ASSERT_EQ(p.first_stop, Stop::waiting_for_key) << p.pc.fault();
      EXPECT_EQ(p.pc.row_text(0), record(" " + line(0)));
      p.keys({key::end});
      EXPECT_EQ(p.pc.row_text(kRows - 1), record(" " + line(shown - 1)));
      EXPECT_TRUE(shows_status(p.pc, shown - kRows + 1, shown, 100, "F1 Hilfe", shown < lines));
    }
  }
}

}  // namespace
}  // namespace kal::test
