/*
 * Appends records to real files in a temporary directory and compares the bytes that end up there.
 * The fixture starts a console on a fake device, and most tests create the target file before they
 * append to it. The others cover the cases without such a file: the label "0", an empty name, and
 * failures that end the process.
 */
#include "present/report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "fake_device.h"
#include "files.h"
#include "vectors.h"

namespace present {
namespace {

using console::ShortText;
using testing_support::Cp866;
using testing_support::FakeDevice;
using testing_support::ReadWholeFile;
using testing_support::StartConsole;

ShortText Text(const std::string& bytes) {
  return console::ToShortText(
      {reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size())});
}

arith::DigitVector SumOf(int32_t a, int32_t b) {
  arith::DigitVector sum{};
  arith::AddDigits(testing_support::TwosComplementOf(a), testing_support::TwosComplementOf(b), 1,
                   sum);
  return sum;
}

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/dopkod-report-XXXXXX";
    dir = mkdtemp(pattern);
    path = dir + "/report.txt";
    StartConsole(device);
  }
  void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
  // AppendReport needs an existing file. Opening the stream creates the file or empties an old
  // one, and the temporary closes it at the end of the statement.
  void CreateEmpty() { std::ofstream(path, std::ios::binary).flush(); }
  std::string dir, path;
  FakeDevice device;
};

TEST_F(ReportTest, OnePassWritesThe158BytesOfItsTwoRecords) {
  CreateEmpty();
  // This record takes 78 bytes: label 12, "5+7=" 4, digits 32, the decimal heading 23, CR LF 2, "
  // 12;" 5. The next takes 80, as "-5+-7=" is two longer.
  AppendReport(SumOf(5, 7), Text(Cp866(" 1-ая суммa:")), Text(path), 12.0000000001, 5, 7);
  AppendReport(SumOf(-5, -7), Text(Cp866(" 2-ая сумма:")), Text(path), -12.0000000001, -5, -7);
  EXPECT_EQ(console::PendingIoError, 0);
  EXPECT_EQ(ReadWholeFile(path), testing_support::Fixture("report-5-7.txt"));
}

TEST_F(ReportTest, TheLabelZeroTouchesNoFile) {
  AppendReport(SumOf(5, 7), Text("0"), Text(dir + "/no/such/file"), 12, 5, 7);
  EXPECT_EQ(console::PendingIoError, 0) << "a name that cannot be opened causes no error";
  std::ofstream(path, std::ios::binary) << "kept";
  AppendReport(SumOf(5, 7), Text("0"), Text(path), 12, 5, 7);
  EXPECT_EQ(ReadWholeFile(path), "kept");
}

TEST_F(ReportTest, OtherShortLabelsAreWrittenAsRecords) {
  for (const char* label : {" 0", "00"}) {
    // Emptied for each label, or the second record would follow the first.
    CreateEmpty();
    AppendReport(SumOf(0, 0), Text(label), Text(path), 0, 0, 0);
    EXPECT_EQ(ReadWholeFile(path), std::string(label) + "0+0=" + std::string(32, '0') +
                                       Cp866(" В десятичной системе: ") + "\r\n   0;");
  }
}

// The field grows past its 4 characters when the number needs it, so 62000 and -62000 appear
// whole, while -2 gets two leading blanks.
TEST_F(ReportTest, ValueField) {
  struct Case {
    int32_t left, right;
    double total;
    const char* field;
  } cases[] = {
      {0, 0, 0, "   0;"},
      {31000, 31000, 62000.0000027, "62000;"},
      {-1, -1, -2, "  -2;"},
      {-31000, -31000, -62000, "-62000;"},
  };
  for (const Case& c : cases) {
    CreateEmpty();
    AppendReport(SumOf(c.left, c.right), Text("L"), Text(path), c.total, c.left, c.right);
    std::string bytes = ReadWholeFile(path);
    // The value follows the record's only CR LF; adding 2 skips that pair.
    std::string tail = bytes.substr(bytes.find("\r\n") + 2);
    EXPECT_EQ(tail, c.field) << c.left << " + " << c.right;
  }
}

TEST_F(ReportTest, AnEmptyNameWritesToStandardOutput) {
  AppendReport(SumOf(1, 2), Text("L"), ShortText{}, 3, 1, 2);
  EXPECT_EQ(console::PendingIoError, 0);
  // Six characters cover the label, both operands and the first digit of the sum.
  EXPECT_EQ(testing_support::Shown(device).substr(0, 6), "L1+2=0");
}

TEST_F(ReportTest, FailuresStopWithTheirCodes) {
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test itself.
  EXPECT_EXIT(AppendReport(SumOf(1, 2), Text("L"), Text(dir + "/vanished.txt"), 3, 1, 2),
              testing::ExitedWithCode(2), "");
  // On Linux /dev/full can be opened, but writes to it fail for lack of space; this reaches the
  // write error, not the open error above.
  EXPECT_EXIT(AppendReport(SumOf(1, 2), Text("L"), Text("/dev/full"), 3, 1, 2),
              testing::ExitedWithCode(101), "");
}

}  // namespace
}  // namespace present
