// The program's command line from pipes: --help and --version answered in the locale's
// language and character set before anything else starts, every other argument refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files.h"
#include "pty_harness.h"
#include "text_codes.h"

namespace testing_support {
namespace {

// Each call is a run of its own with its own environment, so a loop can go from one locale to the
// next. The result keeps exit status, standard output and standard error apart, and the tests
// check them separately.
CommandResult RunWith(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
  return RunCommand({DOPKOD_PROGRAM, arguments, "", environment});
}

// Labels a failed check with the case it came from. Every item gets a space after it, so
// {"--version", "x"} becomes "--version x ". The refusal test passes argument lists here too, and
// its empty argument shows as a lone space.
std::string Described(const std::vector<std::string>& environment) {
  std::string text;
  for (const std::string& setting : environment) text += setting + " ";
  return text;
}

// Each inner list is the environment of one run, so the two settings of the last entry apply
// together.
const std::vector<std::vector<std::string>> kEnglishLocales = {
    {"LANG=C"},
    {"LANG=en_US.UTF-8"},
    // A Russian locale whose character set has no Russian letters would show only "?".
    {"LANG=ru_RU"},
    {"LANG=ru_RU.ISO-8859-1"},
    // The messages' own locale first, as the C library takes it.
    {"LANG=ru_RU.UTF-8", "LC_MESSAGES=en_US.UTF-8"},
};
// LC_ALL outranks LANG, so the second entry must come out Russian despite LANG=C. The third keeps
// the language and changes only the territory.
const std::vector<std::vector<std::string>> kRussianLocales = {
    {"LANG=ru_RU.UTF-8"},
    {"LANG=C", "LC_ALL=ru_RU.UTF-8"},
    {"LANG=ru_UA.UTF-8"},
};

TEST(CommandLine, VersionNamesTheProgramItsVersionAndItsLicence) {
  for (const auto& locale : kEnglishLocales) {
    CommandResult r = RunWith({"--version"}, locale);
    EXPECT_EQ(r.status, 0) << Described(locale);
    // The whole output is compared, so one extra line or a terminal control sequence would fail
    // here.
    EXPECT_EQ(r.output, "dopkod 1.0.0\nLicence: MIT\n") << Described(locale);
    EXPECT_EQ(r.errors, "") << Described(locale);
  }
  for (const auto& locale : kRussianLocales) {
    CommandResult r = RunWith({"--version"}, locale);
    EXPECT_EQ(r.status, 0) << Described(locale);
    EXPECT_EQ(r.output, "dopkod 1.0.0\nЛицензия: MIT\n") << Described(locale);
    EXPECT_EQ(r.errors, "") << Described(locale);
  }
}

TEST(CommandLine, HelpSaysWhatTheProgramDoesItsKeysItsReportAndItsStatuses) {
  for (const auto& locale : kEnglishLocales) {
    CommandResult r = RunWith({"--help"}, locale);
    EXPECT_EQ(r.status, 0) << Described(locale);
    EXPECT_EQ(r.errors, "") << Described(locale);
    EXPECT_TRUE(r.output.starts_with("dopkod shows, step by step, how whole numbers are added"))
        << r.output;
    // The line breaks inside a part matter: "\nKeys:\n" matches only a heading alone on its line,
    // and the status rows match only with their exact column spacing. Text between the parts may
    // change freely.
    for (const char* part :
         {"\nKeys:\n", "  Ctrl-\\     the break", "\nReport: answer 1", "\nExit statuses:\n",
          "  106      invalid number\n", "  255      the break\n"})
      EXPECT_NE(r.output.find(part), std::string::npos) << Described(locale) << part;
    EXPECT_TRUE(r.output.ends_with("(not on Windows)\n")) << r.output;
  }
  for (const auto& locale : kRussianLocales) {
    CommandResult r = RunWith({"--help"}, locale);
    EXPECT_EQ(r.status, 0) << Described(locale);
    EXPECT_TRUE(r.output.starts_with("dopkod показывает шаг за шагом, как складываются"))
        << r.output;
    for (const char* part : {"\nКлавиши:\n", "\nОтчёт: ответьте 1", "\nКоды завершения:\n",
                             "  5        доступ запрещён\n", "  255      прерывание\n"})
      EXPECT_NE(r.output.find(part), std::string::npos) << Described(locale) << part;
  }
}

// Every line of the help fits the 80 columns of the screen beside it.
TEST(CommandLine, HelpLinesFitAScreenRow) {
  for (const char* locale : {"LANG=C", "LANG=ru_RU.UTF-8"})
    for (const std::string& line : SplitLines(RunWith({"--help"}, {locale}).output))
      EXPECT_LE(CodePoints(line).size(), 80u) << locale << ": " << line;
}

// In an 8-bit locale the answers come in its own character set, as the screen does.
TEST(CommandLine, AnswersInTheLocalesEightBitCharacterSet) {
  for (const char* charset : {"KOI8-R", "CP1251"}) {
    for (const char* argument : {"--help", "--version"}) {
      // The expected bytes are converted from the program's own UTF-8 answer, so a change of
      // wording needs no change here. The charset name serves both the conversion and the locale,
      // as in ru_RU.KOI8-R.
      std::string utf8 = RunWith({argument}, {"LANG=ru_RU.UTF-8"}).output;
      std::string expected;
      ASSERT_TRUE(Convert("UTF-8", charset, utf8, expected)) << charset;
      CommandResult r = RunWith({argument}, {std::string("LANG=ru_RU.") + charset});
      EXPECT_EQ(r.status, 0) << charset << " " << argument;
      EXPECT_EQ(r.output, expected) << charset << " " << argument;
    }
  }
}

TEST(CommandLine, AnyOtherArgumentIsRefusedInOneLineOnStandardError) {
  // Near misses of the two options: another case, a value attached, a longer word that begins with
  // a valid option, and valid options with a second argument. Matching by prefix, or looking at
  // the first argument only, would let some of them through.
  const std::vector<std::vector<std::string>> refused = {
      {"-h"},     {"--HELP"}, {"--help=1"}, {"--versions"},          {""},
      {"report"}, {"-"},      {"--"},       {"--help", "--version"}, {"--version", "x"},
  };
  for (const auto& arguments : refused) {
    std::string shown = Described(arguments);
    CommandResult english = RunWith(arguments, {"LANG=C"});
    EXPECT_EQ(english.status, 2) << shown;
    EXPECT_EQ(english.output, "") << shown;
    EXPECT_EQ(english.errors, "dopkod: the program takes no argument but --help or --version\n")
        << shown;
    CommandResult russian = RunWith(arguments, {"LANG=ru_RU.UTF-8"});
    EXPECT_EQ(russian.status, 2) << shown;
    EXPECT_EQ(russian.output, "") << shown;
    EXPECT_EQ(russian.errors, "dopkod: программа принимает только --help или --version\n") << shown;
  }
}

}  // namespace
}  // namespace testing_support
